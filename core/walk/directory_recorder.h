#pragma once

// Building the snapshot of a walk, one directory after another in the order they were added: from a listing, from
// the previous pass's record, or from that record with some entries examined again.

#include "core/os/directory_listing.h"
#include "core/snapshot/snapshot.h"
#include "core/walk/file_examiner.h"
#include "core/walk/snapshot_walk.h"
#include "core/walk/walk_guide.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

class ExclusionPatterns;
class ListedTops;

// What the walk knows of a directory it added to the snapshot being built, until the directory is filled.
struct Pending {
    std::uint32_t previous; // the directory with the same path in the previous snapshot, or kNone
    Step step; // Read or CarryOver when added; a guide may choose another step for a Read
    bool isNew; // new to a recorded parent at this pass, or below such a directory
    bool listed;
    std::uint32_t tree = 0; // the guide's number of its tree
    std::uint32_t topLength = 0; // of the path of the top its tree's patterns are anchored to
    bool arrived = false; // the guide says it arrived, or a directory above it did
    const std::vector<std::string> *names = nullptr; // the entries the guide named, for ReadNamed and Reexamine
};

class DirectoryRecorder
{
public:
    DirectoryRecorder(const Snapshot &previous, std::vector<PassFailure> &failures, WalkGuide *guide, ListedTops &tops,
                      const WalkExclusions &exclusions);

    // A top of a walk, to be filled in its level.
    void addTop(const std::string &path, std::uint32_t tree);

    // Each fills the next directory (its path given) and adds its subdirectories to the next level. A listing loses
    // what the patterns exclude.
    void record(std::uint32_t d, const std::string &path, os::DirectoryContents &contents);
    // Nothing could be read: what the previous pass recorded of the directory is kept (exists: it is there).
    void carryOver(std::uint32_t d, const std::string &path, bool exists);
    void takeOver(std::uint32_t d, const std::string &path);
    // The previous record with the named entries and the marked files examined again; false, with nothing filled,
    // when one of them is something else than a file the record holds.
    bool reexamine(std::uint32_t d, const std::string &path);

    Snapshot &current() { return m_current; }
    Pending &pending(std::uint32_t d) { return m_pending[d]; }
    // The patterns of the walk; nothing when they exclude nothing.
    const ExclusionPatterns *patterns() const { return m_patterns; }
    // The directory's path relative to the top its tree's patterns are anchored to.
    std::string_view relative(std::uint32_t d, const std::string &path) const
    {
        return std::string_view(path).substr(m_pending[d].topLength);
    }
    // The paths of the directories added since the last call, in the order they were added.
    std::vector<std::string> takeAddedPaths() { return std::exchange(m_added, {}); }

private:
    void recordListing(std::uint32_t d, const std::string &path, const os::DirectoryContents &contents);
    // previous: the same directory in the previous snapshot when the parent is carried or taken over; kNone when
    // the parent was read, and the directory is looked up. takenOver: the parent was taken over.
    void addSubdirectory(std::uint32_t parent, const std::string &parentPath, std::string_view name,
                         std::uint32_t previous, bool takenOver = false);
    // The subdirectories of d's previous record (but those that were gone), as d's children.
    void addPreviousSubdirectories(std::uint32_t d, const std::string &path, bool takenOver);
    // The files of d's previous record, as d's files: those that are not excluded now.
    void copyPreviousFiles(std::uint32_t d, const std::string &path);
    // A directory new to the walk that the previous record's exclusions left out: never recorded, so not new.
    bool excludedBefore(const std::string &path) const;
    bool hasChild(std::uint32_t before, std::string_view name) const;

    const Snapshot &m_previous;
    std::vector<PassFailure> &m_failures;
    WalkGuide *m_guide;
    ListedTops &m_tops;
    WalkExclusions m_exclusions;
    const ExclusionPatterns *m_patterns = nullptr;
    // The previous record was made under other exclusions: what it holds may be excluded now.
    bool m_filterPrevious = false;
    Snapshot m_current;
    std::vector<Pending> m_pending; // per directory of m_current
    std::vector<std::string> m_added;
    FileExaminer m_examiner;
};

} // namespace tarnwick
