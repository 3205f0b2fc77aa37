#pragma once

// Snapshots built by hand for tests: paths are written with "/" and turned into the platform's form.

#include "core/snapshot/snapshot.h"
#include "core/text/paths.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::testing {

inline std::string P(std::string path)
{
    std::replace(path.begin(), path.end(), '/', kSeparator);
    return path;
}

struct Folder {
    std::string name; // a top's full path
    std::vector<std::pair<std::string, FileTime>> files;
    std::vector<Folder> children;
    DirectoryState state = DirectoryState::Recorded;
    std::uint8_t flags = 0;
};

// Tops and their directories breadth first, as a walk records them.
inline Snapshot BuildSnapshot(const std::vector<Folder> &tops)
{
    Snapshot snapshot;
    std::deque<const Folder *> queue;
    for (const Folder &top : tops) {
        snapshot.addTop(P(top.name));
        queue.push_back(&top);
    }
    while (!queue.empty()) {
        const Folder &folder = *queue.front();
        queue.pop_front();
        snapshot.beginDirectory();
        for (const auto &[name, time] : folder.files)
            snapshot.addFile(name, time);
        for (const Folder &child : folder.children) {
            snapshot.addSubdirectory(child.name);
            queue.push_back(&child);
        }
        snapshot.endDirectory(folder.state, folder.flags);
    }
    snapshot.finish();
    return snapshot;
}

} // namespace tarnwick::testing
