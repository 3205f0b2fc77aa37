// The pass guided by the change journal (inotify) against a fresh walk of the same trees, on random sequences of
// changes; faults injected into the journal's source, each of which must make the pass walk and report as the
// walk does; which directories a guided pass opens, as the kernel tells.

#include "core/journal/change_journal.h"
#include "core/os/journal_source.h"
#include "core/os/journal_source_linux.h"
#include "core/pass/monitor_pass.h"
#include "core/tests/support/directory_openings.h"
#include "core/tests/support/guided_passes.h"
#include "core/tests/support/print_change.h"
#include "core/tests/support/temp_tree.h"
#include "core/tests/support/unprivileged.h"
#include "core/text/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick {
namespace {

using os::FileIdentity;
using os::JournalEvent;
using os::JournalSource;
using os::WatchResult;
using os::WatchStatus;
using testing::Describe;
using testing::PathOf;
using testing::TakenOver;
using testing::TempTree;
using testing::TextOf;

constexpr FileTime T = 1700000000;

// Random changes below the work folder: "r" and "s" hold the listed folders, "o" is outside them.
class RandomChanges
{
public:
    // locks: folders are also made unreadable and readable again (the process must not be privileged)
    RandomChanges(const TempTree &tree, std::uint32_t seed, bool locks = false)
        : m_tree(tree)
        , m_random(seed)
        , m_locks(locks)
    {
        for (const char *area : {"r", "s", "o"})
            m_tree.makeFolder(area);
        for (int i = 0; i < 10; ++i)
            makeFolder(pick(folders()) + "/" + folderName());
        for (int i = 0; i < 16; ++i)
            writeFile(pick(folders()) + "/" + fileName());
    }

    // Listed folders: the areas and some folders in them, nested, repeated, some missing for now.
    std::vector<std::string> folderList()
    {
        std::vector<std::string> list = {m_tree.folder("r")};
        std::vector<std::string> candidates = folders();
        candidates.push_back("r/later");
        candidates.push_back("s/a/later");
        const int extra = static_cast<int>(m_random() % 4);
        for (int i = 0; i < extra; ++i) {
            const std::string folder = pick(candidates);
            if (!folder.starts_with("o"))
                list.push_back(m_random() % 2 ? m_tree.folder(folder) : m_tree.path(folder));
        }
        if (m_random() % 2)
            list.push_back(m_tree.folder("s"));
        return list;
    }

    // Set when the last change must be followed by a pass before any other change.
    bool passNow = false;

    // One change of the kinds a user's programs make; returns what it did, for the failure message.
    std::string change()
    {
        const std::vector<std::string> open = folders();
        const std::vector<std::string> present = files();
        const std::string folder = pick(open);
        const std::string file = present.empty() ? std::string() : pick(present);
        switch (m_random() % (m_locks ? 17 : 15)) {
        case 0:
            writeFile(folder + "/" + fileName());
            return "create in " + folder;
        case 1:
            if (file.empty())
                return "nothing";
            remove(file);
            return "delete " + file;
        case 2:
            if (file.empty())
                return "nothing";
            rewrite(file);
            return "rewrite " + file;
        case 3:
            if (file.empty())
                return "nothing";
            m_tree.setTime(file, T + 10 + static_cast<FileTime>(m_random() % 100));
            return "later time " + file;
        case 4:
            if (file.empty())
                return "nothing";
            m_tree.setTime(file, T - 10 - static_cast<FileTime>(m_random() % 100));
            return "earlier time " + file;
        case 5:
            if (file.empty())
                return "nothing";
            return rename(file, folder + "/" + fileName());
        case 6: {
            const std::string from = pick(open);
            if (isArea(from))
                return "nothing";
            return rename(from, pick(open) + "/" + folderName());
        }
        case 7: {
            // an atomic save: a temporary file, then renamed over the file
            const std::string target = file.empty() ? folder + "/" + fileName() : file;
            const std::string temporary = target.substr(0, target.rfind('/') + 1) + ".save.tmp";
            m_tree.writeFile(temporary, "saved!");
            return rename(temporary, target);
        }
        case 8: {
            // mkdir -p, and at once a file in the deepest folder
            const std::string deep = folder + "/" + folderName() + "/" + folderName() + "/" + folderName();
            makeFolder(deep);
            writeFile(deep + "/" + fileName());
            return "mkdir -p " + deep;
        }
        case 9: {
            // The new name in a listed tree, and a pass before anything else happens. A name given outside the
            // trees to a file inside (or moved out before a pass saw it) makes no report there, and neither does
            // a write under that name, as with a write through a shared memory map: the hourly walk sees both.
            std::vector<std::string> inside;
            for (const std::string &candidate : open)
                if (candidate.starts_with("r"))
                    inside.push_back(candidate);
            if (file.empty())
                return "nothing";
            const std::string link = pick(inside) + "/" + fileName();
            std::error_code ignored;
            std::filesystem::create_hard_link(PathOf(m_tree.path(file)), PathOf(m_tree.path(link)), ignored);
            passNow = true;
            return "hard link " + link + " to " + file;
        }
        case 10: {
            // a file replaced by a folder of the same name, or the other way round
            if (!file.empty() && m_random() % 2) {
                remove(file);
                makeFolder(file);
                if (m_random() % 2)
                    writeFile(file + "/" + fileName());
                return "file to folder " + file;
            }
            if (isArea(folder))
                return "nothing";
            remove(folder);
            writeFile(folder);
            return "folder to file " + folder;
        }
        case 11: {
            if (isArea(folder))
                return "nothing";
            remove(folder);
            return "delete folder " + folder;
        }
        case 12: {
            // into or out of a listed tree, through the outside area
            const std::string from = pick(open);
            if (isArea(from))
                return "nothing";
            const std::string area = from.starts_with("o") ? (m_random() % 2 ? "r" : "s") : "o";
            return rename(from, area + "/" + folderName());
        }
        case 13: {
            if (file.empty())
                return "nothing";
            const std::string link = folder + "/" + fileName();
            std::error_code ignored;
            std::filesystem::create_symlink(PathOf(m_tree.path(file)), PathOf(m_tree.path(link)), ignored);
            return "symbolic link " + link + " to " + file;
        }
        case 14: {
            // a link pointed elsewhere, as ln -sfn does: a new link renamed over the old one
            if (file.empty())
                return "nothing";
            const std::string link = folder + "/" + fileName();
            const std::string temporary = folder + "/.link.tmp";
            std::error_code ignored;
            std::filesystem::create_symlink(PathOf(m_tree.path(file)), PathOf(m_tree.path(temporary)), ignored);
            std::filesystem::rename(PathOf(m_tree.path(temporary)), PathOf(m_tree.path(link)), ignored);
            return "link " + link + " pointed to " + file;
        }
        case 15: {
            // names that cannot be listed, entries that cannot be examined, or both
            if (isArea(folder))
                return "nothing";
            static const mode_t modes[] = {0000, 0444, 0111};
            const mode_t mode = modes[m_random() % 3];
            ::chmod(m_tree.path(folder).c_str(), mode);
            m_locked.push_back(folder);
            return "lock " + folder + " to " + std::to_string(mode);
        }
        default: {
            if (m_locked.empty())
                return "nothing";
            const std::size_t which = m_random() % m_locked.size();
            const std::string folder = m_locked[which];
            ::chmod(m_tree.path(folder).c_str(), 0755);
            m_locked.erase(m_locked.begin() + static_cast<std::ptrdiff_t>(which));
            return "unlock " + folder;
        }
        }
    }

private:
    template<typename T>
    const T &pick(const std::vector<T> &from)
    {
        return from[m_random() % from.size()];
    }

    static bool isArea(const std::string &folder) { return folder == "r" || folder == "s" || folder == "o"; }

    std::string folderName()
    {
        static const char *const names[] = {"a", "b", "c", "later", "deep"};
        return names[m_random() % std::size(names)];
    }

    std::string fileName()
    {
        static const char *const names[] = {"f1.txt", "f2.txt", "g", "h h", "~lock", "a"};
        return names[m_random() % std::size(names)];
    }

    void makeFolder(const std::string &folder)
    {
        std::error_code ignored;
        std::filesystem::create_directories(PathOf(m_tree.path(folder)), ignored);
    }

    void writeFile(const std::string &file)
    {
        // only where a folder is, so that a file never turns into a folder's parent by accident
        std::error_code error;
        if (!std::filesystem::is_directory(PathOf(m_tree.path(file.substr(0, file.rfind('/')))), error))
            return;
        const int fd = ::open(m_tree.path(file).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const ssize_t ignored = ::write(fd, "x", 1);
            (void)ignored;
            ::close(fd);
        }
        m_tree.setTime(file, T + static_cast<FileTime>(m_random() % 3));
    }

    // The same bytes again: the size stays, the time becomes now.
    void rewrite(const std::string &file)
    {
        const int fd = ::open(m_tree.path(file).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd >= 0) {
            const ssize_t ignored = ::write(fd, "x", 1);
            (void)ignored;
            ::close(fd);
        }
    }

    void remove(const std::string &relative)
    {
        std::error_code ignored; // a locked folder below stays
        std::filesystem::remove_all(PathOf(m_tree.path(relative)), ignored);
    }

    std::string rename(const std::string &from, const std::string &to)
    {
        std::error_code ignored;
        std::filesystem::rename(PathOf(m_tree.path(from)), PathOf(m_tree.path(to)), ignored);
        return "rename " + from + " to " + to;
    }

    std::vector<std::string> folders() const
    {
        std::vector<std::string> result;
        for (const char *area : {"r", "s", "o"})
            collect(area, result, nullptr);
        return result;
    }

    std::vector<std::string> files() const
    {
        std::vector<std::string> folders;
        std::vector<std::string> result;
        for (const char *area : {"r", "s", "o"})
            collect(area, folders, &result);
        return result;
    }

    void collect(const std::string &folder, std::vector<std::string> &folders, std::vector<std::string> *files) const
    {
        if (std::find(m_locked.begin(), m_locked.end(), folder) != m_locked.end())
            return;
        folders.push_back(folder);
        std::error_code error;
        std::vector<std::string> children;
        for (std::filesystem::directory_iterator it(PathOf(m_tree.path(folder)), error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = TextOf(it->path().filename());
            std::error_code unknown; // below a locked folder
            if (it->is_symlink(unknown) || unknown)
                continue;
            if (it->is_directory(unknown))
                children.push_back(folder + "/" + name);
            else if (files != nullptr && !unknown)
                files->push_back(folder + "/" + name);
        }
        std::sort(children.begin(), children.end());
        if (files != nullptr)
            std::sort(files->begin(), files->end());
        for (const std::string &child : children)
            collect(child, folders, files);
    }

    const TempTree &m_tree;
    std::mt19937 m_random;
    const bool m_locks;
    std::vector<std::string> m_locked; // by the path they had when locked
};

// Runs seeded sequences of changes, each followed by a pass guided by the journal and a pass that walks;
// gives the first difference, if any. takenOver counts the directories the guided passes did not read.
std::string compareWithWalks(std::uint32_t firstSeed, int rounds, std::size_t &directoriesTakenOver, bool locks = false)
{
    // one journal for every round, as the program keeps one: closing one waits for the kernel
    ChangeJournal journal(os::SystemJournalSource());
    for (int round = 0; round < rounds; ++round) {
        const std::uint32_t seed = firstSeed + static_cast<std::uint32_t>(round);
        TempTree tree;
        RandomChanges random(tree, seed, locks);
        const std::vector<std::string> folders = random.folderList();
        journal.forget();
        SnapshotStore guided;
        SnapshotStore walked;
        std::string done;
        for (int step = 0; step < 8; ++step) {
            const int count = step == 0 ? 0 : 1 + static_cast<int>(seed % 3 + static_cast<std::uint32_t>(step) % 2);
            done += "before pass " + std::to_string(step) + ":\n";
            random.passNow = false;
            for (int i = 0; i < count && !random.passNow; ++i)
                done += "  " + random.change() + "\n";
            const std::vector<Change> actual = RunMonitorPass(folders, guided, nullptr, {&journal, false}).changes;
            const std::vector<Change> expected = RunMonitorPass(folders, walked).changes;
            directoriesTakenOver += TakenOver(guided);
            if (actual != expected) {
                std::string list;
                for (const std::string &folder : folders)
                    list += "  " + folder + "\n";
                return "seed " + std::to_string(seed) + ", pass " + std::to_string(step) + "\nfolders:\n" + list +
                    "changes made:\n" + done + "walk:\n" + Describe(expected) + "guided:\n" + Describe(actual);
            }
        }
    }
    return {};
}

TEST(Journal, GuidedPassesReportWhatWalksReport)
{
    std::size_t directoriesTakenOver = 0;
    EXPECT_EQ(compareWithWalks(7000, 100, directoriesTakenOver), "");
    EXPECT_GT(directoriesTakenOver, 500U) << "the journal guided no pass: nothing was compared";
}

// With folders locked and unlocked too: a folder that cannot be watched makes its tree walk, one that can be
// watched but not read is read again at every pass.
TEST(Journal, GuidedPassesReportWhatWalksReportWhenFoldersCannotBeRead)
{
    TempTree work;
    EXPECT_EQ(testing::RunUnprivileged(work.path(""),
                                       [] {
                                           std::size_t directoriesTakenOver = 0;
                                           std::string result = compareWithWalks(9000, 60, directoriesTakenOver, true);
                                           if (result.empty() && directoriesTakenOver < 200)
                                               result = "the journal guided no pass: nothing was compared";
                                           return result;
                                       }),
              "");
}

// Which directories a pass opened, as the kernel tells: a directory is read by opening it.
class OpenedDirectories
{
public:
    explicit OpenedDirectories(const TempTree &tree)
        : m_tree(tree)
    {
    }

    // Watches every directory below the work folder as it is now and forgets what was opened so far.
    void start()
    {
        m_all.clear();
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(m_tree.root(), error), end; !error && it != end;
             it.increment(error)) {
            if (!it->is_directory() || it->is_symlink())
                continue;
            const std::string relative = TextOf(std::filesystem::relative(it->path(), m_tree.root()));
            m_openings.watch(it->path().string(), relative);
            m_all.insert(relative);
        }
        opened();
    }

    // The directories opened since start(), relative to the work folder.
    std::set<std::string> opened() { return m_openings.opened(); }

    // Every directory of the folder (relative), as start() found them.
    std::set<std::string> all(const std::string &folder) const
    {
        std::set<std::string> result;
        for (const std::string &relative : m_all)
            if (relative == folder || relative.starts_with(folder + "/"))
                result.insert(relative);
        return result;
    }

private:
    const TempTree &m_tree;
    testing::DirectoryOpenings m_openings;
    std::set<std::string> m_all;
};

// A listed tree watched by a journal over inotify, next to a store kept by walks alone.
class InotifyJournalPasses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        journal = std::make_unique<ChangeJournal>(os::SystemJournalSource());
        tree.writeFile("w/a.txt", T);
        tree.writeFile("w/s/b.txt", T);
        tree.writeFile("w/s/t/c.txt", T);
        tree.writeFile("w/u/d.txt", T);
        tree.makeFolder("outside");
    }

    // A guided pass and a walk over the same folders: the changes of both, and what the guided one opened.
    struct Passes {
        std::vector<Change> guided;
        std::vector<Change> walked;
        std::set<std::string> opened;
    };
    Passes pass(bool walk = false)
    {
        Passes passes;
        openings.start();
        passes.guided = RunMonitorPass(folders, guidedStore, nullptr, {journal.get(), walk}).changes;
        passes.opened = openings.opened();
        passes.walked = RunMonitorPass(folders, walkedStore).changes;
        return passes;
    }
    Change added(const std::string &relative) const { return {ChangeKind::Added, tree.path(relative)}; }

    TempTree tree;
    OpenedDirectories openings {tree};
    std::unique_ptr<ChangeJournal> journal;
    std::vector<std::string> folders = {tree.folder("w")};
    SnapshotStore guidedStore;
    SnapshotStore walkedStore;
};

using Opened = std::set<std::string>;

TEST_F(InotifyJournalPasses, ReadOnlyWhatReportsNamed)
{
    Passes passes = pass();
    EXPECT_EQ(passes.opened, openings.all("w")) << "the first pass walks";
    EXPECT_EQ(journal->watchCount(), 4U);
    EXPECT_EQ(pass().opened, Opened {}) << "nothing changed: nothing is read";

    tree.writeFile("w/s/t/new.txt", T);
    passes = pass();
    EXPECT_EQ(passes.guided, std::vector<Change> {added("w/s/t/new.txt")});
    EXPECT_EQ(passes.opened, Opened {"w/s/t"});

    tree.setTime("w/u/d.txt", T + 60);
    tree.setTime("w/a.txt", T - 60);
    passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided.size(), 1U);
    EXPECT_EQ(passes.opened, Opened {}) << "written files are examined where they are, their folders not read";

    tree.writeFile("w/n/m/e.txt", T);
    passes = pass();
    EXPECT_EQ(passes.guided, std::vector<Change> {added("w/n/m/e.txt")});
    EXPECT_EQ(passes.opened, (Opened {"w", "w/n", "w/n/m"})) << "a new folder is read with all below it";

    passes = pass(true);
    EXPECT_EQ(passes.opened, openings.all("w")) << "\"Monitor Folder Now (Test)\" walks";
}

TEST_F(InotifyJournalPasses, ANewNameForAFileMakesThePassWalk)
{
    pass();
    std::filesystem::create_hard_link(PathOf(tree.path("w/s/b.txt")), PathOf(tree.path("w/u/b-again.txt")));
    Passes passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.opened, openings.all("w"));
    // both folders hold a file with two names now: each name is examined at every pass, the folders are not
    // listed again, and a write under either name is seen under both
    tree.setTime("w/u/b-again.txt", T + 90);
    passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided.size(), 2U);
    EXPECT_EQ(passes.opened, Opened {});
    passes = pass();
    EXPECT_TRUE(passes.guided.empty());
    EXPECT_EQ(passes.opened, Opened {});
}

TEST_F(InotifyJournalPasses, LinksAreExaminedOneByOneNotTheirFolders)
{
    tree.writeFile("w/s/target.txt", T);
    std::filesystem::create_symlink(PathOf(tree.path("w/s/target.txt")), PathOf(tree.path("w/s/t/near")));
    std::filesystem::create_symlink(PathOf(tree.path("outside/far.txt")), PathOf(tree.path("w/u/far")));
    std::filesystem::create_directory_symlink(PathOf(tree.path("outside")), PathOf(tree.path("w/u/folder-link")));
    pass();
    Passes passes = pass();
    EXPECT_EQ(passes.opened, Opened {}) << "a clean folder holding links is not listed again";

    tree.setTime("w/s/target.txt", T + 10); // reported to w/s only
    passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided.size(), 2U) << "the file and the link to it";
    EXPECT_EQ(passes.opened, Opened {});

    // a link that led to no file comes to lead to one outside the tree: no report reaches its folder
    tree.writeFile("outside/far.txt", T);
    passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided, std::vector<Change> {added("w/u/far")});
    tree.setTime("outside/far.txt", T + 20);
    passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided.size(), 1U);
    EXPECT_EQ(passes.opened, Opened {});
}

// A child process driven through its standard input and output, one line a step.
class Child
{
public:
    explicit Child(std::vector<std::string> arguments)
    {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            std::vector<char *> argv;
            for (std::string &argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~Child()
    {
        finish();
        if (m_out >= 0)
            ::close(m_out);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    std::string line()
    {
        std::string text;
        char c = 0;
        while (::read(m_out, &c, 1) == 1 && c != '\n')
            text.push_back(c);
        return text;
    }
    std::string ask()
    {
        const ssize_t written = ::write(m_in, "\n", 1);
        return written == 1 ? line() : std::string();
    }
    // Closes its input and waits for it to end.
    void finish()
    {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

// A link to a file of a watched folder is examined when a report tells of its target: the target written, or a
// folder above the target moved away.
TEST_F(InotifyJournalPasses, ALinkIsExaminedWhenAReportTellsOfItsTarget)
{
    tree.writeFile("w/s/t/target.txt", T);
    std::filesystem::create_symlink(PathOf(tree.path("w/s/t/target.txt")), PathOf(tree.path("w/u/link")));
    pass();
    tree.setTime("w/s/t/target.txt", T + 10);
    Passes passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided.size(), 2U) << "the target and the link";
    EXPECT_EQ(passes.opened, Opened {});

    tree.rename("w/s", "outside/s");
    passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_TRUE(std::find(passes.guided.begin(), passes.guided.end(),
                          Change {ChangeKind::Removed, tree.path("w/u/link")}) != passes.guided.end())
        << "the link leads nowhere now";
}

// Native AIO writes report nothing until the file is closed; the file is open all along, so every pass examines it.
TEST_F(InotifyJournalPasses, AWriteThroughNativeAioIsSeenAtTheNextPass)
{
    tree.writeFile("w/s/disk.img", std::string(8192, 'x'));
    tree.setTime("w/s/disk.img", T);
    pass();
    Child writer({TARNWICK_AIO_WRITER, tree.path("w/s/disk.img")});
    ASSERT_EQ(writer.line(), "open");
    EXPECT_TRUE(pass().guided.empty());

    ASSERT_EQ(writer.ask(), "written");
    Passes passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided, (std::vector<Change> {{ChangeKind::Modified, tree.path("w/s/disk.img")}}));
    EXPECT_EQ(passes.opened, Opened {}) << "the file is examined where it is";
    writer.finish();
}

// A file with two names, held open under one that is then removed: writes under it change the other.
TEST_F(InotifyJournalPasses, AWriteUnderARemovedNameIsSeenUnderTheOtherName)
{
    tree.writeFile("w/s/shared.txt", T);
    std::filesystem::create_hard_link(PathOf(tree.path("w/s/shared.txt")), PathOf(tree.path("w/u/shared.txt")));
    pass();
    const int fd = ::open(tree.path("w/s/shared.txt").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(pass().guided.empty());
    tree.remove("w/s/shared.txt");
    Passes passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);

    ASSERT_EQ(::write(fd, "written", 7), 7);
    ::close(fd);
    passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided, (std::vector<Change> {{ChangeKind::Modified, tree.path("w/u/shared.txt")}}));
}

// A disk image attached to a loop device: the kernel writes it with no report at all.
TEST_F(InotifyJournalPasses, AWriteThroughALoopDeviceIsSeenAtTheNextPass)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "attaching a loop device needs root";
    tree.writeFile("w/s/disk.img", std::string(1 << 20, '\0'));
    tree.setTime("w/s/disk.img", T);
    pass();
    const std::string attach = "losetup --find --show '" + tree.path("w/s/disk.img") + "' 2>/dev/null";
    std::FILE *output = ::popen(attach.c_str(), "r");
    char device[256] = {};
    const bool attached = output != nullptr && std::fgets(device, sizeof device, output) != nullptr;
    if (output != nullptr)
        ::pclose(output);
    if (!attached)
        GTEST_SKIP() << "no loop device can be attached here (losetup missing, or no loop devices)";
    std::string name = device;
    name.erase(name.find_last_not_of("\n") + 1);
    EXPECT_TRUE(pass().guided.empty());

    const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'a');
    EXPECT_EQ(::pwrite(fd, block.data(), block.size(), 0), static_cast<ssize_t>(block.size()));
    ::fsync(fd);
    ::close(fd);
    const Passes passes = pass();
    std::system(("losetup -d '" + name + "'").c_str());
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided, (std::vector<Change> {{ChangeKind::Modified, tree.path("w/s/disk.img")}}));
}

// The watches of this process, as the kernel counts them (both instances of every journal).
std::size_t KernelWatches()
{
    std::size_t count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
        std::ifstream info(entry.path());
        for (std::string line; std::getline(info, line);)
            count += line.starts_with("inotify wd:");
    }
    return count;
}

TEST(InotifyRules, AShareOfWatchesIsHalfOfWhatTheUserHasLeft)
{
    struct Case {
        std::size_t limit;
        std::size_t used;
        std::size_t held; // folders, two watches each
        std::size_t folders;
    };
    const Case cases[] = {
        {8192, 0, 0, 2048}, // half of 8192 watches, two a folder
        {8192, 4192, 0, 1000},    {8192, 4192, 1000, 1500}, // what this program holds is its own to count again
        {8192, 8192, 0, 0},       {8192, 9000, 0, 0}, // nothing left
        {192530, 2000, 0, 47632},
    };
    for (const Case &c : cases)
        EXPECT_EQ(os::WatchShare(c.limit, c.used, c.held), c.folders) << c.limit << " " << c.used << " " << c.held;
}

TEST(InotifyRules, OnlyLocalFileSystemsAreTrustedToReportEverything)
{
    for (const long local : {0xEF53L, 0x01021994L, 0x58465342L, 0x9123683EL, 0x794C7630L})
        EXPECT_TRUE(os::ReportsEveryChange(local)) << std::hex << local; // ext4, tmpfs, XFS, Btrfs, overlay
    for (const long remote :
         {0x6969L, 0x517BL, 0xFF534D42L, 0xFE534D42L, 0x65735546L, 0x01021997L, 0x00C36400L, 0x12345678L})
        EXPECT_FALSE(os::ReportsEveryChange(remote))
            << std::hex << remote; // NFS, SMB, CIFS, SMB2, FUSE, 9p, Ceph, unknown
}

// A subfolder is watched by the path its parent listed; a link put in its place since is not followed.
TEST(InotifyRules, ASubfolderWatchDoesNotFollowALinkPutInItsPlace)
{
    TempTree tree;
    tree.makeFolder("w/real");
    std::filesystem::create_directory_symlink(PathOf(tree.path("w/real")), PathOf(tree.path("w/link")));
    const std::unique_ptr<os::JournalSource> source = os::SystemJournalSource();
    EXPECT_NE(source->watch(tree.folder("w/link"), false).status, os::WatchStatus::Watched);
    EXPECT_EQ(source->watch(tree.folder("w/link"), true).status, os::WatchStatus::Watched)
        << "a listed folder may be a link";
}

TEST_F(InotifyJournalPasses, TheKernelGetsEveryWatchBack)
{
    journal.reset();
    openings.start(); // its own watches, as it takes them at every pass
    const std::size_t before = KernelWatches();
    journal = std::make_unique<ChangeJournal>(os::SystemJournalSource());
    folders = {tree.folder("w/s"), tree.folder("w/u")};
    pass();
    EXPECT_EQ(KernelWatches(), before + 2 * 3) << "two watches a folder";
    folders = {tree.folder("w/u")};
    pass();
    EXPECT_EQ(KernelWatches(), before + 2) << "a folder no longer listed";
    journal->forget();
    EXPECT_EQ(KernelWatches(), before) << "the list cleared";
}

// A folder that cannot be watched (deeper than the system's limit of a path) leaves its tree to walk.
TEST_F(InotifyJournalPasses, AFolderThatCannotBeWatchedMakesItsTreeWalk)
{
    std::string deep = "w/u";
    while (deep.size() < PATH_MAX + 200)
        deep += "/" + std::string(200, 'd');
    tree.makeDeepFolder(deep);
    tree.writeDeepFile(deep + "/deep.txt", T);
    // no look at what the passes opened: that takes paths the system cannot
    const auto guided = [&] { return RunMonitorPass(folders, guidedStore, nullptr, {journal.get(), false}).changes; };
    guided();
    RunMonitorPass(folders, walkedStore);
    tree.writeDeepFile(deep + "/deep.txt", T + 10); // reported to no watch
    const std::vector<Change> changes = guided();
    EXPECT_EQ(changes, RunMonitorPass(folders, walkedStore).changes);
    EXPECT_EQ(changes.size(), 1U);
}

// Runs the function in a child process with a table of mounts of its own, so that what it mounts is seen by no
// other test; gives the function's message, or why it could not run.
std::string InOwnMountNamespace(const std::function<std::string()> &function)
{
    return testing::RunInChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "skip";
        return function();
    });
}

// A file system mounted over a folder of the tree changes it with no report.
TEST(InotifyRules, AMountOverAFolderOfTheTreeMakesItWalk)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    TempTree tree;
    tree.writeFile("w/a.txt", T);
    tree.writeFile("w/s/b.txt", T);
    tree.writeFile("w/s/c.txt", T);
    const std::string message = InOwnMountNamespace([&]() -> std::string {
        ChangeJournal journal(os::SystemJournalSource());
        const std::vector<std::string> folders = {tree.folder("w")};
        SnapshotStore guided;
        SnapshotStore walked;
        RunMonitorPass(folders, guided, nullptr, {&journal, false});
        RunMonitorPass(folders, walked);
        if (::mount("tarnwick-test", tree.path("w/s").c_str(), "tmpfs", 0, nullptr) != 0)
            return "skip";
        const std::vector<Change> changes = RunMonitorPass(folders, guided, nullptr, {&journal, false}).changes;
        const bool same = changes == RunMonitorPass(folders, walked).changes;
        ::umount(tree.path("w/s").c_str());
        if (!same)
            return "the guided pass did not report what the walk did:\n" + Describe(changes);
        return changes.size() == 2 ? std::string() : "the files the mount hides did not look removed";
    });
    if (message == "skip")
        GTEST_SKIP() << "no file system can be mounted here";
    EXPECT_EQ(message, "");
}

} // namespace
} // namespace tarnwick
