/*
 * Re-examines single files of a directory's previous record and works out the marks of a freshly
 * read listing. startDirectory clears the updates; examineAgain and examineMarked then append
 * Update entries, keyed by the file's offset from the directory's first file, and updates() hands
 * them out. examineMarked skips any file already among the updates, so each file is examined at
 * most once per directory. marksWithOpenFiles and noteNewNames use the guide's set of files open
 * for writing and report names newly marked as having other names.
 */
#include "core/walk/file_examiner.h"

#include "core/walk/marked_entries.h"

#include <algorithm>

namespace tarnwick {

bool FileExaminer::examineAgain(const std::string &path, std::uint32_t before, std::uint32_t file)
{
    // The name is appended straight to the directory path with no separator added, so the path
    // must already end in one.
    std::string entry = path;
    entry.append(m_previous.fileName(file));
    const os::ExaminedEntry examined = os::ExamineEntry(entry);
    if (examined.kind != os::ExaminedEntry::Kind::File)
        return false;
    // The guide hears of a new name only when the file has other names now and its previous mark
    // lacked kOtherNames; a file that was already so marked says nothing.
    if ((examined.marks & os::kOtherNames) != 0 && (previousMarks(before, file) & os::kOtherNames) == 0 &&
        m_guide != nullptr)
        m_guide->metNewName();
    // With no guide there is no set of files open for writing, so the examined marks are kept as
    // they are.
    const std::uint8_t marks = m_guide != nullptr ? MarksOf(examined, m_guide->openForWriting()) : examined.marks;
    // The offset is counted from the directory's first file: file 57 of a directory whose files
    // start at 50 gives offset 7.
    m_updates.push_back({file - m_previous.firstFile(before),
                         examined.time,
                         {0, marks, {examined.device, examined.inode}, examined.names, examined.target}});
    return true;
}

bool FileExaminer::examineMarked(const std::string &path, std::uint32_t before)
{
    const std::uint32_t first = m_previous.firstFile(before);
    for (const os::MarkedFile &marked : m_previous.markedFiles(before)) {
        if (!MustExamine(marked, m_guide))
            continue;
        // This is a linear search of the updates, so a file that examineAgain already handled at
        // the guide's request is not examined twice.
        const bool examined = std::any_of(m_updates.begin(), m_updates.end(),
                                          [&](const Update &update) { return update.offset == marked.file - first; });
        // The first file that is no longer a file ends the loop with false, and the later marked
        // files are left unexamined.
        if (!examined && !examineAgain(path, before, marked.file))
            return false;
    }
    return true;
}

// Scans the directory's marked files; a file that is not among them has marks 0.
std::uint8_t FileExaminer::previousMarks(std::uint32_t before, std::uint32_t file) const
{
    for (const os::MarkedFile &marked : m_previous.markedFiles(before))
        if (marked.file == file)
            return marked.marks;
    return 0;
}

const std::vector<os::MarkedFile> &FileExaminer::marksWithOpenFiles(const os::DirectoryContents &contents)
{
    // With no guide, or with nothing open, the listing's own marks are returned by reference,
    // without building m_marks.
    if (m_guide == nullptr || m_guide->openForWriting().empty())
        return contents.marked;
    const os::FileIdentities &open = m_guide->openForWriting();
    m_marks.clear();
    // contents.marked is walked alongside the file indices and only advances on an equal index, so
    // it must be ordered by file.
    auto marked = contents.marked.begin();
    for (std::uint32_t file = 0; file < contents.fileCount(); ++file) {
        os::MarkedFile entry {file, 0, contents.identities[file], 0, {}};
        if (marked != contents.marked.end() && marked->file == file)
            entry = *marked++;
        if (open.contains(contents.identities[file]))
            entry.marks |= os::kOpenForWriting;
        // Only files with some mark are kept, and m_marks is overwritten by the next call.
        if (entry.marks != 0)
            m_marks.push_back(std::move(entry));
    }
    return m_marks;
}

void FileExaminer::noteNewNames(std::uint32_t before, const os::DirectoryContents &contents)
{
    // When the listing reports skippedWithOtherNames, the guide is told at once, without comparing
    // names.
    if (contents.skippedWithOtherNames) {
        m_guide->metNewName();
        return;
    }
    m_knownNames.clear();
    // Names count as known only from a previous record in the Recorded state; otherwise every name
    // the listing marks with other names is new.
    if (before != Snapshot::kNone && m_previous.state(before) == DirectoryState::Recorded) {
        for (const os::MarkedFile &recorded : m_previous.markedFiles(before))
            if ((recorded.marks & os::kOtherNames) != 0)
                m_knownNames.insert(m_previous.fileName(recorded.file));
    }
    // One new name is enough: the guide is told once and the scan stops.
    for (const os::MarkedFile &marked : contents.marked) {
        if ((marked.marks & os::kOtherNames) != 0 && !m_knownNames.contains(contents.fileName(marked.file))) {
            m_guide->metNewName();
            return;
        }
    }
}

} // namespace tarnwick
