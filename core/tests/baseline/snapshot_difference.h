#pragma once

// Whether two snapshots hold the same, field by field through the public interface; shared by the baseline's tests
// and its fuzz target, so it uses no test framework.

#include "core/snapshot/snapshot.h"

#include <string>

namespace tarnwick::testing {

// The first difference found, described; empty when there is none.
inline std::string SnapshotDifference(const Snapshot &a, const Snapshot &b)
{
    if (a.directoryCount() != b.directoryCount())
        return "directories: " + std::to_string(a.directoryCount()) + " and " + std::to_string(b.directoryCount());
    if (a.fileCount() != b.fileCount())
        return "files: " + std::to_string(a.fileCount()) + " and " + std::to_string(b.fileCount());
    for (std::uint32_t d = 0; d < a.directoryCount(); ++d) {
        const std::string where = "directory " + std::to_string(d) + " (" + a.path(d) + "): ";
        if (a.parent(d) != b.parent(d) || a.name(d) != b.name(d) || a.pathHash(d) != b.pathHash(d))
            return where + "another place or name";
        if (a.state(d) != b.state(d))
            return where + "another state";
        if (a.flags(d) != b.flags(d))
            return where + "flags " + std::to_string(a.flags(d)) + " and " + std::to_string(b.flags(d));
        if (a.firstChild(d) != b.firstChild(d) || a.childEnd(d) != b.childEnd(d))
            return where + "other subdirectories";
        if (a.firstFile(d) != b.firstFile(d) || a.fileEnd(d) != b.fileEnd(d))
            return where + "other files";
        // the index of paths answers alike (Gone directories are found in neither)
        if (a.find(a.path(d)) != b.find(a.path(d)))
            return where + "found elsewhere";
    }
    for (std::uint32_t i = 0; i < a.fileCount(); ++i)
        if (a.fileName(i) != b.fileName(i) || a.fileTime(i) != b.fileTime(i))
            return "file " + std::to_string(i) + " (" + std::string(a.fileName(i)) + ") differs";
    return {};
}

} // namespace tarnwick::testing
