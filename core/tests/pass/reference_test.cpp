// The pass against a reference that walks each listed folder on its own, on random trees and folder lists.

#include "core/pass/monitor_pass.h"
#include "core/tests/support/patterns.h"
#include "core/tests/support/reference_pass.h"
#include "core/tests/support/temp_tree.h"
#include "core/tests/support/unprivileged.h"
#include "core/text/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tarnwick {
namespace {

using testing::TempTree;

// Base time for files; random changes shift it by at most a few seconds either way.
constexpr FileTime T = 1700000000;

// Random trees below "r", changed a little between passes. Paths are relative, with "/".
class RandomTree
{
public:
    // The same seed always builds the same tree: r, then eight folders under picked existing
    // folders, then twelve files, each pick from a fresh folders() so new folders can become
    // parents.
    RandomTree(const TempTree &tree, std::uint32_t seed, bool locks)
        : m_tree(tree)
        , m_random(seed)
        , m_locks(locks)
    {
        m_tree.makeFolder("r");
        for (int i = 0; i < 8; ++i)
            addFolder(pick(folders()));
        for (int i = 0; i < 12; ++i)
            addFile(pick(folders()));
    }

    // Folders to list: some that exist, some that do not (yet), nested, repeated, with and without a separator.
    std::vector<std::string> folderList()
    {
        std::vector<std::string> candidates = folders();
        // Folders named "later" may not exist yet; addFolder and renameFolder can create them
        // later.
        candidates.push_back("r/later");
        candidates.push_back("r/a/later");
        std::vector<std::string> list;
        // One to five entries; candidates can repeat, so a folder may be listed twice, with or
        // without its separator.
        const int count = 1 + static_cast<int>(m_random() % 5);
        for (int i = 0; i < count; ++i) {
            const std::string relative = pick(candidates);
            // Kept as relative names so lock and mustStay can avoid listed folders.
            m_listed.insert(relative);
            list.push_back(m_random() % 2 ? m_tree.folder(relative) : m_tree.path(relative));
        }
        return list;
    }

    // A few random changes.
    void change()
    {
        // Cleared so lock prefers folders made during this call.
        m_added.clear();
        const int count = 1 + static_cast<int>(m_random() % 4);
        for (int i = 0; i < count; ++i) {
            const std::vector<std::string> open = folders();
            std::vector<std::string> files = this->files();
            // Without locks the modulus is 8, so the lock and unlock cases never come up; cases 0
            // and 1 make adding a file twice as likely as the others.
            switch (m_random() % (m_locks ? 10 : 8)) {
            case 0:
            case 1:
                addFile(pick(open));
                break;
            case 2:
                if (!files.empty())
                    m_tree.remove(pick(files));
                break;
            case 3:
                if (!files.empty())
                    m_tree.setTime(pick(files), T + static_cast<FileTime>(m_random() % 5) - 2);
                break;
            case 4:
                if (!files.empty()) {
                    const std::string file = pick(files);
                    const std::string to = pick(open) + "/" + fileName();
                    // Errors are ignored: a failed move simply leaves the tree as it was.
                    std::error_code ignored;
                    std::filesystem::rename(testing::PathOf(m_tree.path(file)), testing::PathOf(m_tree.path(to)),
                                            ignored);
                }
                break;
            case 5:
                addFolder(pick(open));
                break;
            case 6:
                removeFolder(open);
                break;
            case 7:
                renameFolder(open);
                break;
            case 8:
                lock(open);
                break;
            case 9:
                unlock();
                break;
            }
        }
    }

private:
    template<typename T>
    const T &pick(const std::vector<T> &from)
    {
        // from must not be empty; folders() always holds "r", which is never locked.
        return from[m_random() % from.size()];
    }

    std::string folderName()
    {
        static const char *const names[] = {"a", "b", "c", "later", "sub"};
        return names[m_random() % std::size(names)];
    }

    std::string fileName()
    {
#ifdef _WIN32
        static const char *const names[] = {"f1.txt", "f2.txt", "~lock", "g", "h h"};
#else
        // "~lock" is a name the pass skips; "what?" and a tab are only used outside Windows.
        static const char *const names[] = {"f1.txt", "f2.txt", "~lock", "g", "what?", "tab\there"};
#endif
        return names[m_random() % std::size(names)];
    }

    void addFile(const std::string &folder)
    {
        // Time is T, T + 1 or T + 2.
        m_tree.writeFile(folder + "/" + fileName(), T + static_cast<FileTime>(m_random() % 3));
    }

    void addFolder(const std::string &parent)
    {
        const std::string folder = parent + "/" + folderName();
        m_tree.makeFolder(folder);
        m_added.push_back(folder);
        // Adds zero to two files to the new folder.
        for (int i = static_cast<int>(m_random() % 3); i > 0; --i)
            addFile(folder);
    }

    // Whether a folder holds a listed folder or a locked one: then it stays, so that the tests keep to what one
    // walk per listed folder can tell (a listed folder that vanishes comes back only without locks).
    bool mustStay(const std::string &folder) const
    {
        // The trailing separator keeps "r/a" from matching "r/ab".
        const std::string prefix = folder + "/";
        for (const std::string &locked : m_locked)
            if (locked == folder || locked.starts_with(prefix))
                return true;
        if (!m_locks)
            return false;
        for (const std::string &listed : m_listed)
            if (listed == folder || listed.starts_with(prefix))
                return true;
        return false;
    }

    void removeFolder(const std::vector<std::string> &open)
    {
        const std::string folder = pick(open);
        // r itself is never removed.
        if (folder != "r" && !mustStay(folder))
            m_tree.remove(folder);
    }

    void renameFolder(const std::vector<std::string> &open)
    {
        const std::string folder = pick(open);
        if (folder == "r" || mustStay(folder))
            return;
        // Renames within the same parent, e.g. "r/a/b" to "r/a/" plus a new name; skipped if that
        // name exists, so folders are never merged or replaced.
        const std::string to = folder.substr(0, folder.rfind('/') + 1) + folderName();
        std::error_code ignored;
        if (!std::filesystem::exists(testing::PathOf(m_tree.path(to))))
            std::filesystem::rename(testing::PathOf(m_tree.path(folder)), testing::PathOf(m_tree.path(to)), ignored);
    }

    // A folder with no listed folder at or below it, so that every listed folder sees it the same way.
    void lock(const std::vector<std::string> &open)
    {
#ifndef _WIN32
        // often one made at this step, which is new when it can first be read
        const std::string folder = !m_added.empty() && m_random() % 2 ? pick(m_added) : pick(open);
        // Separator added for the same reason as in mustStay.
        const std::string prefix = folder + "/";
        // Skips r, a folder already locked, and a pick that is no longer a directory.
        if (folder == "r" || std::find(m_locked.begin(), m_locked.end(), folder) != m_locked.end() ||
            !std::filesystem::is_directory(testing::PathOf(m_tree.path(folder))))
            return;
        for (const std::string &listed : m_listed)
            if (listed == folder || listed.starts_with(prefix))
                return;
        // The same three modes as the fixed unreadable-folder tests.
        static const mode_t modes[] = {0000, 0444, 0111};
        ::chmod(m_tree.path(folder).c_str(), modes[m_random() % 3]);
        m_locked.push_back(folder);
#else
        (void)open;
#endif
    }

    void unlock()
    {
#ifndef _WIN32
        if (m_locked.empty())
            return;
        // Unlocks one locked folder chosen at random and forgets it.
        const std::size_t which = m_random() % m_locked.size();
        ::chmod(m_tree.path(m_locked[which]).c_str(), 0755);
        m_locked.erase(m_locked.begin() + static_cast<std::ptrdiff_t>(which));
#endif
    }

    // The folders that can be changed: not locked nor below a locked one.
    std::vector<std::string> folders() const
    {
        std::vector<std::string> result;
        collect("r", result, nullptr);
        return result;
    }

    std::vector<std::string> files() const
    {
        std::vector<std::string> folders;
        std::vector<std::string> result;
        // The folders are collected too but only the files are returned.
        collect("r", folders, &result);
        return result;
    }

    void collect(const std::string &folder, std::vector<std::string> &folders, std::vector<std::string> *files) const
    {
        // A locked folder is neither returned nor read, so nothing at or below it is picked for
        // change.
        if (std::find(m_locked.begin(), m_locked.end(), folder) != m_locked.end())
            return;
        folders.push_back(folder);
        std::error_code error;
        std::vector<std::string> children;
        // The error_code form ends the listing quietly if the directory cannot be read.
        for (std::filesystem::directory_iterator it(testing::PathOf(m_tree.path(folder)), error), end;
             !error && it != end; it.increment(error)) {
            const std::string name = testing::TextOf(it->path().filename());
            if (it->is_directory())
                children.push_back(folder + "/" + name);
            else if (files != nullptr)
                files->push_back(folder + "/" + name);
        }
        // Sorting fixes the order whatever the directory listing returns, so a seed always leads
        // to the same picks.
        std::sort(children.begin(), children.end());
        for (const std::string &child : children)
            collect(child, folders, files);
    }

    const TempTree &m_tree;
    std::mt19937 m_random;
    const bool m_locks;
    std::set<std::string> m_listed;
    std::vector<std::string> m_locked;
    std::vector<std::string> m_added; // folders made at this step
};

std::string describe(const std::vector<Change> &changes)
{
    std::ostringstream text;
    for (const Change &change : changes)
        text << "  " << ActionText(change.kind) << " " << change.path << "\n";
    return text.str();
}

// Exclusion patterns over the random trees' names, a few at a time, changed now and then.
class RandomPatterns
{
public:
    explicit RandomPatterns(std::uint32_t seed)
        : m_random(seed)
    {
    }

    // The patterns for the next pass, and how they read.
    std::shared_ptr<const ExclusionPatterns> next(std::string &lines)
    {
        // Patterns over the names the random trees use, including negations and anchored and
        // recursive forms.
        static const char *const pool[] = {"a/", "f1*",          "/b/",   "sub/",  "!f1.txt", "*.txt",
                                           "g",  "later/**/f2*", "/a/c/", "[ab]/", "*/",      "!*/"};
        // Half the time a new set of zero to three lines is drawn; otherwise the last set is kept
        // for another pass.
        if (m_random() % 2 == 0) {
            m_lines.clear();
            for (int n = static_cast<int>(m_random() % 4); n > 0; --n)
                m_lines.emplace_back(pool[m_random() % std::size(pool)]);
        }
        lines.clear();
        for (const std::string &line : m_lines)
            lines += " " + line;
        return testing::Patterns(m_lines);
    }

private:
    std::mt19937 m_random;
    std::vector<std::string> m_lines;
};

// Runs rounds of passes over random trees and lists; gives a description of the first difference, if any.
std::string compareWithReference(std::uint32_t firstSeed, int rounds, bool locks, bool excluding = false)
{
    for (int round = 0; round < rounds; ++round) {
        // Each round has its own seed, which the failure text names so the round can be run again.
        const std::uint32_t seed = firstSeed + static_cast<std::uint32_t>(round);
        TempTree tree;
        RandomTree random(tree, seed, locks);
        RandomPatterns patterns(seed);
        // The folder list stays the same for all six passes of a round.
        const std::vector<std::string> folders = random.folderList();
        SnapshotStore store;
        testing::ReferencePass reference;
        std::string lines;
        for (int step = 0; step < 6; ++step) {
            // Pass 0 runs on the untouched tree, so both sides record silently.
            if (step > 0)
                random.change();
            const std::shared_ptr<const ExclusionPatterns> exclusions = excluding ? patterns.next(lines) : nullptr;
            const std::vector<Change> actual =
                RunMonitorPass(folders, store, nullptr, {nullptr, false, nullptr, exclusions}).changes;
            // The reference gets the same folders and patterns and must give the same changes in
            // the same order.
            const std::vector<Change> expected = reference.run(folders, exclusions);
            if (actual != expected) {
                std::string list;
                for (const std::string &folder : folders)
                    list += "  " + folder + "\n";
                return "seed " + std::to_string(seed) + ", pass " + std::to_string(step) + "\nfolders:\n" + list +
                    "patterns:" + lines + "\nexpected:\n" + describe(expected) + "actual:\n" + describe(actual);
            }
        }
    }
    // An empty text means every round agreed; each test expects exactly that.
    return {};
}

#ifdef _WIN32
constexpr int kRounds = 40; // the file calls are slow under the emulator the tests run in
#else
constexpr int kRounds = 150;
#endif

TEST(PassAgainstReference, AgreesOnRandomTreesAndLists)
{
    EXPECT_EQ(compareWithReference(1000, kRounds, false), "");
}

#ifndef _WIN32
TEST(PassAgainstReference, AgreesWhenFoldersCannotBeRead)
{
    TempTree work;
    // Locks are on here, and a different first seed than the other tests gives other trees.
    EXPECT_EQ(testing::RunUnprivileged(work.path(""), [] { return compareWithReference(5000, kRounds, true); }), "");
}
#endif

TEST(PassAgainstReference, AgreesWithExclusionPatternsThatChange)
{
    EXPECT_EQ(compareWithReference(8000, kRounds, false, true), "");
}

#ifndef _WIN32
TEST(PassAgainstReference, AgreesWithExclusionPatternsWhenFoldersCannotBeRead)
{
    TempTree work;
    EXPECT_EQ(testing::RunUnprivileged(work.path(""), [] { return compareWithReference(9000, kRounds, true, true); }),
              "");
}
#endif

} // namespace
} // namespace tarnwick
