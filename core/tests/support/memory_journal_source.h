#pragma once

// A journal source held in memory, for testing the journal's logic on every system: the test says what the
// system reported, and which faults it had. The directories themselves are real (a pass reads the disk).

#include "core/os/file_status.h"
#include "core/os/journal_source.h"

#include <algorithm>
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

    bool surroundingsChanged() override
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_surroundingsChanged, false);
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
        if (m_eachDirectory) {
            if (const auto found = m_watchOf.find(directory); found != m_watchOf.end())
                queue({kind, found->second, entry});
            return;
        }
        for (const auto &[top, watch] : m_watchOf)
            if (directory.starts_with(top))
                queue({kind, watch, directory.substr(top.size()) + entry});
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

    std::size_t limit = SIZE_MAX;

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

    void queue(os::JournalEvent event)
    {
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
};

} // namespace tarnwick::testing
