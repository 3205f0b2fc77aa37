// The cost of asking the exclusion patterns about one entry, as the walk asks about every entry it reads.
//
//   tarnwick-exclusion-bench [--names N] [--rounds K]
//
// Names and folders are made up to look like a user's tree (documents, photos, sources, build output); the
// patterns are twenty a user might keep. Each round asks about the N names 100 times; the walk asks about a name
// it has just read, so N stays small enough (10000) for the names to be in the cache, as they are there. Prints
// nanoseconds a name with no patterns, with the twenty, and with the twenty and case ignored, best of the rounds.

#include "core/exclude/exclusion_patterns.h"
#include "core/text/paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tarnwick::ExclusionPatterns;
using tarnwick::kSeparator;

struct Entry {
    std::string folder;
    std::string name;
    bool directory;
};

std::vector<Entry> MadeUpEntries(std::size_t count)
{
    const char *stems[] = {"report", "IMG_",  "main",    "index", "notes",  "budget 2024", "Thumbs",   "package",
                           "README", "photo", "invoice", "draft", "module", "test_",       "~$report", "utils"};
    const char *extensions[] = {".docx", ".jpg", ".cpp", ".js",  ".txt", ".xlsx", ".db",  ".json",
                                ".md",   ".png", ".pdf", ".odt", ".py",  ".h",    ".tmp", ""};
    const char *folders[] = {
        "",          "Documents",    "Pictures",    "src", "src/core", "Projects/site", "Music/Albums",
        "Downloads", "work/2024/q3", "code/app/lib"};
    std::mt19937 random(7);
    std::vector<Entry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string folder = folders[random() % std::size(folders)];
        std::replace(folder.begin(), folder.end(), '/', kSeparator);
        if (!folder.empty())
            folder += kSeparator;
        const bool directory = random() % 10 == 0;
        std::string name = stems[random() % std::size(stems)] + std::to_string(random() % 1000);
        if (!directory)
            name += extensions[random() % std::size(extensions)];
        entries.push_back({folder, name, directory});
    }
    return entries;
}

const std::vector<std::string> kTwenty = {
    ".git/",       "~$*",       ".~lock.*#",      "*.tmp",     "*.swp",        "*~",      "Thumbs.db",
    "desktop.ini", ".DS_Store", "node_modules/",  "build/",    "*.o",          "*.pyc",   "__pycache__/",
    "/dist",       "*.log",     "!important.log", "coverage/", "docs/_build/", ".cache/",
};

void Measure(const char *label, const ExclusionPatterns &patterns, const std::vector<Entry> &entries, int rounds)
{
    double best = 1e300;
    std::size_t excluded = 0;
    for (int round = 0; round < rounds; ++round) {
        excluded = 0;
        const auto start = Clock::now();
        for (int again = 0; again < 100; ++again)
            for (const Entry &entry : entries)
                excluded += patterns.excluded(entry.folder, entry.name, entry.directory);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    // the count also keeps the calls from being optimised away
    std::printf("%-32s %6.1f ns a name (%zu of %zu excluded)\n", label,
                best * 1e9 / static_cast<double>(100 * entries.size()), excluded / 100, entries.size());
}

ExclusionPatterns Parsed(bool ignoreCase)
{
    auto parsed = ExclusionPatterns::Parse(kTwenty, ignoreCase);
    if (!std::holds_alternative<ExclusionPatterns>(parsed)) {
        std::fprintf(stderr, "the twenty patterns are not understood\n");
        std::exit(1);
    }
    return std::get<ExclusionPatterns>(std::move(parsed));
}

} // namespace

int main(int argc, char **argv)
{
    std::size_t names = 10000;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--names") == 0)
            names = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    const std::vector<Entry> entries = MadeUpEntries(names);
    std::printf("%zu names asked about 100 times a round, best of %d rounds\n", names, rounds);
    Measure("no patterns", {}, entries, rounds);
    Measure("twenty patterns", Parsed(false), entries, rounds);
    Measure("twenty patterns, case ignored", Parsed(true), entries, rounds);
    return 0;
}
