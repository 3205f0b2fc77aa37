#pragma once

// What the exclusion patterns leave out of a walk and of a snapshot, internal to core.

#include "core/exclude/exclusions.h"
#include "core/os/directory_listing.h"
#include "core/snapshot/snapshot.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick {

// The listing without its excluded files, subfolders and links that lead to no file (relativeDirectory: the
// directory's path relative to the top of its tree, as ExclusionPatterns::excluded takes it).
void LeaveOutExcluded(os::DirectoryContents &contents, std::string_view relativeDirectory,
                      const ExclusionPatterns &patterns);

// Spares the listing the examination of the regular files the patterns exclude (LeaveOutExcluded drops them
// afterwards): their time is never used. Other names are asked of inner, where there is one. Used by one
// reading thread.
class UnexaminedWhenExcluded final : public os::KnownTimes
{
public:
    UnexaminedWhenExcluded(const ExclusionPatterns &patterns, std::string_view relativeDirectory, os::KnownTimes *inner)
        : m_patterns(patterns)
        , m_relativeDirectory(relativeDirectory)
        , m_inner(inner)
    {
    }

    std::optional<FileTime> unchangedTime(std::string_view name) override;

private:
    const ExclusionPatterns &m_patterns;
    std::string_view m_relativeDirectory;
    os::KnownTimes *m_inner;
};

// For the directory being filled in to: the files and links that lead to no file of directory d of from, but
// those the patterns exclude; whether any was left out.
bool CopyIncludedFiles(Snapshot &to, const Snapshot &from, std::uint32_t d, std::string_view relativeDirectory,
                       const ExclusionPatterns &patterns);

// The snapshot without what the exclusions leave out (the directories with their states and flags, the files with
// their times and marks); nothing when they leave nothing out of it.
std::optional<Snapshot> WithoutExcluded(const Snapshot &snapshot, const Exclusions &exclusions);

} // namespace tarnwick
