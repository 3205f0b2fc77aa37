#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

enum class ChangeKind { Added, Removed, Modified };

// "Added file", "Removed file" or "Modified file".
std::string_view ActionText(ChangeKind kind);

struct Change {
    ChangeKind kind;
    std::string path; // as ShownPath shows it

    bool operator==(const Change &) const = default;
};

} // namespace tarnwick
