// Systems without a change journal of ours: passes walk, as without one.

#include "core/os/journal_source.h"

namespace tarnwick::os {

std::unique_ptr<JournalSource> SystemJournalSource()
{
    return nullptr;
}

} // namespace tarnwick::os
