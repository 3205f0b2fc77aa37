/*
 * A plain breadth-first model of a pass that tests compare the real one against: run walks each
 * listed folder on disk, drops what the exclusion patterns exclude, and compares the flattened
 * file lists with the tree kept from the previous run to give Added, Removed and Modified changes.
 * Two pieces of state persist between runs: m_snapshots, one tree per folder, and m_excluding,
 * whose patterns become the "then" of the next run. walk marks each directory it reads as Old, New
 * or FirstTime, and compare reports no additions inside FirstTime directories.
 */
#include "core/tests/support/reference_pass.h"

#include "core/tests/support/temp_tree.h"
#include "core/text/paths.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <set>

namespace tarnwick::testing {

namespace {

enum class Read { Ok, Vanished, Unreadable };

Read readDirectory(const std::string &path, std::vector<std::pair<std::string, FileTime>> &files,
                   std::vector<std::string> &subdirectories)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(PathOf(path), error);
    // Only "no such file" and "not a directory" count as vanished; any other error when opening
    // makes the directory unreadable.
    if (error)
        return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ? Read::Vanished
                                                                                                    : Read::Unreadable;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const fs::path entry = it->path();
        const std::string name = TextOf(entry.filename());
        // Uses symlink_status, so a link to a directory is not taken as a subdirectory; it falls
        // through to the file checks below.
        const fs::file_status own = fs::symlink_status(entry, error);
        if (error)
            return Read::Unreadable;
        if (fs::is_directory(own)) {
            subdirectories.push_back(name);
            continue;
        }
        // This check comes after the directory test, so a leading '~' hides only files.
        if (name.front() == '~')
            continue;
        const fs::file_status target = fs::status(entry, error);
        // If an entry's target cannot be stat'd, or is not a regular file, only that entry is
        // dropped; an error on the entry itself makes the whole directory unreadable.
        if (error || !fs::is_regular_file(target))
            continue;
        const auto written = fs::last_write_time(entry, error);
        if (error)
            return Read::Unreadable;
        // Times are floored to whole seconds since the epoch, so 12.9 s is stored as 12.
        const auto seconds = std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(written));
        files.emplace_back(name, static_cast<FileTime>(seconds.time_since_epoch().count()));
    }
    // An error while advancing the iterator leaves error set, so a read that breaks off partway
    // counts as unreadable.
    return error ? Read::Unreadable : Read::Ok;
}

} // namespace

// Judges the path relative to the shortest listed folder that contains it, so a folder listed
// inside another is judged by the outer one. A path under no listed folder is never excluded.
bool ReferencePass::Excluding::excludes(const std::string &path) const
{
    if (!patterns)
        return false;
    const std::string *top = nullptr;
    for (const std::string &folder : listed)
        if (path.starts_with(folder) && (top == nullptr || folder.size() < top->size()))
            top = &folder;
    if (top == nullptr)
        return false;
    // Tests each component below the top in turn, passing its parent relative to the top. For top
    // "/w/" and path "/w/a/b.txt" it tests ("", "a", directory) and then ("a/", "b.txt", file). A
    // path equal to its top tests nothing.
    for (std::size_t begin = top->size(); begin < path.size();) {
        const std::size_t end = path.find(kSeparator, begin);
        const bool directory = end != std::string::npos;
        const std::string name = path.substr(begin, directory ? end - begin : std::string::npos);
        if (patterns->excluded(path.substr(top->size(), begin - top->size()), name, directory))
            return true;
        if (!directory)
            break;
        begin = end + 1;
    }
    return false;
}

// Returns nullopt only when the folder itself has vanished; a subdirectory that vanishes just
// drops out of the tree.
std::optional<ReferencePass::Walked> ReferencePass::walk(const std::string &folder, const Tree *previous,
                                                         const Excluding &now, const Excluding &then)
{
    Walked walked;
    Tree &tree = walked.tree;
    auto known = [&](const std::string &path) -> const Directory * {
        if (previous == nullptr)
            return nullptr;
        const auto it = previous->find(path);
        return it == previous->end() ? nullptr : &it->second;
    };
    // takes over what the previous snapshot held at and below a directory that cannot be read now
    auto carry = [&](const std::string &path, bool isNew) {
        const Directory *before = known(path);
        if (before == nullptr) {
            tree[path] = Directory {false, isNew, {}, {}};
            return;
        }
        std::deque<std::string> queue {path};
        while (!queue.empty()) {
            const std::string at = queue.front();
            queue.pop_front();
            const Directory *old = known(at);
            if (old == nullptr || now.excludes(at))
                continue;
            Directory &kept = tree[at] = *old;
            // Only the carried root keeps appearedNew, and only while it was never read. The flag
            // then stays set until a later read succeeds.
            if (at == path && !old->known)
                kept.appearedNew = old->appearedNew || isNew;
            std::erase_if(kept.files, [&](const auto &file) { return now.excludes(at + file.first); });
            std::erase_if(kept.subdirectories,
                          [&](const std::string &name) { return now.excludes(at + name + kSeparator); });
            for (const std::string &name : kept.subdirectories)
                queue.push_back(at + name + kSeparator);
        }
    };

    const Directory *root = known(folder);
    std::deque<std::pair<std::string, Seen>> queue {
        {folder, root != nullptr && root->known ? Seen::Old : Seen::FirstTime}};
    while (!queue.empty()) {
        const auto [path, seen] = queue.front();
        queue.pop_front();
        Directory directory;
        directory.known = true;
        const Read read = readDirectory(path, directory.files, directory.subdirectories);
        if (read == Read::Vanished) {
            if (path == folder)
                return std::nullopt;
            continue;
        }
        if (read == Read::Unreadable) {
            // Carried directories get no seen entry, so compare checks their files normally.
            carry(path, seen == Seen::New);
            continue;
        }
        std::erase_if(directory.files, [&](const auto &file) { return now.excludes(path + file.first); });
        std::erase_if(directory.subdirectories,
                      [&](const std::string &name) { return now.excludes(path + name + kSeparator); });
        for (const std::string &name : directory.subdirectories) {
            const std::string child = path + name + kSeparator;
            Seen childSeen = seen;
            // Rules for children of an Old directory. Children of New or FirstTime directories
            // inherit their parent's mark.
            if (seen == Seen::Old) {
                const Directory *before = known(child);
                // Cannot be null: a directory is Old only when the previous tree holds it.
                const Directory *parent = known(path);
                const bool held = std::find(parent->subdirectories.begin(), parent->subdirectories.end(), name) !=
                    parent->subdirectories.end();
                // Excluded last run means never recorded, so it is new to no one.
                if (then.excludes(child))
                    childSeen = Seen::FirstTime; // never recorded, so new to no one
                else if (!held || before == nullptr)
                    childSeen = Seen::New;
                else if (before->known)
                    childSeen = Seen::Old;
                else
                    childSeen = before->appearedNew ? Seen::New : Seen::FirstTime;
            }
            queue.emplace_back(child, childSeen);
        }
        tree[path] = std::move(directory);
        walked.seen[path] = seen;
    }
    return walked;
}

// Reports all additions in breadth-first order of the current tree, then removals, then
// modifications.
std::vector<Change> ReferencePass::compare(const std::string &folder, const Tree &previous, const Walked &current,
                                           const Excluding &now, const Excluding &before)
{
    struct Entry {
        std::string path;
        FileTime time;
        std::string directory;
    };
    // the files of a tree, breadth first
    auto flatten = [&](const Tree &tree) {
        std::vector<Entry> entries;
        std::deque<std::string> queue {folder};
        while (!queue.empty()) {
            const std::string path = queue.front();
            queue.pop_front();
            const auto it = tree.find(path);
            if (it == tree.end())
                continue;
            for (const auto &[name, time] : it->second.files)
                entries.push_back({path + name, time, path});
            for (const std::string &name : it->second.subdirectories)
                queue.push_back(path + name + kSeparator);
        }
        return entries;
    };
    const std::vector<Entry> recorded = flatten(previous);
    const std::vector<Entry> found = flatten(current.tree);
    auto contains = [](const std::vector<Entry> &list, const std::string &path) {
        for (const Entry &entry : list)
            if (entry.path == path)
                return true;
        return false;
    };
    std::vector<Change> changes;
    for (const Entry &entry : found) {
        // A directory without a seen entry, such as one carried over because it was unreadable, is
        // not treated as FirstTime.
        const auto seen = current.seen.find(entry.directory);
        if (seen != current.seen.end() && seen->second == Seen::FirstTime)
            continue;
        // A file the previous patterns excluded was never recorded, so its appearance now is not
        // an addition. Likewise, a file now excluded is not reported as removed.
        if (!contains(recorded, entry.path) && !before.excludes(entry.path))
            changes.push_back({ChangeKind::Added, ShownPath(entry.path)});
    }
    for (const Entry &entry : recorded)
        if (!contains(found, entry.path) && !now.excludes(entry.path))
            changes.push_back({ChangeKind::Removed, ShownPath(entry.path)});
    for (const Entry &entry : found)
        for (const Entry &old : recorded)
            if (entry.path == old.path && FileTimeToDate(entry.time) > FileTimeToDate(old.time))
                changes.push_back({ChangeKind::Modified, ShownPath(entry.path)});
    return changes;
}

std::vector<Change> ReferencePass::run(const std::vector<std::string> &folders,
                                       std::shared_ptr<const ExclusionPatterns> patterns)
{
    Excluding now {std::move(patterns), {}};
    for (const std::string &listed : folders)
        now.listed.push_back(WithTrailingSeparator(listed));
    // This run's exclusions replace the stored ones, and the stored ones serve as "then" during
    // this run.
    const Excluding before = std::exchange(m_excluding, now);
    std::vector<Change> changes;
    // A folder listed inside another is walked twice and yields the same changes twice; only the
    // first of each is kept.
    std::set<std::pair<ChangeKind, std::string>> reported;
    std::set<std::string> done;
    for (const std::string &folder : now.listed) {
        // Folders that become equal once a trailing separator is added, such as "/w" and "/w/",
        // are walked once.
        if (!done.insert(folder).second)
            continue;
        // Only a folder inside another listed folder can be excluded here, since excludes tests
        // nothing at a folder's own top.
        if (now.excludes(folder)) {
            m_snapshots.erase(folder); // not inspected, so not kept
            continue;
        }
        const auto found = m_snapshots.find(folder);
        const Tree *previous = found == m_snapshots.end() ? nullptr : &found->second;
        std::optional<Walked> current = walk(folder, previous, now, before);
        if (!current)
            continue; // missing: the snapshot is kept
        // The first run of a folder only records its tree and reports no changes.
        if (previous != nullptr) {
            for (Change &change : compare(folder, *previous, *current, now, before))
                if (reported.emplace(change.kind, change.path).second)
                    changes.push_back(std::move(change));
        }
        m_snapshots[folder] = std::move(current->tree);
    }
    return changes;
}

} // namespace tarnwick::testing
