/*
 * Tests of the desktop-entry helpers: ExecArguments splits an Exec value into arguments,
 * WithoutFieldCodes drops field codes, DesktopEntryValue reads a key from the "[Desktop Entry]"
 * group only, and an entry from AutostartEntry must be recognised by StartsExecutable for its own
 * path. Each case names its input when it fails.
 */
#include "app/autostart_entry.h"
#include "app/desktop_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::testing {
namespace {

using Arguments = std::vector<std::string>;

TEST(DesktopEntry, ExecValuesPartIntoArgumentsAsTheDesktopRunsThem)
{
    struct Case {
        const char *exec;
        std::optional<Arguments> arguments;
    };
    // Quoted text joins its neighbours into one argument ("pre\"fix…" gives "prefix andpost");
    // nullopt means no split: an unclosed quote, or a backslash in quotes before a character
    // outside the four escapable ones.
    const Case cases[] = {
        {"gedit %U", Arguments {"gedit", "%U"}},
        {"  /usr/bin/kate   -b  %F ", Arguments {"/usr/bin/kate", "-b", "%F"}},
        {"\"/opt/my apps/viewer\" %f", Arguments {"/opt/my apps/viewer", "%f"}},
        {R"("a \"quoted\" \`word\` \$HOME \\ x")", Arguments {R"(a "quoted" `word` $HOME \ x)"}},
        {"pre\"fix and\"post", Arguments {"prefix andpost"}},
        {"\"\"", Arguments {""}},
        {"", Arguments {}},
        {"\"not closed", std::nullopt},
        {R"("a \n b")", std::nullopt}, // within quotes only four characters may be escaped
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::ExecArguments(c.exec), c.arguments) << c.exec;
    // "%%" becomes one "%" and "%f" goes, leaving the blank before it.
    EXPECT_EQ(app::WithoutFieldCodes("100%% of %f"), "100% of ");
}

TEST(DesktopEntry, TheValueOfAKeyIsTakenFromTheDesktopEntryGroupOnly)
{
    // Holds a comment line, a localised key, blanks around "=", a "\s" escape, a CRLF line end, a
    // bad escape and a second group.
    const std::string entry = "# Exec=comment\n"
                              "[Desktop Entry]\n"
                              "Name[de]=Betrachter\n"
                              "Name = Viewer\\sOne\n"
                              "Terminal=true\r\n"
                              "Broken=a\\qb\n"
                              "[Desktop Action new]\n"
                              "Exec=viewer --new\n";
    EXPECT_EQ(app::DesktopEntryValue(entry, "Name"), "Viewer One");
    EXPECT_EQ(app::DesktopEntryValue(entry, "Terminal"), "true");
    // Exec appears only in the comment and in "[Desktop Action new]", so it is not found.
    EXPECT_EQ(app::DesktopEntryValue(entry, "Exec"), std::nullopt);
    // "\q" is no known escape, so the whole value is refused.
    EXPECT_EQ(app::DesktopEntryValue(entry, "Broken"), std::nullopt);
}

// What this program writes, it reads back as its own, whatever the path holds.
TEST(DesktopEntry, TheAutostartEntryWrittenStartsItsExecutable)
{
    // Paths with blanks, quotes, backquotes, "$", backslashes, "%", a line break and non-ASCII
    // bytes.
    for (const char *path : {"/usr/bin/tarnwick", "/opt/my apps/tarnwick", "/home/x/\"q\" `b` $d \\e 100%/tarnwick",
                             "/tmp/line\nend/tarnwick", "/tmp/caf\xc3\xa9/tarnwick"}) {
        const std::string entry = app::AutostartEntry(path);
        EXPECT_TRUE(app::StartsExecutable(entry, path)) << entry;
        // A longer path with the same beginning must not match.
        EXPECT_FALSE(app::StartsExecutable(entry, std::string(path) + "-old")) << entry;
    }
}

} // namespace
} // namespace tarnwick::testing
