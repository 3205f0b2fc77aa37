#pragma once

#include "core/pass/monitor_pass.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::testing {

// The monitoring pass made as plainly as possible, to check the engine against: every listed folder walks its
// own tree and keeps its own snapshot, the comparison is a nested scan over full paths, and each change is
// reported once, under the first listed folder that reports it. Slow; for small trees only. Exclusion patterns are
// tried on every component of a path below the shortest listed folder that holds it; after they changed, what
// either the old or the new ones exclude is not reported.
class ReferencePass
{
public:
    std::vector<Change> run(const std::vector<std::string> &folders,
                            std::shared_ptr<const ExclusionPatterns> patterns = nullptr);

private:
    struct Directory {
        bool known = false; // its contents were read (now, or carried over from an earlier pass)
        bool appearedNew = false; // unknown, and new to its recorded parent when first seen
        std::vector<std::pair<std::string, FileTime>> files;
        std::vector<std::string> subdirectories;
    };
    using Tree = std::map<std::string, Directory>; // by path, ending with a separator

    // How a walk met a directory, against the listed folder's previous snapshot.
    enum class Seen { Old, New, FirstTime };

    struct Walked {
        Tree tree;
        std::map<std::string, Seen> seen; // of the directories read
    };

    // What patterns exclude among folders listed: a folder's path ends with the separator.
    struct Excluding {
        std::shared_ptr<const ExclusionPatterns> patterns;
        std::vector<std::string> listed;
        bool excludes(const std::string &path) const;
    };

    // then: the patterns of the previous run.
    static std::optional<Walked> walk(const std::string &folder, const Tree *previous, const Excluding &now,
                                      const Excluding &then);
    static std::vector<Change> compare(const std::string &folder, const Tree &previous, const Walked &current,
                                       const Excluding &now, const Excluding &before);

    std::map<std::string, Tree> m_snapshots; // by listed folder
    Excluding m_excluding; // of the last run
};

} // namespace tarnwick::testing
