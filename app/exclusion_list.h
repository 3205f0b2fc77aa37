#pragma once

#include "core/exclude/exclusion_patterns.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::app {

class Prompts;
class Settings;

#ifdef _WIN32
// Names differ in case only as the file system does not tell them apart; a backslash that escapes nothing is
// taken for a folder separator typed by habit.
inline constexpr bool kWindowsPatterns = true;
#else
inline constexpr bool kWindowsPatterns = false;
#endif

// The exclusion patterns' dialog. OK and Cancel are the platform's own.
inline constexpr std::string_view kExclusionsTitle = "Exclusions";
inline constexpr std::string_view kExclusionsPrompt =
    "Files and folders to leave out, one pattern a line, as in .gitignore: a name (Thumbs.db), * and ? (*.tmp), a "
    "folder only with / at the end (build/), from the top of each listed folder with / in front (/dist), ** for any "
    "folders (logs/**/*.txt), ! to include again, # for a comment.";
inline constexpr std::string_view kCommonPatternsCaption = "&Insert Common Patterns";
// What people most often leave out: version control's folder, office suites' owner and lock files, temporary,
// swap and backup files, and the folder settings of the desktops.
inline constexpr std::array<std::string_view, 9> kCommonPatterns = {
    ".git/", "~$*", ".~lock.*#", "*.tmp", "*.swp", "*~", "Thumbs.db", "desktop.ini", ".DS_Store"};

// The lines of a text (line feeds, with or without carriage returns), without the empty lines at its end.
std::vector<std::string> PatternLines(std::string_view text);
// The lines joined by line feeds.
std::string PatternText(const std::vector<std::string> &lines);
// The text with every common pattern it does not hold as a line yet added at its end, one a line.
std::string WithCommonPatterns(std::string_view text);

// The stored form of the setting "Exclude": every line followed by the separator of the stored folder list, blank
// lines and comments kept as typed.
std::string StoredPatterns(const std::vector<std::string> &lines);
// The pieces before each separator, blank ones kept; text after the last separator is dropped.
std::vector<std::string> ParseStoredPatterns(std::string_view text);

// What cannot be understood in the lines, one line of text each ("Line 3: a [ is never closed by a ]"), or
// nothing when every line is understood. windows: a backslash that escapes a character that needs no escape,
// or nothing, is named too, since a Windows user types it for a folder separator.
std::optional<std::string> PatternProblems(const std::vector<std::string> &lines, bool windows = kWindowsPatterns);

// The exclusion patterns: their lines as the user typed them, stored in the setting "Exclude", and what they
// mean, which every pass and "Add All Subfolders In Folder" are given from the moment they change.
class ExclusionList
{
public:
    using Changed = std::function<void(const std::shared_ptr<const ExclusionPatterns> &patterns)>;

    // changed: told of the patterns at start-up and after every change (nothing: no patterns).
    ExclusionList(Prompts &prompts, Settings &settings, Changed changed, bool windows = kWindowsPatterns);

    // Start-up: the stored lines. Lines that cannot be understood are told, and then nothing is excluded.
    void restore(std::string_view stored);
    // "Exclusions...": the dialog over the lines; what it accepts is used from the next pass on and stored.
    void editExclusions();

    const std::vector<std::string> &lines() const { return m_lines; }
    // Nothing when no line excludes anything.
    const std::shared_ptr<const ExclusionPatterns> &patterns() const { return m_patterns; }

private:
    void use(std::vector<std::string> lines, std::shared_ptr<const ExclusionPatterns> patterns);
    std::shared_ptr<const ExclusionPatterns> parsed(const std::vector<std::string> &lines) const;

    Prompts &m_prompts;
    Settings &m_settings;
    Changed m_changed;
    bool m_windows;
    std::vector<std::string> m_lines;
    std::shared_ptr<const ExclusionPatterns> m_patterns;
};

} // namespace tarnwick::app
