#pragma once

#include "core/os/journal_source.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnwick {

// One listed tree during a pass: whether it is guided and watched, and what became of its watches.
struct PassTree {
    std::string path; // of its top
    bool guided = false; // directories that did not change are taken over
    bool watching = false; // its directories are watched as they are read
    bool failed = false; // a watch could not be added: the tree is not covered
    std::uint64_t breaksAtStart = 0;
    std::optional<os::FileIdentity> identity; // of the top, watched at this pass
    std::uint32_t directories = 0; // at this pass, filled at the commit
};

// How far the journal trusts each listed tree between passes: a tree is trusted while one unbroken watch has covered
// it since the pass that recorded it. Every doubt breaks the trust of the trees it touches.
class TreeRoots
{
public:
    // A report of a watch covering the path was lost, or the watch ended unexplained.
    void breakHolding(const std::string &path);
    // Reports were lost for every watch.
    void breakAll();
    std::uint64_t overflows() const { return m_overflows; }
    bool isTop(const std::string &path) const { return m_roots.contains(path); }
    void clear() { m_roots.clear(); }

    // Every tree is trusted and its top still leads to the directory watched.
    bool allTrusted(os::JournalSource &source) const;
    // Fills in tree.breaksAtStart and whether the tree may be guided (mayGuide: the pass allows it and no report was
    // lost since it began). Gives the top's path a watch should be dropped from when the folder watched is not the
    // one the path leads to any more.
    bool startTree(PassTree &tree, bool mayGuide, os::JournalSource &source);
    // What a tree that is not guided needs of the watches: its directories at its last pass, and whether it held
    // watches for them.
    std::uint32_t lastDirectories(const std::string &path) const;
    bool lastWatched(const std::string &path) const;

    // The pass committed: the trees it walked are all there is now, trusted where nothing broke them.
    void commit(const std::vector<PassTree> &trees, std::uint64_t overflowsAtStart);

private:
    struct Root {
        bool trusted = false;
        bool watched = false; // its directories are watched
        std::uint64_t breaks = 0; // how often a report said the watch of the tree was broken
        std::uint32_t directories = 0; // at its last pass, for the limit of watches
        std::optional<os::FileIdentity> identity; // of the top, when watched
    };

    std::unordered_map<std::string, Root> m_roots; // by the path of the top
    std::uint64_t m_overflows = 0; // how often reports were lost for every watch
};

} // namespace tarnwick
