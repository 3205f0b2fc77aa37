// A flood of changes through the real window (offscreen): a pass that reports N added files, and the longest
// stall of the UI thread, measured as the largest gap between the ticks of a 10 ms timer, from the start of
// the pass until the rows are in the history view and the log is written.
//
//   tarnwick-window-bench [--files N]   (default 1,000,000)

#include "qt/history_model.h"
#include "qt/ini_settings_store.h"
#include "qt/main_window.h"
#include "qt/qt_adapters.h"
#include "qt/qt_tray_icon.h"
#include "qt/system_locale.h"

#include "app/application.h"
#include "app/system_clock.h"
#include "core/os/user_folders.h"
#include "core/text/paths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tarnwick;

// Nothing modal: the benchmark only counts what it is told.
class SilentPrompts final : public app::Prompts
{
public:
    void setApplicationTitle(std::string_view) override { }
    void message(std::string_view text) override { messages.emplace_back(text); }
    bool askYesNo(std::string_view) override { return false; }
    void errorReport(std::string_view text) override
    {
        std::fprintf(stderr, "error report: %.*s\n", int(text.size()), text.data());
    }
    std::string browseForFolder(std::string_view) override { return {}; }
    std::optional<std::string> editExclusions(std::string_view, const app::PatternCheck &) override
    {
        return std::nullopt;
    }
    std::vector<std::string> messages;
};

class NoLauncher final : public app::Launcher
{
public:
    void openTextFile(const std::string &, std::function<void(const std::string &)>) override { }
    void openUrl(const std::string &) override { }
};

class NoAutostart final : public app::Autostart
{
public:
    bool registered() const override { return true; }
    void add() override { }
    void remove() override { }
};

class NoDraw final : public app::RandomDraw
{
public:
    int percent() override { return 1; }
};

} // namespace

int main(int argc, char **argv)
{
    long files = 1000000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--files" && i + 1 < argc) {
            files = std::strtol(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: %s [--files N]\n", argv[0]);
            return 2;
        }
    }
    if (files <= 0)
        return 2;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QT_QPA_PLATFORM is set just before this line because the platform is chosen when
    // QApplication is constructed. The 0 passed to setenv leaves any value already in the
    // environment in force.
    QApplication qapp(argc, argv);

    // The process id in the folder name keeps concurrent runs from sharing or deleting each
    // other's trees.
    const std::string root = os::TemporaryFolder() + "/tarnwick-window-bench-" + std::to_string(::getpid());
    const std::string watched = root + "/watched";
    std::filesystem::create_directories(watched);
    ::setenv("TEMP", root.c_str(), 1);
    // Folders of 1000 files; the folders exist, empty, when the first pass records the tree.
    const long folders = (files + 999) / 1000;
    for (long f = 0; f < folders; ++f)
        ::mkdir((watched + "/d" + std::to_string(f)).c_str(), 0755);

    MainWindow window;
    SilentPrompts prompts;
    IniSettingsStore settings(QString::fromStdString(root + "/Quelvane.ini"));
    // The watched folder goes into the settings file before Application is built, so the window
    // starts out already watching it.
    settings.write("Folders", watched + "/|234SSDEPERATATORZZ|");
    NoLauncher launcher;
    QtClipboard clipboard;
    app::SystemClock clock;
    NoDraw draw;
    NoAutostart autostart;
    QtTrayIcon tray([] { return false; });
    QtTimer timer(window.timer1());
    QtWorker worker;
    // Every service is a local that outlives the exec loop and the Form_QueryUnload call at the
    // end, so none of them dangles while Application is in use.
    app::Application application(app::Services {window, prompts, launcher, clipboard, clock, draw, autostart, tray,
                                                timer, worker, settings, LocaleOf(QLocale::system()), root, root,
                                                [] { return std::string(); }});
    // connectTo runs before Form_Load so the window is wired to the application before the first
    // load drives it.
    window.connectTo(application);
    application.Form_Load();
    application.showWindow();

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer probe;
    probe.setInterval(10);
    // restart returns the time since the previous tick and resets the clock, so each tick records
    // one gap. A tick delayed to 250 ms after the last one records 250, so even an idle thread
    // shows about 10.
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    QElapsedTimer pass;
    int stage = 0;
    QTimer driver;
    driver.setInterval(1);
    // The driver polls every 1 ms but does nothing while a pass is running, so each stage starts
    // only after the previous pass has finished.
    QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
        if (application.monitor().running())
            return;
        // The first pass must see the folders empty so that every file created afterwards counts
        // as an addition.
        if (stage == 0) { // record the empty folders
            application.PushButton6_Click();
            stage = 1;
        } else if (stage == 1) { // the flood: files in every folder
            std::printf("creating %ld files ...\n", files);
            std::fflush(stdout);
            // The files are created on the UI thread before the probe and the pass clock start, so
            // their creation time is in neither measure.
            for (long i = 0; i < files; ++i) {
                const std::string file =
                    watched + "/d" + std::to_string(i / 1000) + "/file-" + std::to_string(i) + ".txt";
                // A file that cannot be opened is skipped without notice.
                const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (fd >= 0)
                    ::close(fd);
            }
            sinceTick.start();
            probe.start();
            pass.start();
            application.PushButton6_Click();
            stage = 2;
        } else if (stage == 2 && window.historyModel().rowCount() >= files) {
            const qint64 elapsed = pass.elapsed();
            // This takes in the gap from the last tick up to now, which no tick has recorded yet.
            longestGap = std::max(longestGap, sinceTick.elapsed());
            const auto logSize = std::filesystem::file_size(application.historyLogPath());
            std::printf("%d rows in the history view, %.1f MiB of log, in %.2f s\n", window.historyModel().rowCount(),
                        logSize / 1048576.0, elapsed / 1000.0);
            std::printf("longest stall of the UI thread during the flood: %lld ms\n",
                        static_cast<long long>(longestGap));
            QCoreApplication::quit();
        }
    });
    driver.start();
    const int status = QApplication::exec();
    application.Form_QueryUnload();
    std::error_code ignored;
    // The error_code overload reports a failed cleanup there instead of throwing after the loop
    // has ended.
    std::filesystem::remove_all(root, ignored);
    return status;
}
