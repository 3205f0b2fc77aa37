#pragma once

// A journal source held in memory, for testing the journal's logic on every system: the test says what the
// system reported, and which faults it had. The directories themselves are real (a pass reads the disk).

#include "core/os/file_status.h"
#include "core/os/journal_source.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::testing {

class MemoryJournalSource final : public os::JournalSource
{
public:
    using Kind = os::JournalEvent::Kind;

    // How the markers planted at a top fare.
    enum class MarkerFate : std::uint8_t {
        Unneeded, // as inotify: reports are queued before a change returns, nothing to wait for
        Reported, // created and removed, as the top's watch would report them
        Unreported, // no report of it ever comes
        Split, // its creation is reported at once, its removal just before the next marker planted at the top
        Refused, // the top takes no file
    };

    // eachDirectory: one watch a directory (as inotify); else one watch on each top covers its tree (as
    // ReadDirectoryChangesW), and reports name entries by their path below the top.
    explicit MemoryJournalSource(bool eachDirectory)
        : m_eachDirectory(eachDirectory)
    {
    }

    bool watchesEachDirectory() const override { return m_eachDirectory; }

    os::WatchResult watch(const std::string &path, bool top) override
    {
        const std::lock_guard lock(m_mutex);
        m_watched.push_back(path);
        if (const auto failure = m_failures.find(path); failure != m_failures.end())
            return {failure->second, -1, {}};
        if (!os::FolderExists(path))
            return {os::WatchStatus::Vanished, -1, {}};
        if (!m_eachDirectory && !top)
            return {os::WatchStatus::Watched, -1, {}};
        int &id = m_watchOf[path];
        if (id == 0)
            id = ++m_lastWatch;
        return {os::WatchStatus::Watched, id, identityOf(path)};
    }

    void unwatch(int watch) override
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_watchOf, [&](const auto &entry) { return entry.second == watch; });
    }

    std::optional<os::FileIdentity> identify(const std::string &path) override
    {
        const std::lock_guard lock(m_mutex);
        if (!os::FolderExists(path))
            return std::nullopt;
        return identityOf(path);
    }

    std::size_t watchLimit(std::size_t) override { return limit; }

    std::vector<os::OpenFile> filesOpenForWriting() override
    {
        const std::lock_guard lock(m_mutex);
        ++m_openScans;
        return openForWriting;
    }

    bool surroundingsChanged() override
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_surroundingsChanged, false);
    }

    os::Marker plantMarker(const std::string &top) override
    {
        const std::lock_guard lock(m_mutex);
        for (const os::JournalEvent &late : std::exchange(m_lateMarkers[top], {}))
            queue(late);
        const auto own = m_markerFates.find(top);
        const MarkerFate fate = own == m_markerFates.end() ? markerFate : own->second;
        if (fate == MarkerFate::Unneeded)
            return {};
        if (fate == MarkerFate::Refused)
            return {os::Marker::Status::Refused, {}};
        const std::string name = ".marker-" + std::to_string(++m_planted);
        m_changed.notify_all();
        if (fate != MarkerFate::Unreported) {
            std::vector<os::JournalEvent> reports;
            reportLocked(top, Kind::Marker, name, reports);
            for (const os::JournalEvent &report : reports)
                queue(report); // its creation
            if (fate == MarkerFate::Split)
                m_lateMarkers[top] = std::move(reports); // its removal, later
            else
                for (os::JournalEvent &report : reports)
                    queue(std::move(report));
        }
        return {os::Marker::Status::Planted, name};
    }

    void read(std::vector<os::JournalEvent> &events) override
    {
        const std::lock_guard lock(m_mutex);
        events.insert(events.end(), m_queued.begin(), m_queued.end());
        m_queued.clear();
    }

    bool wait() override
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_interrupted || !m_queued.empty(); });
        return !m_interrupted;
    }

    void interrupt() override
    {
        const std::lock_guard lock(m_mutex);
        m_interrupted = true;
        m_changed.notify_all();
    }

    // What the system would report of an entry (a name, no separator) of a directory (ending with a separator):
    // to the directory's own watch, or to the watch of the top above it with the entry's path below the top.
    // Nothing where no watch covers the directory.
    void report(const std::string &directory, Kind kind, const std::string &entry)
    {
        const std::lock_guard lock(m_mutex);
        std::vector<os::JournalEvent> reports;
        reportLocked(directory, kind, entry, reports);
        for (os::JournalEvent &report : reports)
            queue(std::move(report));
    }

    // What the system would report of a watched directory itself (deleted, moved, its watch ended), or nothing.
    void reportSelf(const std::string &directory, Kind kind)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_watchOf.find(directory);
        if (found == m_watchOf.end())
            return;
        const int watch = found->second;
        if (kind == Kind::WatchEnded)
            m_watchOf.erase(found);
        queue({kind, watch, {}});
    }

    // Reports were lost: for every watch, as in a full queue.
    void loseReports()
    {
        const std::lock_guard lock(m_mutex);
        queue({Kind::Lost, os::JournalEvent::kEveryWatch, {}});
    }

    // Reports of opening and closing were lost.
    void loseOpenings()
    {
        const std::lock_guard lock(m_mutex);
        queue({Kind::OpensLost, os::JournalEvent::kEveryWatch, {}});
    }

    // The directory at the path (and those below it) are others now: a folder deleted and made again.
    void replace(const std::string &path)
    {
        const std::lock_guard lock(m_mutex);
        for (auto &[known, generation] : m_generation)
            if (known.starts_with(path))
                ++generation;
    }

    // The next watches of the path fail so; Watched: they succeed again.
    void failWatch(const std::string &path, os::WatchStatus status)
    {
        const std::lock_guard lock(m_mutex);
        if (status == os::WatchStatus::Watched)
            m_failures.erase(path);
        else
            m_failures[path] = status;
    }

    // How the markers planted at the top fare from now on, whatever markerFate says.
    void setMarkerFate(const std::string &top, MarkerFate fate)
    {
        const std::lock_guard lock(m_mutex);
        m_markerFates[top] = fate;
    }

    // From now on reports wait, in order, until they are released: the system reports on its own time.
    void holdReports()
    {
        const std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    void releaseReports()
    {
        const std::lock_guard lock(m_mutex);
        m_holding = false;
        for (os::JournalEvent &event : std::exchange(m_held, {}))
            queue(std::move(event));
    }

    // Waits, boundedly, until so many markers were planted in all; false when they were not.
    bool waitForMarkers(std::size_t planted)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_planted >= planted; });
    }

    std::size_t markersPlanted() const
    {
        const std::lock_guard lock(m_mutex);
        return m_planted;
    }

    void changeSurroundings()
    {
        const std::lock_guard lock(m_mutex);
        m_surroundingsChanged = true;
    }

    // The paths watched since the last call: each directory a pass read whole (of a guided tree, or walked).
    std::vector<std::string> takeWatched()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_watched, {});
    }

    // The watches held now (each given back when unwatched).
    std::size_t activeWatches() const
    {
        const std::lock_guard lock(m_mutex);
        return m_watchOf.size();
    }

    std::size_t openScans() const
    {
        const std::lock_guard lock(m_mutex);
        return m_openScans;
    }

    std::size_t limit = SIZE_MAX;
    std::vector<os::OpenFile> openForWriting; // what the system says when asked
    MarkerFate markerFate = MarkerFate::Unneeded; // at every top without a fate of its own

private:
    os::FileIdentity identityOf(const std::string &path)
    {
        auto [found, added] = m_generation.try_emplace(path, 0);
        if (added)
            m_paths.push_back(path);
        const auto index =
            static_cast<std::uint64_t>(std::find(m_paths.begin(), m_paths.end(), path) - m_paths.begin());
        return {index + 1, found->second};
    }

    void reportLocked(const std::string &directory, Kind kind, const std::string &entry,
                      std::vector<os::JournalEvent> &reports) const
    {
        if (m_eachDirectory) {
            if (const auto found = m_watchOf.find(directory); found != m_watchOf.end())
                reports.push_back({kind, found->second, entry});
            return;
        }
        for (const auto &[top, watch] : m_watchOf)
            if (directory.starts_with(top))
                reports.push_back({kind, watch, directory.substr(top.size()) + entry});
    }

    void queue(os::JournalEvent event)
    {
        if (m_holding) {
            m_held.push_back(std::move(event));
            return;
        }
        m_queued.push_back(std::move(event));
        m_changed.notify_all();
    }

    const bool m_eachDirectory;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<os::JournalEvent> m_queued;
    bool m_interrupted = false;
    bool m_surroundingsChanged = false;
    std::map<std::string, int> m_watchOf;
    int m_lastWatch = 0;
    std::map<std::string, std::uint64_t> m_generation;
    std::vector<std::string> m_paths;
    std::map<std::string, os::WatchStatus> m_failures;
    std::vector<std::string> m_watched;
    std::size_t m_openScans = 0;
    std::map<std::string, MarkerFate> m_markerFates;
    std::map<std::string, std::vector<os::JournalEvent>> m_lateMarkers; // by top
    std::size_t m_planted = 0;
    bool m_holding = false;
    std::vector<os::JournalEvent> m_held;
};

} // namespace tarnwick::testing
