#pragma once

// Changes made in a work folder and reported to a memory journal source as a system that misses nothing would
// report them.

#include "core/tests/support/memory_journal_source.h"
#include "core/tests/support/temp_tree.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::testing {

using ReportKind = os::JournalEvent::Kind;

// A work folder whose changes are reported to the source as a system that misses nothing would report them.
// Paths are relative to the work folder, written with "/".
class ReportingTree
{
public:
    ReportingTree(const TempTree &tree, MemoryJournalSource &source)
        : m_tree(tree)
        , m_source(source)
    {
    }

    bool exists(const std::string &path) const { return std::filesystem::exists(PathOf(m_tree.path(path))); }
    bool isFolder(const std::string &path) const { return std::filesystem::is_directory(PathOf(m_tree.path(path))); }

    void write(const std::string &file, FileTime time)
    {
        const bool created = !exists(file);
        m_tree.writeFile(file, time);
        m_source.report(parentOf(file), created ? ReportKind::Entry : ReportKind::EntryWritten, nameOf(file));
    }

    void setTime(const std::string &file, FileTime time)
    {
        m_tree.setTime(file, time);
        m_source.report(parentOf(file), ReportKind::EntryWritten, nameOf(file));
    }

    // A write that no report tells of, as through a shared memory map.
    void setTimeUnreported(const std::string &file, FileTime time) { m_tree.setTime(file, time); }

    void makeFolder(const std::string &folder)
    {
        const std::size_t cut = folder.rfind('/');
        if (cut != std::string::npos && !exists(folder.substr(0, cut)))
            makeFolder(folder.substr(0, cut));
        if (exists(folder))
            return;
        m_tree.makeFolder(folder);
        m_source.report(parentOf(folder), ReportKind::DirectoryArrived, nameOf(folder));
    }

    void remove(const std::string &path)
    {
        if (isFolder(path)) {
            std::vector<std::string> entries;
            for (const auto &entry : std::filesystem::directory_iterator(PathOf(m_tree.path(path))))
                entries.push_back(path + "/" + TextOf(entry.path().filename()));
            for (const std::string &entry : entries)
                remove(entry);
            m_tree.remove(path);
            m_source.reportSelf(m_tree.folder(path), ReportKind::SelfDeleted);
            m_source.reportSelf(m_tree.folder(path), ReportKind::WatchEnded);
            m_source.replace(m_tree.folder(path));
        } else {
            m_tree.remove(path);
        }
        m_source.report(parentOf(path), ReportKind::Entry, nameOf(path));
    }

    void rename(const std::string &from, const std::string &to)
    {
        const bool folder = isFolder(from);
        m_tree.rename(from, to);
        m_source.report(parentOf(from), ReportKind::Entry, nameOf(from));
        m_source.report(parentOf(to), folder ? ReportKind::DirectoryArrived : ReportKind::Entry, nameOf(to));
        if (folder) {
            m_source.reportSelf(m_tree.folder(from), ReportKind::SelfMoved);
            m_source.replace(m_tree.folder(from));
        }
    }

private:
    std::string parentOf(const std::string &path) const
    {
        const std::size_t cut = path.rfind('/');
        return m_tree.folder(cut == std::string::npos ? std::string() : path.substr(0, cut));
    }
    static std::string nameOf(const std::string &path) { return path.substr(path.rfind('/') + 1); }

    const TempTree &m_tree;
    MemoryJournalSource &m_source;
};

} // namespace tarnwick::testing
