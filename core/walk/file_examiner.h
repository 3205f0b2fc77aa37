#pragma once

// The walk's look at single files: the files of a directory's previous record examined again where they are (named
// by the guide, or marked), and the marks of a listing's files.

#include "core/os/directory_listing.h"
#include "core/snapshot/snapshot.h"
#include "core/walk/walk_guide.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tarnwick {

class FileExaminer
{
public:
    // previous: the snapshot the records examined again belong to; guide: nothing for a plain walk.
    FileExaminer(const Snapshot &previous, WalkGuide *guide)
        : m_previous(previous)
        , m_guide(guide)
    {
    }

    // A file examined again: its place in its directory, its time and marks now.
    struct Update {
        std::uint32_t offset;
        FileTime time;
        os::MarkedFile marked;
    };

    // Starts on a directory of the previous record (before): nothing examined yet.
    void startDirectory() { m_updates.clear(); }
    // Examines a file of the previous record (path: its directory's) again; false when it is no file now.
    bool examineAgain(const std::string &path, std::uint32_t before, std::uint32_t file);
    // Examines the marked files of the record that must be examined at this pass and were not yet; false as above.
    bool examineMarked(const std::string &path, std::uint32_t before);
    std::vector<Update> &updates() { return m_updates; }

    // The listing's marks, with kOpenForWriting on the files open for writing.
    const std::vector<os::MarkedFile> &marksWithOpenFiles(const os::DirectoryContents &contents);
    // Tells the guide of a file with other names that the previous record of the directory (before) did not mark
    // so. Needs a guide.
    void noteNewNames(std::uint32_t before, const os::DirectoryContents &contents);

private:
    std::uint8_t previousMarks(std::uint32_t before, std::uint32_t file) const;

    const Snapshot &m_previous;
    WalkGuide *m_guide;
    std::vector<Update> m_updates; // of the directory being filled
    std::unordered_set<std::string_view> m_knownNames; // of the previous record, with other names
    std::vector<os::MarkedFile> m_marks;
};

} // namespace tarnwick
