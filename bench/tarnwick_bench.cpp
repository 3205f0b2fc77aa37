// Times the monitoring pass on a real tree and compares it with find(1) on the same tree.
//
//   tarnwick-bench --files N [--runs K] [--with-subfolders]   builds a deterministic tree of N files in a
//                                                            temporary folder
//   tarnwick-bench --folder DIR [--runs K] [--with-subfolders]   measures an existing tree, read-only
//   tarnwick-bench --files N --tree-only DIR                  builds the same tree in DIR (new), keeps it, and
//                                                            measures nothing (for bench/monitoring_cpu.sh)
//   tarnwick-bench --files N --exclusions [--runs K]          the exclusion patterns alone (see below)
//
// --with-subfolders also times the no-change pass with DIR and every folder below it listed, as "Add All
// Subfolders In Folder" lists them, against the pass with DIR alone.
//
// Then the same tree with the change journal: the recording pass that sets the watches up against the one without,
// the no-change pass and (for a built tree) the pass after 1000 files spread over the tree were written where they
// are (their times set later), and after 1000 files were added the same way, each against the walk; the memory the
// journal adds to the program and the kernel memory its watches take.
//
// With --exclusions: a tree of N files of which half lie in node_modules folders spread over it, and twenty
// patterns a user might keep, node_modules/ among them. The no-change pass with the patterns against the one
// without (the walk of the whole tree); the watches the journal holds below an excluded folder, as the kernel
// lists them; and what asking the patterns about every entry that pass meets costs, against that pass.
//
// Then the baseline kept between runs: written whole and loaded, each against the walk; its size on disk against
// the memory the snapshot holds; and (for a built tree) what recording the guided pass after 1000 files were
// written adds to that pass.

#include "core/baseline/baseline.h"
#include "core/compare/snapshot_compare.h"
#include "core/exclude/exclusion_patterns.h"
#include "core/journal/change_journal.h"
#include "core/os/user_folders.h"
#include "core/pass/monitor_pass.h"
#include "core/text/paths.h"
#include "core/walk/enumeration.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Best of several runs: the least disturbed by whatever else the machine does.
double best(int runs, const std::function<void()> &body)
{
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        body();
        fastest = std::min(fastest, seconds(Clock::now() - start));
    }
    return fastest;
}

long statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return -1;
}

// Lets VmHWM measure from here on, with what earlier measures freed given back first.
void resetPeakMemory()
{
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Measure {
    double time;
    long peakKiB;
};

// The no-change pass over the listed folders, best of several runs, with its peak memory.
Measure noChangePass(const std::vector<std::string> &folders, tarnwick::SnapshotStore &store, int runs, bool &quiet)
{
    tarnwick::RunMonitorPass(folders, store); // the list's first pass, untimed
    resetPeakMemory();
    const double time = best(runs, [&] { quiet = tarnwick::RunMonitorPass(folders, store).changes.empty() && quiet; });
    return {time, statusKiB("VmHWM:")};
}

struct Tree {
    std::string root;
    std::vector<std::string> files; // for the 1% change
    long symbolicLinks = 0;
    long secondNames = 0;
};

// Folders of 100 files, ten subfolders each, filled breadth first; names of mixed lengths from a fixed seed. As in
// real trees, about 0.5% more entries are symbolic links to files (of the same folder, or of the one above) and
// about 0.5% are second names (hard links) of files, in the same folder or the one above.
Tree buildTree(const std::string &root, long count)
{
    Tree tree {root, {}};
    std::mt19937 random(20210831);
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789_-";
    auto name = [&](const char *prefix) {
        std::string text = prefix;
        const int length = 4 + static_cast<int>(random() % 18);
        for (int i = 0; i < length; ++i)
            text.push_back(alphabet[random() % (sizeof alphabet - 1)]);
        return text;
    };
    std::vector<std::string> level = {root};
    long made = 0;
    std::size_t next = 0;
    while (made < count) {
        if (next == level.size()) {
            std::vector<std::string> children;
            for (const std::string &folder : level)
                for (int i = 0; i < 10; ++i) {
                    children.push_back(folder + "/" + name("d"));
                    ::mkdir(children.back().c_str(), 0755);
                }
            level = std::move(children);
            next = 0;
        }
        const std::string &folder = level[next++];
        const std::string parent = folder == root ? root : folder.substr(0, folder.rfind('/'));
        std::vector<std::string> here;
        for (int i = 0; i < 100 && made < count; ++i, ++made) {
            std::string file = folder + "/" + name("f") + ".txt";
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) {
                std::perror(file.c_str());
                std::exit(1);
            }
            ::close(fd);
            here.push_back(file);
            if (made % 100 == 7)
                tree.files.push_back(std::move(file));
        }
        // one folder in two holds a symbolic link and one in two a second name, alternately near and one level up
        const long folderNumber = made / 100;
        if (!here.empty() && folderNumber % 2 == 0) {
            const std::string target = folderNumber % 4 == 0 ? here[3] : parent + "/" + name("l") + ".txt";
            if (folderNumber % 4 != 0)
                ::close(::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            tree.symbolicLinks += ::symlink(target.c_str(), (folder + "/" + name("s") + ".lnk").c_str()) == 0;
        }
        if (!here.empty() && folderNumber % 2 == 1) {
            const std::string other = folderNumber % 4 == 1 ? folder : parent;
            tree.secondNames += ::link(here[5].c_str(), (other + "/" + name("h") + ".txt").c_str()) == 0;
        }
    }
    return tree;
}

double processorSeconds()
{
    timespec used {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

long meminfoKiB(const char *field)
{
    std::ifstream info("/proc/meminfo");
    std::string line;
    while (std::getline(info, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return 0;
}

struct JournalFigures {
    bool available = false;
    double recording = 0; // the recording pass without the journal, measured alongside
    double setUp = 0; // the recording pass that adds the watches
    double noChange = 0;
    double processorShare = 0; // of one core, guided passes over the unchanged tree at a 1-second schedule
    double changed = 0; // after 1000 files were written where they are, spread over the tree
    double added = 0; // after 1000 files were added, spread over the tree
    std::size_t reported = 0;
    std::size_t reportedAdded = 0;
    std::size_t touched = 0;
    std::size_t watches = 0;
    long recordedKiB = 0; // the program with the tree recorded and watched
    long peakKiB = 0; // during the passes after changes
    long kernelKiB = 0; // unreclaimable kernel memory the watches took (the machine's, so roughly)
    bool quiet = true;
};

// The same passes guided by the change journal. The recording pass that sets the watches up is timed against the
// one without, run by run, each on a fresh store (and a fresh journal).
JournalFigures measureJournal(const std::string &listed, const Tree &tree, int runs, bool built)
{
    JournalFigures figures;
    std::shared_ptr<tarnwick::ChangeJournal> journal;
    tarnwick::SnapshotStore store;
    figures.recording = figures.setUp = 1e300;
    for (int run = 0; run < runs; ++run) {
        {
            tarnwick::SnapshotStore plain;
            figures.recording =
                std::min(figures.recording, best(1, [&] { tarnwick::RunMonitorPass({listed}, plain); }));
        }
        store = tarnwick::SnapshotStore {};
        journal.reset();
        journal = tarnwick::ChangeJournal::ForThisSystem();
        if (!journal)
            return figures;
        const long kernelBefore = meminfoKiB("SUnreclaim:");
        figures.setUp = std::min(figures.setUp, best(1, [&] {
                                     tarnwick::RunMonitorPass({listed}, store, nullptr, {journal.get(), false});
                                 }));
        if (run == 0) // later runs give back the last journal's watches meanwhile
            figures.kernelKiB = meminfoKiB("SUnreclaim:") - kernelBefore;
    }
    figures.available = true;
    const tarnwick::PassOptions guided {journal.get(), false};
    figures.watches = journal->watchCount();
    ::malloc_trim(0);
    figures.recordedKiB = statusKiB("VmRSS:");
    figures.noChange = best(std::max(runs, 10), [&] {
        figures.quiet = tarnwick::RunMonitorPass({listed}, store, nullptr, guided).changes.empty() && figures.quiet;
    });
    // The processor time of the process (the journal's reader included) over passes a second apart, as the
    // program runs them: the share of the files examined again at each pass grows with the time between.
    const int passes = 10;
    const double cpuBefore = processorSeconds();
    const auto began = Clock::now();
    for (int i = 0; i < passes; ++i) {
        std::this_thread::sleep_until(began + std::chrono::seconds(i + 1));
        figures.quiet = tarnwick::RunMonitorPass({listed}, store, nullptr, guided).changes.empty() && figures.quiet;
    }
    figures.processorShare = (processorSeconds() - cpuBefore) / seconds(Clock::now() - began);
    if (built && !tree.files.empty()) {
        // 1000 files, one in every so many of the tree
        std::vector<std::string> spread;
        const std::size_t step = std::max<std::size_t>(1, tree.files.size() / 1000);
        for (std::size_t i = 0; i < tree.files.size() && spread.size() < 1000; i += step)
            spread.push_back(tree.files[i]);
        figures.touched = spread.size();
        resetPeakMemory();
        figures.changed = figures.added = 1e300;
        for (int run = 0; run < runs; ++run) {
            const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 7200 + run, 0}};
            for (const std::string &file : spread)
                ::utimensat(AT_FDCWD, file.c_str(), later, 0);
            figures.changed =
                std::min(figures.changed, best(1, [&] {
                             figures.reported =
                                 tarnwick::RunMonitorPass({listed}, store, nullptr, guided).changes.size();
                         }));
            for (const std::string &file : spread)
                ::close(::open((file + ".added").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            figures.added = std::min(figures.added, best(1, [&] {
                                         figures.reportedAdded =
                                             tarnwick::RunMonitorPass({listed}, store, nullptr, guided).changes.size();
                                     }));
            for (const std::string &file : spread)
                ::unlink((file + ".added").c_str());
            tarnwick::RunMonitorPass({listed}, store, nullptr, guided);
        }
        figures.peakKiB = statusKiB("VmHWM:");
    }
    return figures;
}

struct BaselineFigures {
    double written = 0; // whole
    double loaded = 0;
    std::uint64_t fileBytes = 0;
    std::uint64_t memoryBytes = 0; // what the snapshot's arrays hold
    double pass = 0; // the guided pass after 1000 files were written
    double recorded = 0; // recording that pass
    double taken = 0; // of which taking its changes
    std::uint64_t appended = 0;
    std::string problem;
};

std::uint64_t fileSize(const std::string &path)
{
    struct stat info {
    };
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// The snapshot's arrays as the public interface tells them: 32 bytes a directory and its name, a file's name,
// where it ends (4) and its time (8), and the index of paths (4 a slot, twice the directories rounded up).
std::uint64_t snapshotBytes(const tarnwick::Snapshot &snapshot)
{
    std::uint64_t bytes = 0;
    for (std::uint32_t d = 0; d < snapshot.directoryCount(); ++d)
        bytes += 32 + snapshot.name(d).size();
    for (std::uint32_t i = 0; i < snapshot.fileCount(); ++i)
        bytes += snapshot.fileName(i).size() + 4 + 8;
    std::uint64_t slots = 16;
    while (slots < 2 * std::uint64_t {snapshot.directoryCount()})
        slots *= 2;
    return bytes + 4 * slots;
}

// The baseline of the tree in a temporary folder: written whole and loaded (best of runs), then kept current
// through guided passes after 1000 files spread over the tree were written, as the worker records them.
BaselineFigures measureBaseline(const std::string &listed, const Tree &tree, int runs, bool built)
{
    BaselineFigures figures;
    const std::string folder =
        tarnwick::os::TemporaryFolder() + "/tarnwick-bench-baseline-" + std::to_string(::getpid());
    const std::shared_ptr<tarnwick::ChangeJournal> journal = tarnwick::ChangeJournal::ForThisSystem();
    const tarnwick::PassOptions guided {journal.get(), false};
    tarnwick::SnapshotStore store;
    tarnwick::RunMonitorPass({listed}, store, nullptr, guided);
    tarnwick::Baseline baseline(folder);
    figures.written = best(runs, [&] {
        // from nothing: the file is written whole every time
        if (auto problem = baseline.record(tarnwick::Snapshot {}, store.snapshot()))
            figures.problem = *problem;
    });
    figures.fileBytes = fileSize(baseline.path());
    figures.memoryBytes = snapshotBytes(store.snapshot());
    figures.loaded = best(runs, [&] {
        const tarnwick::BaselineLoad load = tarnwick::Baseline(folder).load();
        if (!load.snapshot)
            figures.problem = load.problem;
    });
    if (built && !tree.files.empty() && journal) {
        std::vector<std::string> spread;
        const std::size_t step = std::max<std::size_t>(1, tree.files.size() / 1000);
        for (std::size_t i = 0; i < tree.files.size() && spread.size() < 1000; i += step)
            spread.push_back(tree.files[i]);
        figures.pass = figures.recorded = 1e300;
        for (int run = 0; run < runs; ++run) {
            const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 9000 + run, 0}};
            for (const std::string &file : spread)
                ::utimensat(AT_FDCWD, file.c_str(), later, 0);
            const tarnwick::Snapshot before = store.snapshot(); // the pass drops it; the record needs it
            figures.pass =
                std::min(figures.pass, best(1, [&] { tarnwick::RunMonitorPass({listed}, store, nullptr, guided); }));
            // The program takes the changes from the pass's own comparison of the two snapshots; the copy here is
            // not the snapshot the pass compared: compared again, untimed, it is where the program's would be.
            tarnwick::SnapshotComparison comparison(before, store.snapshot());
            comparison.changes({listed});
            const std::uint64_t size = fileSize(baseline.path());
            tarnwick::BaselineChanges changes;
            const double taken = best(1, [&] { changes = baseline.changes(comparison); });
            const double appended = best(1, [&] {
                if (auto problem = baseline.record(changes, store.snapshot()))
                    figures.problem = *problem;
            });
            if (taken + appended < figures.recorded) {
                figures.recorded = taken + appended;
                figures.taken = taken;
            }
            figures.appended = fileSize(baseline.path()) - size;
        }
    }
    baseline.remove();
    ::rmdir(folder.c_str());
    return figures;
}

// Twenty patterns a user might keep (as bench/exclusion_patterns_bench.cpp has them).
const std::vector<std::string> kTwentyPatterns = {
    ".git/",       "~$*",       ".~lock.*#",      "*.tmp",     "*.swp",        "*~",      "Thumbs.db",
    "desktop.ini", ".DS_Store", "node_modules/",  "build/",    "*.o",          "*.pyc",   "__pycache__/",
    "/dist",       "*.log",     "!important.log", "coverage/", "docs/_build/", ".cache/",
};

void writeFiles(const std::string &folder, int count, const char *prefix)
{
    ::mkdir(folder.c_str(), 0755);
    for (int i = 0; i < count; ++i) {
        const std::string file = folder + "/" + prefix + std::to_string(i) + ".js";
        ::close(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    }
}

// Adds count files in node_modules folders to every so many folders of the tree: ten packages of 100 files each,
// one of them with a folder of its own. Gives the folders that got one.
std::vector<std::string> addNodeModules(const std::string &root, long count)
{
    std::vector<std::string> folders;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_directory())
            folders.push_back(entry.path().string());
    std::sort(folders.begin(), folders.end());
    const long packages = std::max(1L, count / 1000);
    const std::size_t step = std::max<std::size_t>(1, folders.size() / static_cast<std::size_t>(packages));
    std::vector<std::string> holders;
    for (std::size_t i = 0; i < folders.size() && static_cast<long>(holders.size()) < packages; i += step) {
        const std::string modules = folders[i] + "/node_modules";
        ::mkdir(modules.c_str(), 0755);
        for (int p = 0; p < 10; ++p) {
            const std::string package = modules + "/pkg" + std::to_string(p);
            writeFiles(package, 90, "m");
            writeFiles(package + "/lib", 10, "l");
        }
        holders.push_back(folders[i]);
    }
    return holders;
}

// The inodes of the directories this process's inotify instances watch, as the kernel lists them.
std::set<unsigned long> watchedInodes()
{
    std::set<unsigned long> inodes;
    DIR *fds = ::opendir("/proc/self/fd");
    if (fds == nullptr)
        return inodes;
    while (const dirent *entry = ::readdir(fds)) {
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) <= 0 || std::string(target) != "anon_inode:inotify")
            continue;
        std::ifstream info(std::string("/proc/self/fdinfo/") + entry->d_name);
        std::string line;
        while (std::getline(info, line)) {
            const std::size_t at = line.find(" ino:");
            if (line.rfind("inotify wd:", 0) == 0 && at != std::string::npos)
                inodes.insert(std::strtoul(line.c_str() + at + 5, nullptr, 16));
        }
    }
    ::closedir(fds);
    return inodes;
}

int measureExclusions(long files, int runs)
{
    const std::string root = tarnwick::os::TemporaryFolder() + "/tarnwick-bench-" + std::to_string(::getpid());
    ::mkdir(root.c_str(), 0755);
    std::printf("building %ld files in %s, half of them in node_modules folders ...\n", files, root.c_str());
    std::fflush(stdout);
    buildTree(root, files - files / 2);
    const std::vector<std::string> holders = addNodeModules(root, files / 2);
    ::sync();
    auto parsed = tarnwick::ExclusionPatterns::Parse(kTwentyPatterns, false);
    const auto patterns =
        std::make_shared<const tarnwick::ExclusionPatterns>(std::get<tarnwick::ExclusionPatterns>(std::move(parsed)));
    const std::string listed = tarnwick::WithTrailingSeparator(root);
    const tarnwick::PassOptions excluding {nullptr, false, nullptr, patterns};

    tarnwick::SnapshotStore whole;
    const long seen = static_cast<long>(tarnwick::RunMonitorPass({listed}, whole).filesSeen);
    bool quiet = true;
    const double walk = best(runs, [&] { quiet = tarnwick::RunMonitorPass({listed}, whole).changes.empty() && quiet; });
    tarnwick::SnapshotStore kept;
    const long included = static_cast<long>(tarnwick::RunMonitorPass({listed}, kept, nullptr, excluding).filesSeen);
    const double pass = best(
        runs, [&] { quiet = tarnwick::RunMonitorPass({listed}, kept, nullptr, excluding).changes.empty() && quiet; });

    // Every entry that pass asks about: the files and folders it records, and the node_modules it leaves out.
    struct Asked {
        std::string folder;
        std::string name;
        bool directory;
    };
    std::vector<Asked> asked;
    const tarnwick::Snapshot &snapshot = kept.snapshot();
    for (std::uint32_t d = 0; d < snapshot.directoryCount(); ++d) {
        const std::string folder = snapshot.path(d).substr(listed.size());
        for (std::uint32_t i = snapshot.firstFile(d); i < snapshot.fileEnd(d); ++i)
            asked.push_back({folder, std::string(snapshot.fileName(i)), false});
        for (std::uint32_t child = snapshot.firstChild(d); child < snapshot.childEnd(d); ++child)
            asked.push_back({folder, std::string(snapshot.name(child)), true});
    }
    for (const std::string &holder : holders)
        asked.push_back({tarnwick::WithTrailingSeparator(holder).substr(listed.size()), "node_modules", true});
    std::size_t excluded = 0;
    const double matching = best(runs, [&] {
        excluded = 0;
        for (const Asked &entry : asked)
            excluded += patterns->excluded(entry.folder, entry.name, entry.directory);
    });

    // The journal's recording pass with the patterns, and the watches the kernel holds for it below node_modules.
    std::size_t watches = 0;
    std::size_t below = 0;
    std::size_t excludedFolders = 0;
    if (const std::shared_ptr<tarnwick::ChangeJournal> journal = tarnwick::ChangeJournal::ForThisSystem()) {
        tarnwick::SnapshotStore guided;
        tarnwick::RunMonitorPass({listed}, guided, nullptr, {journal.get(), false, nullptr, patterns});
        watches = journal->watchCount();
        const std::set<unsigned long> inodes = watchedInodes();
        for (const std::string &holder : holders) {
            for (const auto &entry : std::filesystem::recursive_directory_iterator(holder + "/node_modules")) {
                if (!entry.is_directory())
                    continue;
                ++excludedFolders;
                struct stat info {
                };
                if (::stat(entry.path().c_str(), &info) == 0 && inodes.contains(info.st_ino))
                    ++below;
            }
            struct stat info {
            };
            ++excludedFolders;
            if (::stat((holder + "/node_modules").c_str(), &info) == 0 && inodes.contains(info.st_ino))
                ++below;
        }
    }

    std::printf("\n%ld files in %s, %ld of them outside node_modules (best of %d runs, warm cache)\n\n", seen,
                root.c_str(), included, runs);
    std::printf("| %-34s | %9s | %-40s |\n", "measure", "time", "ratio");
    std::printf("|------------------------------------|-----------|------------------------------------------|\n");
    std::printf("| %-34s | %7.3f s | %-32s %7.3f |\n", "no-change pass, no patterns", walk,
                "(the walk of the whole tree)", 1.0);
    std::printf("| %-34s | %7.3f s | %-32s %7.3f |\n", "no-change pass, twenty patterns", pass, "pass / walk",
                pass / walk);
    std::printf("| %-34s | %7.3f s | %-32s %7.3f |\n", "matching alone", matching, "matching / pass", matching / pass);
    std::printf("\nmatching: %zu entries asked, %zu excluded, %.1f ns an entry\n", asked.size(), excluded,
                matching * 1e9 / static_cast<double>(asked.size()));
    std::printf("journal: %zu watches for %u folders recorded; %zu of them below the %zu excluded folders\n", watches,
                kept.snapshot().directoryCount(), below, excludedFolders);
    if (!quiet)
        std::printf("warning: the tree changed while it was measured\n");
    std::printf("excluding pass / walk of the whole tree: %.3f\n", pass / walk);
    std::printf("matching / excluding pass: %.4f\n", matching / pass);
    std::printf("watches below excluded folders: %zu\n", below);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}

double timeFind(const std::string &folder, int runs)
{
    return best(runs, [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execlp("find", "find", folder.c_str(), "-type", "f", "-printf", "%T@ %p\n", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    });
}

void row(const char *what, double time, long files, const char *against, double ratio)
{
    std::printf("| %-26s | %9.3f s | %12.0f files/s | %-22s %6.2f |\n", what, time, files / time, against, ratio);
}

} // namespace

int main(int argc, char **argv)
{
    long files = 0;
    std::string folder;
    int runs = 3;
    bool withSubfolders = false;
    bool exclusions = false;
    std::string treeOnly;
    const char *usage =
        "usage: %s --files N | --folder DIR [--runs K] [--with-subfolders]\n       %s --files N --tree-only DIR\n"
        "       %s --files N --exclusions [--runs K]\n";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--files" && i + 1 < argc)
            files = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--folder" && i + 1 < argc)
            folder = argv[++i];
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--with-subfolders")
            withSubfolders = true;
        else if (arg == "--exclusions")
            exclusions = true;
        else if (arg == "--tree-only" && i + 1 < argc)
            treeOnly = argv[++i];
        else {
            std::fprintf(stderr, usage, argv[0], argv[0], argv[0]);
            return 2;
        }
    }
    if ((files <= 0) == folder.empty() || ((!treeOnly.empty() || exclusions) && files <= 0)) {
        std::fprintf(stderr, usage, argv[0], argv[0], argv[0]);
        return 2;
    }
    if (exclusions)
        return measureExclusions(files, runs);
    if (!treeOnly.empty()) {
        if (::mkdir(treeOnly.c_str(), 0755) != 0) {
            std::perror(treeOnly.c_str());
            return 1;
        }
        buildTree(treeOnly, files);
        ::sync();
        return 0;
    }

    const bool built = folder.empty();
    Tree tree;
    if (built) {
        const std::string root = tarnwick::os::TemporaryFolder() + "/tarnwick-bench-" + std::to_string(::getpid());
        ::mkdir(root.c_str(), 0755);
        std::printf("building %ld files in %s ...\n", files, root.c_str());
        std::fflush(stdout);
        tree = buildTree(root, files);
        std::printf("with %ld symbolic links to files and %ld second names\n", tree.symbolicLinks, tree.secondNames);
        folder = root;
        // written back now, so that the disk's work does not fall into the measures
        ::sync();
    }
    const std::string listed = tarnwick::WithTrailingSeparator(folder);

    // warm the caches once, untimed
    timeFind(folder, 1);
    const double find = timeFind(folder, runs);

    tarnwick::SnapshotStore store;
    tarnwick::PassResult result;
    const double recording = best(1, [&] { result = tarnwick::RunMonitorPass({listed}, store); });
    const long seen = static_cast<long>(result.filesSeen);

    bool quiet = true;
    const Measure one = noChangePass({listed}, store, runs, quiet);

    std::vector<std::string> all = {listed};
    Measure subfolders {0, 0};
    if (withSubfolders) {
        tarnwick::GetSubDirectories2016(all, true);
        subfolders = noChangePass(all, store, runs, quiet);
        tarnwick::RunMonitorPass({listed}, store); // back to one folder for what follows
    }

    const std::vector<std::string> folders = {listed};
    std::vector<tarnwick::PassFailure> failures;
    const double walk = best(runs, [&] { tarnwick::RecordSnapshot(folders, store.snapshot(), failures, nullptr); });
    std::size_t differences = 0;
    double comparison = 0;
    {
        const tarnwick::Snapshot first = *tarnwick::RecordSnapshot(folders, store.snapshot(), failures, nullptr);
        const tarnwick::Snapshot second = *tarnwick::RecordSnapshot(folders, first, failures, nullptr);
        comparison = best(runs, [&] { differences = tarnwick::CompareSnapshots(first, second, folders).size(); });
    }

    double changed = 0;
    std::size_t reported = 0;
    if (built) {
        const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 3600, 0}};
        for (const std::string &file : tree.files)
            ::utimensat(AT_FDCWD, file.c_str(), later, 0);
        changed = best(1, [&] { reported = tarnwick::RunMonitorPass({listed}, store).changes.size(); });
    }

    ::malloc_trim(0);
    const long recorded = statusKiB("VmRSS:");
    tarnwick::RunMonitorPass({}, store); // "Clear List" and the next pass
    const long cleared = statusKiB("VmRSS:");

    const JournalFigures journal = measureJournal(listed, tree, runs, built);
    const BaselineFigures kept = measureBaseline(listed, tree, runs, built);

    std::printf("\n%ld files in %s (best of %d runs, warm cache, %u threads)\n\n", seen, folder.c_str(), runs,
                std::max(2U, std::thread::hardware_concurrency()));
    std::printf("| %-26s | %11s | %20s | %-29s |\n", "measure", "time", "rate", "ratio");
    std::printf(
        "|----------------------------|-------------|----------------------|-------------------------------|\n");
    row("find -printf '%T@ %p'", find, seen, "find / find", 1.0);
    row("recording pass", recording, seen, "recording / find", recording / find);
    row("no-change pass", one.time, seen, "no-change / find", one.time / find);
    if (withSubfolders)
        row("no-change, all subfolders", subfolders.time, seen, "vs one-folder pass", subfolders.time / one.time);
    row("walk (snapshot only)", walk, seen, "walk / find", walk / find);
    row("comparison alone", comparison, seen, "comparison / walk", comparison / walk);
    if (built)
        row("pass after 1% changed", changed, seen, "changed / find", changed / find);
    if (journal.available) {
        row("journal: watch set-up", journal.setUp, seen, "vs recording pass", journal.setUp / journal.recording);
        row("journal: no-change pass", journal.noChange, seen, "journal no-change / walk", journal.noChange / walk);
        std::printf("| %-26s | %10.2f%% | %20s | %-29s |\n", "journal: at 1 s, unchanged", 100 * journal.processorShare,
                    "of one core", "passes a second apart");
        if (built) {
            row("journal: 1000 written", journal.changed, seen, "journal written / walk", journal.changed / walk);
            row("journal: 1000 added", journal.added, seen, "journal added / walk", journal.added / walk);
        }
    }
    std::printf("\npeak memory during the no-change pass (both snapshots alive): %.1f MiB\n", one.peakKiB / 1024.0);
    if (withSubfolders)
        std::printf("peak memory with all %zu subfolders listed: %.1f MiB\n", all.size(), subfolders.peakKiB / 1024.0);
    std::printf("memory after the folder list was cleared: %.1f MiB (%.1f MiB with the tree recorded)\n",
                cleared / 1024.0, recorded / 1024.0);
    if (journal.available) {
        std::printf("change journal: %zu watches; the program %+.1f MiB with the tree recorded, %.1f MiB peak "
                    "during the passes after changes; the kernel %+.1f MiB of unreclaimable memory",
                    journal.watches, (journal.recordedKiB - recorded) / 1024.0, journal.peakKiB / 1024.0,
                    journal.kernelKiB / 1024.0);
        if (journal.watches > 0)
            std::printf(" (%.0f bytes a watch)", journal.kernelKiB * 1024.0 / static_cast<double>(journal.watches));
        std::printf("\n");
    } else {
        std::printf("change journal: none on this system\n");
    }
    std::printf("baseline: written whole in %.3f s (%.2f of a walk), loaded in %.3f s (%.2f of a walk); %.1f MiB on "
                "disk, %.2f times the %.1f MiB the snapshot holds\n",
                kept.written, kept.written / walk, kept.loaded, kept.loaded / walk, kept.fileBytes / 1048576.0,
                static_cast<double>(kept.fileBytes) / static_cast<double>(kept.memoryBytes),
                kept.memoryBytes / 1048576.0);
    if (kept.appended > 0)
        std::printf("baseline: the guided pass after 1000 written (%.1f ms) recorded in %.2f ms (%.1f%% more: %.2f ms "
                    "taking its changes, %.2f ms appending %llu bytes)\n",
                    kept.pass * 1000, kept.recorded * 1000, 100 * kept.recorded / kept.pass, kept.taken * 1000,
                    (kept.recorded - kept.taken) * 1000, static_cast<unsigned long long>(kept.appended));
    if (!kept.problem.empty())
        std::printf("baseline: %s\n", kept.problem.c_str());
    if (!quiet || differences != 0 || !journal.quiet)
        std::printf("warning: the tree changed while it was measured\n");
    if (built) {
        std::printf("changes reported after 1%% changed: %zu of %zu touched\n", reported, tree.files.size());
        if (journal.available)
            std::printf("changes reported by the journal's passes: %zu of %zu written, %zu of %zu added\n",
                        journal.reported, journal.touched, journal.reportedAdded, journal.touched);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    if (withSubfolders)
        std::printf("all-subfolders pass / one-folder pass: %.2f time, %.2f peak memory\n", subfolders.time / one.time,
                    static_cast<double>(subfolders.peakKiB) / static_cast<double>(one.peakKiB));
    else
        std::printf("no-change pass / find: %.2f\n", one.time / find);
    if (journal.available) {
        std::printf("journal no-change pass / walk: %.5f\n", journal.noChange / walk);
        if (built) {
            std::printf("journal pass after 1000 changes / walk: %.3f\n", journal.changed / walk);
            std::printf("journal pass after 1000 additions / walk: %.3f\n", journal.added / walk);
        }
    }
    return 0;
}
