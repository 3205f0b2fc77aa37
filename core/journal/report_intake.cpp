#include "core/journal/report_intake.h"

#include "core/os/directory_listing.h"
#include "core/text/paths.h"

#include <algorithm>

namespace tarnwick {

namespace {

using os::JournalEvent;

// The directory that holds an entry: the path up to and with its last separator.
std::string_view directoryOf(std::string_view path)
{
    const std::size_t cut = path.rfind(kSeparator);
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

std::string_view nameOf(std::string_view path)
{
    return path.substr(directoryOf(path).size());
}

// The parent of a directory path that ends with a separator.
std::string_view parentOf(std::string_view directory)
{
    if (directory.size() < 2)
        return {};
    return directoryOf(directory.substr(0, directory.size() - 1));
}

} // namespace

void ReportIntake::take(const JournalEvent &event)
{
    using Kind = JournalEvent::Kind;
    if (event.kind == Kind::OpensLost) {
        m_open.lose();
        return;
    }
    if (event.kind == Kind::Lost && event.watch == JournalEvent::kEveryWatch) {
        breakEverything();
        return;
    }
    const std::vector<std::string> *paths = m_watches.pathsOf(event.watch);
    if (paths == nullptr)
        return; // a watch dropped here, or one not yet taken in: its directory is read after this anyway
    if (event.kind == Kind::Marker) {
        // never a change: the marker was gone before the pass that planted it read anything
        for (const std::string &path : *paths)
            m_markers.reported(path, event.name);
        return;
    }
    for (const std::string &path : *paths)
        takeFor(path, event);
    if (event.kind == Kind::SelfDeleted)
        m_watches.markDeleted(event.watch);
    else if (event.kind == Kind::WatchEnded)
        m_watches.ended(event.watch); // the system dropped it: nothing to give back
}

// Whether the entry the event names lies in an excluded folder, or is excluded itself whatever it is (a report
// need not say whether it names a folder). Where one watch covers a whole tree, this keeps a busy excluded folder
// (node_modules, build output) from filling the findings until every tree walks.
bool ReportIntake::leftOut(const std::string &path, const JournalEvent &event) const
{
    using Kind = JournalEvent::Kind;
    if (m_exclusions.empty() || event.name.empty())
        return false;
    switch (event.kind) {
    case Kind::Entry:
    case Kind::EntryWritten:
    case Kind::DirectoryArrived:
    case Kind::Opened:
    case Kind::Closed:
        break;
    default:
        return false;
    }
    std::string entry = path;
    entry.append(directoryOf(event.name));
    if (m_exclusions.excludes(entry))
        return true;
    entry.append(nameOf(event.name));
    if (!m_exclusions.excludes(entry))
        return false;
    entry.push_back(kSeparator);
    return m_exclusions.excludes(entry);
}

void ReportIntake::takeFor(const std::string &path, const JournalEvent &event)
{
    using Kind = JournalEvent::Kind;
    if (leftOut(path, event))
        return;
    const std::size_t bound = this->bound();
    bool kept = true;
    switch (event.kind) {
    case Kind::Entry:
    case Kind::EntryWritten:
        kept =
            m_changed.markChanged(path, directoryOf(event.name), nameOf(event.name), event.kind == Kind::Entry, bound);
        break;
    case Kind::DirectoryArrived:
        kept = m_changed.markChanged(path, directoryOf(event.name), nameOf(event.name), true, bound) &&
            m_changed.markArrived(path, event.name, bound);
        break;
    case Kind::Self:
        kept = m_changed.markChanged(path, {}, {}, true, bound);
        break;
    case Kind::SelfDeleted:
    case Kind::SelfMoved:
        // below a top, the parent's watch reports it too; a top has no watched parent
        if (m_roots.isTop(path))
            m_roots.breakHolding(path);
        kept = m_changed.markChanged(parentOf(path), {}, {}, true, bound);
        break;
    case Kind::WatchEnded:
    case Kind::Lost:
        if (event.kind == Kind::Lost || !m_watches.deleted(event.watch))
            m_roots.breakHolding(path);
        break;
    case Kind::Opened:
    case Kind::Closed:
        takeOpening(path + event.name, event.kind == Kind::Opened);
        break;
    case Kind::OpensLost:
    case Kind::Marker: // taken in above
        break;
    }
    if (!kept)
        breakEverything(); // more changed than the trees hold: walking them is cheaper than keeping count
}

void ReportIntake::takeOpening(const std::string &entry, bool opened)
{
    if (!opened) {
        m_open.closed(entry);
        return;
    }
    // which file it is, while the name still leads to it, so that its other names can be told
    const os::ExaminedEntry examined = os::ExamineEntry(entry);
    const os::FileIdentity identity {examined.device, examined.inode};
    m_open.opened(entry, examined.kind == os::ExaminedEntry::Kind::File ? &identity : nullptr);
}

std::size_t ReportIntake::bound() const
{
    return std::max(m_directories, m_watches.pathCount()) + 4096;
}

void ReportIntake::breakEverything()
{
    m_roots.breakAll();
    // every tree walks: what changed where no longer matters
    m_changed.clear();
}

} // namespace tarnwick
