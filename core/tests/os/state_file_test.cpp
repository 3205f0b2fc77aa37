// The state file's system calls against the system: files of the user's own, nothing followed through a link,
// nothing left half done.

#include "core/os/state_file.h"
#include "core/tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

using os::FileProblem;
using testing::PathOf;
using testing::TempTree;

// Reads the file's bytes whole through the path PathOf makes; a file that cannot be opened gives
// an empty string.
std::string contentOf(const std::string &path)
{
    std::ifstream in(PathOf(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeBytes(const std::string &path, const std::string &bytes)
{
    // Truncates first, so the file holds exactly these bytes; used to plant files, including
    // leftovers, that the code under test must deal with.
    std::ofstream(PathOf(path), std::ios::binary | std::ios::trunc) << bytes;
}

// The chunks one by one, then the empty one that ends them.
std::function<std::string_view()> chunks(std::vector<std::string> pieces)
{
    // The appended empty piece marks the end: min clamps the index to the last slot, so {"first ",
    // "second"} yields "first ", "second", then "" on the third and every later call.
    pieces.emplace_back();
    return [pieces = std::move(pieces), next = std::size_t {0}]() mutable -> std::string_view {
        return pieces[std::min(next++, pieces.size() - 1)];
    };
}

#ifdef _WIN32
// Wine keeps no access list given when a file or folder is made (each gets the system's and the user's entries):
// what the list holds can be checked on Windows only.
bool underWine()
{
    // The lookup succeeds only when ntdll exports wine_get_version, which Windows itself does not.
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Whether the access list of the file or folder lets in the user alone, and inherits nothing from above.
bool ownerOnly(const std::string &path)
{
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Any failure to read the access list counts as not owner-only.
    if (::GetNamedSecurityInfoW(PathOf(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &list, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    HANDLE token = nullptr;
    // The buffer receives the TOKEN_USER record with its SID; if 256 bytes are too small,
    // GetTokenInformation fails and the check gives false.
    unsigned char user[256] = {};
    DWORD size = 0;
    void *entry = nullptr;
    // The && chain stops at the first failing step: the list must be protected from inheritance,
    // hold exactly one entry, that entry must allow access, and its SID must equal the process
    // user's.
    const bool alone = ::GetSecurityDescriptorControl(descriptor, &control, &revision) &&
        (control & SE_DACL_PROTECTED) != 0 && list != nullptr && list->AceCount == 1 && ::GetAce(list, 0, &entry) &&
        static_cast<ACE_HEADER *>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE &&
        ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) &&
        ::GetTokenInformation(token, TokenUser, user, sizeof user, &size) &&
        ::EqualSid(&static_cast<ACCESS_ALLOWED_ACE *>(entry)->SidStart, reinterpret_cast<TOKEN_USER *>(user)->User.Sid);
    // The token is opened only if the chain gets that far, so it is closed only when set; the
    // descriptor is freed with LocalFree in every case that reached this point.
    if (token != nullptr)
        ::CloseHandle(token);
    ::LocalFree(descriptor);
    return alone;
}
#endif

TEST(StateFile, IsReplacedWholeInFoldersMadeForIt)
{
    TempTree tree;
    const std::string path = tree.path("state/tarnwick/baseline");
    // Before anything is written the file reads as Absent, even though its folders do not exist
    // yet.
    EXPECT_EQ(os::ReadStateFile(path).status.problem, FileProblem::Absent);
    // The replacement makes both missing folders, state and state/tarnwick, and writes the two
    // chunks as one file.
    ASSERT_TRUE(os::ReplaceStateFile(path, chunks({"first ", "second"})).ok());
    EXPECT_EQ(os::ReadStateFile(path).bytes, "first second");
    ASSERT_TRUE(os::ReplaceStateFile(path, chunks({"another"})).ok());
    const os::FileContents contents = os::ReadStateFile(path);
    EXPECT_TRUE(contents.status.ok()) << contents.status.text;
    EXPECT_EQ(contents.bytes, "another");
    // After a successful replacement, the temporary path + ".new" is gone and only the finished
    // file remains.
    EXPECT_FALSE(std::filesystem::exists(PathOf(path + ".new")));
#ifndef _WIN32
    // The file must carry 0600 and each folder the replacement made 0700: only the owner may get
    // in.
    for (const auto &[made, mode] :
         {std::pair {path, 0600U}, {tree.path("state/tarnwick"), 0700U}, {tree.path("state"), 0700U}}) {
        struct stat info {
        };
        ASSERT_EQ(::stat(made.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, mode) << made << ": the user's alone";
    }
#else
    // Under Wine the access lists cannot be checked, so only Windows itself is tested.
    if (!underWine()) {
        for (const std::string &made : {path, tree.path("state/tarnwick"), tree.path("state")})
            EXPECT_TRUE(ownerOnly(made)) << made << ": the user's alone";
    }
#endif
}

TEST(StateFile, AReplacementCutShortLeavesTheOldFile)
{
    TempTree tree;
    const std::string path = tree.path("baseline");
    writeBytes(path, "old");
    // A stale .new stands beside the file; the replacement must neither keep it nor use its bytes.
    writeBytes(path + ".new", "left by a crash");
    // the chunks could not be made: nothing new stays behind
    auto failing = [calls = 0]() mutable -> std::string_view {
        if (++calls > 1)
            throw std::runtime_error("no memory");
        return "new";
    };
    // The exception reaches the caller instead of being turned into a status.
    EXPECT_THROW(os::ReplaceStateFile(path, failing), std::runtime_error);
    EXPECT_EQ(contentOf(path), "old");
    // Both the stale .new and the one the failed replacement began are gone.
    EXPECT_FALSE(std::filesystem::exists(PathOf(path + ".new")));
#ifndef _WIN32
    // a file size limit stands in for a full disk: the write stops part-way
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    // The chunk "more than ten bytes" is 19 bytes against a limit of 10, so the write into .new
    // stops part-way.
    limit.rlim_cur = 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const os::FileStatus status = os::ReplaceStateFile(path, chunks({"more than ten bytes"}));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write stopped by the limit comes back as Failed with text, not as an exception.
    EXPECT_EQ(status.problem, FileProblem::Failed);
    EXPECT_FALSE(status.text.empty());
    EXPECT_EQ(contentOf(path), "old");
    EXPECT_FALSE(std::filesystem::exists(PathOf(path + ".new")));
#endif
}

TEST(StateFile, AnAppendGoesAtTheSizeGiven)
{
    TempTree tree;
    const std::string path = tree.path("baseline");
    // Appending to a missing file reports Absent and creates nothing.
    EXPECT_EQ(os::AppendToStateFile(path, 0, "x").problem, FileProblem::Absent) << "an append makes no file";
    ASSERT_TRUE(os::ReplaceStateFile(path, chunks({"abcdef"})).ok());
    // The size given equals the file's 6 bytes, so "gh" lands at the end.
    ASSERT_TRUE(os::AppendToStateFile(path, 6, "gh").ok());
    EXPECT_EQ(contentOf(path), "abcdefgh");
    // what lies past the size is a record a crash cut short
    ASSERT_TRUE(os::AppendToStateFile(path, 4, "XY").ok());
    EXPECT_EQ(contentOf(path), "abcdXY");
    // The file holds 6 bytes, fewer than the 7 given, so the append is refused and the file is
    // left as it was.
    EXPECT_EQ(os::AppendToStateFile(path, 7, "z").problem, FileProblem::Failed) << "shorter than it was written";
    EXPECT_EQ(contentOf(path), "abcdXY");
#ifndef _WIN32
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Appending 19 bytes at offset 6 needs 25 bytes against the limit of 10.
    const os::FileStatus status = os::AppendToStateFile(path, 6, "more than ten bytes");
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(status.ok());
    // The partial append is undone back to the size given, leaving the 6 bytes as they were.
    EXPECT_EQ(contentOf(path), "abcdXY") << "a failed append is taken back";
#endif
}

TEST(StateFile, AFolderInItsPlaceIsLeftAlone)
{
    TempTree tree;
    const std::string path = tree.path("baseline");
    // A folder holding a file of the user's sits where the state file goes.
    tree.makeFolder("baseline");
    tree.writeFile("baseline/inside", "the user's");
    // Each of the four calls reports Folder, and none of them deletes, replaces or writes into the
    // folder.
    EXPECT_EQ(os::ReadStateFile(path).status.problem, FileProblem::Folder);
    EXPECT_EQ(os::AppendToStateFile(path, 0, "x").problem, FileProblem::Folder);
    EXPECT_EQ(os::ReplaceStateFile(path, chunks({"x"})).problem, FileProblem::Folder);
    EXPECT_EQ(os::RemoveStateFile(path).problem, FileProblem::Folder);
    EXPECT_EQ(contentOf(tree.path("baseline/inside")), "the user's");
    EXPECT_FALSE(std::filesystem::exists(PathOf(path + ".new")));
}

TEST(StateFile, RemoveDeletesTheFileAndWhatAReplacementLeft)
{
    TempTree tree;
    const std::string path = tree.path("baseline");
    // Removing a file that is not there counts as success.
    EXPECT_TRUE(os::RemoveStateFile(path).ok()) << "nothing to remove is no failure";
    writeBytes(path, "kept");
    writeBytes(path + ".new", "half");
    EXPECT_TRUE(os::RemoveStateFile(path).ok());
    // Both the file and the leftover .new are removed, leaving the tree's root empty.
    EXPECT_TRUE(std::filesystem::is_empty(tree.root()));
}

#ifndef _WIN32
TEST(StateFile, NothingIsReadOrWrittenThroughALink)
{
    TempTree tree;
    const std::string path = tree.path("baseline");
    const std::string victim = tree.path("victim");
    writeBytes(victim, "precious");
    // The state file's path is a symbolic link to victim.
    std::filesystem::create_symlink(victim, path);
    const os::FileContents contents = os::ReadStateFile(path);
    // The read reports Link and returns none of the target's bytes.
    EXPECT_EQ(contents.status.problem, FileProblem::Link);
    EXPECT_EQ(contents.bytes, "");
    EXPECT_EQ(os::AppendToStateFile(path, 8, "x").problem, FileProblem::Link);
    // Removal deletes the link itself and succeeds; the victim keeps its content.
    EXPECT_TRUE(os::RemoveStateFile(path).ok());
    EXPECT_EQ(contentOf(victim), "precious");

    // a link in place of the file, or of the new file, is replaced rather than followed
    std::filesystem::create_symlink(victim, path);
    std::filesystem::create_symlink(victim, path + ".new");
    // A link stands at both the file's path and the .new path; the replacement must still succeed.
    ASSERT_TRUE(os::ReplaceStateFile(path, chunks({"ours"})).ok());
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(contentOf(path), "ours");
    EXPECT_EQ(contentOf(victim), "precious");
}

TEST(StateFile, AFifoIsRefusedWithoutBlocking)
{
    TempTree tree;
    const std::string path = tree.path("baseline");
    // A FIFO stands in the file's place; an ordinary open on it would wait for a peer.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(os::ReadStateFile(path).status.problem, FileProblem::NotFile);
    EXPECT_EQ(os::AppendToStateFile(path, 0, "x").problem, FileProblem::NotFile);
}

TEST(StateFile, AnotherUsersFileIsRefused)
{
    // Only root may chown a file to another user, so the test is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    TempTree tree;
    const std::string path = tree.path("baseline");
    writeBytes(path, "theirs");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(os::ReadStateFile(path).status.problem, FileProblem::OtherOwner);
    // The append is refused for the owner before anything is written, so the content stays
    // "theirs".
    EXPECT_EQ(os::AppendToStateFile(path, 6, "x").problem, FileProblem::OtherOwner);
    EXPECT_EQ(contentOf(path), "theirs");
}
#endif

// Sets an environment variable for the scope, or clears it; puts back what was there.
class Variable
{
public:
    // Keeps the current value, if the variable is set, before setting the new one, so the
    // destructor can put it back.
    Variable(const char *name, const char *value)
        : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        set(value);
    }
    // Restores the saved value, or clears the variable if it was unset at construction.
    ~Variable() { set(m_old ? m_old->c_str() : nullptr); }
    Variable(const Variable &) = delete;
    Variable &operator=(const Variable &) = delete;

private:
    // A null value unsets the variable on POSIX; on Windows _putenv_s gets an empty value instead.
    void set(const char *value) const
    {
#ifdef _WIN32
        ::_putenv_s(m_name, value != nullptr ? value : "");
#else
        if (value != nullptr)
            ::setenv(m_name, value, 1);
        else
            ::unsetenv(m_name);
#endif
    }

    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char *m_name;
    // Empty when the variable was unset at construction.
    std::optional<std::string> m_old;
};

TEST(StateFolder, IsTheUsersStateFolder)
{
#ifdef _WIN32
    const Variable local("LOCALAPPDATA", "C:\\Users\\someone\\AppData\\Local");
    // On Windows the folder is the name under LOCALAPPDATA, with a trailing backslash.
    EXPECT_EQ(os::StateFolder("Tarnwick"), "C:\\Users\\someone\\AppData\\Local\\Tarnwick\\");
#else
    // HOME is set for the whole test, since the fallback folder is built from it.
    const Variable home("HOME", "/home/someone");
    {
        const Variable state("XDG_STATE_HOME", "/elsewhere/state/");
        // A set, absolute XDG_STATE_HOME is used as given, with the name and a trailing separator
        // added; its own trailing slash is not doubled.
        EXPECT_EQ(os::StateFolder("tarnwick"), "/elsewhere/state/tarnwick/");
    }
    // An empty value and a relative one are both unusable, so the folder falls back to
    // HOME/.local/state.
    for (const char *unusable : {"", "relative/state"}) {
        const Variable state("XDG_STATE_HOME", unusable);
        EXPECT_EQ(os::StateFolder("tarnwick"), "/home/someone/.local/state/tarnwick/") << unusable;
    }
    // An unset variable falls back the same way an unusable one does.
    const Variable state("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(os::StateFolder("tarnwick"), "/home/someone/.local/state/tarnwick/");
#endif
}

} // namespace
} // namespace tarnwick
