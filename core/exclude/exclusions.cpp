#include "core/exclude/exclusions.h"

#include "core/text/paths.h"

#include <algorithm>

namespace tarnwick {

Exclusions::Exclusions(std::shared_ptr<const ExclusionPatterns> patterns, const std::vector<std::string> &listed)
    : m_patterns(std::move(patterns))
{
    if (empty())
        return;
    std::vector<std::string> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    // sorted, a folder's descendants follow it together
    for (std::string &folder : sorted)
        if (m_tops.empty() || !folder.starts_with(m_tops.back()))
            m_tops.push_back(std::move(folder));
}

std::string_view Exclusions::topOf(std::string_view path) const
{
    // Every text between a top and a path it holds begins with that top, and no other top does: the greatest top
    // not after the path is the only one that can hold it.
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), path,
                                        [](std::string_view value, const std::string &top) { return value < top; });
    if (after == m_tops.begin() || !path.starts_with(*std::prev(after)))
        return {};
    return *std::prev(after);
}

bool Exclusions::excludes(std::string_view path) const
{
    if (empty())
        return false;
    const std::string_view top = topOf(path);
    if (top.empty())
        return false;
    const std::string_view relative = path.substr(top.size());
    std::size_t begin = 0;
    while (begin < relative.size()) {
        const std::size_t end = relative.find(kSeparator, begin);
        const bool folder = end != std::string_view::npos;
        const std::string_view name = relative.substr(begin, (folder ? end : relative.size()) - begin);
        if (!name.empty() && m_patterns->excluded(relative.substr(0, begin), name, folder))
            return true;
        if (!folder)
            break;
        begin = end + 1;
    }
    return false;
}

bool Exclusions::operator==(const Exclusions &other) const
{
    if (empty() || other.empty())
        return empty() == other.empty();
    return (m_patterns == other.m_patterns || *m_patterns == *other.m_patterns) && m_tops == other.m_tops;
}

} // namespace tarnwick
