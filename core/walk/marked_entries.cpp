/*
 * Checks, without a full walk, whether entries whose times can change unreported still match a
 * snapshot. Files are examined through an os::FolderExaminer per directory, or os::ExamineEntry
 * per path, and compared by kind and time, and for marked files also by the marks MarksOf
 * computes. kCovered flags files whose changes are reported elsewhere, and MustExamine uses it
 * with the guide to decide whether a pass still looks at them. FilesChangedUnreported checks a
 * window of the snapshot's files that wraps round.
 */
#include "core/walk/marked_entries.h"

#include "core/text/paths.h"

#include <algorithm>
#include <optional>
#include <string>

namespace tarnwick {

std::uint8_t MarksOf(const os::ExaminedEntry &examined, const os::FileIdentities &openForWriting)
{
    // When nothing is open for writing, the set lookup is skipped.
    const bool open = !openForWriting.empty() && openForWriting.contains({examined.device, examined.inode});
    return examined.marks | (open ? os::kOpenForWriting : 0);
}

bool MustExamine(const os::MarkedFile &marked, const WalkGuide *guide)
{
    // A file is skipped only when it is covered and a guide exists that reports completely; with
    // no guide it is always examined.
    return (marked.marks & os::kCovered) == 0 || guide == nullptr || !guide->reportsComplete();
}

bool MarkedEntriesUnchanged(const Snapshot &snapshot, const os::FileIdentities &openForWriting)
{
    for (std::uint32_t d = 0; d < snapshot.directoryCount(); ++d) {
        const std::span<const os::MarkedFile> marked = snapshot.markedFiles(d);
        const bool latent = snapshot.marks().hasLatentLinks() && !snapshot.marks().latentLinks(d).empty();
        const bool examined = std::any_of(marked.begin(), marked.end(),
                                          [](const os::MarkedFile &file) { return (file.marks & os::kCovered) == 0; });
        // A directory with neither uncovered marked files nor latent links is never opened.
        if (!examined && !latent)
            continue; // a report names what changes the covered ones
        os::FolderExaminer examiner(snapshot.path(d));
        for (const os::MarkedFile &file : marked) {
            if ((file.marks & os::kCovered) != 0)
                continue;
            const os::ExaminedEntry entry = examiner.examine(snapshot.fileName(file.file));
            // The recorded marks are compared with kCovered masked off.
            if (entry.kind != os::ExaminedEntry::Kind::File || entry.time != snapshot.fileTime(file.file) ||
                MarksOf(entry, openForWriting) != (file.marks & ~os::kCovered))
                return false;
        }
        // Any latent link that now leads to a file counts as a change.
        for (const std::string_view name : snapshot.marks().latentLinks(d))
            if (examiner.examine(name).kind == os::ExaminedEntry::Kind::File)
                return false;
    }
    return true;
}

bool OpenEntriesUnchanged(const Snapshot &snapshot, const std::vector<std::string> &paths)
{
    for (const std::string &path : paths) {
        // The directory part keeps its trailing separator. With no separator, cut is npos and cut
        // + 1 wraps to 0, giving an empty directory part and the whole path as the name.
        const std::size_t cut = path.rfind(kSeparator);
        const std::uint32_t d = snapshot.find(std::string_view(path).substr(0, cut + 1));
        if (d == Snapshot::kNone)
            continue; // outside the trees; a file created inside was reported
        const std::string_view name = std::string_view(path).substr(cut + 1);
        // Searches the directory's files for the name; a name the snapshot does not record is not
        // examined.
        for (std::uint32_t file = snapshot.firstFile(d); file < snapshot.fileEnd(d); ++file) {
            if (snapshot.fileName(file) != name)
                continue;
            const os::ExaminedEntry examined = os::ExamineEntry(path);
            if (examined.kind != os::ExaminedEntry::Kind::File || examined.time != snapshot.fileTime(file))
                return false;
            break;
        }
    }
    return true;
}

std::vector<std::string> FilesChangedUnreported(const Snapshot &snapshot, std::uint32_t first, std::uint32_t count)
{
    std::vector<std::string> changed;
    const std::uint32_t files = snapshot.fileCount();
    // Returning early here keeps the modulo below from dividing by zero.
    if (files == 0)
        return changed;
    std::optional<os::FolderExaminer> examiner;
    std::uint32_t directory = Snapshot::kNone;
    // The count is capped at the file count, so no file is examined twice: first 8 and count 4
    // over 10 files examine files 8, 9, 0 and 1.
    for (std::uint32_t n = 0; n < count && n < files; ++n) {
        const std::uint32_t file = (first + n) % files;
        const std::uint32_t d = snapshot.directoryOfFile(file);
        // A new examiner is made only when the directory changes, so consecutive files of one
        // directory share it.
        if (d != directory) {
            examiner.emplace(snapshot.path(d));
            directory = d;
        }
        const os::ExaminedEntry examined = examiner->examine(snapshot.fileName(file));
        if (examined.kind != os::ExaminedEntry::Kind::File || examined.time != snapshot.fileTime(file))
            changed.push_back(examiner->folder() + std::string(snapshot.fileName(file)));
    }
    return changed;
}

bool LatentLinkBecameFile(const Snapshot &snapshot, std::uint32_t d, const std::string &path)
{
    if (!snapshot.marks().hasLatentLinks())
        return false;
    const std::vector<std::string_view> names = snapshot.marks().latentLinks(d);
    if (names.empty())
        return false;
    os::FolderExaminer examiner(path);
    // Examination stops at the first latent link that now leads to a file.
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
        return examiner.examine(name).kind == os::ExaminedEntry::Kind::File;
    });
}

} // namespace tarnwick
