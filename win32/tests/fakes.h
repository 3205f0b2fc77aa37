/*
 * Implements each app interface the window tests give an Application, with behaviour that needs no
 * dialogs, processes or registry. FakePrompts records every message, question and error text in
 * order and answers every question no. FakeSettingsStore keeps settings in a map and logs each
 * write, and FakeTrayIcon records balloon titles. Tests read these public members after acting on
 * the window; the other classes return fixed values or ignore their calls.
 */
#pragma once

// Stand-ins for the interfaces the window tests do not exercise, so that a real Application runs over the real
// window without dialogs, processes or the registry.

#include "app/toolkit.h"

#include <map>
#include <string>
#include <vector>

namespace tarnwick::win32::testing {

class FakePrompts final : public app::Prompts
{
public:
    void setApplicationTitle(std::string_view) override { }
    void message(std::string_view text) override { messages.emplace_back(text); }
    // The question is recorded like a message and always answered no, so any step that asks for
    // confirmation takes its refusing branch.
    bool askYesNo(std::string_view text) override
    {
        messages.emplace_back(text);
        return false;
    }
    void errorReport(std::string_view text) override { messages.emplace_back(text); }
    std::string browseForFolder(std::string_view) override { return {}; }
    std::optional<std::string> editExclusions(std::string_view, const app::PatternCheck &) override
    {
        return std::nullopt;
    }

    // Every text given to message, askYesNo and errorReport, in call order; tests expect it empty
    // to show that nothing was reported.
    std::vector<std::string> messages;
};

class FakeSettingsStore final : public app::SettingsStore
{
public:
    std::optional<std::string> read(std::string_view key) const override
    {
        const auto it = values.find(std::string(key));
        // A key that was never written reads as nullopt, not as an empty string.
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void write(std::string_view key, std::string_view text) override
    {
        values[std::string(key)] = std::string(text);
        // values keeps only a key's latest text while writes keeps every write, repeats included:
        // writing Text1 as 7 and then 12 leaves values["Text1"] at 12 and two entries, Text1=7 and
        // Text1=12.
        writes.emplace_back(std::string(key) + "=" + std::string(text));
    }
    std::optional<std::string> readProblem() const override { return std::nullopt; }

    std::map<std::string, std::string> values;
    std::vector<std::string> writes;
};

class FakeLauncher final : public app::Launcher
{
public:
    void openTextFile(const std::string &, std::function<void(const std::string &)>) override { }
    void openUrl(const std::string &) override { }
};

class FakeClipboard final : public app::Clipboard
{
public:
    void setText(const std::string &) override { }
};

class FixedClock final : public app::Clock
{
public:
    Date now() const override { return 44440.5; } // 2021-09-01 12:00
};

class NeverSeven final : public app::RandomDraw
{
public:
    int percent() override { return 50; }
};

class FakeAutostart final : public app::Autostart
{
public:
    bool registered() const override { return true; }
    void add() override { }
    void remove() override { }
};

class FakeTimer final : public app::Timer
{
public:
    void start() override { }
    void stop() override { }
};

class FakeTrayIcon final : public app::TrayIcon
{
public:
    bool available() const override { return true; }
    void show(const std::string &) override { }
    void hide() override { }
    void setTip(const std::string &) override { }
    void showBalloon(const std::string &title, const std::string &, int) override { balloons.push_back(title); }

    std::vector<std::string> balloons;
};

} // namespace tarnwick::win32::testing
