#include "core/walk/marked_entries.h"

#include "core/text/paths.h"

#include <string>

namespace tarnwick {

namespace {

bool isFile(std::string &path, std::size_t folderLength, std::string_view name)
{
    path.resize(folderLength);
    path.append(name);
    return os::ExamineEntry(path).kind == os::ExaminedEntry::Kind::File;
}

} // namespace

std::uint8_t MarksOf(const os::ExaminedEntry &examined, const os::FileIdentities &openForWriting)
{
    const bool open = !openForWriting.empty() && openForWriting.contains({examined.device, examined.inode});
    return examined.marks | (open ? os::kOpenForWriting : 0);
}

bool MarkedEntriesUnchanged(const Snapshot &snapshot, const os::FileIdentities &openForWriting)
{
    std::string path;
    for (std::uint32_t d = 0; d < snapshot.directoryCount(); ++d) {
        const std::span<const os::MarkedFile> marked = snapshot.markedFiles(d);
        if (marked.empty() && (!snapshot.hasLatentLinks() || snapshot.latentLinks(d).empty()))
            continue;
        path.clear();
        snapshot.appendPath(d, path);
        const std::size_t folderLength = path.size();
        for (const os::MarkedFile &file : marked) {
            path.resize(folderLength);
            path.append(snapshot.fileName(file.file));
            const os::ExaminedEntry examined = os::ExamineEntry(path);
            if (examined.kind != os::ExaminedEntry::Kind::File || examined.time != snapshot.fileTime(file.file) ||
                MarksOf(examined, openForWriting) != file.marks)
                return false;
        }
        for (const std::string_view name : snapshot.latentLinks(d))
            if (isFile(path, folderLength, name))
                return false;
    }
    return true;
}

bool OpenEntriesUnchanged(const Snapshot &snapshot, const std::vector<std::string> &paths)
{
    for (const std::string &path : paths) {
        const std::size_t cut = path.rfind(kSeparator);
        const std::uint32_t d = snapshot.find(std::string_view(path).substr(0, cut + 1));
        if (d == Snapshot::kNone)
            continue; // outside the trees; a file created inside was reported
        const std::string_view name = std::string_view(path).substr(cut + 1);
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
    if (files == 0)
        return changed;
    std::string path;
    std::uint32_t directory = Snapshot::kNone;
    std::size_t folderLength = 0;
    for (std::uint32_t n = 0; n < count && n < files; ++n) {
        const std::uint32_t file = (first + n) % files;
        const std::uint32_t d = snapshot.directoryOfFile(file);
        if (d != directory) {
            path.clear();
            snapshot.appendPath(d, path);
            folderLength = path.size();
            directory = d;
        }
        path.resize(folderLength);
        path.append(snapshot.fileName(file));
        const os::ExaminedEntry examined = os::ExamineEntry(path);
        if (examined.kind != os::ExaminedEntry::Kind::File || examined.time != snapshot.fileTime(file))
            changed.push_back(path);
    }
    return changed;
}

bool LatentLinkBecameFile(const Snapshot &snapshot, std::uint32_t d, const std::string &path)
{
    if (!snapshot.hasLatentLinks())
        return false;
    std::string entry = path;
    for (const std::string_view name : snapshot.latentLinks(d))
        if (isFile(entry, path.size(), name))
            return true;
    return false;
}

} // namespace tarnwick
