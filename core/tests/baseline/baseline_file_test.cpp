// Baselines cut short, damaged, from elsewhere or with something else in their place: each is reported with its
// reason, nothing is made up, and the next record replaces it.

#include "core/tests/baseline/memory_file.h"
#include "core/tests/baseline/random_passes.h"
#include "core/tests/baseline/snapshot_difference.h"

#include "core/baseline/baseline.h"
#include "core/baseline/baseline_format.h"
#include "core/tests/support/temp_tree.h"
#include "core/tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

using testing::SnapshotDifference;
using testing::TempTree;

// A baseline of a few passes: a base and three records, and where each pass's block ends.
struct Written {
    std::vector<Snapshot> snapshots; // [k] is what pass k left; [0] the empty store
    std::vector<std::size_t> ends; // ends[k]: the size of the file once pass k was recorded
    std::string file;
};

Written writeSome()
{
    Written written;
    written.snapshots = testing::Passes(5, 4, 5);
    // ends[0] is 0 so that ends lines up with snapshots: nothing is written before pass 1.
    written.ends.push_back(0);
    const auto disk = std::make_shared<testing::Disk>();
    Baseline baseline(std::make_unique<testing::MemoryFile>(disk));
    for (std::size_t k = 1; k < written.snapshots.size(); ++k) {
        // Each record is given the previous pass to change from; nullopt means no problem was
        // reported.
        EXPECT_EQ(baseline.record(written.snapshots[k - 1], written.snapshots[k]), std::nullopt);
        // The disk is shared, so the file size can be read while the Baseline owns the MemoryFile.
        written.ends.push_back(disk->file->size());
    }
    written.file = *disk->file;
    // Pass 1 is the base. Each later record must grow the file, or the block boundaries the tests
    // rely on would coincide.
    for (std::size_t k = 2; k < written.ends.size(); ++k)
        EXPECT_LT(written.ends[k - 1], written.ends[k]) << "pass " << k << " is a record after the base";
    return written;
}

void writeBytes(const std::string &path, const std::string &bytes)
{
    // trunc makes shorter content replace a longer file entirely.
    std::ofstream(testing::PathOf(path), std::ios::binary | std::ios::trunc) << bytes;
}

TEST(BaselineFile, ACutLoadsThePassOfTheLastWholeBlockOrSaysItIsCutShort)
{
    const Written written = writeSome();
    // Tries every length from empty to the whole file, inclusive.
    for (std::size_t cut = 0; cut <= written.file.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const baseline::Decoded decoded = baseline::Decode(std::string_view(written.file).substr(0, cut));
        // Until the base block is whole nothing loads, and an empty file is told apart from a cut
        // one.
        if (cut < written.ends[1]) {
            EXPECT_FALSE(decoded.snapshot);
            EXPECT_EQ(decoded.problem, cut == 0 ? "it is empty" : "it is cut short");
            continue;
        }
        // a cut inside a record is the record that was being written when the program died
        std::size_t pass = written.ends.size() - 1;
        while (written.ends[pass] > cut)
            --pass;
        ASSERT_TRUE(decoded.snapshot) << decoded.problem;
        EXPECT_EQ(SnapshotDifference(*decoded.snapshot, written.snapshots[pass]), "");
        // decoded.size is where the next record is appended, so a partial block is overwritten.
        EXPECT_EQ(decoded.size, written.ends[pass]) << "the next record goes after the last whole one";
    }
}

TEST(BaselineFile, AFlippedBitIsDamageUnlessItIsInTheLastRecord)
{
    const Written written = writeSome();
    const std::size_t last = written.snapshots.size() - 1;
    for (std::size_t bit = 0; bit < written.file.size() * 8; ++bit) {
        SCOPED_TRACE("bit " + std::to_string(bit));
        std::string file = written.file;
        // Flips exactly one bit of one byte, for every bit in the file.
        file[bit / 8] = static_cast<char>(file[bit / 8] ^ (1 << (bit % 8)));
        const baseline::Decoded decoded = baseline::Decode(file);
        // A byte at or past ends[last - 1] lies in the last record. Damage there loads the pass
        // before it; damage anywhere earlier refuses the whole file with a reason.
        if (bit / 8 >= written.ends[last - 1]) {
            // as good as a record cut short: the pass before it
            ASSERT_TRUE(decoded.snapshot) << decoded.problem;
            EXPECT_EQ(SnapshotDifference(*decoded.snapshot, written.snapshots[last - 1]), "");
        } else {
            EXPECT_FALSE(decoded.snapshot);
            EXPECT_FALSE(decoded.problem.empty());
        }
    }
}

class BrokenBaseline : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test of this fixture starts from a freshly written good baseline at path().
        m_written = writeSome();
        writeBytes(path(), m_written.file);
    }

    std::string path() const { return m_tree.path("baseline"); }
    std::string folder() const { return m_tree.folder(); }
    const Written &written() const { return m_written; }

    // The full message load gives; only the reason changes between cases.
    std::string unreadable(std::string_view reason) const
    {
        return "The snapshot kept from the last run, " + ShownPath(path()) +
            ", could not be read: " + std::string(reason) + ". The next inspection records afresh.";
    }

    // Nothing is loaded and the reason is given; the next record writes the file afresh.
    void expectReportedAndReplaced(std::string_view reason)
    {
        Baseline baseline(folder());
        const BaselineLoad load = baseline.load();
        EXPECT_FALSE(load.snapshot);
        EXPECT_EQ(load.problem, unreadable(reason));
        const Snapshot &last = m_written.snapshots.back();
        // The record after a failed load must leave a file that a fresh Baseline loads as exactly
        // the last pass.
        ASSERT_EQ(baseline.record(Snapshot {}, last), std::nullopt);
        // A new Baseline object, so that nothing held in memory by the first one counts.
        const BaselineLoad again = Baseline(folder()).load();
        ASSERT_TRUE(again.snapshot) << again.problem;
        EXPECT_EQ(SnapshotDifference(*again.snapshot, last), "");
    }

    void flip(std::size_t byte)
    {
        std::string file = m_written.file;
        // XOR with 0x10 changes a single bit of the byte.
        file[byte] = static_cast<char>(file[byte] ^ 0x10);
        writeBytes(path(), file);
    }

private:
    TempTree m_tree;
    Written m_written;
};

TEST_F(BrokenBaseline, EachIsReportedWithItsReasonAndReplaced)
{
    struct Case {
        const char *what;
        std::function<void()> spoil;
        const char *reason;
    };
    const std::string file = written().file;
    const std::size_t base = written().ends[1];
    // The offsets depend on the header layout: 11 bytes stop inside the header, base - 3 stops
    // inside the base, byte 9 lies in the version and byte 12 holds the separator.
    const Case cases[] = {
        {"empty", [&] { writeBytes(path(), ""); }, "it is empty"},
        {"cut in its header", [&] { writeBytes(path(), file.substr(0, 11)); }, "it is cut short"},
        {"cut in its base", [&] { writeBytes(path(), file.substr(0, base - 3)); }, "it is cut short"},
        {"a bit flipped in its base", [&] { flip(base - 5); }, "it is damaged"},
        {"a bit flipped in a record before the last", [&] { flip(written().ends[2] - 9); }, "it is damaged"},
        {"a bit flipped in a record's header", [&] { flip(written().ends[1] + 5); }, "it is damaged"},
        {"another version", [&] { flip(9); }, "it was written by another version"},
        {"another system's separator",
         [&] {
             std::string other = file;
             // Writes the other platform's separator, whichever this one uses.
             other[12] = kSeparator == '/' ? '\\' : '/';
             writeBytes(path(), other);
         },
         "it was written on another system"},
        {"another kind of file", [&] { writeBytes(path(), "Folders=/home/user/\n"); }, "it is not a file of snapshots"},
        {"a folder in its place",
         [&] {
             std::filesystem::remove(testing::PathOf(path()));
             std::filesystem::create_directory(testing::PathOf(path()));
         },
         "a folder stands in its place"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the good file, because the previous case spoiled its own copy.
        writeBytes(path(), file);
        c.spoil();
        // A folder cannot be replaced without deleting it, so the record fails too. The test then
        // removes the folder itself.
        if (std::string_view(c.what) == "a folder in its place") {
            // nothing of the user's is deleted to make room: every record says so, and nothing is made up
            Baseline baseline(folder());
            const BaselineLoad load = baseline.load();
            EXPECT_FALSE(load.snapshot);
            EXPECT_EQ(load.problem, unreadable(c.reason));
            const std::optional<std::string> problem = baseline.record(Snapshot {}, written().snapshots.back());
            ASSERT_TRUE(problem);
            EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
            // Clears the folder so that path() can be written as a file again.
            std::filesystem::remove(testing::PathOf(path()));
            continue;
        }
        expectReportedAndReplaced(c.reason);
    }
}

#ifndef _WIN32
std::string contentOf(const std::string &path)
{
    std::ifstream in(testing::PathOf(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(BrokenBaseline, ALinkOrAFifoInItsPlaceIsNotFollowed)
{
    const std::string elsewhere = folder() + "elsewhere";
    // Moves the real file aside and links to it, so following the link would load a good baseline.
    std::filesystem::rename(path(), elsewhere);
    std::filesystem::create_symlink(elsewhere, path());
    expectReportedAndReplaced("a symbolic link stands in its place");
    // The replacement must neither write through the link nor leave a link at path().
    EXPECT_EQ(contentOf(elsewhere), written().file) << "the link's target is left alone";
    EXPECT_FALSE(std::filesystem::is_symlink(path()));

    std::filesystem::remove(path());
    // Opening a FIFO for reading can block until a writer appears; the baseline is expected to be
    // refused by its type instead.
    ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
    expectReportedAndReplaced("it is not a regular file");
}

TEST_F(BrokenBaseline, AnotherUsersIsRefused)
{
    // Giving a file to another user needs root, so others skip.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    ASSERT_EQ(::chown(path().c_str(), 65534, 65534), 0);
    expectReportedAndReplaced("it belongs to another user");
    struct stat info {
    };
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    // After replacement, the file belongs to the current user with mode 0600.
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 0777, 0600U);
}

TEST(BaselineFile, AnUnreadableOneIsReportedAndReplaced)
{
    TempTree tree;
    const Written written = writeSome();
    // as root permissions would not apply: the child runs as nobody, in a folder of its own
    const std::string failure = testing::RunUnprivileged(tree.folder(), [&]() -> std::string {
        const std::string folder = tree.folder() + "state";
        Baseline baseline(folder);
        if (baseline.record(Snapshot {}, written.snapshots.back()))
            return "not recorded";
        ::chmod(baseline.path().c_str(), 0);
        Baseline restarted(folder);
        const BaselineLoad load = restarted.load();
        // The operating system's reason must appear in the problem, followed by the usual closing
        // sentence.
        if (load.snapshot || load.problem.find(": Permission denied. The next") == std::string::npos)
            return "loaded: " + load.problem;
        if (restarted.record(Snapshot {}, written.snapshots.back()))
            return "not replaced";
        const BaselineLoad again = Baseline(folder).load();
        return again.snapshot ? SnapshotDifference(*again.snapshot, written.snapshots.back()) : again.problem;
    });
    EXPECT_EQ(failure, "");
}
#endif

TEST(BaselineFile, WithNoFolderNothingIsKept)
{
    // With an empty folder: load reports nothing, record explains it cannot write, and remove
    // succeeds.
    Baseline baseline(std::string {});
    const BaselineLoad load = baseline.load();
    EXPECT_FALSE(load.snapshot);
    EXPECT_EQ(load.problem, "");
    EXPECT_EQ(baseline.record(Snapshot {}, testing::Passes(3, 1, 0).back()),
              "The snapshot kept for the next run could not be written: no folder is known to keep it in; what it "
              "held before is unchanged.");
    EXPECT_EQ(baseline.remove(), std::nullopt);
}

TEST(BaselineFile, RemoveDeletesItAndWhatAReplacementLeft)
{
    TempTree tree;
    const Written written = writeSome();
    Baseline baseline(tree.folder());
    ASSERT_EQ(baseline.record(Snapshot {}, written.snapshots.back()), std::nullopt);
    // A leftover ".new" file, such as an interrupted replacement could leave, must be deleted too.
    writeBytes(baseline.path() + ".new", "cut short by a crash");
    EXPECT_EQ(baseline.remove(), std::nullopt);
    // Nothing of the baseline stays in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(tree.root()));
    const BaselineLoad load = Baseline(tree.folder()).load();
    EXPECT_FALSE(load.snapshot);
    EXPECT_EQ(load.problem, "") << "an absent baseline is no problem";
    // A second remove, with nothing left, is still no problem.
    EXPECT_EQ(baseline.remove(), std::nullopt) << "nor is removing it again";
}

} // namespace
} // namespace tarnwick
