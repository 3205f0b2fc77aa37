// The exclusion patterns as the window keeps them: the setting "Exclude" (which the user may edit) and the text of
// the exclusions dialog. The input is read both as a stored setting and as the dialog's text.

#include "fuzz_input.h"

#include "app/exclusion_list.h"
#include "app/folder_list.h"

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using namespace tarnwick;
using namespace tarnwick::fuzz;

namespace {

std::string Joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += Escaped(line) + "\n";
    return text;
}

void CheckStored(std::string_view text)
{
    const std::vector<std::string> lines = app::ParseStoredPatterns(text);
    for (const std::string &line : lines)
        Require(line.find(app::kStoredFolderSeparator) == std::string::npos, "a stored line holds no separator",
                Escaped(line));
    Require(lines.empty() || !lines.back().empty(), "no blank line is read at the end", Joined(lines));
    Require(app::ParseStoredPatterns(app::StoredPatterns(lines)) == lines, "what was read is stored unchanged",
            Joined(lines));
}

// What the dialog lets through is understood and read back from the setting as it was accepted; what it refuses is
// named line by line, in order.
void CheckAccepted(std::string_view text, bool windows)
{
    const std::vector<std::string> lines = app::PatternLines(text);
    Require(lines.empty() || !lines.back().empty(), "the dialog's blank lines at the end are dropped", Escaped(text));
    const std::optional<std::string> problems = app::PatternProblems(lines, windows);
    if (!problems) {
        Require(std::holds_alternative<ExclusionPatterns>(ExclusionPatterns::Parse(lines, windows)),
                "lines without problems are understood", Joined(lines));
        Require(app::ParseStoredPatterns(app::StoredPatterns(lines)) == lines,
                "accepted lines are read back from the setting as accepted", Joined(lines));
        return;
    }
    std::size_t previous = 0;
    const Lines named(*problems);
    for (std::size_t i = 0; i < named.size(); ++i) {
        // "Line N: why"
        const std::string_view problem = named[i];
        const std::size_t colon = problem.find(": ");
        Require(problem.starts_with("Line ") && colon != std::string_view::npos && colon + 2 < problem.size(),
                "each problem names its line and says why", Escaped(*problems));
        const std::size_t line = std::stoul(std::string(problem.substr(5, colon - 5)));
        Require(line > previous && line <= lines.size(), "problems name lines of the text, in order",
                Escaped(*problems));
        previous = line;
    }
}

// A line that ends with a carriage return cannot keep it in the dialog, where it reads as a Windows line end.
void CheckCommonPatterns(std::string_view text)
{
    if (text.find('\r') != std::string_view::npos)
        return;
    const std::string with = app::WithCommonPatterns(text);
    const std::vector<std::string> lines = app::PatternLines(with);
    for (const std::string_view common : app::kCommonPatterns)
        Require(std::count(lines.begin(), lines.end(), common) >= 1, "every common pattern is a line",
                std::string(common));
    Require(app::WithCommonPatterns(with) == with, "adding the common patterns twice adds nothing", Escaped(with));
    const std::vector<std::string> before = app::PatternLines(text);
    Require(std::equal(before.begin(), before.end(), lines.begin()), "the lines typed stay in front", Escaped(with));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text = AsText(data, size);
    CheckStored(text);
    CheckAccepted(text, false);
    CheckAccepted(text, true);
    CheckCommonPatterns(text);
    return 0;
}
