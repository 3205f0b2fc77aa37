#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnwick {

// Which listed folders start walks of their own: a folder listed below another listed folder is met by that one's
// walk, unless the way down is cut (a symbolic link, a directory that could not be read); it then starts its own.
class ListedTops
{
public:
    // folders: as ListedFolders gives them.
    explicit ListedTops(const std::vector<std::string> &folders);

    // The listed folders not met yet that no other such folder holds, in list order; each counts as met.
    std::vector<std::uint32_t> nextTops();
    // A directory met by a walk, with its path hash: whether it is a listed folder (it then counts as met).
    bool meet(const std::string &path, std::uint64_t hash);
    const std::string &folder(std::uint32_t i) const { return m_folders[i]; }

private:
    const std::vector<std::string> &m_folders;
    std::vector<char> m_met;
    std::unordered_multimap<std::uint64_t, std::uint32_t> m_byHash;
};

} // namespace tarnwick
