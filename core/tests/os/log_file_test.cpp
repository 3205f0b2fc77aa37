// The history log file's I/O, against the system.

#include "core/os/log_file.h"
#include "core/tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick::os {
namespace {

using tarnwick::testing::PathOf;
using tarnwick::testing::TempTree;

// Reads the whole file as raw bytes, so line ends come back exactly as written; a file that cannot
// be opened gives an empty string.
std::string contentOf(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(WriteTextFile, CreatesThenAppends)
{
    TempTree tree;
    const std::string log = tree.path("Tarnwick.txt");
    // The first call creates the file and the second appends to it; an empty optional means the
    // write succeeded, and a string would be the error text.
    EXPECT_EQ(WriteTextFile("one\n", log), std::nullopt);
    EXPECT_EQ(WriteTextFile("two\nthree\n", log), std::nullopt);
    EXPECT_EQ(contentOf(log), "one\ntwo\nthree\n");
#ifndef _WIN32
    // The mask 0777 drops the file type bits, so the check sees only the permission bits: the new
    // log must be readable and writable by its owner alone.
    struct stat info {
    };
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U) << "the log is for its owner only";
#endif
}

TEST(WriteTextFile, ReportsAFolderThatIsMissing)
{
    TempTree tree;
    // The folder "missing" is never made, so the file cannot be created and the write must report
    // an error.
    const auto error = WriteTextFile("x\n", tree.path("missing/Tarnwick.txt"));
    ASSERT_TRUE(error.has_value());
    // The error text has to name the full path it failed on.
    EXPECT_NE(error->find(tree.path("missing/Tarnwick.txt")), std::string::npos) << *error;
}

TEST(WriteTextFile, StartsANewLineAfterALineCutShort)
{
    TempTree tree;
    const std::string log = tree.path("Tarnwick.txt");
    // kLineEnd is used instead of a literal, so the expected text matches the line end the log
    // writer itself uses.
    const std::string end(kLineEnd);
    // The log is planted ending in the half line "t Added fi", as a write cut off part-way would
    // leave it.
    tree.writeFile("Tarnwick.txt", "t Added file /a" + end + "t Added fi");
    EXPECT_EQ(WriteTextFile("u Removed file /b" + end, log), std::nullopt);
    // The append first adds a line end to close the cut line, so the new entry starts on a line of
    // its own instead of being joined to the fragment.
    EXPECT_EQ(contentOf(log), "t Added file /a" + end + "t Added fi" + end + "u Removed file /b" + end);
    EXPECT_EQ(WriteTextFile("v" + end, log), std::nullopt);
    EXPECT_EQ(contentOf(log), "t Added file /a" + end + "t Added fi" + end + "u Removed file /b" + end + "v" + end)
        << "a log that ends with a line end gets none added";
}

TEST(DeleteFileForced, DeletesEvenAReadOnlyLogAndIgnoresAMissingOne)
{
    TempTree tree;
    tree.writeFile("Tarnwick.txt", "x\n");
    // Only owner read is left, so an ordinary delete could be refused; DeleteFileForced has to
    // remove the file anyway.
    std::filesystem::permissions(PathOf(tree.path("Tarnwick.txt")), std::filesystem::perms::owner_read);
    DeleteFileForced(tree.path("Tarnwick.txt"));
    EXPECT_FALSE(std::filesystem::exists(PathOf(tree.path("Tarnwick.txt"))));
    // The second call finds no file and the third gets an empty path; neither may fail the test,
    // so a missing log counts as already deleted.
    DeleteFileForced(tree.path("Tarnwick.txt"));
    DeleteFileForced("");
}

#ifndef _WIN32
TEST(WriteTextFile, AFailedWriteLeavesTheLogAsItWas)
{
    // the second log's last line was cut short: the line end the append puts first goes again too
    for (const std::string before : {"t Added file /a\n", "t Added file /a\nt Added fi"}) {
        SCOPED_TRACE(before);
        TempTree tree;
        const std::string log = tree.path("Tarnwick.txt");
        tree.writeFile("Tarnwick.txt", before);
        // A file size limit stands in for a full disk: the write stops part-way.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limit = saved;
        // The starting text is at least 16 bytes and the append adds 48, so at least 64 bytes
        // would be needed against a limit of 40: the write must stop part-way.
        limit.rlim_cur = 40;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const auto error = WriteTextFile("u Added file /b\nu Added file /c\nu Added file /d\n", log);
        // The limit is restored before any assertion, so a failed check does not leave the process
        // capped.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find("Nothing of this pass was kept"), std::string::npos) << *error;
        // The file is cut back to exactly what it held, including dropping the line end the append
        // put first for the cut line.
        EXPECT_EQ(contentOf(log), before) << "no half line stays behind";
    }
}

TEST(LogFile, APlantedFifoIsRefusedWithoutBlocking)
{
    TempTree tree;
    const std::string log = tree.path("Tarnwick.txt");
    // A FIFO sits at the log's path; an ordinary open for reading or writing would wait for a peer
    // that never comes.
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    // Each of these would block for ever on a FIFO opened the ordinary way.
    for (const LogReading &reading : {ReadLogFile(log, false), ReadLogFile(log, true)}) {
        EXPECT_EQ(reading.state, LogReading::State::Refused);
        EXPECT_NE(reading.error.find("not a regular file"), std::string::npos) << reading.error;
    }
    const auto error = WriteTextFile("x\n", log);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("not a regular file"), std::string::npos) << *error;
}

TEST(LogFile, AReadDoesNotFollowAPlantedLink)
{
    TempTree tree;
    tree.writeFile("secret.txt", "not the log");
    // The log's path is a symbolic link to another file in the tree.
    std::filesystem::create_symlink(tree.path("secret.txt"), tree.path("Tarnwick.txt"));
    const LogReading reading = ReadLogFile(tree.path("Tarnwick.txt"), true);
    EXPECT_EQ(reading.state, LogReading::State::Refused);
    // A refused read returns no text, so nothing of the link's target reaches the caller.
    EXPECT_TRUE(reading.text.empty());
    EXPECT_NE(reading.error.find("symbolic link"), std::string::npos) << reading.error;
    DeleteFileForced(tree.path("Tarnwick.txt"));
    EXPECT_EQ(contentOf(tree.path("secret.txt")), "not the log") << "deleting the link leaves its target";
}

TEST(WriteTextFile, RefusesAPlantedLink)
{
    TempTree tree;
    tree.writeFile("victim.txt", "precious");
    std::filesystem::create_symlink(tree.path("victim.txt"), tree.path("Tarnwick.txt"));
    const auto error = WriteTextFile("x\n", tree.path("Tarnwick.txt"));
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("symbolic link"), std::string::npos) << *error;
    EXPECT_EQ(contentOf(tree.path("victim.txt")), "precious");

    // This link points at a file that does not exist; opening through it for writing would create
    // that target.
    std::filesystem::create_symlink(tree.path("nowhere.txt"), tree.path("Dangling.txt"));
    EXPECT_TRUE(WriteTextFile("x\n", tree.path("Dangling.txt")).has_value());
    EXPECT_FALSE(std::filesystem::exists(tree.path("nowhere.txt"))) << "a dangling link must not create its target";
}

TEST(WriteTextFile, RefusesAnotherUsersFile)
{
    // Only root can chown a file to another user, so the test is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can plant a file of another user";
    TempTree tree;
    tree.writeFile("Tarnwick.txt", "theirs\n");
    ASSERT_EQ(::chown(tree.path("Tarnwick.txt").c_str(), 65534, 65534), 0);
    const auto error = WriteTextFile("x\n", tree.path("Tarnwick.txt"));
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("another user"), std::string::npos) << *error;
    // The refused write leaves the other user's content untouched; the read after it is refused
    // for the same reason.
    EXPECT_EQ(contentOf(tree.path("Tarnwick.txt")), "theirs\n");
    const LogReading reading = ReadLogFile(tree.path("Tarnwick.txt"), true);
    EXPECT_EQ(reading.state, LogReading::State::Refused);
    EXPECT_NE(reading.error.find("another user"), std::string::npos) << reading.error;
}
#endif

} // namespace
} // namespace tarnwick::os
