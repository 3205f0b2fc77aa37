#pragma once

#include "core/exclude/pattern_rule.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::pattern {

// Reads the brackets that begin at body[i] ('[') as git reads them: `]` first is a member, `-` makes a range only
// between two members, `\` escapes, and [:name:] is a class. Adds a Set token (its set appended to sets) and moves i
// past the closing ']'; gives the reason, in words for the user, when the brackets cannot be understood.
std::optional<std::string> ReadBracketSet(std::string_view body, std::size_t &i, bool ignoreCase,
                                          std::vector<ByteSet> &sets, std::vector<Token> &tokens);

} // namespace tarnwick::pattern
