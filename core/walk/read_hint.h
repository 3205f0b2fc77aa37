#pragma once

// What a pass knows of a directory it reads again because the change journal named some of its entries. Internal
// to core.

#include "core/os/directory_listing.h"
#include "core/snapshot/name_index.h"
#include "core/snapshot/snapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tarnwick {

// The directory's files as the previous pass recorded them, and the entries that reports named since: a file not
// named (nor marked in the record) kept its time, so it need not be examined again. Used by one reading thread.
class ReadHint final : public os::KnownTimes
{
public:
    ReadHint(const Snapshot &previous, std::uint32_t directory, const std::vector<std::string> &changed);

    // The time recorded for a file that no report named since; nothing for any other name.
    std::optional<FileTime> unchangedTime(std::string_view name) override;

private:
    const Snapshot &m_previous;
    std::uint32_t m_first;
    std::uint32_t m_end;
    std::uint32_t m_next; // a listing of an unchanged directory comes in the same order: tried first
    std::unordered_set<std::string_view> m_changed;
    NameIndex m_index; // made at the first miss
};

} // namespace tarnwick
