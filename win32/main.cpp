/*
 * Starts the program. Unless another copy has claimed the single-instance lock, it builds the main
 * window and the service objects and hands them to app::Application. It then runs the message loop
 * until WM_QUIT. An exception escaping run ends in a message box and exit code 1.
 */
#include "adapters.h"
#include "main_window.h"
#include "message_box_prompts.h"
#include "registry_settings_store.h"
#include "run_key_autostart.h"
#include "single_instance.h"
#include "system_locale.h"
#include "text.h"
#include "tray_icon.h"

#include "app/application.h"
#include "app/system_clock.h"
#include "app/system_random_draw.h"
#include "app/thread_worker.h"
#include "core/os/state_file.h"
#include "core/os/user_folders.h"
#include "core/text/paths.h"

#include <objbase.h>
#include <ole2.h>

#include <exception>

namespace {

int run(HINSTANCE instance)
{
    using namespace tarnwick;
    using namespace tarnwick::win32;

    SingleInstance single;
    if (!single.claim())
        return 0; // the running copy shows its window

    // the folder browser is a COM dialog of this thread
    ::OleInitialize(nullptr);

    MainWindow window(instance);
    const HWND handle = window.handle();
    MessageBoxPrompts prompts(handle);
    RegistrySettingsStore settings;
    app::SystemClock clock;
    app::SystemRandomDraw random;
    Launcher launcher(handle);
    Clipboard clipboard(handle);
    RunKeyAutostart autostart(ExecutablePath());
    // LoadImageW gives null when the icon cannot be loaded, and the clean-up at the end checks for
    // that before DestroyIcon.
    const auto trayPicture =
        static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                        ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    TrayIcon tray(handle, kTrayCallback, trayPicture);
    Timer timer(handle, kTimer1);
    // The worker's completion callbacks go through PostToWindow, so they run on this thread from
    // the message loop.
    app::ThreadWorker worker([handle](std::function<void()> done) { PostToWindow(handle, std::move(done)); });

    int status = 0;
    {
        // The application lives in an inner scope, so it is destroyed before the tray picture and
        // before OleUninitialize. The services declared above outlive it.
        app::Application application(app::Services {
            window,
            prompts,
            launcher,
            clipboard,
            clock,
            random,
            autostart,
            tray,
            timer,
            worker,
            settings,
            UserLocale(),
            ApplicationFolder(),
            os::TemporaryFolder(),
            &DesktopFolder,
            os::StateFolder("tarnwick"),
        });
        // Connected before Form_Load, so messages caused during start-up already reach the
        // application.
        window.connectTo(application, &prompts, &tray);

        application.Form_Load();
        // asked to close while a report of the start-up was open: the loop below closes at once
        if (!window.closeRequested())
            application.showWindow();

        MSG message;
        BOOL got;
        // GetMessageW returns 0 for WM_QUIT and -1 on error, and the loop stops on either.
        while ((got = ::GetMessageW(&message, nullptr, 0, 0)) != 0) {
            if (got == -1)
                break;
            // IsDialogMessageW gives the plain main window Tab and arrow-key movement between
            // controls. The handle is null once the window has been destroyed.
            if (window.handle() != nullptr && ::IsDialogMessageW(window.handle(), &message))
                continue;
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (got == 0)
            status = static_cast<int>(message.wParam);
        application.Form_QueryUnload();
    }
    if (trayPicture != nullptr)
        ::DestroyIcon(trayPicture);
    ::OleUninitialize();
    return status;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    try {
        return run(instance);
    } catch (const std::exception &error) {
        ::MessageBoxW(nullptr, tarnwick::win32::Wide(error.what()).c_str(), L"Tarnwick", MB_OK | MB_ICONERROR);
        return 1;
    }
}
