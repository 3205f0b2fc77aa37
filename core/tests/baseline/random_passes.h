#pragma once

// Snapshots as a sequence of passes makes them, from a tree of folders that changes at random between passes:
// files and subfolders added, removed, renamed, reordered and written; folders that vanish, cannot be read or
// were never read; listed folders added, removed, and met only after the walk of the others. A directory whose
// listing is as the pass before recorded it may be taken over (kUnchanged), as a guided pass does.

#include "core/snapshot/snapshot.h"
#include "core/text/paths.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tarnwick::testing {

struct Folder {
    std::string name; // a top's full path
    std::vector<std::pair<std::string, FileTime>> files;
    std::vector<Folder> children;
    DirectoryState state = DirectoryState::Recorded;
    std::uint8_t flags = 0;
};

struct Tree {
    std::vector<Folder> tops;
    std::vector<Folder> laterTops; // listed below a link: added once the others were walked
};

class RandomPasses
{
public:
    explicit RandomPasses(unsigned seed)
        : m_random(seed)
    {
        for (int i = 0, count = between(1, 3); i < count; ++i)
            m_tree.tops.push_back(randomFolder(topName(), 3));
    }

    // The tree at its next pass, as a snapshot; previous is what the pass before recorded.
    Snapshot next(const Snapshot &previous, int changes)
    {
        for (int i = 0; i < changes; ++i)
            change();
        return build(previous);
    }

    Tree &tree() { return m_tree; }

    // The tree as a snapshot, directories taken over at random where previous recorded them the same.
    Snapshot build(const Snapshot &previous)
    {
        return Build(m_tree, [&](const std::string &path, const Folder &folder) {
            const bool takeOver = folder.flags == 0 && folder.state == DirectoryState::Recorded &&
                asBefore(previous, path, folder) && between(0, 3) != 0;
            return takeOver ? Snapshot::kUnchanged : folder.flags;
        });
    }

    // The tree as a pass records it: tops, then breadth first; then the later tops the same way. flagsOf gives
    // each directory's flags from its path and folder.
    static Snapshot Build(const Tree &tree,
                          const std::function<std::uint8_t(const std::string &, const Folder &)> &flagsOf = {})
    {
        Snapshot snapshot;
        std::deque<const Folder *> queue;
        for (const std::vector<Folder> *batch : {&tree.tops, &tree.laterTops}) {
            for (const Folder &top : *batch) {
                snapshot.addTop(top.name);
                queue.push_back(&top);
            }
            while (!queue.empty()) {
                const Folder &folder = *queue.front();
                queue.pop_front();
                const std::string path = snapshot.path(snapshot.filling());
                snapshot.beginDirectory();
                for (const auto &[name, time] : folder.files)
                    snapshot.addFile(name, time);
                for (const Folder &child : folder.children) {
                    snapshot.addSubdirectory(child.name);
                    queue.push_back(&child);
                }
                snapshot.endDirectory(folder.state, flagsOf ? flagsOf(path, folder) : folder.flags);
            }
        }
        snapshot.finish();
        return snapshot;
    }

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

private:
    static bool asBefore(const Snapshot &previous, const std::string &path, const Folder &folder)
    {
        const std::uint32_t d = previous.find(path);
        if (d == Snapshot::kNone || previous.state(d) != DirectoryState::Recorded ||
            (previous.flags(d) & ~Snapshot::kUnchanged) != 0 ||
            previous.fileEnd(d) - previous.firstFile(d) != folder.files.size() ||
            previous.childEnd(d) - previous.firstChild(d) != folder.children.size())
            return false;
        for (std::size_t i = 0; i < folder.files.size(); ++i) {
            const std::uint32_t file = previous.firstFile(d) + static_cast<std::uint32_t>(i);
            if (previous.fileName(file) != folder.files[i].first || previous.fileTime(file) != folder.files[i].second)
                return false;
        }
        for (std::size_t i = 0; i < folder.children.size(); ++i)
            if (previous.name(previous.firstChild(d) + static_cast<std::uint32_t>(i)) != folder.children[i].name)
                return false;
        return true;
    }

    std::string topName()
    {
        // tops hold one another only through a name no subfolder can have ("z" is not in the names below)
        return std::string(1, kSeparator) + "r" + std::to_string(m_nextTop++) + kSeparator;
    }

    std::string randomName()
    {
        static const std::string kLetters[] = {"a", "b", "c", "d", "e", "_", ".", "\xC3\xA9", " "};
        std::string name;
        for (int i = 0, length = between(1, 4); i < length; ++i)
            name += kLetters[between(0, 8)];
        return name;
    }

    // mostly recent, some before 1970 or far ahead
    FileTime randomTime() { return 1'700'000'000 + FileTime {between(-500'000'000, 500'000'000)} * between(0, 8); }

    template<typename Items, typename NameOf>
    std::string freshName(const Items &items, NameOf nameOf)
    {
        for (;;) {
            std::string name = randomName();
            if (std::none_of(items.begin(), items.end(), [&](const auto &item) { return nameOf(item) == name; }))
                return name;
        }
    }

    std::string freshFileName(const Folder &folder)
    {
        return freshName(folder.files, [](const auto &file) { return file.first; });
    }

    std::string freshFolderName(const Folder &folder)
    {
        return freshName(folder.children, [](const Folder &child) { return child.name; });
    }

    Folder randomFolder(std::string name, int depth)
    {
        Folder folder {std::move(name), {}, {}};
        for (int i = 0, count = between(0, 5); i < count; ++i)
            folder.files.emplace_back(freshFileName(folder), randomTime());
        for (int i = 0, count = depth > 0 ? between(1, 3) : 0; i < count; ++i)
            folder.children.push_back(randomFolder(freshFolderName(folder), depth - 1));
        return folder;
    }

    std::vector<Folder *> allFolders()
    {
        std::vector<Folder *> folders;
        for (std::vector<Folder> *batch : {&m_tree.tops, &m_tree.laterTops})
            for (Folder &top : *batch)
                folders.push_back(&top);
        for (std::size_t i = 0; i < folders.size(); ++i)
            for (Folder &child : folders[i]->children)
                folders.push_back(&child);
        return folders;
    }

    template<typename Items>
    std::size_t anyOf(const Items &items)
    {
        return static_cast<std::size_t>(between(0, static_cast<int>(items.size()) - 1));
    }

    void change()
    {
        const std::vector<Folder *> folders = allFolders();
        if (folders.empty()) {
            m_tree.tops.push_back(randomFolder(topName(), 2));
            return;
        }
        Folder &folder = *folders[anyOf(folders)];
        auto &files = folder.files;
        auto &children = folder.children;
        switch (between(0, 13)) {
        case 0: // written
        case 1:
        case 12:
            if (!files.empty())
                files[anyOf(files)].second += between(1, 5000);
            break;
        case 2: // added where the directory puts it
        case 13:
            files.insert(files.begin() + static_cast<long>(between(0, static_cast<int>(files.size()))),
                         {freshFileName(folder), randomTime()});
            break;
        case 3: // removed
            if (!files.empty())
                files.erase(files.begin() + static_cast<long>(anyOf(files)));
            break;
        case 4: // renamed
            if (!files.empty())
                files[anyOf(files)].first = freshFileName(folder);
            break;
        case 5: // listed in another order
            if (files.size() > 1)
                std::swap(files[anyOf(files)], files[anyOf(files)]);
            break;
        case 6: // a subfolder made
            children.insert(children.begin() + static_cast<long>(between(0, static_cast<int>(children.size()))),
                            randomFolder(freshFolderName(folder), 1));
            break;
        case 7: // a subfolder removed or renamed
            if (!children.empty()) {
                const std::size_t i = anyOf(children);
                if (between(0, 1) == 0)
                    children.erase(children.begin() + static_cast<long>(i));
                else
                    children[i].name = freshFolderName(folder);
            }
            break;
        case 8: // vanished, unread or carried over; or read again
            switch (between(0, 6)) {
            case 0:
                folder = Folder {folder.name, {}, {}, DirectoryState::Gone};
                break;
            case 1:
                folder = Folder {folder.name, {}, {}, DirectoryState::Unknown, Snapshot::kAppearedNew};
                break;
            case 2:
                folder.flags = Snapshot::kCarried;
                break;
            case 3:
                folder.flags = Snapshot::kVolatile;
                break;
            default:
                folder.state = DirectoryState::Recorded;
                folder.flags = 0;
                break;
            }
            break;
        case 9: // a folder listed, or listed below a link to another
            if (between(0, 1) == 0 || m_tree.tops.empty())
                m_tree.tops.push_back(randomFolder(topName(), 2));
            else
                m_tree.laterTops.push_back(randomFolder(
                    m_tree.tops[anyOf(m_tree.tops)].name + "z" + std::to_string(m_nextTop++) + kSeparator, 1));
            break;
        case 10: // a listed folder removed from the list
            if (!m_tree.laterTops.empty() && between(0, 1) == 0)
                m_tree.laterTops.erase(m_tree.laterTops.begin() + static_cast<long>(anyOf(m_tree.laterTops)));
            else if (m_tree.tops.size() > 1)
                m_tree.tops.erase(m_tree.tops.begin() + static_cast<long>(anyOf(m_tree.tops)));
            break;
        default: // nothing
            break;
        }
    }

    std::mt19937 m_random;
    Tree m_tree;
    int m_nextTop = 0;
};

// The snapshots of a sequence of passes over one tree; the first is the empty store of a program just started.
inline std::vector<Snapshot> Passes(unsigned seed, int count, int changes)
{
    RandomPasses random(seed);
    std::vector<Snapshot> snapshots(1);
    for (int i = 0; i < count; ++i) {
        Snapshot next = random.next(snapshots.back(), random.between(0, changes));
        snapshots.push_back(std::move(next));
    }
    return snapshots;
}

} // namespace tarnwick::testing
