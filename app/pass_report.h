#pragma once

#include "core/pass/monitor_pass.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::app {

// The log lines of one pass, in report order, all with the pass's time text: what one append writes.
std::string HistoryLogText(std::string_view timeText, const std::vector<Change> &changes);

// One description for the error report, however many directories failed: the first, and how many more.
std::optional<std::string> FailureDescription(const std::vector<PassFailure> &failures);

// Folders that cannot be listed for a reason that lasts (no descriptors left, a stale or disconnected network or
// FUSE mount): each such condition is told when it starts, and again only after a pass without it, not after every
// pass while it lasts.
class LastingFailures
{
public:
    // The failures of this pass that the previous pass (given to update) did not have, in the pass's order.
    std::vector<PassFailure> update(const std::vector<PassFailure> &failures);

private:
    std::set<std::pair<std::string, std::string>> m_current; // folder, reason
};

// The message a pass run by hand ends with.
std::string_view ClosingMessage(bool anyChanges);

} // namespace tarnwick::app
