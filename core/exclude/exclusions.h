#pragma once

#include "core/exclude/exclusion_patterns.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// The exclusion patterns as the listed trees apply them. An anchored pattern is relative to the top of the tree a
// path lies in: the outermost listed folder that holds it, whichever listed folder's walk reaches the path, so that
// listing a folder's subfolders too changes nothing. Everything below an excluded folder is excluded.
class Exclusions
{
public:
    // Excludes nothing.
    Exclusions() = default;
    // listed: as ListedFolders gives them (each ending with the separator).
    Exclusions(std::shared_ptr<const ExclusionPatterns> patterns, const std::vector<std::string> &listed);

    bool empty() const { return m_patterns == nullptr || m_patterns->empty(); }
    // Needs !empty().
    const ExclusionPatterns &patterns() const { return *m_patterns; }

    // The outermost listed folder that holds the path (or is it): the top its patterns are anchored to; the empty
    // text when no listed folder holds it.
    std::string_view topOf(std::string_view path) const;
    // Whether the entry is left out: a folder's path ends with the separator, a file's does not. It is when it, or
    // a folder between it and its top, is excluded; a path no listed folder holds is not.
    bool excludes(std::string_view path) const;

    // Both leave out the same entries everywhere: no patterns at all, or equal patterns over the same tops.
    bool operator==(const Exclusions &other) const;

private:
    std::shared_ptr<const ExclusionPatterns> m_patterns;
    std::vector<std::string> m_tops; // the outermost listed folders, sorted
};

} // namespace tarnwick
