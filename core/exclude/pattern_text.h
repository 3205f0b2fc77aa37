#pragma once

#include "core/exclude/pattern_rule.h"

#include <string>
#include <vector>

namespace tarnwick::pattern {

// The rule as one line of a list, in a plain spelling that compiles back to the same rule: without needless
// escapes, with its bracket sets (from sets) written out.
std::string RuleText(const Rule &rule, const std::vector<ByteSet> &sets);

} // namespace tarnwick::pattern
