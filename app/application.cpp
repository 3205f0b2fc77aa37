/*
 * Drives the main window's life on top of the components it owns. The constructor wires each
 * component to the shared services. Form_Load restores them step by step from the settings. Click
 * and CheckClick route control events to the component handlers, and Form_QueryUnload shuts down
 * the timer, the tray icon and background work. m_formLoading is true from step 102 to the end of
 * Form_Load, so components can tell restored values from user changes. m_closed makes closing run
 * once and keeps timer ticks from reaching the schedule afterwards.
 */
#include "application.h"

#include "procedure.h"
#include "window_design.h"

#include "core/log/history_log.h"
#include "core/os/file_status.h"
#include "core/text/paths.h"

namespace tarnwick::app {

namespace {

std::string inFolder(const std::string &folder, std::string_view relative)
{
    // The separator is added to folder first, then each '/' of relative becomes the platform
    // separator, so "x/o.cjs" gives folder, separator, "x", separator, "o.cjs".
    std::string path = WithTrailingSeparator(folder);
    for (const char c : relative)
        path.push_back(c == '/' ? kSeparator : c);
    return path;
}

} // namespace

std::string ApplicationTitle(std::string_view productTitle)
{
    std::string_view title = productTitle;
    // The do-while cuts before the last blank at least once whenever the title has one, then keeps
    // cutting while it is longer than 40; "Tarnwick" has no blank and is returned whole, while "A
    // B" would become "A".
    do {
        const std::size_t blank = title.rfind(' ');
        if (blank == std::string_view::npos)
            break;
        title = title.substr(0, blank);
    } while (title.size() > 40);
    return std::string(title);
}

// Members are built in declaration order, which puts each component after the ones it is given:
// m_kept before m_monitor, m_monitor and m_folders before m_schedule, m_tray before m_window;
// reordering the declarations would hand out references to unbuilt members.
Application::Application(Services services)
    : m_services(std::move(services))
    , m_settings(m_services.settingsStore, m_services.clock, m_services.locale.dateFormat,
                 m_services.locale.decimalSeparator)
    , m_tray(m_services.trayIcon)
    , m_folders(m_services.view, m_services.prompts, m_settings, m_services.worker, m_services.desktopFolder)
    , m_kept(m_services.view, m_services.prompts, m_settings, m_services.worker, BaselineFileIn(m_services.stateFolder))
    , m_monitor(m_services.view, m_services.prompts, m_services.worker, m_services.clock, m_services.locale.dateFormat,
                m_kept)
    , m_history(m_services.view, m_services.prompts, m_services.launcher, m_services.clipboard)
    , m_schedule(m_services.view, m_services.prompts, m_settings, m_services.timer, m_services.clock, m_monitor,
                 m_folders)
    , m_startupOptions(m_services.view, m_services.prompts, m_settings, m_services.autostart,
                       [this] { return m_formLoading; })
    , m_window(m_services.view, m_tray)
    , m_exclusions(m_services.prompts, m_settings, [this](const std::shared_ptr<const ExclusionPatterns> &patterns) {
        // The monitor's passes and "Add All Subfolders In Folder" get the same shared patterns;
        // the kept snapshots are told of a change only once start-up is over, since Form_Load
        // restores them itself at step 144, after the exclusions at 142.
        m_monitor.setExclusions(patterns);
        m_folders.setExclusions(patterns);
        if (!m_formLoading)
            m_kept.exclusionsChanged();
    })
{
    // Any button released over the tray icon brings the window back.
    m_tray.MouseUp = [this](int, int) { m_window.restoreFromTray(); };
}

Application::~Application()
{
    // Closing from the destructor too means the worker is waited for before the members it may use
    // are destroyed; the m_closed guard makes this do nothing when the window already closed.
    Form_QueryUnload();
}

void Application::Form_Load()
{
    View &view = m_services.view;
    Procedure procedure(m_services.prompts, Form1Location("Form_Load"));
    const std::string &folder = m_services.applicationFolder;

    // Runs before step 102, so m_formLoading is still false here; the skin is applied only when
    // its file exists.
    procedure.step(100, [&] {
        if (os::FileAppears(inFolder(folder, "x/o.cjs")))
            view.applySkinColours();
    });
    procedure.step(102, [&] {
        // Set inside a step, so every later step and every callback it triggers sees the form as
        // loading; it is cleared after the last step, outside any step, so a failing step cannot
        // leave it set.
        m_formLoading = true;
        view.setText(Control::Form1, kProductTitle);
    });
    procedure.step(104, [&] {
        m_applicationTitle = ApplicationTitle(kProductTitle);
        m_services.prompts.setApplicationTitle(m_applicationTitle);
        // once, before anything reads a setting: the user would otherwise find an empty list and no reason
        if (const std::optional<std::string> problem = m_services.settingsStore.readProblem())
            m_services.prompts.message(*problem);
    });
    procedure.step(106, [&] { VisitMakerSite(); });
    procedure.step(108, [&] {
        const std::string cursor = inFolder(folder, "HAND-M.CUR");
        view.setButtonPointer(os::FileAppears(cursor) ? cursor : std::string());
    });
    procedure.step(110, [&] { view.setColumns(Control::ListView1, kFolderColumns); });
    procedure.step(112, [&] { view.setColumns(Control::ListView2, kHistoryColumns); });
    // The three schedule options, the weekly time and day and the three interval boxes are
    // restored in this order, before the monitoring state is restored at step 134.
    procedure.step(114, [&] { m_schedule.restoreOption(schedule::Mode::Weekly); });
    procedure.step(116, [&] { m_schedule.restoreOption(schedule::Mode::Daily); });
    procedure.step(118, [&] { m_schedule.restoreOption(schedule::Mode::Interval); });
    procedure.step(120, [&] { m_schedule.restoreWeeklyTime(); });
    procedure.step(122, [&] { m_schedule.restoreWeekday(); });
    procedure.step(124, [&] { m_schedule.restoreIntervalBox(0); });
    procedure.step(126, [&] { m_schedule.restoreIntervalBox(1); });
    procedure.step(128, [&] { m_schedule.restoreIntervalBox(2); });
    procedure.step(130, [&] {
        // One path is given to both, so the monitor and the history commands work on the same
        // history log file.
        const std::string path = HistoryLogPath(kProductTitle, m_services.temporaryFolder);
        m_monitor.setHistoryLogPath(path);
        m_history.setHistoryLogPath(path);
    });
    procedure.step(132, [&] { m_folders.restore(m_settings.text(SettingKey::Folders)); });
    procedure.step(134, [&] { m_schedule.restoreMonitoringState(); });
    procedure.step(136, [&] {
        m_tray.setTrayTip(kProductTitle);
        m_tray.setInTray(true);
    });
    procedure.step(138, [&] { m_startupOptions.restoreChecks(); });
    // Recorded for showWindow, which decides from it whether the window starts in the tray.
    procedure.step(140, [&] { m_startHidden = m_startupOptions.applyVisibility(); });
    procedure.step(142, [&] { m_exclusions.restore(m_settings.text(SettingKey::Exclude)); });
    // Last, so the kept snapshots are restored with the folders and the exclusions already in
    // place.
    procedure.step(144, [&] { m_kept.restore(); });
    m_formLoading = false;
}

void Application::VisitMakerSite()
{
    // The maker's site is opened only when the random draw gives that one value; otherwise
    // start-up goes on without it.
    if (m_services.random.percent() == 7)
        m_services.launcher.openUrl(std::string(kMakerSite));
}

void Application::showWindow()
{
    if (!m_startHidden) {
        m_window.showNormal();
        return;
    }
    // Hidden exactly as a minimise hides it; without a tray, an ordinary minimised window.
    if (m_tray.trayAvailable())
        m_window.Form_Resize();
    else
        m_window.showMinimized();
}

void Application::Click(Control control)
{
    // Controls without a click handler here fall to default and are ignored.
    switch (control) {
    case Control::PushButton1:
        return PushButton1_Click();
    case Control::PushButton2:
        return PushButton2_Click();
    case Control::PushButton3:
        return PushButton3_Click();
    case Control::PushButton4:
        return PushButton4_Click();
    case Control::PushButton5:
        return PushButton5_Click();
    case Control::PushButton6:
        return PushButton6_Click();
    case Control::PushButton7:
        return PushButton7_Click();
    case Control::PushButton8:
        return PushButton8_Click();
    case Control::PushButton11:
        return PushButton11_Click();
    case Control::PushButton12:
        return PushButton12_Click();
    case Control::Option3:
        return Option3_Click();
    case Control::Option4:
        return Option4_Click();
    case Control::Option5:
        return Option5_Click();
    default:
        return;
    }
}

void Application::CheckClick(Control control, bool checked)
{
    if (control == Control::Check4)
        Check4_Click(checked);
    else if (control == Control::Check8)
        Check8_Click(checked);
    else if (control == Control::chkKeepSnapshots)
        chkKeepSnapshots_Click(checked);
}

void Application::Timer1_Timer()
{
    // Ticks that arrive after closing are dropped, so the schedule is not driven once closing has
    // stopped the timer and the background work.
    if (!m_closed)
        m_schedule.Timer1_Timer();
}

void Application::Form_QueryUnload()
{
    if (m_closed)
        return;
    // Set before the steps, so even a failing step leaves the window marked closed and a second
    // call, such as the destructor's, returns at once.
    m_closed = true;
    Procedure procedure(m_services.prompts, Form1Location("Form_QueryUnload"));
    // The timer stops first so no tick starts work during shutdown; only then are the pass and the
    // enumeration cancelled and the worker waited for, so nothing still running uses the members
    // afterwards.
    procedure.step(100, [&] { m_services.timer.stop(); });
    procedure.step(102, [&] { m_tray.setInTray(false); });
    procedure.step(104, [&] {
        m_monitor.cancel();
        m_folders.cancel();
        m_services.worker.wait();
    });
}

} // namespace tarnwick::app
