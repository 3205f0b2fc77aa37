/*
 * Walks directory trees breadth-first, one DirectoryReader per level, and builds a list of
 * subfolders from the walk. WalkTree reads a level and passes each listing in order to the
 * visitor. It then builds the next level from the subfolders the visitor left.
 * GetSubDirectories2016 drives it with a visitor that drops unlistable roots from the caller's
 * list, reports failures, filters subfolder names, and gathers the folders found. It appends them
 * to the list once the walk ends.
 */
#include "core/walk/enumeration.h"

#include "core/exclude/exclusions.h"
#include "core/os/file_status.h"
#include "core/text/paths.h"
#include "core/walk/directory_reader.h"

#include <algorithm>

namespace tarnwick {

bool WalkTree(const std::vector<std::string> &folders, bool recurse, const os::ReadOptions &options,
              const std::atomic<bool> *cancel, const FolderVisitor &visit)
{
    std::vector<std::string> level = folders;
    bool top = true;
    while (!level.empty()) {
        std::vector<ReadRequest> requests;
        requests.reserve(level.size());
        for (const std::string &folder : level)
            requests.push_back({folder, top});
        DirectoryReader reader(std::move(requests), options, cancel);
        std::vector<std::string> next;
        for (const std::string &folder : level) {
            std::optional<os::DirectoryContents> contents = reader.next();
            // An empty result means cancelled, so the walk stops without visiting the rest.
            if (!contents)
                return false;
            visit(folder, *contents);
            // Only a listing read as Ok adds children. Without recurse the walk ends after the
            // first level.
            if (recurse && contents->status == os::ReadStatus::Ok) {
                for (const std::string &name : contents->subfolders) {
                    std::string child = folder;
                    child.append(name);
                    child.push_back(kSeparator);
                    next.push_back(std::move(child));
                }
            }
        }
        level = std::move(next);
        top = false;
    }
    // The final check catches a cancel raised while the last level was being read.
    return cancel == nullptr || !cancel->load();
}

namespace {

// Takes the subfolders the exclusions leave out of a folder's listing; all of them when the folder is left out.
void LeaveOutExcludedFolders(const Exclusions &exclusions, const std::string &folder, std::vector<std::string> &names)
{
    const std::string_view top = exclusions.topOf(folder);
    // A folder under no exclusion top has nothing excluded.
    if (top.empty())
        return;
    if (exclusions.excludes(folder)) {
        names.clear();
        return;
    }
    const std::string_view relative = std::string_view(folder).substr(top.size());
    std::erase_if(names, [&](const std::string &name) { return exclusions.patterns().excluded(relative, name, true); });
}

} // namespace

std::vector<EnumerationFailure> GetSubDirectories2016(std::vector<std::string> &folders, bool recurse,
                                                      const std::atomic<bool> *cancel, const Exclusions *exclusions)
{
    std::vector<EnumerationFailure> failures;
    std::vector<std::string> roots;
    for (const std::string &folder : folders) {
        // Folders that are missing or too long are never walked but stay in the caller's list.
        if (os::FolderExists(folder) && !os::PathTooLong(folder, {}))
            roots.push_back(WithTrailingSeparator(folder));
    }
    std::vector<std::string> found;
    std::size_t rootsVisited = 0;
    const FolderVisitor visit = [&](const std::string &folder, os::DirectoryContents &contents) {
        // The roots form the first level and are visited first, so the first roots.size() visits
        // are exactly the roots.
        const bool isRoot = rootsVisited < roots.size();
        if (isRoot)
            ++rootsVisited;
        switch (contents.status) {
        case os::ReadStatus::Ok:
            break;
        case os::ReadStatus::Vanished:
        case os::ReadStatus::Unreadable:
            if (isRoot) {
                // the first entry equal to the folder is taken out
                const auto it = std::find_if(folders.begin(), folders.end(), [&](const std::string &entry) {
                    // Roots were normalized with a trailing separator, so entries are normalized
                    // the same way before comparing.
                    return WithTrailingSeparator(entry) == folder;
                });
                if (it != folders.end())
                    folders.erase(it);
            }
            return;
        case os::ReadStatus::Failed:
            failures.push_back({ShownPath(folder), contents.error});
            break;
        }
        // Roots are already in the caller's list; only folders found below them are added.
        if (!isRoot)
            found.push_back(folder);
        // a row is a path that can be shown as it is; the files below are monitored through the listed parent
        std::erase_if(contents.subfolders,
                      [&](const std::string &name) { return HasUnsafeChars(name) || os::PathTooLong(folder, name); });
        if (exclusions != nullptr && !exclusions->empty())
            LeaveOutExcludedFolders(*exclusions, folder, contents.subfolders);
        // With recurse, children are recorded when visited on the next level. Without it the walk
        // stops here, so they are added now.
        if (!recurse) {
            for (const std::string &name : contents.subfolders)
                found.push_back(folder + name + kSeparator);
        }
    };
    // The result of WalkTree is ignored: on cancel, the folders found so far are still appended.
    WalkTree(roots, recurse, os::ReadOptions {false, false}, cancel, visit);
    folders.insert(folders.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return failures;
}

} // namespace tarnwick
