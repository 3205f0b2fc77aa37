/*
 * Fills the snapshot being built one directory at a time, either from a fresh listing or from the
 * previous snapshot's record, the latter either as it is or with some files examined again. Each
 * directory has a Pending entry at the same index as in m_current. It holds the previous
 * counterpart, the step and flags inherited downward. addTop and addSubdirectory push it and keep
 * its path for takeAddedPaths. Each filling method adds files, then subdirectories as later
 * entries, then ends the directory with a state and flags. If the previous record was made under
 * other exclusions, what is copied from it passes the current patterns first.
 */
#include "core/walk/directory_recorder.h"

#include "core/exclude/exclusions.h"
#include "core/text/paths.h"
#include "core/walk/excluded_entries.h"
#include "core/walk/listed_tops.h"
#include "core/walk/marked_entries.h"

#include <algorithm>

namespace tarnwick {

DirectoryRecorder::DirectoryRecorder(const Snapshot &previous, std::vector<PassFailure> &failures, WalkGuide *guide,
                                     ListedTops &tops, const WalkExclusions &exclusions)
    : m_previous(previous)
    , m_failures(failures)
    , m_guide(guide)
    , m_tops(tops)
    , m_exclusions(exclusions)
    , m_examiner(previous, guide)
{
    // Patterns that exclude nothing stay null, so every later exclusion check is skipped.
    if (exclusions.now != nullptr && !exclusions.now->empty()) {
        m_patterns = &exclusions.now->patterns();
        m_filterPrevious = exclusions.before != nullptr;
    }
}

void DirectoryRecorder::addTop(const std::string &path, std::uint32_t tree)
{
    m_current.addTop(path);
    // In order: the previous counterpart, step Read, not new, and listed.
    Pending pending {m_previous.find(path), Step::Read, false, true};
    pending.tree = tree;
    if (m_patterns != nullptr)
        pending.topLength = static_cast<std::uint32_t>(m_exclusions.now->topOf(path).size());
    pending.arrived = m_guide != nullptr && m_guide->arrived(path);
    m_pending.push_back(pending);
    m_added.push_back(path);
}

void DirectoryRecorder::record(std::uint32_t d, const std::string &path, os::DirectoryContents &contents)
{
    switch (contents.status) {
    case os::ReadStatus::Ok:
        // Excluded names are removed before recording, so they never enter the snapshot.
        if (m_patterns != nullptr)
            LeaveOutExcluded(contents, relative(d, path), *m_patterns);
        recordListing(d, path, contents);
        return;
    case os::ReadStatus::Vanished:
        // a listed folder that is missing keeps its snapshot; a subfolder that vanished is gone
        if (m_pending[d].listed)
            carryOver(d, path, false);
        else
            m_current.endDirectory(DirectoryState::Gone);
        return;
    case os::ReadStatus::Failed:
        // A failure is reported under its shown path, then falls through like Unreadable to
        // carryOver with exists true.
        m_failures.push_back({ShownPath(path), contents.error});
        break;
    case os::ReadStatus::Unreadable:
        break;
    }
    carryOver(d, path, true);
}

void DirectoryRecorder::recordListing(std::uint32_t d, const std::string &path, const os::DirectoryContents &contents)
{
    if (m_guide != nullptr)
        m_examiner.noteNewNames(m_pending[d].previous, contents);
    // Marks are counted before and after adding, so kVolatile is set only when this directory
    // added marks of its own.
    const std::size_t markedBefore = m_current.marks().all().size();
    m_current.addFiles(contents.names, contents.nameEnds, contents.times, m_examiner.marksWithOpenFiles(contents));
    for (const std::string &name : contents.latentLinks)
        m_current.marks().addLatentLink(d, name);
    for (const std::string &name : contents.subfolders)
        addSubdirectory(d, path, name, Snapshot::kNone);
    m_current.endDirectory(DirectoryState::Recorded,
                           m_current.marks().all().size() > markedBefore ? Snapshot::kVolatile : 0);
}

void DirectoryRecorder::carryOver(std::uint32_t d, const std::string &path, bool exists)
{
    // Listed folders below it are read all the same, if they can be.
    const Pending pending = m_pending[d];
    // With no previous counterpart nothing can be copied, so an existing directory is Unknown and
    // a vanished one is Gone.
    if (pending.previous == Snapshot::kNone) {
        if (exists)
            m_current.endDirectory(DirectoryState::Unknown, pending.isNew ? Snapshot::kAppearedNew : 0);
        else
            m_current.endDirectory(DirectoryState::Gone);
        return;
    }
    const std::uint32_t before = pending.previous;
    // A previous record that was not Recorded holds no files to copy. Its kAppearedNew flag is
    // kept along with the current isNew.
    if (m_previous.state(before) != DirectoryState::Recorded) {
        const bool appearedNew = pending.isNew || (m_previous.flags(before) & Snapshot::kAppearedNew) != 0;
        m_current.endDirectory(DirectoryState::Unknown, appearedNew ? Snapshot::kAppearedNew : 0);
        return;
    }
    copyPreviousFiles(d, path);
    addPreviousSubdirectories(d, path, false);
    m_current.endDirectory(DirectoryState::Recorded, Snapshot::kCarried);
}

void DirectoryRecorder::takeOver(std::uint32_t d, const std::string &path)
{
    copyPreviousFiles(d, path);
    addPreviousSubdirectories(d, path, true);
    m_current.endDirectory(DirectoryState::Recorded, Snapshot::kUnchanged);
}

bool DirectoryRecorder::reexamine(std::uint32_t d, const std::string &path)
{
    const std::uint32_t before = m_pending[d].previous;
    const std::uint32_t first = m_previous.firstFile(before);
    const std::uint32_t end = m_previous.fileEnd(before);
    m_examiner.startDirectory();
    // Each named entry must be a file in the previous record, found by a linear search through the
    // directory's file range.
    if (const std::vector<std::string> *names = m_pending[d].names) {
        for (const std::string &name : *names) {
            std::uint32_t file = first;
            while (file < end && m_previous.fileName(file) != name)
                ++file;
            if (file == end) {
                // a subdirectory reports about itself; a file whose name begins with "~" is never recorded, nor is
                // an excluded entry
                if (name.front() == '~' || hasChild(before, name) ||
                    (m_patterns != nullptr &&
                     (m_patterns->excluded(relative(d, path), name, false) ||
                      m_patterns->excluded(relative(d, path), name, true))))
                    continue;
                return false;
            }
            if (!m_examiner.examineAgain(path, before, file))
                return false;
        }
    }
    if (!m_examiner.examineMarked(path, before))
        return false;
    // Update offsets count from the directory's first file, so adding base gives the index in
    // m_current.
    const std::uint32_t base = m_current.fileCount();
    const std::size_t markedBefore = m_current.marks().all().size();
    // Copying starts only after every examination succeeded, so a false return leaves m_current
    // untouched.
    m_current.copyFiles(m_previous, first, end);
    m_current.marks().copyLatentLinks(m_previous.marks(), before, d);
    for (FileExaminer::Update &update : m_examiner.updates()) {
        m_current.setFileTime(base + update.offset, update.time);
        m_current.marks().set(base + update.offset, std::move(update.marked));
    }
    addPreviousSubdirectories(d, path, true);
    m_current.endDirectory(DirectoryState::Recorded,
                           m_current.marks().all().size() > markedBefore ? Snapshot::kVolatile : 0);
    return true;
}

bool DirectoryRecorder::hasChild(std::uint32_t before, std::string_view name) const
{
    for (std::uint32_t child = m_previous.firstChild(before); child < m_previous.childEnd(before); ++child)
        if (m_previous.name(child) == name)
            return true;
    return false;
}

void DirectoryRecorder::addPreviousSubdirectories(std::uint32_t d, const std::string &path, bool takenOver)
{
    const std::uint32_t before = m_pending[d].previous;
    for (std::uint32_t child = m_previous.firstChild(before); child < m_previous.childEnd(before); ++child) {
        // Subdirectories recorded as Gone are not carried into the new snapshot.
        if (m_previous.state(child) == DirectoryState::Gone)
            continue;
        // Filtering applies only when the previous record was made under other exclusions.
        if (m_filterPrevious && m_patterns->excluded(relative(d, path), m_previous.name(child), true))
            continue;
        addSubdirectory(d, path, m_previous.name(child), child, takenOver);
    }
}

void DirectoryRecorder::copyPreviousFiles(std::uint32_t d, const std::string &path)
{
    const std::uint32_t before = m_pending[d].previous;
    if (m_filterPrevious) {
        CopyIncludedFiles(m_current, m_previous, before, relative(d, path), *m_patterns);
        return;
    }
    m_current.copyFiles(m_previous, m_previous.firstFile(before), m_previous.fileEnd(before));
    m_current.marks().copyLatentLinks(m_previous.marks(), before, d);
}

bool DirectoryRecorder::excludedBefore(const std::string &path) const
{
    return m_exclusions.before != nullptr && m_exclusions.before->excludes(path);
}

void DirectoryRecorder::addSubdirectory(std::uint32_t parent, const std::string &parentPath, std::string_view name,
                                        std::uint32_t previous, bool takenOver)
{
    const std::uint32_t child = m_current.addSubdirectory(name);
    std::string path = parentPath;
    path.append(name);
    path.push_back(kSeparator);
    // m_tops.meet decides, from the path and its hash, whether the subdirectory counts as listed.
    const bool listed = m_tops.meet(path, m_current.pathHash(child));
    const Pending parentPending = m_pending[parent];
    Pending pending {previous, Step::CarryOver, parentPending.isNew, listed};
    pending.tree = parentPending.tree;
    pending.topLength = parentPending.topLength;
    if (m_guide != nullptr)
        pending.arrived = parentPending.arrived || m_guide->arrived(path);
    // There are three cases. Below a taken-over parent the child is Read. Below a carried parent
    // the child is Read only if listed. Below a read parent the child is looked up in the previous
    // snapshot.
    if (takenOver) {
        pending.step = Step::Read; // or taken over in turn, when its level comes
    } else if (previous != Snapshot::kNone) {
        pending.step = listed ? Step::Read : Step::CarryOver;
    } else {
        pending.step = Step::Read;
        pending.previous = m_previous.findSame(m_current, child, parentPending.previous);
        const std::uint32_t previousParent = parentPending.previous;
        // A match counts as known only when its previous parent is this parent's previous record.
        // A same directory found under another parent is not known.
        const bool known = pending.previous != Snapshot::kNone && previousParent != Snapshot::kNone &&
            m_previous.parent(pending.previous) == previousParent;
        // Not known makes the directory new only when its previous parent was recorded and the old
        // exclusions did not leave the path out.
        if (!known && previousParent != Snapshot::kNone &&
            m_previous.state(previousParent) == DirectoryState::Recorded && !excludedBefore(path))
            pending.isNew = true;
    }
    m_pending.push_back(pending);
    m_added.push_back(std::move(path));
}

} // namespace tarnwick
