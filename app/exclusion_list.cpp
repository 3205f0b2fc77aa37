/*
 * Turns the exclusion patterns the user types into what the passes use, and keeps them in the
 * settings. Free functions convert between the dialog's text, the lines and the stored form, which
 * reuses the folder list's separator. PatternProblems checks each line for what cannot be stored
 * or parsed. ExclusionList holds the lines and their parsed patterns and sets both through use(),
 * which tells the Changed callback. It does so at start-up from restore() and after the dialog
 * from editExclusions(), the only path that saves to the settings. Lines that cannot be understood
 * are kept for mending while nothing is excluded.
 */
#include "exclusion_list.h"

#include "folder_list.h"
#include "procedure.h"
#include "settings.h"
#include "toolkit.h"

#include <algorithm>
#include <variant>

namespace tarnwick::app {

namespace {

constexpr std::string_view kUnusable = "The exclusion patterns in the settings cannot be understood, so nothing is "
                                       "excluded until they are mended (\"Exclusions...\" in the folder list's menu):";
constexpr std::string_view kMend = "These lines cannot be understood; nothing is saved until they are mended:";

void DropEmptyEnd(std::vector<std::string> &lines)
{
    // Only the end is trimmed; empty lines inside the text stay, so the line numbers of later
    // lines match what the user typed.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
}

// What a backslash typed for a folder separator makes of a line on Windows, or nothing. Within the syntax a
// backslash escapes the character after it, which only the syntax's own characters need.
std::optional<std::string> MistakenSeparator(std::string_view line)
{
    // Comment lines are never checked, since their backslashes mean nothing.
    if (line.starts_with('#'))
        return std::nullopt;
    constexpr std::string_view kEscaped = "\\*?[]!# -^";
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\')
            continue;
        if (i + 1 == line.size())
            return std::string("ends with \\, which would escape the character after it; on Windows too, folders are "
                               "separated by / (build/)");
        if (kEscaped.find(line[i + 1]) == std::string_view::npos)
            return "\\" + std::string(1, line[i + 1]) + " escapes " + std::string(1, line[i + 1]) +
                ", which needs no escape; on Windows too, folders are separated by / (src/build)";
        // The escaped character is skipped, so in "\\b" the second backslash counts as escaped and
        // not as the start of another escape.
        ++i;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> PatternLines(std::string_view text)
{
    std::vector<std::string> lines;
    for (;;) {
        const std::size_t end = text.find('\n');
        // Each piece up to a line feed becomes a line, with one trailing carriage return removed;
        // "a\r\nb\n" gives "a" and "b", the trailing empty piece is dropped, and empty text yields
        // no lines.
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    DropEmptyEnd(lines);
    return lines;
}

std::string PatternText(const std::vector<std::string> &lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text.push_back('\n');
        text.append(lines[i]);
    }
    return text;
}

std::string WithCommonPatterns(std::string_view text)
{
    std::vector<std::string> lines = PatternLines(text);
    // A common pattern is added only when no line equals it exactly; existing lines keep their
    // order, and added ones follow in the array's order.
    for (const std::string_view common : kCommonPatterns)
        if (std::find(lines.begin(), lines.end(), common) == lines.end())
            lines.emplace_back(common);
    return PatternText(lines);
}

std::string StoredPatterns(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text.append(line).append(kStoredFolderSeparator);
    return text;
}

std::vector<std::string> ParseStoredPatterns(std::string_view text)
{
    std::vector<std::string> lines;
    // Only pieces ended by a separator are taken, so text after the last one is dropped; empty
    // pieces stay unless they are at the end.
    for (std::size_t end = text.find(kStoredFolderSeparator); end != std::string_view::npos;
         end = text.find(kStoredFolderSeparator)) {
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end + kStoredFolderSeparator.size());
    }
    DropEmptyEnd(lines);
    return lines;
}

std::optional<std::string> PatternProblems(const std::vector<std::string> &lines, bool windows)
{
    // One slot per line, so problems come out in line order and each line gets at most one
    // message.
    std::vector<std::string> problems(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A separator inside a line would split it when read back, so such a line cannot be
        // stored.
        if (lines[i].find(kStoredFolderSeparator) != std::string::npos) {
            problems[i] = "holds " + std::string(kStoredFolderSeparator) + ", which separates the stored patterns";
        } else if ((lines[i] + std::string(kStoredFolderSeparator)).find(kStoredFolderSeparator) < lines[i].size()) {
            // "x|234SSDEPERATATORZZ" and the separator stored after it would read back as "x"
            problems[i] = "ends with the beginning of " + std::string(kStoredFolderSeparator) +
                ", which separates the stored patterns";
        } else if (windows) {
            if (std::optional<std::string> mistaken = MistakenSeparator(lines[i]))
                problems[i] = std::move(*mistaken);
        }
    }
    // The parser's errors are numbered from 1; they fill only lines with no problem found above,
    // so the storage messages take precedence.
    auto parsed = ExclusionPatterns::Parse(lines, windows);
    if (const auto *errors = std::get_if<std::vector<PatternError>>(&parsed)) {
        for (const PatternError &error : *errors)
            if (problems[error.line - 1].empty())
                problems[error.line - 1] = error.why;
    }
    std::string text;
    for (std::size_t i = 0; i < problems.size(); ++i) {
        if (problems[i].empty())
            continue;
        if (!text.empty())
            text.push_back('\n');
        text += "Line " + std::to_string(i + 1) + ": " + problems[i];
    }
    // An empty result means every line is understood and is returned as nothing; otherwise the
    // "Line n: ..." entries are joined by line feeds.
    if (text.empty())
        return std::nullopt;
    return text;
}

ExclusionList::ExclusionList(Prompts &prompts, Settings &settings, Changed changed, bool windows)
    : m_prompts(prompts)
    , m_settings(settings)
    , m_changed(std::move(changed))
    , m_windows(windows)
{
}

std::shared_ptr<const ExclusionPatterns> ExclusionList::parsed(const std::vector<std::string> &lines) const
{
    auto result = ExclusionPatterns::Parse(lines, m_windows);
    auto *patterns = std::get_if<ExclusionPatterns>(&result);
    // A parse that fails or gives no patterns yields null, which the Changed callback and
    // patterns() pass on as excluding nothing.
    if (patterns == nullptr || patterns->empty())
        return nullptr;
    return std::make_shared<const ExclusionPatterns>(std::move(*patterns));
}

void ExclusionList::use(std::vector<std::string> lines, std::shared_ptr<const ExclusionPatterns> patterns)
{
    m_lines = std::move(lines);
    m_patterns = std::move(patterns);
    // m_changed may be empty; then only the list itself holds the patterns.
    if (m_changed)
        m_changed(m_patterns);
}

void ExclusionList::restore(std::string_view stored)
{
    std::vector<std::string> lines = ParseStoredPatterns(stored);
    if (const std::optional<std::string> problems = PatternProblems(lines, m_windows)) {
        // The lines are kept so the dialog shows them for mending, but null patterns mean nothing
        // is excluded; use runs before the message, so the components already work without
        // exclusions when it appears.
        use(std::move(lines), nullptr);
        m_prompts.message(std::string(kUnusable) + "\n\n" + *problems);
        return;
    }
    std::shared_ptr<const ExclusionPatterns> patterns = parsed(lines);
    use(std::move(lines), std::move(patterns));
}

void ExclusionList::editExclusions()
{
    Procedure procedure(m_prompts, Form1Location("editExclusions"));
    // The dialog is given this check; it returns the kMend text followed by the problems, or
    // nothing when every line is understood, and captures m_windows by value.
    const PatternCheck check = [windows = m_windows](std::string_view text) -> std::optional<std::string> {
        if (const std::optional<std::string> problems = PatternProblems(PatternLines(text), windows))
            return std::string(kMend) + "\n" + *problems;
        return std::nullopt;
    };
    std::optional<std::string> accepted;
    procedure.step(100, [&] { accepted = m_prompts.editExclusions(PatternText(m_lines), check); });
    if (!accepted)
        return; // cancelled: nothing changes
    std::vector<std::string> lines = PatternLines(*accepted);
    if (PatternProblems(lines, m_windows))
        return; // only what is understood is ever used or saved
    procedure.step(102, [&] {
        std::shared_ptr<const ExclusionPatterns> patterns = parsed(lines);
        use(std::move(lines), std::move(patterns));
    });
    // Saves m_lines, which use has just filled, so the setting holds the lines now in effect.
    procedure.step(104, [&] { m_settings.save(SettingKey::Exclude, StoredPatterns(m_lines)); });
}

} // namespace tarnwick::app
