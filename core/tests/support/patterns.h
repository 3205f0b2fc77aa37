#pragma once

// Exclusion patterns for the tests of passes.

#include "core/exclude/exclusion_patterns.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace tarnwick::testing {

// The patterns of the lines, as a pass takes them; nothing for no lines. Throws for lines that are not understood.
inline std::shared_ptr<const ExclusionPatterns> Patterns(const std::vector<std::string> &lines, bool ignoreCase = false)
{
    if (lines.empty())
        return nullptr;
    auto parsed = ExclusionPatterns::Parse(lines, ignoreCase);
    if (!std::holds_alternative<ExclusionPatterns>(parsed))
        throw std::invalid_argument("patterns not understood: " + lines.front());
    return std::make_shared<const ExclusionPatterns>(std::get<ExclusionPatterns>(std::move(parsed)));
}

} // namespace tarnwick::testing
