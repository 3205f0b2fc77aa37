/*
 * Builds the text of one pass's history log append, folds a pass's folder failures into one report
 * sentence, and remembers which failures the previous pass had, so that update returns only those
 * that started now. ClosingMessage picks the last words of a pass run by hand.
 */
#include "pass_report.h"

#include "core/log/history_log.h"
#include "core/os/log_file.h"

namespace tarnwick::app {

std::string HistoryLogText(std::string_view timeText, const std::vector<Change> &changes)
{
    // Sums an estimated length per line so the text is reserved once instead of growing with every
    // appended line.
    std::size_t size = 0;
    for (const Change &change : changes)
        size += timeText.size() + change.path.size() + 16 + os::kLineEnd.size();
    std::string text;
    text.reserve(size);
    for (const Change &change : changes)
        text += HistoryLine(timeText, change.kind, change.path);
    return text;
}

std::optional<std::string> FailureDescription(const std::vector<PassFailure> &failures)
{
    if (failures.empty())
        return std::nullopt;
    const PassFailure &first = failures.front();
    // Example: three failures, the first with a folder, give "<description> (<folder>), and 2 more
    // folders could not be read".
    std::string description = first.folder.empty() ? first.description : first.description + " (" + first.folder + ")";
    if (failures.size() > 1)
        description += ", and " + std::to_string(failures.size() - 1) + " more folders could not be read";
    return description;
}

std::vector<PassFailure> LastingFailures::update(const std::vector<PassFailure> &failures)
{
    std::set<std::pair<std::string, std::string>> current;
    std::vector<PassFailure> started;
    for (const PassFailure &failure : failures) {
        auto key = std::make_pair(failure.folder, failure.description);
        // A (folder, reason) pair is new only if the last pass lacked it and it has not already
        // appeared in this pass, so duplicates are returned once; replacing m_current means a
        // failure that skips one pass is told again when it returns.
        if (!m_current.contains(key) && !current.contains(key))
            started.push_back(failure);
        current.insert(std::move(key));
    }
    m_current = std::move(current);
    return started;
}

std::string_view ClosingMessage(bool anyChanges)
{
    return anyChanges ? "Done." : "No changes since last monitor.";
}

} // namespace tarnwick::app
