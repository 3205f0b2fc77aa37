// The main window over a real Application with stand-ins for the rest: its design geometry, what it forwards and
// what it keeps quiet about, the virtual history view, the tray round trip and closing while a dialog is open.

#include "fakes.h"

#include "win32/dpi.h"
#include "win32/exclusions_dialog.h"
#include "win32/main_window.h"
#include "win32/message_box_prompts.h"
#include "win32/text.h"

#include "app/application.h"
#include "app/thread_worker.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::win32 {
namespace {

using app::Control;
using namespace testing;

// Runs every message waiting for this thread (posted completions, focus requests, notifications).
void pump()
{
    // Five rounds, each draining the queue and then sleeping 10 ms, give messages posted during an
    // earlier round time to arrive; a single drain would stop as soon as the queue is momentarily
    // empty. Each call takes at least 50 ms.
    for (int round = 0; round < 5; ++round) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(10);
    }
}

RECT clientRectOf(HWND control, HWND window)
{
    // GetWindowRect gives screen coordinates; MapWindowPoints with a null source maps both
    // corners, read as two POINTs, into the window's client coordinates, where the design's
    // positions are measured.
    RECT rect;
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

std::wstring textOf(HWND window)
{
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    return text;
}

std::wstring cellOf(HWND list, int row, int column)
{
    // LVM_GETITEMTEXTW copies the cell into the caller's buffer; for an owner-data list such as
    // the history view the control asks its parent for the text, so this reads what the window
    // serves.
    wchar_t text[512] = {};
    LVITEMW item {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

// The tooltip the window keeps for one of its controls, and the tip it shows for it.
std::pair<HWND, std::wstring> folderTooltipOf(HWND window, HWND tool)
{
    // The lambda below must capture nothing to convert to the function pointer EnumThreadWindows
    // takes, so its inputs and result travel through this struct, passed as the LPARAM.
    struct Search {
        HWND window;
        HWND tool;
        HWND tooltip = nullptr;
        std::wstring tip;
    } search {window, tool, nullptr, {}};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND candidate, LPARAM data) {
            auto &search = *reinterpret_cast<Search *>(data);
            wchar_t name[32] = {};
            ::GetClassNameW(candidate, name, 32);
            // Returning TRUE skips a window and keeps the enumeration going; only tooltip-class
            // windows owned by the main window are asked.
            if (std::wstring_view(name) != TOOLTIPS_CLASSW || ::GetWindow(candidate, GW_OWNER) != search.window)
                return TRUE;
            wchar_t text[256] = {};
            TTTOOLINFOW info {};
            info.cbSize = sizeof info;
            info.hwnd = search.window;
            // A tool is looked up by its hwnd and uId; here the uId is the control's handle, so
            // only a tool kept for that control answers.
            info.uId = reinterpret_cast<UINT_PTR>(search.tool);
            info.lpszText = text;
            ::SendMessageW(candidate, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
            if (text[0] == L'\0')
                return TRUE;
            search.tooltip = candidate;
            search.tip = text;
            // FALSE stops at the first match; when none matches, the result is a null handle and
            // an empty tip.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return {search.tooltip, search.tip};
}

// A real Application over the real window, with stand-ins for everything else; stored: the settings it starts with.
struct Program {
    // promptsToUse and closes are borrowed, not owned, so they must outlive the Program; closes,
    // when given, is handed on to connectTo.
    explicit Program(app::Prompts &promptsToUse, MessageBoxPrompts *closes = nullptr,
                     const std::map<std::string, std::string> &stored = {})
        : prompts(promptsToUse)
    {
        // Every member, the Application included, is built by now, but Form_Load has not run, so
        // the stored settings are in place before it is called.
        settings.values = stored;
        application.Form_Load();
        // connectTo follows Form_Load, and pump then dispatches what the start-up posted, so each
        // test begins after that work has run.
        window.connectTo(application, closes);
        pump();
    }

    // Declared first, so its handle exists when the worker's lambda captures it, and, as members
    // are destroyed in reverse order, it outlives the application that refers to it.
    MainWindow window {::GetModuleHandleW(nullptr)};
    app::Prompts &prompts;
    FakeSettingsStore settings;
    FakeLauncher launcher;
    FakeClipboard clipboard;
    FixedClock clock;
    NeverSeven random;
    FakeAutostart autostart;
    FakeTrayIcon tray;
    FakeTimer timer;
    // Completions are handed to PostToWindow with the handle captured here; the tests call pump
    // after starting work so that what this delivers gets dispatched.
    app::ThreadWorker worker {
        [handle = window.handle()](std::function<void()> done) { PostToWindow(handle, std::move(done)); }};
    // Declared last: Services refers to every member above, so all of them are constructed before
    // the application and destroyed after it.
    app::Application application {app::Services {window, prompts, launcher, clipboard, clock, random, autostart, tray,
                                                 timer, worker, settings, app::Locale {}, "C:\\", "C:\\",
                                                 [] { return std::string("C:\\"); }}};
};

class WindowTest : public ::testing::Test
{
protected:
    FakePrompts prompts;
    // prompts is declared before program so it exists when Program binds its reference, and
    // window, a reference into program, comes after it; reordering these members would bind to
    // objects not yet built.
    std::unique_ptr<Program> program = std::make_unique<Program>(prompts);
    MainWindow &window = program->window;
    HWND control(Control which) const { return window.control(which); }
};

TEST_F(WindowTest, TheClientAreaIsTheDesignsWithAFixedBorderAndAMinimiseButton)
{
    // The streamed front() is evaluated only when the expectation fails, so an empty vector is
    // never read.
    EXPECT_TRUE(prompts.messages.empty()) << "the start-up reported: " << prompts.messages.front();
    // ASSERT ends the test on a screen at another DPI, where the pixel sizes below would not
    // apply.
    ASSERT_EQ(DpiOf(window.handle()), 96) << "the size below is at 96 dpi";
    RECT client;
    ::GetClientRect(window.handle(), &client);
    // The width reaches the history side's right edge plus a margin like the left one: 8040 + 7800
    // + 120 = 15960 twips, and 15960 × 96 / 1440 = 1064 pixels.
    EXPECT_EQ(client.right - client.left, 1064);
    EXPECT_EQ(client.bottom - client.top, 434);

    const LONG style = ::GetWindowLongW(window.handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "a fixed single border";
}

// Every control of the design: where it is (in twips, within its container), its caption, its font and whether it
// shows, at the window's DPI as it starts and after it has moved to a screen of 144 dpi.
TEST_F(WindowTest, EveryControlHasItsRectangleCaptionFontAndVisibilityAt96And144Dpi)
{
    enum FontSize { Points9, Points11 }; // Arial 9 pt bold, or 11.25 pt bold for push buttons
    struct Case {
        Control control;
        Control container;
        int left, top, width, height; // twips
        const wchar_t *caption; // nullptr: not a caption (a list, a box, the picker)
        FontSize font;
        bool visible;
    };
    // Positions are relative to the container, which is itself a row when it is a frame:
    // ProgressBar2 at 240,270 inside Frame4 at 120,60 sits at 360,330 twips, which px makes 24,22
    // pixels at 96 dpi.
    const Case cases[] = {
        {Control::Frame4, Control::Form1, 120, 60, 7800, 855, L"Off.", Points9, true},
        {Control::ProgressBar2, Control::Frame4, 240, 270, 7320, 405, nullptr, Points9, true},
        {Control::ListView1, Control::Form1, 120, 1020, 7800, 1815, nullptr, Points9, true},
        {Control::PushButton3, Control::Form1, 120, 2920, 3840, 405, L"Add Folder", Points11, true},
        {Control::PushButton4, Control::Form1, 4080, 2920, 3840, 405, L"Add All Subfolders In Folder", Points11, true},
        {Control::PushButton7, Control::Form1, 120, 3430, 3840, 405, L"Clear List", Points11, true},
        {Control::PushButton8, Control::Form1, 4080, 3430, 3840, 405, L"Load Sample/Example Data", Points11, true},
        {Control::Frame2, Control::Form1, 120, 3870, 7800, 735, L"Startup Options", Points9, true},
        {Control::Check4, Control::Frame2, 240, 300, 3930, 285, L"Load this software on Windows startup", Points9,
         true},
        {Control::Check8, Control::Frame2, 4320, 300, 2580, 285, L"Minimized to system tray", Points9, false},
        {Control::Frame3, Control::Form1, 120, 4650, 7800, 1760, L"Monitor Schedule Option", Points9, true},
        {Control::Option3, Control::Frame3, 240, 345, 1575, 255, L"Monitor every:", Points9, true},
        {Control::Text1, Control::Frame3, 2040, 300, 500, 345, nullptr, Points9, true},
        {Control::Label1, Control::Frame3, 2640, 345, 700, 225, L"hour/s", Points9, true},
        {Control::Text2, Control::Frame3, 3360, 300, 500, 345, nullptr, Points9, true},
        {Control::Label2, Control::Frame3, 3960, 345, 900, 225, L"minute/s", Points9, true},
        {Control::Text3, Control::Frame3, 4920, 300, 500, 345, nullptr, Points9, true},
        {Control::Label3, Control::Frame3, 5520, 345, 900, 225, L"second/s", Points9, true},
        {Control::Option4, Control::Frame3, 240, 795, 825, 255, L"Daily:", Points9, true},
        {Control::dtpWeekly, Control::Frame3, 2040, 750, 4335, 375, nullptr, Points9, true},
        {Control::Option5, Control::Frame3, 240, 1275, 1185, 255, L" Weekly:", Points9, true},
        {Control::cboWeekly, Control::Frame3, 2040, 1230, 4335, 345, nullptr, Points9, true},
        {Control::ListView2, Control::Form1, 8040, 120, 7800, 4365, nullptr, Points9, true},
        {Control::chkKeepSnapshots, Control::Form1, 8040, 4590, 7800, 285, L"Report changes made while closed", Points9,
         true},
        {Control::PushButton5, Control::Form1, 8040, 4980, 7800, 405, L"Turn On Automatic Monitoring", Points11, true},
        {Control::PushButton1, Control::Form1, 8040, 5490, 3840, 405, L"View History Log", Points11, true},
        {Control::PushButton2, Control::Form1, 12000, 5490, 3840, 405, L"Copy History To Clipboard", Points11, true},
        {Control::PushButton11, Control::Form1, 8040, 6000, 3840, 405, L"Help", Points11, true},
        {Control::PushButton12, Control::Form1, 12000, 6000, 3840, 405, L"Clear History Log", Points11, true},
        // below the client area, as designed
        {Control::PushButton6, Control::Form1, 8040, 6600, 3840, 405, L"Monitor Folder Now (Test)", Points11, true},
    };
    // A control with no font set answers WM_GETFONT with null; that fails this expectation and
    // leaves the description zeroed, so the face and size checks that follow fail as well.
    const auto fontOf = [](HWND window) {
        LOGFONTW description {};
        const auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
        EXPECT_TRUE(font != nullptr && ::GetObjectW(font, sizeof description, &description));
        return description;
    };

    ASSERT_EQ(DpiOf(window.handle()), 96);
    // Both passes use the same window: 96 checks it as created, then one WM_DPICHANGED moves it to
    // 144, so the second pass checks that every control and font was rescaled.
    for (const int dpi : {96, 144}) {
        if (dpi != 96) {
            // what the system sends a window that has moved to a screen of another DPI
            RECT frame;
            ::GetWindowRect(window.handle(), &frame);
            ::SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&frame));
        }
        // Rounds to the nearest pixel by adding 720, half of 1440, before dividing: 405 twips is
        // 27 pixels at 96 dpi, and at 144 it is 40.5, which rounds to 41.
        const auto px = [dpi](int twips) { return (twips * dpi + 720) / 1440; };
        // Arial 9 points is 12 pixels high at 96 dpi and 18 at 144; 11.25 points is 15 and 23 (rounded up)
        const LONG heights[2][2] = {{-12, -15}, {-18, -23}};
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(app::ControlName(c.control)) + " at " + std::to_string(dpi) + " dpi");
            const HWND window = control(c.control);
            EXPECT_EQ(::GetDlgCtrlID(window), ControlId(c.control));
            int left = c.left;
            int top = c.top;
            // Adds the container's offset when the container is a row; for Form1 no row matches
            // and nothing is added. Only one level is added, which suffices as each frame here
            // sits directly on Form1.
            for (const Case &container : cases)
                if (container.control == c.container) {
                    left += container.left;
                    top += container.top;
                }
            // this->window is the fixture's MainWindow, since the local HWND named window hides
            // it.
            const RECT rect = clientRectOf(window, this->window.handle());
            EXPECT_EQ(rect.left, px(left));
            EXPECT_EQ(rect.top, px(top));
            EXPECT_EQ(rect.right - rect.left, px(c.width));
            EXPECT_EQ(rect.bottom - rect.top, px(c.height));
            if (c.caption != nullptr) {
                EXPECT_EQ(textOf(window), c.caption);
            }
            // The WS_VISIBLE style bit is read rather than IsWindowVisible, so a control counts as
            // shown even while the main window itself is hidden.
            EXPECT_EQ((::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0, c.visible);

            const LOGFONTW font = fontOf(window);
            EXPECT_STREQ(font.lfFaceName, L"Arial");
            // Row 0 of heights is for 96 dpi and row 1 for 144; a negative lfHeight is a character
            // height, as LOGFONT defines it.
            EXPECT_EQ(font.lfHeight, heights[dpi == 144][c.font]);
            EXPECT_EQ(font.lfWeight, FW_BOLD);
        }
        // the folder list's tooltip, in the window's own font: Arial 9 points regular
        SCOPED_TRACE("the tooltip at " + std::to_string(dpi) + " dpi");
        // Found by its tool, ListView1, among the tooltips owned by the main window, after the
        // same DPI change the controls went through.
        const auto [tooltip, tip] = folderTooltipOf(this->window.handle(), control(Control::ListView1));
        ASSERT_NE(tooltip, nullptr);
        EXPECT_EQ(tip, L"Double-click item to remove it. Move | line to right and out of window to reveal full names.");
        const LOGFONTW font = fontOf(tooltip);
        EXPECT_STREQ(font.lfFaceName, L"Arial");
        EXPECT_EQ(font.lfHeight, heights[dpi == 144][Points9]);
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
    }
}

// The room a control has for its caption: its width less what the control draws beside the text (a check box's or
// option button's box and the gap after it, a push button's edges, a frame's line before and after its title).
int captionRoom(HWND control, app::ControlKind kind, int dpi)
{
    RECT client;
    ::GetClientRect(control, &client);
    const int width = client.right - client.left;
    switch (kind) {
    case app::ControlKind::CheckBox:
    case app::ControlKind::OptionButton: {
        // The control's own font is selected so the '0' is measured as the caption will be drawn;
        // the previous object is put back before the DC is released.
        const HDC dc = ::GetDC(control);
        const HGDIOBJ previous =
            ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
        int zero = 0;
        ::GetCharWidth32W(dc, L'0', L'0', &zero);
        ::SelectObject(dc, previous);
        ::ReleaseDC(control, dc);
        // The box takes the larger of 12 pixels scaled plus one and 13 scaled by MulDiv, which
        // rounds; the gap takes the larger of half a '0' and 3 scaled. At 144 dpi that is max(19,
        // 20) = 20 for the box and, with a '0' 8 pixels wide, max(4, 5) = 5 for the gap, so 25
        // pixels come off.
        return width - (std::max(12 * dpi / 96 + 1, ::MulDiv(13, dpi, 96)) + std::max(zero / 2, ::MulDiv(3, dpi, 96)));
    }
    case app::ControlKind::PushButton:
        return width - ::MulDiv(8, dpi, 96);
    case app::ControlKind::Frame:
        return width - ::MulDiv(20, dpi, 96);
    default:
        return width;
    }
}

int textWidth(HWND control, const std::wstring &text)
{
    const HDC dc = ::GetDC(control);
    // Measures one line in the control's font with no prefix handling, so an '&' in a caption
    // counts as a character here even where the control draws it as an underline.
    const HGDIOBJ previous = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE extent {};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    ::SelectObject(dc, previous);
    ::ReleaseDC(control, dc);
    return extent.cx;
}

// Every caption, in the control's own font, against the room its control has for it, at the DPIs of Windows'
// usual scales; with the longer of the switch's captions and the longest status line.
TEST_F(WindowTest, NoCaptionIsClippedAt96To192Dpi)
{
    // Each DPI is applied on top of the last, and the first, 96, is a change to the DPI the window
    // already has.
    for (const int dpi : {96, 120, 144, 192}) {
        RECT frame;
        ::GetWindowRect(window.handle(), &frame);
        ::SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&frame));
        for (const app::ControlDesign &design : app::kControls) {
            std::vector<std::string_view> captions = {design.caption};
            // The switch and the status frame show texts other than their design captions, so
            // these lists replace the design caption: both switch captions, and the off status
            // with a long on status.
            if (design.control == Control::PushButton5)
                captions = {app::kTurnOnCaption, app::kTurnOffCaption};
            if (design.control == Control::Frame4)
                captions = {app::kOffStatus, "On. Next inspection will occur in: 6 days 23:59:59 [Wednesday]"};
            for (const std::string_view caption : captions) {
                // Controls with no caption in the design have nothing to measure.
                if (caption.empty())
                    continue;
                const HWND handle = control(design.control);
                // The caption's width in the control's font must fit the room captionRoom leaves
                // for this kind at this DPI.
                EXPECT_LE(textWidth(handle, Wide(caption)), captionRoom(handle, design.kind, dpi))
                    << "\"" << caption << "\" of " << app::ControlName(design.control) << " at " << dpi << " dpi";
            }
        }
    }
}

// At 192 dpi the design is 2128 pixels wide, more than the 1920 of the test's screen: the window is fitted to the
// work area, with the history view narrower and its buttons one a row, so that every control can be reached.
TEST_F(WindowTest, AWindowLargerThanTheWorkAreaIsFittedToIt)
{
    RECT frame;
    ::GetWindowRect(window.handle(), &frame);
    ::SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&frame));
    MONITORINFO monitor {};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(window.handle(), MONITOR_DEFAULTTONEAREST), &monitor));
    // On a screen wide enough for the design at 192 dpi there is nothing to fit, so ASSERT ends
    // the test there.
    ASSERT_LT(monitor.rcWork.right - monitor.rcWork.left, TwipsToPixels(app::kClientWidth, 192));
    ::GetWindowRect(window.handle(), &frame);
    EXPECT_GE(frame.left, monitor.rcWork.left);
    EXPECT_LE(frame.right, monitor.rcWork.right);
    // Only the frame's height is compared with the work area's, not its top or bottom edge.
    EXPECT_LE(frame.bottom - frame.top, monitor.rcWork.bottom - monitor.rcWork.top);

    RECT client;
    ::GetClientRect(window.handle(), &client);
    for (const app::ControlDesign &design : app::kControls) {
        if (design.control == Control::PushButton6)
            continue; // below the client area, as designed
        const RECT rect = clientRectOf(control(design.control), window.handle());
        // Every control but the one below the design must end inside the client area, to the right
        // and below.
        EXPECT_LE(rect.right, client.right) << app::ControlName(design.control);
        EXPECT_LE(rect.bottom, client.bottom) << app::ControlName(design.control);
    }
    const RECT history = clientRectOf(control(Control::ListView2), window.handle());
    const RECT view = clientRectOf(control(Control::PushButton1), window.handle());
    const RECT copy = clientRectOf(control(Control::PushButton2), window.handle());
    // Narrower than its designed 7800 twips, which would be 1040 pixels at 192 dpi.
    EXPECT_LT(history.right - history.left, TwipsToPixels(7800, 192));
    EXPECT_EQ(view.right - view.left, history.right - history.left) << "one button a row, in the full width";
    // Copy starts below View rather than beside it.
    EXPECT_GT(copy.top, view.bottom);
}

TEST_F(WindowTest, WhatTheUserChangesIsForwardedAndWhatAppSetsIsNot)
{
    FakeSettingsStore &settings = program->settings;
    // Forgets what the start-up wrote so that only writes from the steps below count; values keeps
    // its contents.
    settings.writes.clear();

    // set by app/: no change handler runs, so nothing is saved
    window.setText(Control::Text1, "7");
    window.setText(Control::cboWeekly, "Friday");
    window.setTimeOfDay(3600);
    pump();
    EXPECT_TRUE(settings.writes.empty()) << settings.writes.front();
    EXPECT_EQ(textOf(control(Control::Text1)), L"7");
    // The combo box holds Friday at index 5; the user's choice of index 3 below is saved as
    // Wednesday.
    EXPECT_EQ(::SendMessageW(control(Control::cboWeekly), CB_GETCURSEL, 0, 0), 5);

    // changed by the user: each control's handler saves it
    ::SendMessageW(control(Control::Text1), EM_SETSEL, 0, -1);
    ::SendMessageW(control(Control::Text1), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"12"));
    ::SendMessageW(control(Control::cboWeekly), CB_SETCURSEL, 3, 0);
    ::SendMessageW(window.handle(), WM_COMMAND, MAKEWPARAM(ControlId(Control::cboWeekly), CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(control(Control::cboWeekly)));
    ::SendMessageW(control(Control::Check4), BM_CLICK, 0, 0);
    ::SendMessageW(control(Control::chkKeepSnapshots), BM_CLICK, 0, 0);
    // EM_REPLACESEL and BM_CLICK make the controls send their change and click notifications as
    // user input would, but CB_SETCURSEL sends no CBN_SELCHANGE, so that notification was sent by
    // hand above.
    pump();
    // Each value sits under the key its handler saves it as; Text1 reads 12 because the selection
    // covered the whole 7.
    EXPECT_EQ(settings.values["Text1"], "12");
    EXPECT_EQ(settings.values["Weekly"], "Wednesday");
    EXPECT_EQ(settings.values["Windows Startup"], "On");
    EXPECT_EQ(settings.values["KeepSnapshots"], "On");
    // Clicking Check4 also shows Check8, which the design starts hidden.
    EXPECT_TRUE(::GetWindowLongW(control(Control::Check8), GWL_STYLE) & WS_VISIBLE) << "Check8 comes with Check4";

    // an option button is checked by app/ alone, the others cleared
    ::SendMessageW(control(Control::Option4), BM_CLICK, 0, 0);
    pump();
    // The click leaves Option4 checked and Option3 cleared, and the daily mode enables the picker.
    EXPECT_EQ(::SendMessageW(control(Control::Option4), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(::SendMessageW(control(Control::Option3), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(settings.values["Option4"], "True");
    EXPECT_TRUE(::IsWindowEnabled(control(Control::dtpWeekly)));
}

TEST_F(WindowTest, TheNumericCheckRunsWhenTheFocusMovesToAnotherControlOnly)
{
    // The window is shown and brought to the foreground so that the focus moves below reach its
    // controls.
    window.showNormal();
    ::SetForegroundWindow(window.handle());
    const HWND hours = control(Control::Text1);
    ::SetFocus(hours);
    pump();
    ::SetWindowTextW(hours, L"x"); // as typed
    pump();

    ::SetFocus(control(Control::Text2));
    pump();
    // Moving the focus to Text2 runs the check once; its message is recorded and the focus goes
    // back to the hours box.
    EXPECT_EQ(prompts.messages, std::vector<std::string> {"Must be a numeric entry."});
    EXPECT_EQ(::GetFocus(), hours) << "the box gets the focus back";

    // leaving the window for another one is not leaving the box for another control
    prompts.messages.clear();
    // A top-level window of the same thread, not one of the main window's controls.
    const HWND other = ::CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                         ::GetModuleHandleW(nullptr), nullptr);
    ::SetForegroundWindow(other);
    ::SetFocus(other);
    pump();
    // The check does not run, since the focus left the main window rather than moving to another
    // of its controls.
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
    ::DestroyWindow(other);
}

TEST_F(WindowTest, ABoxBeingEditedIsNotRewrittenByTheTick)
{
    window.showNormal();
    ::SetForegroundWindow(window.handle());
    program->application.PushButton5_Click(); // on, every 5 seconds
    const HWND seconds = control(Control::Text3);
    ::SetFocus(seconds);
    pump();
    ::SendMessageW(seconds, EM_SETSEL, 0, -1);
    ::SendMessageW(seconds, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
    // FakeTimer's start does nothing, so a tick happens only when the test calls Timer1_Timer, as
    // here while the seconds box is empty and focused.
    program->application.Timer1_Timer();
    pump();
    // The tick leaves the emptied box as the user left it.
    EXPECT_EQ(textOf(seconds), L"");
    ::SendMessageW(seconds, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"30"));
    pump();
    EXPECT_EQ(textOf(seconds), L"30");
    // The typed value is also saved under Text3.
    EXPECT_EQ(program->settings.values["Text3"], "30");
}

// A key pressed on the control with the focus, as the program's message loop hands it to the dialog manager.
HWND press(HWND window, WPARAM key)
{
    // The message targets the focused control with no repeat count or scan code, as a message loop
    // would pass a key press to IsDialogMessageW.
    MSG message {::GetFocus(), WM_KEYDOWN, key, 0, 0, {}};
    // IsDialogMessageW returns true when it handled the message, which the Tab, Enter and arrow
    // keys used here must be; pump then runs what the key led to.
    EXPECT_TRUE(::IsDialogMessageW(window, &message));
    pump();
    return ::GetFocus();
}

TEST_F(WindowTest, EnterPressesTheFocusedButton)
{
    window.showNormal();
    ::SetForegroundWindow(window.handle());
    ::SetFocus(control(Control::PushButton2));
    pump();
    ASSERT_EQ(press(window.handle(), VK_TAB), control(Control::PushButton11));
    // Enter on the focused Help button runs its click; rfind at position 0 below tests that its
    // message begins with Questions?.
    press(window.handle(), VK_RETURN);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].rfind("Questions?", 0), 0u) << prompts.messages[0];
}

TEST_F(WindowTest, TabGoesThroughEveryControlInDesignOrderAndEntersTheOptionGroupAtItsCheckedButton)
{
    window.showNormal();
    ::SetForegroundWindow(window.handle());
    ::SetFocus(control(Control::PushButton6));
    pump();
    // Presses Tab once per expected control and checks where the focus lands after each.
    const auto round = [&](const std::vector<Control> &order) {
        for (const Control expected : order)
            EXPECT_EQ(press(window.handle(), VK_TAB), control(expected)) << "expected " << app::ControlName(expected);
    };
    // As started: the interval mode, so the picker and the day list are unavailable; Check8 hidden. Frames, labels
    // and the bar take no focus; the button below the client area is still reached.
    round({Control::ListView1, Control::PushButton3, Control::PushButton4, Control::PushButton7, Control::PushButton8,
           Control::Check4, Control::Option3, Control::Text1, Control::Text2, Control::Text3, Control::ListView2,
           Control::chkKeepSnapshots, Control::PushButton5, Control::PushButton1, Control::PushButton2,
           Control::PushButton11, Control::PushButton12, Control::PushButton6});

    // Check4 shows Check8; the weekly mode makes the picker and the day list available and takes the tab stop.
    ::SendMessageW(control(Control::Check4), BM_CLICK, 0, 0);
    ::SendMessageW(control(Control::Option5), BM_CLICK, 0, 0);
    ::SetFocus(control(Control::PushButton6));
    pump();
    // The weekly option now stands for the group, and the picker and day list join the order after
    // Text3; the round stops at ListView2.
    round({Control::ListView1, Control::PushButton3, Control::PushButton4, Control::PushButton7, Control::PushButton8,
           Control::Check4, Control::Check8, Control::Option5, Control::Text1, Control::Text2, Control::Text3,
           Control::dtpWeekly, Control::cboWeekly, Control::ListView2});

    // with none of the option buttons checked (as a stored schedule can leave them) the group is still reached
    window.setChecked(Control::Option5, false);
    ::SetFocus(control(Control::Check8));
    pump();
    // From Check8, Tab enters the unchecked group at its first button, Option3.
    round({Control::Option3, Control::Text1});
}

TEST_F(WindowTest, TheArrowKeysMoveWithinTheOptionGroupAndSelectAndSaveEachButton)
{
    FakeSettingsStore &settings = program->settings;
    window.showNormal();
    ::SetForegroundWindow(window.handle());
    ::SetFocus(control(Control::Option3));
    pump();
    const auto checked = [&](Control option) {
        return ::SendMessageW(control(option), BM_GETCHECK, 0, 0) == BST_CHECKED;
    };

    // Down moves to the next button, checks it, clears the one left and saves both, as True and
    // False.
    EXPECT_EQ(press(window.handle(), VK_DOWN), control(Control::Option4));
    EXPECT_TRUE(checked(Control::Option4));
    EXPECT_FALSE(checked(Control::Option3));
    EXPECT_EQ(settings.values["Option4"], "True");
    EXPECT_EQ(settings.values["Option3"], "False");
    EXPECT_TRUE(::IsWindowEnabled(control(Control::dtpWeekly))) << "the daily mode's picker";

    EXPECT_EQ(press(window.handle(), VK_RIGHT), control(Control::Option5));
    EXPECT_TRUE(checked(Control::Option5));
    EXPECT_FALSE(checked(Control::Option4));
    EXPECT_EQ(settings.values["Option5"], "True");
    EXPECT_EQ(settings.values["Option4"], "False");
    EXPECT_TRUE(::IsWindowEnabled(control(Control::cboWeekly))) << "the weekly mode's day list";

    EXPECT_EQ(press(window.handle(), VK_UP), control(Control::Option4));
    EXPECT_TRUE(checked(Control::Option4));
    EXPECT_EQ(settings.values["Option4"], "True");
    EXPECT_EQ(settings.values["Option5"], "False");

    // Tab leaves the group in one step
    EXPECT_EQ(press(window.handle(), VK_TAB), control(Control::Text1));
}

TEST_F(WindowTest, FramesOptionButtonsAndCheckBoxesAreWhiteUntilTheSkinGivesThemTheButtonFace)
{
    const auto background = [&](Control which) {
        const HDC screen = ::GetDC(nullptr);
        // WM_CTLCOLORSTATIC is sent straight to the window with a screen DC, as the control would
        // ask for its background; the brush returned is the one it would paint with.
        const auto brush = reinterpret_cast<HBRUSH>(::SendMessageW(window.handle(), WM_CTLCOLORSTATIC,
                                                                   reinterpret_cast<WPARAM>(screen),
                                                                   reinterpret_cast<LPARAM>(control(which))));
        ::ReleaseDC(nullptr, screen);
        LOGBRUSH description {};
        ::GetObjectW(brush, sizeof description, &description);
        return description.lbColor;
    };
    // Before applySkinColours each of these controls, the label included, gets a white brush;
    // afterwards each gets the button face colour.
    for (const Control which : {Control::Frame3, Control::Option5, Control::Check4, Control::Label2})
        EXPECT_EQ(background(which), RGB(255, 255, 255)) << app::ControlName(which);
    window.applySkinColours();
    for (const Control which : {Control::Frame3, Control::Option5, Control::Check4, Control::Label2})
        EXPECT_EQ(background(which), ::GetSysColor(COLOR_BTNFACE)) << app::ControlName(which);
}

TEST_F(WindowTest, ADoubleClickOrDeleteRemovesTheSelectedFolder)
{
    FakeSettingsStore &settings = program->settings;
    const HWND list = control(Control::ListView1);
    // Three folders in stored form, each followed by the separator string, which restore shows as
    // three rows.
    program->application.folderList().restore("C:\\A\\|234SSDEPERATATORZZ|C:\\B\\|234SSDEPERATATORZZ|"
                                              "C:\\C\\|234SSDEPERATATORZZ|");
    ASSERT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    const auto select = [&](int row) {
        LVITEMW state {};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    };

    select(1);
    NMITEMACTIVATE click {};
    click.hdr = {list, static_cast<UINT_PTR>(ControlId(Control::ListView1)), static_cast<UINT>(NM_DBLCLK)};
    click.iItem = 1;
    ::SendMessageW(window.handle(), WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(cellOf(list, 1, 0), L"C:\\C\\");
    EXPECT_EQ(settings.values["Folders"], "C:\\A\\|234SSDEPERATATORZZ|C:\\C\\|234SSDEPERATATORZZ|");

    select(0);
    NMLVKEYDOWN key {};
    key.hdr = {list, static_cast<UINT_PTR>(ControlId(Control::ListView1)), static_cast<UINT>(LVN_KEYDOWN)};
    // LVN_KEYDOWN with VK_DELETE removes the selected row, here row 0.
    key.wVKey = VK_DELETE;
    ::SendMessageW(window.handle(), WM_NOTIFY, key.hdr.idFrom, reinterpret_cast<LPARAM>(&key));
    EXPECT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_EQ(cellOf(list, 0, 0), L"C:\\C\\");
    // stored at once, so that a restart does not bring the row back
    EXPECT_EQ(settings.values["Folders"], "C:\\C\\|234SSDEPERATATORZZ|");

    ::SendMessageW(control(Control::PushButton7), BM_CLICK, 0, 0);
    EXPECT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(settings.values["Folders"], "");
}

TEST_F(WindowTest, TheHistoryViewServesItsRowsFromThePassesBatches)
{
    const HWND list = control(Control::ListView2);
    // LVS_OWNERDATA means the list keeps only a count and asks the window for each cell.
    EXPECT_TRUE(::GetWindowLongW(list, GWL_STYLE) & LVS_OWNERDATA) << "a virtual list, fast at a million rows";
    // Each call appends one pass: a time and its changes, one row per change, so the two calls
    // give 3 + 1 = 4 rows.
    window.appendHistory({"9/1/2021 1:00:00 PM",
                          {{ChangeKind::Added, "C:\\W\\a.txt"},
                           {ChangeKind::Modified, "C:\\W\\b.txt"},
                           {ChangeKind::Removed, "C:\\W\\c.txt"}}});
    // The path is UTF-8 in a narrow string; row 3 below must show it as the same text in UTF-16.
    window.appendHistory({"9/1/2021 1:00:05 PM", {{ChangeKind::Added, "C:\\W\\caf\xc3\xa9.txt"}}});
    pump();

    EXPECT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
    // Row 2 is the first pass's third change, shown with that pass's time, its kind as text and
    // its path.
    EXPECT_EQ(cellOf(list, 2, 0), L"9/1/2021 1:00:00 PM");
    EXPECT_EQ(cellOf(list, 2, 1), L"Removed file");
    EXPECT_EQ(cellOf(list, 2, 2), L"C:\\W\\c.txt");
    EXPECT_EQ(cellOf(list, 3, 0), L"9/1/2021 1:00:05 PM");
    EXPECT_EQ(cellOf(list, 3, 2), L"C:\\W\\caf\u00e9.txt");

    window.clearHistory();
    EXPECT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

// Long paths are cut in the middle so that the file's own name stays in sight; the tip shows the whole path; the
// last column takes the view's free width.
TEST_F(WindowTest, TheHistoryViewKeepsTheFileNamesInSight)
{
    const HWND list = control(Control::ListView2);
    const std::string deep =
        "C:\\srv\\projects\\alpha\\beta\\gamma\\delta\\epsilon\\zeta\\eta\\theta\\iota\\kappa\\watch\\report.txt";
    window.appendHistory({"9/1/2021 1:00:00 PM", {{ChangeKind::Added, deep}}});
    pump();
    const auto columnsWidth = [&] {
        int width = 0;
        for (int column = 0; column < 3; ++column)
            width += static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
        return width;
    };
    RECT client;
    ::GetClientRect(list, &client);
    // The three columns together fill the client width exactly, the last taking what the others
    // leave.
    EXPECT_EQ(columnsWidth(), client.right - client.left);

    const std::wstring shown = cellOf(list, 0, 2);
    // The middle of the path gives way to an ellipsis, U+2026, while the drive, the first folder
    // and the final folder and file stay.
    EXPECT_TRUE(shown.starts_with(L"C:\\srv") && shown.ends_with(L"\\watch\\report.txt") &&
                shown.find(L'\u2026') != std::wstring::npos)
        << Narrow(shown);
    // The shown text is measured in the list's font and must fit within column 2's width.
    const HDC dc = ::GetDC(list);
    const HGDIOBJ previous = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(list, WM_GETFONT, 0, 0)));
    SIZE extent {};
    ::GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
    ::SelectObject(dc, previous);
    ::ReleaseDC(list, dc);
    EXPECT_LT(extent.cx, ::SendMessageW(list, LVM_GETCOLUMNWIDTH, 2, 0));

    wchar_t tip[512] = {};
    NMLVGETINFOTIPW info {};
    // The window is asked for the row's tip as the list would ask it, and must answer with the
    // full path.
    info.hdr = {list, static_cast<UINT_PTR>(ControlId(Control::ListView2)), static_cast<UINT>(LVN_GETINFOTIPW)};
    info.pszText = tip;
    info.cchTextMax = 512;
    info.iItem = 0;
    ::SendMessageW(window.handle(), WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(std::wstring(tip), Wide(deep));

    // the user narrows the first column: the last one takes the room
    ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, ::SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0) - 40);
    NMHEADERW moved {};
    // The header control is the sender of HDN_ENDTRACKW, which a header sends when the user
    // finishes dragging a divider.
    moved.hdr = {reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0)), 0,
                 static_cast<UINT>(HDN_ENDTRACKW)};
    moved.iItem = 0;
    ::SendMessageW(window.handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&moved));
    pump();
    // After the first column narrowed by 40 pixels, the last widens so that the sum again matches
    // the client width.
    EXPECT_EQ(columnsWidth(), client.right - client.left);
}

TEST_F(WindowTest, MinimisingHidesTheWindowInTheTrayAndAClickOnTheIconBringsItBack)
{
    window.showNormal();
    pump();
    ::ShowWindow(window.handle(), SW_MINIMIZE);
    pump();
    // Minimising leaves the window hidden, and exactly one balloon, with this title, is shown.
    EXPECT_FALSE(::IsWindowVisible(window.handle()));
    EXPECT_EQ(program->tray.balloons, std::vector<std::string> {"Tarnwick"});

    ::SendMessageW(window.handle(), kTrayCallback, 0, WM_LBUTTONUP);
    // kTrayCallback carries the mouse message in lParam, as the tray reports a click on the icon;
    // WM_LBUTTONUP brings the window back restored, not minimised.
    pump();
    EXPECT_TRUE(::IsWindowVisible(window.handle()));
    EXPECT_FALSE(::IsIconic(window.handle()));
}

TEST(WindowClosing, AskedToCloseWhileAMessageBoxIsOpenItClosesTheBoxThenItself)
{
    // With no owner window; the same object is the Program's prompts and is also handed to
    // connectTo as closes.
    MessageBoxPrompts prompts(nullptr);
    Program program(prompts, &prompts);
    ::PostMessageW(program.window.handle(), WM_CLOSE, 0, 0);
    // returns only because the close request ended the box
    prompts.message("Closing ends this box.");
    // The WM_CLOSE was posted before the box opened, so the box's own message loop dispatched it
    // and the window recorded the request.
    EXPECT_TRUE(program.window.closeRequested());
    // Dispatching what is left lets the window finish closing: its handle becomes null and the
    // application reports itself closed.
    pump();
    EXPECT_EQ(program.window.handle(), nullptr);
    EXPECT_TRUE(program.application.closed());
}

// Work for the thread's timer: modal loops (a menu's, a dialog's) dispatch it, so a test can act in a menu or a
// dialog while the call that opened it waits. Each step runs at every tick until it says it is done.
std::vector<std::function<bool()>> modalSteps;

void CALLBACK RunModalStep(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Runs only the first step; it is removed once it returns true, and the next one starts at a
    // later tick.
    if (!modalSteps.empty() && modalSteps.front()())
        modalSteps.erase(modalSteps.begin());
    // With no steps left the timer is killed by the id SetTimer returned for a timer with no
    // window; a step that never returns true keeps it firing.
    if (modalSteps.empty())
        ::KillTimer(nullptr, timer);
}

// The thread's window of a class, and of a title when one is given.
HWND threadWindow(const wchar_t *className, const wchar_t *title = nullptr)
{
    struct Search {
        const wchar_t *className;
        const wchar_t *title;
        HWND found = nullptr;
    } search {className, title};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND candidate, LPARAM data) {
            auto &search = *reinterpret_cast<Search *>(data);
            wchar_t name[64] = {};
            ::GetClassNameW(candidate, name, 64);
            // Skips windows of another class, hidden ones and, when a title is given, any with
            // another title.
            if (std::wstring_view(name) != search.className || !::IsWindowVisible(candidate) ||
                (search.title != nullptr && textOf(candidate) != search.title))
                return TRUE;
            search.found = candidate;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The folder list's menu opens the dialog from the keyboard; a line that cannot be understood is named and nothing
// is saved; the mended list, with the common patterns added, is saved and read back at the next start.
TEST(ExclusionsDialog, OpensFromTheFolderListNamesWhatCannotBeUnderstoodAndIsReadBackAtTheNextStart)
{
    MessageBoxPrompts prompts(nullptr);
    // Carries the first program's settings out of the block below into the second start.
    std::map<std::string, std::string> stored;
    {
        Program program(prompts, &prompts);
        const HWND list = program.window.control(Control::ListView1);
        std::wstring menuItem;
        std::wstring named;
        // Starts true so the check below fails if the dialog step never ran.
        bool savedWhileOpen = true;
        modalSteps = {
            [&] {
                // #32768 is the system's class for a menu window; the step returns false, and so
                // waits, until one is shown.
                const HWND menu = threadWindow(L"#32768");
                if (menu == nullptr)
                    return false;
                // The menu's first item, read through the handle MN_GETHMENU returns.
                wchar_t item[64] = {};
                ::GetMenuStringW(reinterpret_cast<HMENU>(::SendMessageW(menu, MN_GETHMENU, 0, 0)), 0, item, 64,
                                 MF_BYPOSITION);
                menuItem = item;
                // its mnemonic, as the user would type it
                ::PostMessageW(program.window.handle(), WM_CHAR, L'e', 0);
                return true;
            },
            [&] {
                // #32770 is the system's dialog class; the title picks out the Exclusions dialog.
                const HWND dialog = threadWindow(L"#32770", L"Exclusions");
                if (dialog == nullptr)
                    return false;
                EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog, kPatternsId));
                ::SetDlgItemTextW(dialog, kPatternsId, L"*.log\r\n[oops");
                ::SendMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
                EXPECT_TRUE(::IsWindowVisible(dialog)) << "what cannot be understood keeps the dialog open";
                // What the problems box shows after the refused OK, checked once the dialog is
                // gone.
                named = textOf(::GetDlgItem(dialog, kProblemsId));
                savedWhileOpen = program.settings.values.contains("Exclude");
                ::SetDlgItemTextW(dialog, kPatternsId, L"*.log\r\nbuild/");
                ::SendMessageW(::GetDlgItem(dialog, kCommonPatternsId), BM_CLICK, 0, 0);
                ::SendMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
                // After the mended lines, the common patterns button and a second OK close the
                // dialog.
                return true;
            },
        };
        ::SetTimer(nullptr, 0, 20, &RunModalStep);
        ::SetFocus(list);
        // what the menu key and Shift+F10 send
        ::SendMessageW(program.window.handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(-1, -1));
        // SendMessageW returns only after the menu and then the dialog have closed, since both run
        // modal loops inside the handler that dispatch the timer; by then both steps should have
        // finished.
        EXPECT_TRUE(modalSteps.empty()) << "the menu or the dialog did not open";
        modalSteps.clear();
        EXPECT_EQ(menuItem, L"&Exclusions...");
        EXPECT_EQ(named,
                  L"These lines cannot be understood; nothing is saved until they are mended:\r\n"
                  L"Line 2: a [ is never closed by a ]");
        EXPECT_FALSE(savedWhileOpen) << "nothing is saved while a line cannot be understood";
        stored = program.settings.values;
    }
    // The stored form ends each pattern with the separator, while the dialog joins them with CRLF
    // and none at the end: after two lines, saved is *.log, separator, build/, separator, and
    // lines is *.log CRLF build/.
    const std::string separator(app::kStoredFolderSeparator);
    std::string saved;
    std::wstring lines;
    // The two typed lines come first, then the common patterns the button added, in this order.
    for (const char *line : {"*.log", "build/", ".git/", "~$*", ".~lock.*#", "*.tmp", "*.swp", "*~", "Thumbs.db",
                             "desktop.ini", ".DS_Store"}) {
        saved += line + separator;
        lines += (lines.empty() ? L"" : L"\r\n") + Wide(line);
    }
    EXPECT_EQ(stored["Exclude"], saved);

    // A new start over the saved settings, reusing the same prompts.
    Program next(prompts, &prompts, stored);
    std::wstring shown;
    modalSteps = {[&] {
        const HWND dialog = threadWindow(L"#32770", L"Exclusions");
        if (dialog == nullptr)
            return false;
        shown = textOf(::GetDlgItem(dialog, kPatternsId));
        ::SendMessageW(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        return true;
    }};
    ::SetTimer(nullptr, 0, 20, &RunModalStep);
    next.application.editExclusions();
    modalSteps.clear();
    EXPECT_EQ(shown, lines);
    // Cancelling leaves the stored Exclude as it was.
    EXPECT_EQ(next.settings.values["Exclude"], saved);
}

} // namespace
} // namespace tarnwick::win32
