#pragma once

#include "core/snapshot/snapshot.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

class Exclusions;
class WalkGuide;

struct PassFailure {
    std::string folder; // as ShownPath shows it
    std::string description;
};

// What a walk leaves out: the exclusions of this walk (none when nothing), and those previous was recorded under
// when they differ from them (nothing when the same). What those left out was never recorded: where it is
// included now, it is not new to a recorded parent, but recorded for the first time.
struct WalkExclusions {
    const Exclusions *now = nullptr;
    const Exclusions *before = nullptr;
};

// Records the trees below the listed folders (as ListedFolders gives them) in one breadth-first walk, reading each
// directory once. What cannot be read is carried over from previous. Failures to read are appended to failures.
// With a guide, directories it vouches for are taken over from previous instead of read. Nothing when cancelled
// (checked between directories). An excluded folder is neither read nor given to the guide, an excluded file is
// neither examined nor recorded, and nothing excluded is carried over.
std::optional<Snapshot> RecordSnapshot(const std::vector<std::string> &folders, const Snapshot &previous,
                                       std::vector<PassFailure> &failures, const std::atomic<bool> *cancel,
                                       WalkGuide *guide = nullptr, const WalkExclusions &exclusions = {});

} // namespace tarnwick
