#pragma once

// Reading freedesktop.org desktop entries: the autostart entry this program writes (autostart_entry.h), and the
// entries of the desktop's text viewers. Only what those need: one key of the [Desktop Entry] group and the
// arguments of an Exec value.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::app {

// The value of key in the entry's [Desktop Entry] group, with the escapes of a string value (\s, \n, \t, \r, \\)
// undone. Keys of other groups, localised keys (Exec[de]) and comment lines are not it; blanks around "=" are
// allowed. Nothing when the group has no such key or its value breaks the escape rules.
std::optional<std::string> DesktopEntryValue(std::string_view entry, std::string_view key);

// The arguments of an Exec value whose string escapes are undone: split at blanks outside double quotes; inside
// them \", \`, \$ and \\ stand for the character after the backslash. Field codes stay as they are ("%f", "%%").
// Nothing when a quote is not closed or a quoted backslash escapes anything else.
std::optional<std::vector<std::string>> ExecArguments(std::string_view exec);

// An argument with its field codes dropped and "%%" made "%": the text it stands for when it holds no file.
std::string WithoutFieldCodes(std::string_view argument);

// Whether the entry's Exec starts this very executable (the program it names is that path, however the entry
// writes it), and a TryExec the entry may have does not name another program.
bool StartsExecutable(std::string_view entry, std::string_view executable);

} // namespace tarnwick::app
