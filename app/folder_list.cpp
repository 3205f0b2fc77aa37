/*
 * Keeps the list of monitored folders. The rows live in m_rows, mirrored row for row in the view,
 * and every change writes their stored form to the setting "Folders" at once. Paths from the
 * picker or found by enumeration are normalised before they are listed. "Add All Subfolders In
 * Folder" enumerates on the worker, given the exclusion patterns and every listed folder, and
 * hands the rows back to finishSubfolders through a weak pointer. Meanwhile m_busy holds off a
 * second scan, Delete and clearing, and m_cancel stops the scan on close.
 */
#include "folder_list.h"

#include "procedure.h"
#include "settings.h"
#include "toolkit.h"

#include "core/exclude/exclusions.h"
#include "core/pass/monitor_pass.h"
#include "core/walk/enumeration.h"

#include <exception>
#include <stdexcept>

namespace tarnwick::app {

namespace {

// Appends text to result, turning each non-overlapping pair of separators into one.
void appendCollapsed(std::string &result, std::string_view text, char separator)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        result.push_back(text[i]);
        // Only pairs are collapsed: "a//b" gives "a/b", but "a///b" gives "a//b", since the third
        // separator starts no new pair.
        if (text[i] == separator && i + 1 < text.size() && text[i + 1] == separator)
            ++i;
    }
}

} // namespace

std::string NormalisePath(std::string_view path, char separator, bool networkPaths)
{
    std::string result;
    result.reserve(path.size());
    // Without network paths, or for a path not starting with a separator, the whole path is
    // collapsed pair by pair.
    if (!networkPaths || path.empty() || path.front() != separator) {
        appendCollapsed(result, path, separator);
        return result;
    }
    // All leading separators become exactly two, then the rest is collapsed: "///srv//x" gives
    // "//srv/x".
    std::size_t rest = 1;
    while (rest < path.size() && path[rest] == separator)
        ++rest;
    result.push_back(separator);
    result.push_back(separator);
    appendCollapsed(result, path.substr(rest), separator);
    return result;
}

std::string StoredFolderList(const std::vector<std::string> &rows)
{
    std::string text;
    for (const std::string &row : rows)
        text.append(row).append(kStoredFolderSeparator);
    return text;
}

std::vector<std::string> ParseStoredFolderList(std::string_view text)
{
    std::vector<std::string> rows;
    for (;;) {
        const std::size_t end = text.find(kStoredFolderSeparator);
        if (end == std::string_view::npos)
            break;
        // Empty pieces are skipped and text after the last separator is dropped, so only rows
        // ended by a separator are restored.
        if (end > 0)
            rows.emplace_back(text.substr(0, end));
        text.remove_prefix(end + kStoredFolderSeparator.size());
    }
    return rows;
}

std::string ListedPathFromEntry(std::string_view entry, char separator, bool networkPaths)
{
    // With networkPaths, an entry starting with two separators is a network folder and is listed
    // as typed, not collapsed.
    const bool networkFolder = networkPaths && entry.size() >= 2 && entry[0] == separator && entry[1] == separator;
    return networkFolder ? std::string(entry) : NormalisePath(entry, separator, networkPaths);
}

std::string ListedPathFromPicker(std::string_view chosen, char separator, bool networkPaths)
{
    if (chosen.empty())
        return {};
    // The appended separator marks the path as a folder; a root that already ends with one keeps a
    // single separator after collapsing, so "C:\" gives "C:\".
    std::string entry(chosen);
    entry.push_back(separator);
    return ListedPathFromEntry(entry, separator, networkPaths);
}

FolderList::FolderList(View &view, Prompts &prompts, Settings &settings, Worker &worker,
                       std::function<std::string()> desktopFolder)
    : m_view(view)
    , m_prompts(prompts)
    , m_settings(settings)
    , m_worker(worker)
    , m_desktopFolder(std::move(desktopFolder))
{
}

void FolderList::restore(std::string_view stored)
{
    // Model and view are both cleared before adding, so the indexes of m_rows keep matching the
    // view's rows.
    m_rows.clear();
    m_view.clearFolderRows();
    addRows(ParseStoredFolderList(stored));
}

void FolderList::StoreFolderList()
{
    m_settings.save(SettingKey::Folders, StoredFolderList(m_rows));
}

void FolderList::addRows(std::vector<std::string> rows)
{
    if (rows.empty())
        return;
    // The view and m_rows grow by the same rows in the same order.
    m_view.appendFolderRows(rows);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

void FolderList::removeRow(std::size_t row)
{
    // The index is the same in m_rows and in the view, which addRows and restore keep in step.
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
    m_view.removeFolderRow(row);
}

void FolderList::PushButton3_Click()
{
    Procedure procedure(m_prompts, Form1Location("PushButton3_Click"));
    std::string row;
    procedure.step(100, [&] { row = ListedPathFromPicker(m_prompts.browseForFolder("Select Folder")); });
    if (row.empty())
        return; // cancelled: nothing changes
    procedure.step(102, [&] { addRows({row}); });
    procedure.step(104, [&] { StoreFolderList(); });
}

void FolderList::PushButton4_Click()
{
    // A second click during a scan does nothing until finishSubfolders clears m_busy.
    if (m_busy)
        return;
    Procedure procedure(m_prompts, Form1Location("PushButton4_Click"));
    std::string start;
    procedure.step(100, [&] { start = ListedPathFromPicker(m_prompts.browseForFolder("Please select folder:")); });
    if (start.empty())
        return;
    m_busy = true;
    procedure.step(102, [&] { m_view.setPointer(Pointer::Hourglass); });
    // Reset after an earlier cancel, so the new scan is not stopped at once.
    m_cancel->store(false);

    // Shared by the worker task and the completion, so the results outlive both lambdas, whichever
    // runs last.
    struct Scan {
        std::vector<std::string> rows;
        std::vector<std::string> failures;
    };
    auto scan = std::make_shared<Scan>();
    // The listed folders plus the new start are the tops that patterns beginning with / are
    // anchored to.
    std::vector<std::string> tops = m_rows;
    tops.push_back(start);
    const bool started = procedure.step(104, [&] {
        m_worker.run(
            [scan, start, cancel = m_cancel, patterns = m_exclusions, tops = std::move(tops)] {
                std::vector<std::string> folders {start};
                try {
                    // A throw while building the exclusions or enumerating lands in the catch; the
                    // enumeration's own failures are collected and reported on completion.
                    const Exclusions exclusions(patterns, ListedFolders(tops));
                    for (const EnumerationFailure &failure :
                         GetSubDirectories2016(folders, true, cancel.get(), &exclusions))
                        scan->failures.push_back(failure.description + " (" + failure.folder + ")");
                } catch (const std::exception &error) {
                    // nothing half-listed is added; the failure is reported like any other
                    scan->failures.push_back(std::string(error.what()) + " (" + start + ")");
                    return;
                }
                // After a cancel, the found folders are not turned into rows.
                if (cancel->load())
                    return;
                scan->rows.reserve(folders.size());
                for (const std::string &folder : folders)
                    scan->rows.push_back(ListedPathFromEntry(folder));
            },
            [scan, self = std::weak_ptr<FolderList *>(m_self)] {
                // Through the weak pointer to m_self, the completion does nothing once the
                // FolderList is gone.
                if (const auto alive = self.lock())
                    (*alive)->finishSubfolders(scan->rows, scan->failures);
            });
    });
    // When the task could not be started, no completion will come, so busy and the pointer are
    // reset here.
    if (!started) {
        m_busy = false;
        m_view.setPointer(Pointer::Default);
    }
}

void FolderList::finishSubfolders(const std::vector<std::string> &rows, const std::vector<std::string> &failures)
{
    // After a cancel, nothing is reported or added; only m_busy is cleared.
    if (m_cancel->load()) {
        m_busy = false;
        return;
    }
    Procedure enumeration(m_prompts, EnumerationLocation());
    // Each failure is reported under the enumeration's location with the same step number, before
    // the found rows are added.
    for (const std::string &failure : failures)
        enumeration.report(100, failure);
    Procedure procedure(m_prompts, Form1Location("PushButton4_Click"));
    procedure.step(106, [&] { addRows(rows); });
    procedure.step(108, [&] { StoreFolderList(); });
    // Cleared before the pointer step, so a failing pointer reset cannot leave the list blocked.
    m_busy = false;
    procedure.step(110, [&] { m_view.setPointer(Pointer::Default); });
}

void FolderList::cancel()
{
    // Seen by the running enumeration through the shared flag and by finishSubfolders, which then
    // adds nothing.
    m_cancel->store(true);
}

void FolderList::ListView1_DblClick(std::optional<std::size_t> selected)
{
    // with rows but none selected there is nothing to remove
    if (!selected || *selected >= m_rows.size())
        return;
    // Removed before storing, so a failing store still leaves the row gone from the window.
    removeRow(*selected);
    Procedure procedure(m_prompts, Form1Location("ListView1_DblClick"));
    procedure.step(100, [&] { StoreFolderList(); });
}

void FolderList::ListView1_KeyDown(int keyCode, std::optional<std::size_t> selected)
{
    // Only the Delete key acts, and not during a scan or without a valid selection.
    if (keyCode != kDeleteKey || m_busy || !selected || *selected >= m_rows.size())
        return;
    removeRow(*selected);
    // stored at once, as every other change of the list is: a restart must not bring the row back
    Procedure procedure(m_prompts, Form1Location("ListView1_KeyDown"));
    procedure.step(100, [&] { StoreFolderList(); });
}

void FolderList::PushButton7_Click()
{
    Procedure procedure(m_prompts, Form1Location("PushButton7_Click"));
    // During a scan the list is not cleared.
    if (m_busy)
        return;
    procedure.step(100, [&] {
        m_rows.clear();
        m_view.clearFolderRows();
    });
    procedure.step(102, [&] { StoreFolderList(); });
}

void FolderList::PushButton8_Click()
{
    Procedure procedure(m_prompts, Form1Location("PushButton8_Click"));
    procedure.step(100, [&] {
        // desktopFolder may throw when the folder cannot be located, and an empty result is turned
        // into an error too, so both are reported by the step and nothing is added.
        std::string desktop = m_desktopFolder();
        if (desktop.empty())
            throw std::runtime_error("The desktop folder cannot be located.");
        // The trailing separator makes the desktop a folder row like the picker's.
        addRows({WithTrailingSeparator(std::move(desktop))});
    });
    procedure.step(102, [&] { StoreFolderList(); });
}

} // namespace tarnwick::app
