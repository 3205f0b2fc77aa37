#pragma once

#include "core/os/journal_source.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnwick {

// The files that may be open for writing: written that way (native AIO, a loop device, a descriptor on a name
// removed since), they report nothing until they are closed, so a pass examines them while they are open. Known
// from the reports of opening and closing, and from the system when those were lost.
class OpenFiles
{
public:
    // An entry (its full path) was opened; identity: the file it is, when it could be told.
    void opened(const std::string &path, const os::FileIdentity *identity);
    void closed(const std::string &path);
    // Which entries are open is not known: ask the system at the next pass.
    void lose() { m_unknown = true; }
    bool unknown() const { return m_unknown; }
    // What the system says is open for writing now, in place of what the reports said.
    void replaceWith(const std::vector<os::OpenFile> &files);
    void clear();

    // The paths of the entries open now, and the identities of the files they are.
    std::vector<std::string> paths() const;
    const os::FileIdentities &identities() const { return m_identities; }

private:
    struct Entry {
        std::size_t opens = 0;
        os::FileIdentity identity;
        bool identified = false;
    };
    void forgetIdentity(const Entry &entry);

    std::unordered_map<std::string, Entry> m_entries;
    std::unordered_map<os::FileIdentity, std::size_t, os::FileIdentityHash> m_identityCount;
    os::FileIdentities m_identities;
    bool m_unknown = true; // at first, nothing was reported yet
};

} // namespace tarnwick
