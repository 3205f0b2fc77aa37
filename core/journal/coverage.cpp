#include "core/journal/coverage.h"

#include "core/text/paths.h"

#include <algorithm>
#include <map>

namespace tarnwick {

namespace {

struct Name {
    std::uint32_t file;
    std::string path;
};

std::string FolderOf(std::string_view path)
{
    return std::string(path.substr(0, path.rfind(kSeparator) + 1));
}

std::string NameOf(std::string_view path)
{
    return std::string(path.substr(path.rfind(kSeparator) + 1));
}

void AddDependent(Coverage &coverage, const std::string &reported, const std::string &dependent)
{
    std::vector<Coverage::Dependents> &inFolder = coverage.dependents[FolderOf(reported)];
    const std::string name = NameOf(reported);
    auto found = std::find_if(inFolder.begin(), inFolder.end(), [&](const auto &entry) { return entry.name == name; });
    if (found == inFolder.end())
        found = inFolder.insert(inFolder.end(), {name, {}});
    found->paths.push_back(dependent);
}

// Whether the path names a recorded file of a watched folder of the snapshot.
bool RecordedInWatchedFolder(const Snapshot &snapshot, const std::vector<char> &watched, std::string_view path)
{
    const std::uint32_t d = snapshot.find(FolderOf(path));
    if (d == Snapshot::kNone || !watched[d])
        return false;
    const std::string name = NameOf(path);
    for (std::uint32_t file = snapshot.firstFile(d); file < snapshot.fileEnd(d); ++file)
        if (snapshot.fileName(file) == name)
            return true;
    return false;
}

} // namespace

Coverage FindCoverage(const Snapshot &snapshot, const std::vector<char> &watched)
{
    Coverage coverage;
    // files with other names, by what they are, with their names in watched folders
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<Name>> names;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t> nameCount;
    std::string folder;
    for (std::uint32_t d = 0; d < snapshot.directoryCount(); ++d) {
        const std::span<const os::MarkedFile> marked = snapshot.markedFiles(d);
        if (marked.empty() || !watched[d])
            continue;
        folder = snapshot.path(d);
        for (const os::MarkedFile &file : marked) {
            if ((file.marks & os::kOpenForWriting) != 0)
                continue; // written with no report while open
            const std::string path = folder + std::string(snapshot.fileName(file.file));
            if ((file.marks & os::kSymbolicLink) != 0) {
                // a link to a file that has one name, in a watched folder
                if (!file.target.empty() && file.names == 1 &&
                    RecordedInWatchedFolder(snapshot, watched, file.target)) {
                    coverage.covered.push_back(file.file);
                    AddDependent(coverage, file.target, path);
                }
                continue;
            }
            const auto identity = std::make_pair(file.identity.device, file.identity.file);
            names[identity].push_back({file.file, path});
            nameCount[identity] = file.names;
        }
    }
    for (const auto &[identity, found] : names) {
        if (found.size() != nameCount[identity])
            continue; // a name outside the watched folders: a write there reports nothing here
        for (const Name &name : found) {
            coverage.covered.push_back(name.file);
            for (const Name &other : found)
                if (other.file != name.file)
                    AddDependent(coverage, name.path, other.path);
        }
    }
    std::sort(coverage.covered.begin(), coverage.covered.end());
    return coverage;
}

void ReportedDependents::nameIn(Findings &findings) const
{
    // A report of an entry tells of the entries whose changes it reports: other names of a file, links to it. An
    // entry of a folder above names everything below it: a folder moved or deleted takes its files with it.
    std::vector<std::string> dependents;
    const auto addBelow = [&](const std::string &folder, const ChangedEntries *changed) {
        for (auto it = m_byFolder.lower_bound(folder); it != m_byFolder.end() && it->first.starts_with(folder); ++it) {
            const bool same = it->first.size() == folder.size();
            const std::string_view below = std::string_view(it->first).substr(folder.size());
            const std::string_view child = below.substr(0, below.find(kSeparator));
            for (const Coverage::Dependents &entry : it->second) {
                const std::string_view name = same ? std::string_view(entry.name) : child;
                if (changed == nullptr || changed->all ||
                    std::find(changed->names.begin(), changed->names.end(), name) != changed->names.end())
                    dependents.insert(dependents.end(), entry.paths.begin(), entry.paths.end());
            }
        }
    };
    for (const auto &[folder, changed] : findings.changed)
        addBelow(folder, &changed);
    for (const std::string &arrived : findings.arrived)
        addBelow(arrived, nullptr);
    for (const std::string &path : dependents)
        NameWritten(findings, path);
}

} // namespace tarnwick
