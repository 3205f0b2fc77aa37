#pragma once

#include "core/journal/changed_directories.h"
#include "core/journal/coverage.h"
#include "core/journal/open_files.h"
#include "core/journal/pass_start.h"
#include "core/journal/report_intake.h"
#include "core/journal/rolling_examination.h"
#include "core/journal/sync_markers.h"
#include "core/journal/tree_roots.h"
#include "core/journal/watch_table.h"
#include "core/os/journal_source.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick {

class Snapshot;

// Which directories of the listed trees changed between two passes, as the operating system reports it, so that a
// pass reads only those and takes every other directory over from the previous snapshot. It is a hint, never the
// truth: a tree is taken over only while one unbroken watch has covered it since the pass that recorded it, and
// every doubt (a lost report, a watch that could not be added or ended unexplained, a file system that does not
// report changes made elsewhere, a folder replaced behind its watch, a changed table of mounts) makes that tree
// walk in full at its next pass.
//
// A reader thread drains the reports as they arrive, so a busy tree cannot overflow the system's queue between
// two passes an hour apart, and coalesces them into bounded findings (ChangedDirectories); past the bound every
// tree walks. The reader waits on the system's queue and on a wake-up of its own (an eventfd, an event) together,
// never on the lock, so closing wakes it at once and it ends; a poll from the pass thread alone could not drain
// between passes. A pass (JournalPass) takes the findings at its start, after reading what is queued at that
// moment, and speaks to the journal through the pass calls below, each under the journal's lock. Where the system
// reports on its own time (ReadDirectoryChangesW), a guided pass first plants a marker at the top of each watched
// tree and waits, boundedly, until the reader has taken in its report, and with it every report before it; a tree
// whose marker does not come walks. Thread-safe.
class ChangeJournal
{
public:
    // Every file is examined again within a cycle (RollingExamination).
    static constexpr std::chrono::milliseconds kExaminationCycle {300'000};
    // How long a pass waits for the markers of all its trees together: a report takes milliseconds to come.
    static constexpr std::chrono::milliseconds kMarkerWait {1'000};

    // examinationCycle: how long it takes to examine every file again, a share at each pass. markerWait: how long
    // a pass waits for its markers' reports.
    explicit ChangeJournal(std::unique_ptr<os::JournalSource> source,
                           std::chrono::milliseconds examinationCycle = kExaminationCycle,
                           std::chrono::milliseconds markerWait = kMarkerWait);
    ~ChangeJournal();
    ChangeJournal(const ChangeJournal &) = delete;
    ChangeJournal &operator=(const ChangeJournal &) = delete;

    // The system's journal, or nothing where the system offers none.
    static std::shared_ptr<ChangeJournal> ForThisSystem();

    // Ends the reader at once (closing the program); the passes that follow walk, as without a journal.
    void close();
    // Drops every watch: nothing is listed any more. The next pass walks what is listed then, and watches it.
    void forget();
    // How many watches it holds.
    std::size_t watchCount() const;

    using PassStart = JournalPassStart;
    using WatchBudget = WatchTable::Budget;

    // Waits for the reports of the changes made before this moment, reads what is queued, then hands over what the
    // reports said since the last pass.
    PassStart beginPass(std::uint64_t storeStamp, const std::vector<std::string> &listed, bool walk);
    // Fills in whether the tree (its path set) is guided and watched at this pass.
    void startTree(PassTree &tree, const PassStart &pass, bool walk, WatchBudget &budget);
    // Watches a directory of the tree just before it is read (top: the tree's top). Called by the reading threads.
    void watchBeforeRead(PassTree &tree, const std::string &path, bool top, WatchBudget &budget);
    // The pass recorded current (the store's next state, under the stamp) from the listed folders, without what the
    // exclusions leave out: from now on, reports of what they leave out are dropped as they come. Gives the marked
    // files of current whose every change is reported elsewhere (os::kCovered), positions ascending.
    std::vector<std::uint32_t> commitPass(const Snapshot &current, std::vector<PassTree> trees, const PassStart &pass,
                                          std::vector<std::string> listed, std::uint64_t stamp,
                                          Exclusions exclusions = {});
    // A pass that did not commit took the findings with it: every tree walks next.
    void abandonPass();

    using Slice = RollingExamination::Slice;
    // The files (of so many) to examine again at this pass.
    Slice examinationSlice(std::uint32_t files);

private:
    void readLoop();
    // Reads and takes in what is queued. Needs the lock.
    void drain();
    // Plants a marker in each watched tree of the listed folders and waits for their reports, releasing the lock
    // meanwhile. Needs the lock.
    void synchronise(std::unique_lock<std::mutex> &lock, const std::vector<std::string> &listed);

    std::unique_ptr<os::JournalSource> m_source;
    mutable std::mutex m_mutex;
    std::condition_variable m_markersTaken; // the reader took reports in while markers were awaited, or closing
    bool m_closed = false;
    std::thread m_reader;
    std::vector<os::JournalEvent> m_events; // read, not yet taken in

    WatchTable m_watches;
    ChangedDirectories m_changed;
    TreeRoots m_roots;
    ReportedDependents m_dependents;
    OpenFiles m_open;
    SyncMarkers m_markers;
    ReportIntake m_intake {m_watches, m_changed, m_roots, m_open, m_markers};
    const std::chrono::milliseconds m_markerWait;

    // What the last pass recorded: the store it left, the folders it was given, and how many directories it must
    // read again whatever the reports say (not read at that pass).
    std::uint64_t m_stamp = 0;
    RollingExamination m_examination;
    std::vector<std::string> m_listed;
    std::size_t m_alwaysRead = 0;
};

} // namespace tarnwick
