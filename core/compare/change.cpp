/*
 * Maps each change kind to the action label shown for it; a value outside the three cases gets an
 * empty view.
 */
#include "core/compare/change.h"

namespace tarnwick {

std::string_view ActionText(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Added:
        return "Added file";
    case ChangeKind::Removed:
        return "Removed file";
    case ChangeKind::Modified:
        return "Modified file";
    }
    return {};
}

} // namespace tarnwick
