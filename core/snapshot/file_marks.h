#pragma once

#include "core/os/directory_listing.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// What a snapshot keeps of the few entries whose times can change with no report about their folder: the marked
// files (by position in the snapshot, ascending) and the symbolic links that led to no file (by directory).
class FileMarks
{
public:
    std::span<const os::MarkedFile> files(std::uint32_t first, std::uint32_t end) const;
    const std::vector<os::MarkedFile> &all() const { return m_marked; }
    std::vector<std::string_view> latentLinks(std::uint32_t directory) const;
    bool hasLatentLinks() const { return !m_latentLinks.empty(); }

    // Building, at the end, in position and directory order.
    // Marked files of a listing, their positions counted from base.
    void add(std::uint32_t base, const std::vector<os::MarkedFile> &marked);
    // The marked files first to end of another snapshot's, at position on.
    void copy(const FileMarks &from, std::uint32_t first, std::uint32_t end, std::uint32_t position);
    // Other marks (none: marks 0) for a file at the end.
    void set(std::uint32_t file, os::MarkedFile marked);
    void addLatentLink(std::uint32_t directory, std::string_view name);
    void copyLatentLinks(const FileMarks &from, std::uint32_t fromDirectory, std::uint32_t directory);

    // Marks these marked files (positions ascending), and no others, as covered (os::kCovered).
    void setCovered(const std::vector<std::uint32_t> &files);

    void reserveLike(const FileMarks &other);
    void shrinkToFit();

private:
    struct LatentLink {
        std::uint32_t directory;
        std::uint32_t nameEnd; // in m_latentNames
    };

    std::vector<os::MarkedFile> m_marked;
    std::vector<LatentLink> m_latentLinks;
    std::string m_latentNames;
};

} // namespace tarnwick
