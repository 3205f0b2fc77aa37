/*
 * Parses just enough of freedesktop.org desktop entries to tell whether an entry launches a given
 * executable. DesktopEntryValue finds a key in the [Desktop Entry] group and undoes its string
 * escapes, and ExecArguments splits an Exec value into arguments. WithoutFieldCodes strips field
 * codes, and StartsExecutable chains the three and then checks TryExec.
 */
#include "desktop_entry.h"

namespace tarnwick::app {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    // Carriage returns are stripped with the blanks, so lines ending in CRLF still match their
    // keys and group headers.
    while (!text.empty() && (isBlank(text.front()) || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::string> undoStringEscapes(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        // A backslash as the last character escapes nothing, so the whole value is rejected, as is
        // any escape outside \s \n \t \r \\; "a\sb" gives "a b", but "a\qb" gives nothing.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

} // namespace

std::optional<std::string> DesktopEntryValue(std::string_view entry, std::string_view key)
{
    bool inGroup = false;
    while (!entry.empty()) {
        const std::size_t end = entry.find('\n');
        const std::string_view line = trimmed(entry.substr(0, end));
        // When no line feed is left, the rest of the entry is this line, so everything is consumed
        // and the loop ends after it.
        entry.remove_prefix(end == std::string_view::npos ? entry.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Each group header switches matching on or off, so keys are taken only while inside
            // [Desktop Entry].
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        // The key is compared whole, so "Exec[de]" never matches "Exec"; the first matching line
        // decides, even when its value fails the escape rules.
        if (!inGroup || equals == std::string_view::npos || trimmed(line.substr(0, equals)) != key)
            continue;
        return undoStringEscapes(trimmed(line.substr(equals + 1)));
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> ExecArguments(std::string_view exec)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\') {
                // Inside quotes a backslash may escape only ", `, $ or \; any other character, or
                // a backslash at the very end, rejects the whole Exec. Outside quotes a backslash
                // is kept as a plain character.
                if (++i == exec.size() || std::string_view("\"`$\\").find(exec[i]) == std::string_view::npos)
                    return std::nullopt;
                current += exec[i];
            } else {
                current += c;
            }
        } else if (isBlank(c)) {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            quoted = true;
            // Setting inArgument on the opening quote means "" still yields an empty argument.
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // An unclosed quote rejects the value; "/opt/my app/run" %f gives the two arguments /opt/my
    // app/run and %f.
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

std::string WithoutFieldCodes(std::string_view argument)
{
    std::string out;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] != '%') {
            out += argument[i];
        } else if (i + 1 < argument.size()) {
            if (argument[++i] == '%')
                out += '%';
        }
    }
    return out;
}

bool StartsExecutable(std::string_view entry, std::string_view executable)
{
    const std::optional<std::string> exec = DesktopEntryValue(entry, "Exec");
    if (!exec)
        return false;
    const std::optional<std::vector<std::string>> arguments = ExecArguments(*exec);
    // Only the first argument, with its field codes removed, is compared with executable, exactly
    // and case-sensitively.
    if (!arguments || arguments->empty() || WithoutFieldCodes(arguments->front()) != executable)
        return false;
    // the desktop skips an entry whose TryExec names a program that is not there
    const std::optional<std::string> tryExec = DesktopEntryValue(entry, "TryExec");
    // A missing or blank TryExec passes; otherwise its value must equal executable as it stands.
    return !tryExec || trimmed(*tryExec).empty() || *tryExec == executable;
}

} // namespace tarnwick::app
