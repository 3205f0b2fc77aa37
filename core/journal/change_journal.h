#pragma once

#include "core/journal/changed_directories.h"
#include "core/journal/watch_table.h"
#include "core/os/journal_source.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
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
// moment, and speaks to the journal through the pass calls below, each under the journal's lock. Thread-safe.
class ChangeJournal
{
public:
    explicit ChangeJournal(std::unique_ptr<os::JournalSource> source);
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

    // What a pass finds at its start.
    struct PassStart {
        bool open = false; // the journal was not closed
        bool stampMatches = false; // the store is the one the journal's last pass left
        std::uint64_t overflows = 0; // reports lost for every watch so far
        bool unchanged = false; // nothing changed and nothing must be read again: the store is current
        Findings findings;
    };
    // One listed tree during a pass. Its fields after startTree change only under the journal's lock, for the
    // reading threads add the watches.
    struct PassTree {
        std::string path;
        bool guided = false; // directories that did not change are taken over
        bool watching = false; // its directories are watched as they are read
        bool failed = false; // a watch could not be added: the tree is not covered
        std::uint64_t breaksAtStart = 0;
        std::optional<os::FileIdentity> identity; // of the top, watched at this pass
    };
    // How many watches the pass may take: counted at most once a pass, afresh when a tree walks with watches.
    struct WatchBudget {
        std::optional<std::size_t> limit;
        bool recount = false;
    };

    // Reads what is queued, then hands over what the reports said since the last pass.
    PassStart beginPass(std::uint64_t storeStamp, const std::vector<std::string> &listed, bool walk);
    // Fills in whether the tree (its path set) is guided and watched at this pass.
    void startTree(PassTree &tree, const PassStart &pass, bool walk, WatchBudget &budget);
    // Watches a directory of the tree just before it is read (top: the tree's top). Called by the reading threads.
    void watchBeforeRead(PassTree &tree, const std::string &path, bool top, WatchBudget &budget);
    // The pass recorded current (the store's next state, under the stamp) from the listed folders.
    void commitPass(const Snapshot &current, const std::vector<PassTree> &trees, const PassStart &pass,
                    std::vector<std::string> listed, std::uint64_t stamp);
    // A pass that did not commit took the findings with it: every tree walks next.
    void abandonPass();

private:
    struct Root {
        bool trusted = false; // one unbroken watch has covered the tree since the pass that recorded it
        bool watched = false; // its directories are watched
        std::uint64_t breaks = 0; // how often a report said the watch of the tree was broken
        std::uint32_t directories = 0; // at its last pass, for the limit of watches
        std::optional<os::FileIdentity> identity; // of the top, when watched
    };

    void readLoop();
    // Reads and takes in what is queued. Needs the lock.
    void drain();
    void take(const os::JournalEvent &event);
    void takeFor(const std::string &path, const os::JournalEvent &event);
    void breakRootsHolding(const std::string &path);
    void breakEverything();
    std::size_t findingsBound() const;
    // How many watches this program may hold, counted again when the count is old. Needs the lock.
    std::size_t watchLimit(WatchBudget &budget);

    std::unique_ptr<os::JournalSource> m_source;
    mutable std::mutex m_mutex;
    bool m_closed = false;
    std::thread m_reader;
    std::vector<os::JournalEvent> m_events; // read, not yet taken in

    WatchTable m_watches;
    ChangedDirectories m_changed;
    std::unordered_map<std::string, Root> m_roots; // by the path of the top
    std::uint64_t m_overflows = 0; // how often reports were lost for every watch
    std::size_t m_directories = 0; // in the last pass's snapshot, for the bound of the findings
    std::size_t m_limit = 0;
    std::chrono::steady_clock::time_point m_limitCounted;
    bool m_limitKnown = false;

    // What the last pass recorded: the store it left, the folders it was given, and how many directories it must
    // read again whatever the reports say (not read at that pass, or holding files whose times change elsewhere).
    std::uint64_t m_stamp = 0;
    std::vector<std::string> m_listed;
    std::size_t m_alwaysRead = 0;
};

} // namespace tarnwick
