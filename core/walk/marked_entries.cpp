#include "core/walk/marked_entries.h"

#include "core/os/directory_listing.h"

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

bool MarkedEntriesUnchanged(const Snapshot &snapshot)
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
                examined.marks != file.marks)
                return false;
        }
        for (const std::string_view name : snapshot.latentLinks(d))
            if (isFile(path, folderLength, name))
                return false;
    }
    return true;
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
