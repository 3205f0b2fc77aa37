#pragma once

// A baseline file in memory that can be cut off at any byte: by the program's death, or by a full disk.

#include "core/baseline/baseline.h"

#include <memory>
#include <optional>

namespace tarnwick::testing {

// Thrown out of a write when the program "dies" in its middle.
struct Killed {
};

struct Disk {
    enum class Cut { Kill, Full, FullAndTorn };

    std::optional<std::string> file;
    std::uint64_t written = 0;
    std::optional<std::uint64_t> room; // bytes the writes may still put down
    Cut cut = Cut::Kill;
};

class MemoryFile : public BaselineStorage
{
public:
    explicit MemoryFile(std::shared_ptr<Disk> disk)
        : m_disk(std::move(disk))
    {
    }

    const std::string &path() const override { return m_path; }

    os::FileContents read() override
    {
        if (!m_disk->file)
            return {{os::FileProblem::Absent, "absent"}, {}};
        return {{}, *m_disk->file};
    }

    // The old file stays until the new one is whole: it is renamed into place only then.
    os::FileStatus replace(const std::function<std::string_view()> &nextChunk) override
    {
        std::string bytes;
        for (std::string_view chunk = nextChunk(); !chunk.empty(); chunk = nextChunk())
            bytes += chunk;
        if (const auto failure = take(bytes.size()))
            return *failure;
        m_disk->file = std::move(bytes);
        return {};
    }

    os::FileStatus append(std::uint64_t size, std::string_view bytes) override
    {
        if (!m_disk->file)
            return {os::FileProblem::Absent, "absent"};
        std::string &file = *m_disk->file;
        if (file.size() < size)
            return {os::FileProblem::Failed, "shorter"};
        file.resize(static_cast<std::size_t>(size));
        const std::uint64_t room = m_disk->room.value_or(bytes.size());
        file.append(bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(room, bytes.size()))));
        if (const auto failure = take(bytes.size())) {
            if (m_disk->cut == Disk::Cut::Full)
                file.resize(static_cast<std::size_t>(size));
            return *failure;
        }
        return {};
    }

    os::FileStatus remove() override
    {
        m_disk->file.reset();
        return {};
    }

private:
    // Counts the bytes; when they do not fit, dies or says the disk is full.
    std::optional<os::FileStatus> take(std::uint64_t size)
    {
        if (m_disk->room && size > *m_disk->room) {
            m_disk->written += *m_disk->room;
            m_disk->room = 0;
            if (m_disk->cut == Disk::Cut::Kill)
                throw Killed {};
            return os::FileStatus {os::FileProblem::NoSpace, "No space left on device"};
        }
        m_disk->written += size;
        if (m_disk->room)
            *m_disk->room -= size;
        return std::nullopt;
    }

    std::shared_ptr<Disk> m_disk;
    std::string m_path = "memory";
};

} // namespace tarnwick::testing
