/*
 * Applies exclusion patterns to listings and snapshots, with paths relative to the exclusion top
 * that holds the directory. LeaveOutExcluded strips excluded subfolders, latent links and files
 * from a fresh listing, and rebuilds the file arrays only when a file goes. CopyIncludedFiles
 * copies a recorded directory's files and latent links without the excluded ones.
 * UnexaminedWhenExcluded reports excluded names as unchanged. WithoutExcluded rebuilds a whole
 * snapshot in its own order, and gives nothing when nothing was left out.
 */
#include "core/walk/excluded_entries.h"

#include <string>
#include <vector>

namespace tarnwick {

namespace {

// Keeps the files of a listing for which keep(index) holds, with their times, identities and marks.
template<typename Keep>
void KeepFiles(os::DirectoryContents &contents, Keep &&keep)
{
    std::string names;
    std::vector<std::uint32_t> nameEnds;
    std::vector<FileTime> times;
    std::vector<os::FileIdentity> identities;
    std::vector<os::MarkedFile> marked;
    auto mark = contents.marked.begin();
    for (std::uint32_t file = 0; file < contents.fileCount(); ++file) {
        // A mark is matched only against the file the iterator points to, so this walk relies on
        // contents.marked being in ascending file order.
        const bool hasMark = mark != contents.marked.end() && mark->file == file;
        // The iterator advances whether or not the file is kept, so a dropped file's mark is
        // dropped with it.
        const auto current = hasMark ? mark++ : contents.marked.end();
        if (!keep(file))
            continue;
        if (hasMark) {
            marked.push_back(std::move(*current));
            // The kept file's new index is the number of names kept before it.
            marked.back().file = static_cast<std::uint32_t>(nameEnds.size());
        }
        names.append(contents.fileName(file));
        nameEnds.push_back(static_cast<std::uint32_t>(names.size()));
        times.push_back(contents.times[file]);
        // Identities may be fewer than files; only those present are carried over.
        if (file < contents.identities.size())
            identities.push_back(contents.identities[file]);
    }
    contents.names = std::move(names);
    contents.nameEnds = std::move(nameEnds);
    contents.times = std::move(times);
    contents.identities = std::move(identities);
    contents.marked = std::move(marked);
}

} // namespace

void LeaveOutExcluded(os::DirectoryContents &contents, std::string_view relativeDirectory,
                      const ExclusionPatterns &patterns)
{
    if (patterns.empty())
        return;
    std::erase_if(contents.subfolders,
                  [&](const std::string &name) { return patterns.excluded(relativeDirectory, name, true); });
    // a link counts as the file it leads to, as in git, whatever it leads to
    std::erase_if(contents.latentLinks,
                  [&](const std::string &name) { return patterns.excluded(relativeDirectory, name, false); });
    // Asked once each; the listing is rebuilt only when something goes, which it seldom does.
    std::vector<char> excluded;
    for (std::uint32_t file = 0; file < contents.fileCount(); ++file) {
        if (patterns.excluded(relativeDirectory, contents.fileName(file), false)) {
            // The first exclusion sizes the vector; later resizes to the same size change nothing.
            // An empty vector means no file is excluded.
            excluded.resize(contents.fileCount(), 0);
            excluded[file] = 1;
        }
    }
    if (!excluded.empty())
        KeepFiles(contents, [&](std::uint32_t file) { return excluded[file] == 0; });
}

std::optional<FileTime> UnexaminedWhenExcluded::unchangedTime(std::string_view name)
{
    if (m_patterns.excluded(m_relativeDirectory, name, false))
        return FileTime {0};
    return m_inner != nullptr ? m_inner->unchangedTime(name) : std::nullopt;
}

bool CopyIncludedFiles(Snapshot &to, const Snapshot &from, std::uint32_t d, std::string_view relativeDirectory,
                       const ExclusionPatterns &patterns)
{
    bool leftOut = false;
    // in runs of files kept, so that their marks go with them
    std::uint32_t run = from.firstFile(d);
    for (std::uint32_t file = run; file < from.fileEnd(d); ++file) {
        if (patterns.excluded(relativeDirectory, from.fileName(file), false)) {
            // Files go in runs between excluded ones: with files 0 to 4 and file 2 excluded, 0 to
            // 1 and then 3 to 4 are copied.
            to.copyFiles(from, run, file);
            run = file + 1;
            leftOut = true;
        }
    }
    to.copyFiles(from, run, from.fileEnd(d));
    // Latent links belong to the directory now being filled in the target snapshot.
    const std::uint32_t filling = to.filling();
    for (const std::string_view name : from.marks().latentLinks(d)) {
        if (patterns.excluded(relativeDirectory, name, false))
            leftOut = true;
        else
            to.marks().addLatentLink(filling, name);
    }
    return leftOut;
}

std::optional<Snapshot> WithoutExcluded(const Snapshot &snapshot, const Exclusions &exclusions)
{
    if (exclusions.empty())
        return std::nullopt;
    const ExclusionPatterns &patterns = exclusions.patterns();
    constexpr std::uint32_t kUnheld = UINT32_MAX; // a tree no listed folder holds: nothing of it is excluded
    // Built again in the snapshot's own order: its tops come in runs, added before any of them is filled, and every
    // other directory is added as its parent is filled.
    Snapshot kept;
    std::vector<std::uint32_t> keptAs(snapshot.directoryCount(), Snapshot::kNone);
    std::vector<std::uint32_t> topLength(snapshot.directoryCount(), kUnheld);
    bool leftOut = false;
    std::string path;
    for (std::uint32_t d = 0; d < snapshot.directoryCount(); ++d) {
        // At the start of a run of tops, every top of the run is added before any is filled,
        // matching the source order.
        if (snapshot.isTop(d) && (d == 0 || !snapshot.isTop(d - 1))) {
            for (std::uint32_t top = d; top < snapshot.directoryCount() && snapshot.isTop(top); ++top) {
                const std::string_view name = snapshot.name(top);
                const std::string_view holder = exclusions.topOf(name);
                if (!holder.empty())
                    topLength[top] = static_cast<std::uint32_t>(holder.size());
                // An excluded top keeps keptAs at kNone, so it and everything below it are
                // skipped.
                if (exclusions.excludes(name))
                    leftOut = true;
                else
                    keptAs[top] = kept.addTop(name);
            }
        }
        if (keptAs[d] == Snapshot::kNone)
            continue;
        kept.beginDirectory();
        const bool held = topLength[d] != kUnheld;
        if (held)
            path = snapshot.path(d);
        const std::string_view relative = held ? std::string_view(path).substr(topLength[d]) : std::string_view();
        for (std::uint32_t child = snapshot.firstChild(d); child < snapshot.childEnd(d); ++child) {
            // Children inherit the holder's top length even when excluded, which is harmless since
            // they are never filled.
            topLength[child] = topLength[d];
            if (held && patterns.excluded(relative, snapshot.name(child), true))
                leftOut = true;
            else
                keptAs[child] = kept.addSubdirectory(snapshot.name(child));
        }
        if (held) {
            // CopyIncludedFiles comes first in the expression so it always runs, even once leftOut
            // is already true.
            leftOut = CopyIncludedFiles(kept, snapshot, d, relative, patterns) || leftOut;
        } else {
            kept.copyFiles(snapshot, snapshot.firstFile(d), snapshot.fileEnd(d));
            kept.marks().copyLatentLinks(snapshot.marks(), d, keptAs[d]);
        }
        kept.endDirectory(snapshot.state(d), snapshot.flags(d));
    }
    // With nothing left out the caller gets no copy and keeps the original snapshot.
    if (!leftOut)
        return std::nullopt;
    kept.finish();
    return kept;
}

} // namespace tarnwick
