#pragma once

#include "core/snapshot/snapshot.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

class WalkGuide;

struct PassFailure {
    std::string folder; // as ShownPath shows it
    std::string description;
};

// Records the trees below the listed folders (as ListedFolders gives them) in one breadth-first walk, reading each
// directory once. What cannot be read is carried over from previous. Failures to read are appended to failures.
// With a guide, directories it vouches for are taken over from previous instead of read. Nothing when cancelled
// (checked between directories).
std::optional<Snapshot> RecordSnapshot(const std::vector<std::string> &folders, const Snapshot &previous,
                                       std::vector<PassFailure> &failures, const std::atomic<bool> *cancel,
                                       WalkGuide *guide = nullptr);

} // namespace tarnwick
