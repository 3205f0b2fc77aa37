/*
 * Builds the real MainWindow and app::Application over test doubles, each of which records what
 * the application asked of it in public lists for assertions. A Harness owns a temporary folder
 * holding settings.ini and the temp and program subfolders. prepareSettings must run before
 * start(). start() creates the store, window, timer, tray and application, wires the window and
 * the tray to it, and runs Form_Load. Tests then reach widgets by object name through find, and
 * read stored values back from disk with stored.
 */
#pragma once

#include "qt/exclusions_dialog.h"
#include "qt/ini_settings_store.h"
#include "qt/main_window.h"
#include "qt/qt_adapters.h"
#include "qt/qt_tray_icon.h"
#include "qt/system_locale.h"

#include "app/application.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace tarnwick::testing {

// Answers the prompts from scripts and records what they showed; the exclusions dialog is the real one, over the
// window, for the test to work in while it is open.
class ScriptedPrompts final : public app::Prompts
{
public:
    void setApplicationTitle(std::string_view text) override { title = QString::fromStdString(std::string(text)); }
    void message(std::string_view text) override { messages.append(QString::fromStdString(std::string(text))); }
    bool askYesNo(std::string_view text) override
    {
        questions.append(QString::fromStdString(std::string(text)));
        // Every question is answered yes once it has been recorded.
        return true;
    }
    void errorReport(std::string_view text) override { errors.append(QString::fromStdString(std::string(text))); }
    std::string browseForFolder(std::string_view text) override
    {
        titles.append(QString::fromStdString(std::string(text)));
        // Scripted answers are used in order, one per browse; once they run out, an empty string
        // is returned.
        return folders.isEmpty() ? std::string() : folders.takeFirst().toStdString();
    }
    std::optional<std::string> editExclusions(std::string_view text, const app::PatternCheck &check) override
    {
        // window is null until start() sets it, so this relies on being called only after start().
        return EditExclusions(window, text, check);
    }

    QString title;
    QStringList messages;
    QStringList questions;
    QStringList errors;
    QStringList titles;
    QStringList folders;
    QWidget *window = nullptr;
};

class RecordingLauncher final : public app::Launcher
{
public:
    // The callback is dropped and never invoked; only the path is recorded.
    void openTextFile(const std::string &path, std::function<void(const std::string &)>) override
    {
        textFiles.append(QString::fromStdString(path));
    }
    void openUrl(const std::string &url) override { urls.append(QString::fromStdString(url)); }
    QStringList textFiles;
    QStringList urls;
};

class RecordingAutostart final : public app::Autostart
{
public:
    // Reflects the last add or remove; false until add is called.
    bool registered() const override { return entry; }
    void add() override
    {
        calls.append(QStringLiteral("add"));
        entry = true;
    }
    void remove() override
    {
        calls.append(QStringLiteral("remove"));
        entry = false;
    }
    bool entry = false;
    QStringList calls;
};

class FixedClock final : public app::Clock
{
public:
    Date now() const override { return date; }
    // A fixed moment keeps time-dependent output the same on every run.
    Date date = DateFromParts({2026, 12, 7, 4, 20, 36});
};

class FixedDraw final : public app::RandomDraw
{
public:
    // Always 50.
    int percent() override { return 50; }
};

// The real main window over the application, with fakes where a real adapter would open dialogs, start programs
// or register the program, and its own settings file, program folder and temporary folder.
class Harness
{
public:
    Harness()
    {
        // Only temp and program are created here; the state folder is left for the code under
        // test.
        QDir(folder.path()).mkpath(QStringLiteral("temp"));
        QDir(folder.path()).mkpath(QStringLiteral("program"));
    }

    // Writes the settings file before the application starts.
    void prepareSettings(const QByteArray &section)
    {
        QFile file(settingsPath());
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the settings file");
        file.write("[Tarnwick]\n" + section);
    }

    app::Application &start()
    {
        // timer wraps the window's timer1, so the window must exist first. The tray's availability
        // callback reads trayAvailable at each call, so a test can change it afterwards.
        settings = std::make_unique<IniSettingsStore>(settingsPath());
        window = std::make_unique<MainWindow>();
        timer = std::make_unique<QtTimer>(window->timer1());
        tray = std::make_unique<QtTrayIcon>([this] { return trayAvailable; });
        // Services refers to Harness members; application is declared last, so it is destroyed
        // before the window, tray, timer and store it uses.
        application = std::make_unique<app::Application>(app::Services {
            *window,
            prompts,
            launcher,
            clipboard,
            clock,
            draw,
            autostart,
            *tray,
            *timer,
            worker,
            *settings,
            LocaleOf(QLocale::system()),
            programFolder().toStdString(),
            tempFolder().toStdString(),
            [this] { return desktop.toStdString(); },
            stateFolder().toStdString(),
        });
        window->connectTo(*application);
        // Set before Form_Load, so an exclusions dialog opened during load already has the window
        // as its parent.
        prompts.window = window.get();
        tray->setNotify([this](int message) { application->TrayNotify(message); });
        application->Form_Load();
        return *application;
    }

    template<typename Widget>
    Widget *find(const QString &name) const
    {
        return window->findChild<Widget *>(name);
    }

    QString settingsPath() const { return folder.filePath(QStringLiteral("settings.ini")); }
    QString stored(const char *key) const
    {
        // Each call opens a fresh store and rereads the file, so it sees what the application has
        // written; a missing key reads as "<absent>".
        return QString::fromStdString(IniSettingsStore(settingsPath()).read(key).value_or("<absent>"));
    }
    QString tempFolder() const { return folder.filePath(QStringLiteral("temp")); }
    QString programFolder() const { return folder.filePath(QStringLiteral("program")); }
    QString stateFolder() const { return folder.filePath(QStringLiteral("state")); }

    QTemporaryDir folder;
    // Initialised from folder, which is declared earlier and so already exists. The folder itself
    // is not created, and the lambda in start() reads this value at each call.
    QString desktop = folder.filePath(QStringLiteral("Desktop"));
    ScriptedPrompts prompts;
    RecordingLauncher launcher;
    QtClipboard clipboard;
    FixedClock clock;
    FixedDraw draw;
    RecordingAutostart autostart;
    QtWorker worker;
    bool trayAvailable = false;
    std::unique_ptr<IniSettingsStore> settings;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QtTimer> timer;
    std::unique_ptr<QtTrayIcon> tray;
    std::unique_ptr<app::Application> application;
};

} // namespace tarnwick::testing
