/*
 * Implements the main window: its controls are created from app::kControls and their events are
 * forwarded to app::Application. Construction registers the class, creates the window, its
 * controls, a tooltip and the HistoryList, then lays everything out at the window's DPI. connectTo
 * must then be called before events reach the application. The static windowProc finds the
 * MainWindow through GWLP_USERDATA and calls handle, which dispatches commands, notifications,
 * private messages posted to itself, and DPI or screen changes. The setters the application calls
 * run with m_quiet raised, and command and notify report changes only at zero.
 */
#include "main_window.h"

#include "dpi.h"
#include "layout.h"
#include "message_box_prompts.h"
#include "scoped_count.h"
#include "text.h"
#include "tray_icon.h"

#include "app/application.h"
#include "app/window_design.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

namespace tarnwick::win32 {

namespace {

using app::Control;
using app::ControlKind;

// There is no sizing frame and no maximise box: the size comes from the layout.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// WS_EX_CONTROLPARENT lets dialog navigation reach into the child controls.
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;

// How Win32 makes a control of each kind.
struct KindOfWindow {
    const wchar_t *windowClass;
    DWORD style;
    DWORD exStyle;
};

KindOfWindow windowOf(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Frame:
        return {WC_BUTTONW, BS_GROUPBOX, 0};
    case ControlKind::ProgressBar:
        return {PROGRESS_CLASSW, PBS_SMOOTH, 0};
    case ControlKind::ListView:
        return {WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, WS_EX_CLIENTEDGE};
    case ControlKind::HistoryView:
        // LVS_OWNERDATA makes the history a virtual list whose texts come from LVN_GETDISPINFOW.
        return {WC_LISTVIEWW, LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE};
    case ControlKind::PushButton:
        return {WC_BUTTONW, BS_PUSHBUTTON, 0};
    case ControlKind::CheckBox:
        return {WC_BUTTONW, BS_AUTOCHECKBOX, 0};
    case ControlKind::OptionButton:
        // The automatic kind: the dialog manager clicks only those as the arrow keys reach them, and checking one
        // moves the group's tab stop to it. What a click checks is what app/ selects anyway.
        return {WC_BUTTONW, BS_AUTORADIOBUTTON, 0};
    case ControlKind::TextBox:
        return {WC_EDITW, ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::Label:
        return {WC_STATICW, SS_LEFT, 0};
    case ControlKind::TimePicker:
        return {DATETIMEPICK_CLASSW, DTS_TIMEFORMAT, 0};
    case ControlKind::DropDownList:
        // WS_VSCROLL lets a long dropped list scroll.
        return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL, 0};
    }
    // Reached only for a value outside the enumeration.
    return {WC_STATICW, 0, 0};
}

std::wstring windowText(HWND window)
{
    // Sized one past the length for the terminator, then cut to what was copied.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace

// The function's ownership passes to the message only when PostMessageW succeeds; otherwise the
// unique_ptr frees it here. On the receiving side, kRunPosted or the WM_DESTROY drain deletes it.
void PostToWindow(HWND window, std::function<void()> function)
{
    auto posted = std::make_unique<std::function<void()>>(std::move(function));
    if (::PostMessageW(window, kRunPosted, 0, reinterpret_cast<LPARAM>(posted.get())))
        posted.release(); // the window deletes it after running it
}

MainWindow::MainWindow(HINSTANCE instance)
    : m_instance(instance)
    , m_background(::CreateSolidBrush(RGB(255, 255, 255)))
    , m_buttonCursor(::LoadCursorW(nullptr, IDC_HAND))
{
    // The common-control classes must be registered before create makes the list views, progress
    // bar, picker and tooltip.
    INITCOMMONCONTROLSEX controls {sizeof controls,
                                   ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES |
                                       ICC_BAR_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    // Zero if registration fails, and the default case of handle checks for that before comparing.
    m_taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    create();
}

// The button cursor is destroyed only when it was loaded from a file. The system hand cursor is
// shared and is left alone.
MainWindow::~MainWindow()
{
    if (m_window != nullptr)
        ::DestroyWindow(m_window);
    ::DeleteObject(m_background);
    if (m_ownButtonCursor)
        ::DestroyCursor(m_buttonCursor);
}

void MainWindow::create()
{
    // A function-local static registers the class once per process. Only the first MainWindow's
    // m_instance is used.
    static const ATOM windowClass = [this] {
        WNDCLASSEXW description {};
        description.cbSize = sizeof description;
        description.lpfnWndProc = &MainWindow::windowProc;
        description.hInstance = m_instance;
        description.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        description.hIcon =
            static_cast<HICON>(::LoadImageW(m_instance, MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                                            ::GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
        description.hIconSm = static_cast<HICON>(::LoadImageW(m_instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                              ::GetSystemMetrics(SM_CXSMICON),
                                                              ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
        description.lpszClassName = kWindowClass;
        return ::RegisterClassExW(&description);
    }();
    if (windowClass == 0)
        throw std::runtime_error("The main window's class could not be registered: " + ErrorText(::GetLastError()));
    // this is the creation parameter, which windowProc stores on WM_NCCREATE. Messages sent during
    // CreateWindowExW therefore already reach handle.
    m_window = ::CreateWindowExW(kWindowExStyle, kWindowClass, L"Tarnwick", kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, m_instance, this);
    if (m_window == nullptr)
        throw std::runtime_error("The main window could not be created: " + ErrorText(::GetLastError()));
    m_dpi = DpiOf(m_window);
    m_fonts = std::make_unique<DesignFonts>(m_dpi);

    // In the design's order, which is the order Tab goes through them.
    int previousGroup = -1;
    for (const app::ControlDesign &design : app::kControls) {
        // A control starts a group when its group is 0 or differs from the one before. Groups 0,
        // 2, 2, 3 start groups at the first, second and fourth controls.
        const bool startsGroup = design.group == 0 || design.group != previousGroup;
        previousGroup = design.group;
        // m_controls is indexed by the Control value.
        m_controls[static_cast<std::size_t>(design.control)] = makeControl(design, startsGroup);
    }
    m_history = std::make_unique<HistoryList>(control(Control::ListView2));
    // Each interval box is subclassed with its index as the subclass id, so boxProc can post that
    // index with kBoxLeft.
    for (std::size_t box = 0; box < app::kIntervalBoxes.size(); ++box)
        ::SetWindowSubclass(control(app::kIntervalBoxes[box]), &MainWindow::boxProc, box,
                            reinterpret_cast<DWORD_PTR>(this));

    m_tooltip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr,
                                  m_instance, nullptr);
    if (m_tooltip != nullptr) {
        // Static, so the buffer stays valid after create returns.
        static std::wstring tip = Wide(app::kFolderTooltip);
        TTTOOLINFOW tool {};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND makes uId the control's handle. TTF_SUBCLASS lets the tooltip watch that
        // control's mouse messages itself.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_window;
        tool.uId = reinterpret_cast<UINT_PTR>(control(app::kTooltipControl));
        tool.lpszText = tip.data();
        ::SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    layout();
}

// Controls are created with zero size and placed by layout. The ControlId used as the menu
// parameter becomes the id that WM_NOTIFY's idFrom is matched against.
HWND MainWindow::makeControl(const app::ControlDesign &design, bool startsGroup)
{
    const KindOfWindow kind = windowOf(design.kind);
    DWORD style = WS_CHILD | kind.style;
    if (design.visible)
        style |= WS_VISIBLE;
    if (design.tabStop)
        style |= WS_TABSTOP;
    if (startsGroup)
        style |= WS_GROUP;
    const HWND window = ::CreateWindowExW(
        kind.exStyle, kind.windowClass, Wide(design.caption).c_str(), style, 0, 0, 0, 0, m_window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(design.control))), m_instance, nullptr);
    if (window == nullptr)
        throw std::runtime_error("A control of the main window could not be created: " + ErrorText(::GetLastError()));
    switch (design.kind) {
    case ControlKind::ProgressBar:
        ::SendMessageW(window, PBM_SETRANGE32, 0, 100);
        break;
    case ControlKind::ListView:
        ::SendMessageW(window, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                       LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
        break;
    case ControlKind::HistoryView:
        // the tip of a row is its whole path, which the File column may show cut
        ::SendMessageW(window, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                       LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP | LVS_EX_INFOTIP);
        break;
    case ControlKind::DropDownList:
        for (const std::string_view item : design.items)
            ::SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
        break;
    default:
        break;
    }
    return window;
}

// Recomputes the layout for the current DPI and work area and reapplies the column widths kept in
// m_columns. The history's last column then takes what is left.
void MainWindow::layout()
{
    m_layout = LayoutFor(m_window, kWindowStyle, kWindowExStyle, m_dpi);
    LayOut(
        m_window, kWindowStyle, kWindowExStyle, [this](Control which) { return control(which); }, m_tooltip, *m_fonts,
        m_dpi, m_layout);
    for (const Control list : {Control::ListView1, Control::ListView2})
        ScaleColumns(control(list), m_columns[list == Control::ListView1 ? 0 : 1], m_dpi);
    m_history->fillLastColumn();
}

HWND MainWindow::control(Control which) const
{
    // Form1 is the window itself; every other control comes from m_controls.
    return which == Control::Form1 ? m_window : m_controls[static_cast<std::size_t>(which)];
}

void MainWindow::connectTo(app::Application &application, MessageBoxPrompts *prompts, TrayIcon *tray)
{
    m_application = &application;
    m_prompts = prompts;
    m_tray = tray;
}

// The index into app::kIntervalBoxes, which is the box number the application receives, or -1 for
// any other window.
int MainWindow::boxIndex(HWND window) const
{
    for (std::size_t box = 0; box < app::kIntervalBoxes.size(); ++box)
        if (control(app::kIntervalBoxes[box]) == window)
            return static_cast<int>(box);
    return -1;
}

// A linear search over the design. It gives null for a null handle or a window that is none of its
// controls.
const app::ControlDesign *MainWindow::designOf(HWND window) const
{
    if (window == nullptr)
        return nullptr;
    for (const app::ControlDesign &design : app::kControls)
        if (control(design.control) == window)
            return &design;
    return nullptr;
}

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The pointer is stored on WM_NCCREATE, so the messages that follow during creation find the
    // object.
    if (message == WM_NCCREATE) {
        auto *self = static_cast<MainWindow *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        self->m_window = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto *self = reinterpret_cast<MainWindow *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return ::DefWindowProcW(window, message, wParam, lParam);
    // After WM_NCDESTROY the handle is no longer valid. The link is cut and m_window cleared, so
    // the destructor does not destroy the window again.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->m_window = nullptr;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::boxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data)
{
    auto *self = reinterpret_cast<MainWindow *>(data);
    if (message == WM_KILLFOCUS) {
        // Only a move to another control of this window checks the entry: not the window losing the activation
        // (another program, minimising, a message box) nor a popup such as the box's own context menu.
        const auto next = reinterpret_cast<HWND>(wParam);
        // The check is posted rather than made here, so the application runs after the focus
        // change has finished.
        if (next != nullptr && next != box && ::IsChild(self->m_window, next) && ::IsWindowVisible(self->m_window))
            ::PostMessageW(self->m_window, kBoxLeft, id, 0);
    } else if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(box, &MainWindow::boxProc, id);
    }
    return ::DefSubclassProc(box, message, wParam, lParam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Once closed, the window still handles its messages until destroyed, but no longer calls the
    // application.
    app::Application *application = m_closed ? nullptr : m_application;
    switch (message) {
    case WM_COMMAND:
        command(HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_NOTIFY:
        return notify(*reinterpret_cast<const NMHDR *>(lParam), lParam);
    case WM_CONTEXTMENU:
        // from a right click, Shift+F10 or the menu key on the folder list
        if (reinterpret_cast<HWND>(wParam) == control(Control::ListView1) && application != nullptr) {
            showFolderMenu(lParam);
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam == kTimer1 && application != nullptr)
            application->Timer1_Timer();
        return 0;
    case WM_SIZE:
        if (application == nullptr)
            break;
        // Minimising reports Form_Resize. A restore counts as shown only while the window is
        // visible.
        if (wParam == SIZE_MINIMIZED)
            application->Form_Resize();
        else if (wParam == SIZE_RESTORED && ::IsWindowVisible(m_window))
            application->windowShown();
        return 0;
    case WM_SHOWWINDOW:
        if (wParam && application != nullptr)
            application->windowShown();
        break;
    case kHideInTray:
        // unless it came back meanwhile
        if (application != nullptr && application->hiddenInTray())
            ::ShowWindow(m_window, SW_HIDE);
        return 0;
    // The unique_ptr frees the posted function whether or not it runs. After closing, the function
    // is dropped without running.
    case kRunPosted: {
        const std::unique_ptr<std::function<void()>> function(reinterpret_cast<std::function<void()> *>(lParam));
        if (!m_closed && *function)
            (*function)();
        return 0;
    }
    case kShowRequested:
        if (application != nullptr)
            application->showRequested();
        return 0;
    // wParam carries a Control value posted by setFocus or selectAllText.
    case kFocusControl:
        ::SetFocus(control(static_cast<Control>(wParam)));
        return 0;
    case kSelectAllText:
        ::SendMessageW(control(static_cast<Control>(wParam)), EM_SETSEL, 0, -1);
        return 0;
    case kBoxLeft:
        if (application != nullptr)
            application->Text_LostFocus(static_cast<int>(wParam));
        return 0;
    case kTrayCallback:
        // The low word of lParam holds the tray icon's mouse or notification message.
        if (application != nullptr)
            application->TrayNotify(LOWORD(lParam));
        return 0;
    case WM_SETCURSOR:
        // While busy, every cursor request over the window or its controls gets the wait cursor.
        if (m_hourglass) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        // Push buttons get m_buttonCursor over their client area; everything else falls to the
        // default handling.
        if (const auto *design = designOf(reinterpret_cast<HWND>(wParam));
            LOWORD(lParam) == HTCLIENT && design != nullptr && design->kind == ControlKind::PushButton) {
            ::SetCursor(m_buttonCursor);
            return TRUE;
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // Labels, frames and buttons are painted on the window's brush. A read-only or disabled
        // edit also sends WM_CTLCOLORSTATIC, so the interval boxes are let through.
        if (boxIndex(reinterpret_cast<HWND>(lParam)) >= 0)
            break; // a text box keeps its own colours
        ::SetBkColor(reinterpret_cast<HDC>(wParam), m_backgroundColour);
        return reinterpret_cast<LRESULT>(m_background);
    case WM_ERASEBKGND: {
        RECT client;
        ::GetClientRect(m_window, &client);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, m_background);
        // A nonzero result tells Windows the background has been erased.
        return 1;
    }
    case WM_ACTIVATE:
        // A plain window forgets its focused control when it is deactivated: keep it, as dialogs do.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = ::GetFocus();
            if (focus != nullptr && ::IsChild(m_window, focus))
                m_lastFocus = focus;
        } else if (!HIWORD(wParam)) {
            // A nonzero high word means the window is minimised, and then the default handling
            // runs. If the remembered control no longer exists, the first tab stop gets the focus.
            HWND focus = m_lastFocus != nullptr && ::IsWindow(m_lastFocus) ? m_lastFocus : nullptr;
            if (focus == nullptr)
                focus = ::GetNextDlgTabItem(m_window, nullptr, FALSE);
            if (focus != nullptr) {
                ::SetFocus(focus);
                return 0;
            }
        }
        break;
    case WM_GETMINMAXINFO: {
        // The layout's size holds even where it is larger than the screen (a screen too small for it even fitted).
        auto *limits = reinterpret_cast<MINMAXINFO *>(lParam);
        const RECT frame =
            WindowRectFor(TwipsToPixels(m_layout.clientWidth(), m_dpi), TwipsToPixels(m_layout.clientHeight(), m_dpi),
                          kWindowStyle, kWindowExStyle, m_dpi);
        // Only the maximum is raised to the layout's frame, so the screen-size cap cannot shrink
        // the window below its layout.
        limits->ptMaxTrackSize.x = std::max<LONG>(limits->ptMaxTrackSize.x, frame.right - frame.left);
        limits->ptMaxTrackSize.y = std::max<LONG>(limits->ptMaxTrackSize.y, frame.bottom - frame.top);
        return 0;
    }
    case WM_DPICHANGED: {
        // The high word holds the new DPI, the same value as the low word for a window.
        m_dpi = HIWORD(wParam);
        {
            // the controls let go of the old fonts before they are deleted
            auto fonts = std::make_unique<DesignFonts>(m_dpi);
            // After the swap, fonts holds the old set, which is destroyed at the closing brace
            // only after layout has sent the new fonts to every control.
            std::swap(fonts, m_fonts);
            layout();
        }
        // Only the suggested position is used, because the size comes from the layout just made.
        // keepInWorkArea then pulls the window back on screen if needed.
        const auto *suggested = reinterpret_cast<const RECT *>(lParam);
        ::SetWindowPos(m_window, nullptr, suggested->left, suggested->top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        keepInWorkArea();
        return 0;
    }
    case WM_DISPLAYCHANGE:
        // another screen size: the layout follows it
        layout();
        keepInWorkArea();
        break;
    // Only a change to the work area matters here, since the layout may be fitted to it.
    case WM_SETTINGCHANGE:
        if (wParam == SPI_SETWORKAREA) {
            layout();
            keepInWorkArea();
        }
        break;
    case WM_CLOSE:
        close();
        return 0;
    case WM_QUERYENDSESSION:
        // Ending the session is never refused.
        return TRUE;
    case WM_ENDSESSION:
        // the session ends: the process goes without WM_CLOSE, so close now
        if (wParam && application != nullptr) {
            // m_closed is set first, so handlers reached while the application unloads no longer
            // call it.
            m_closed = true;
            application->Form_QueryUnload();
        }
        return 0;
    case WM_DESTROY: {
        // completions that were still on their way are dropped with the window
        MSG pending;
        // Each kRunPosted still queued owns its function, which is deleted here without running.
        while (::PeekMessageW(&pending, m_window, kRunPosted, kRunPosted, PM_REMOVE))
            delete reinterpret_cast<std::function<void()> *>(pending.lParam);
        ::PostQuitMessage(0);
        return 0;
    }
    default:
        // m_tray is null until connectTo has run.
        if (message == m_taskbarCreated && m_taskbarCreated != 0 && m_tray != nullptr)
            m_tray->restore(); // Explorer started again: the icon must be added anew
        break;
    }
    return ::DefWindowProcW(m_window, message, wParam, lParam);
}

// Closes only once. While MessageBoxPrompts has a box open, it asks the prompts to close and posts
// WM_CLOSE again, repeating until none is open. Then m_closed stops further calls, the application
// unloads, and the window is destroyed, which posts WM_QUIT from WM_DESTROY.
void MainWindow::close()
{
    if (m_closed)
        return;
    if (m_prompts != nullptr && m_prompts->open()) {
        // A dialog's own message loop is running: end the dialogs, then close from the main loop.
        m_closeRequested = true;
        m_prompts->closeAll();
        ::PostMessageW(m_window, WM_CLOSE, 0, 0);
        return;
    }
    m_closed = true;
    if (m_application != nullptr)
        m_application->Form_QueryUnload();
    ::DestroyWindow(m_window);
}

// Routes WM_COMMAND by the kind of the control it came from. Commands from windows outside the
// design, and any arriving after closing, are dropped.
void MainWindow::command(int code, HWND from)
{
    app::Application *a = m_closed ? nullptr : m_application;
    const app::ControlDesign *design = designOf(from);
    if (a == nullptr || design == nullptr)
        return;
    switch (design->kind) {
    case ControlKind::PushButton:
    case ControlKind::OptionButton:
        if (code == BN_CLICKED)
            a->Click(design->control);
        return;
    case ControlKind::CheckBox:
        if (code == BN_CLICKED)
            a->CheckClick(design->control, ::SendMessageW(from, BM_GETCHECK, 0, 0) == BST_CHECKED);
        return;
    case ControlKind::TextBox:
        // Text set through setText changes the box while m_quiet is above zero, so only the user's
        // edits are reported.
        if (code == EN_CHANGE && m_quiet == 0)
            a->Text_Change(boxIndex(from), Narrow(windowText(from)));
        else if (code == EN_SETFOCUS)
            a->Text_GotFocus(boxIndex(from));
        return;
    case ControlKind::DropDownList:
        if (code == CBN_SELCHANGE && m_quiet == 0) {
            const LRESULT selected = ::SendMessageW(from, CB_GETCURSEL, 0, 0);
            // Guards against CB_ERR (-1) and against indices past the design's items.
            if (selected >= 0 && static_cast<std::size_t>(selected) < design->items.size())
                a->cboWeekly_Change(std::string(design->items[static_cast<std::size_t>(selected)]));
        }
        return;
    default:
        return;
    }
}

// Searching from -1 finds the first selected row, and LVS_SINGLESEL allows no more than one.
std::optional<std::size_t> MainWindow::selectedFolderRow() const
{
    const LRESULT row =
        ::SendMessageW(control(Control::ListView1), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    if (row < 0)
        return std::nullopt;
    return static_cast<std::size_t>(row);
}

void MainWindow::showFolderMenu(LPARAM at)
{
    const HWND list = control(Control::ListView1);
    POINT point {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    // (-1, -1) means the menu came from the keyboard. The menu then opens under the focused row,
    // or at the list's top-left corner when no row has the focus.
    if (point.x == -1 && point.y == -1) {
        point = {0, 0};
        const LRESULT row = ::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
        RECT bounds {LVIR_BOUNDS, 0, 0, 0};
        if (row >= 0 &&
            ::SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds)))
            point = {bounds.left, bounds.bottom};
        ::ClientToScreen(list, &point);
    }
    const HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr)
        return;
    const std::wstring caption = Wide(app::kExclusionsCommand);
    ::AppendMenuW(menu, MF_STRING, kExclusionsCommandId, caption.c_str());
    // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, and gives 0 when the menu
    // is dismissed.
    const auto chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, m_window, nullptr));
    ::DestroyMenu(menu);
    // The window may have begun closing while the menu's loop ran, so m_closed is checked again.
    if (chosen == kExclusionsCommandId && !m_closed && m_application != nullptr)
        m_application->editExclusions();
}

LRESULT MainWindow::notify(const NMHDR &header, LPARAM lParam)
{
    // The history view's callbacks are answered before the closed check, because the list still
    // draws after closing.
    if (header.idFrom == static_cast<UINT_PTR>(ControlId(Control::ListView2))) {
        if (header.code == LVN_GETDISPINFOW)
            m_history->cellText(*reinterpret_cast<NMLVDISPINFOW *>(lParam));
        else if (header.code == LVN_GETINFOTIPW)
            m_history->infoTip(*reinterpret_cast<NMLVGETINFOTIPW *>(lParam));
        return 0;
    }
    const auto historyHeader = reinterpret_cast<HWND>(::SendMessageW(control(Control::ListView2), LVM_GETHEADER, 0, 0));
    // Only moving another column's edge matters: the File column's own width is left as the user
    // set it.
    if (header.hwndFrom == historyHeader && historyHeader != nullptr &&
        (header.code == HDN_ENDTRACKW || header.code == HDN_DIVIDERDBLCLICKW) &&
        reinterpret_cast<const NMHEADERW *>(lParam)->iItem != app::HistoryRows::FileColumn) {
        // another column's edge was moved: once it has its new width, the last column takes what is left
        PostToWindow(m_window, [this] { m_history->fillLastColumn(); });
        return 0;
    }
    app::Application *a = m_closed ? nullptr : m_application;
    if (a == nullptr)
        return 0;
    if (header.idFrom == static_cast<UINT_PTR>(ControlId(Control::ListView1))) {
        if (header.code == NM_DBLCLK) {
            a->ListView1_DblClick(selectedFolderRow());
        } else if (header.code == LVN_KEYDOWN) {
            if (reinterpret_cast<const NMLVKEYDOWN *>(lParam)->wVKey == VK_DELETE)
                a->ListView1_KeyDown(app::kDeleteKey, selectedFolderRow());
        }
        return 0;
    }
    if (header.idFrom == static_cast<UINT_PTR>(ControlId(Control::dtpWeekly)) && header.code == DTN_DATETIMECHANGE &&
        m_quiet == 0) {
        const auto &change = *reinterpret_cast<const NMDATETIMECHANGE *>(lParam);
        if (change.dwFlags != GDT_VALID)
            return 0;
        // 07:30:15 gives 7 * 3600 + 30 * 60 + 15 = 27015.
        const int secondOfDay = change.st.wHour * 3600 + change.st.wMinute * 60 + change.st.wSecond;
        // the picker reports some changes twice
        if (secondOfDay != m_timeOfDay) {
            m_timeOfDay = secondOfDay;
            a->dtpWeekly_Change(secondOfDay);
        }
    }
    return 0;
}

void MainWindow::setText(Control which, std::string_view value)
{
    const HWND window = control(which);
    // The change notifications this call causes arrive while quiet is in scope, and command and
    // notify report changes only when m_quiet is zero.
    const ScopedCount quiet(m_quiet);
    const auto *design = designOf(window);
    if (design != nullptr && design->kind == ControlKind::DropDownList) {
        const std::wstring item = Wide(value);
        // A value not among the items gives CB_ERR, and CB_SETCURSEL with -1 then clears the
        // selection.
        const LRESULT index =
            ::SendMessageW(window, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item.c_str()));
        ::SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        return;
    }
    const std::wstring text = Wide(value);
    ::SetWindowTextW(window, text.c_str());
    // a frame draws its caption over the old one's background: clear it all
    if (design != nullptr && design->kind == ControlKind::Frame)
        ::InvalidateRect(window, nullptr, TRUE);
}

void MainWindow::setChecked(Control which, bool checked)
{
    ::SendMessageW(control(which), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    // With none of the option buttons checked, the first keeps the group's tab stop: Tab must still reach them.
    const int group = app::DesignOf(which).group;
    if (checked || group == 0)
        return;
    HWND first = nullptr;
    // Walks the group in design order. Any checked member ends the search; otherwise the first
    // member found gets WS_TABSTOP back.
    for (const app::ControlDesign &design : app::kControls) {
        if (design.group != group)
            continue;
        if (::SendMessageW(control(design.control), BM_GETCHECK, 0, 0) == BST_CHECKED)
            return;
        if (first == nullptr)
            first = control(design.control);
    }
    ::SetWindowLongW(first, GWL_STYLE, ::GetWindowLongW(first, GWL_STYLE) | WS_TABSTOP);
}

void MainWindow::setEnabled(Control which, bool enabled)
{
    ::EnableWindow(control(which), enabled ? TRUE : FALSE);
}

void MainWindow::setVisible(Control which, bool visible)
{
    ::ShowWindow(control(which), visible ? SW_SHOW : SW_HIDE);
}

void MainWindow::setTimeOfDay(int secondOfDay)
{
    const ScopedCount quiet(m_quiet);
    SYSTEMTIME time {};
    ::GetLocalTime(&time);
    // 27015 gives 7 hours, 27015 / 60 % 60 = 30 minutes and 15 seconds. The date is today's, since
    // the picker shows only the time.
    time.wHour = static_cast<WORD>(secondOfDay / 3600);
    time.wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    time.wSecond = static_cast<WORD>(secondOfDay % 60);
    time.wMilliseconds = 0;
    ::SendMessageW(control(Control::dtpWeekly), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    // Recorded so notify can tell the picker's report of this value from a real change.
    m_timeOfDay = secondOfDay;
}

void MainWindow::setProgress(int maximum, int value)
{
    const HWND bar = control(Control::ProgressBar2);
    ::SendMessageW(bar, PBM_SETRANGE32, 0, maximum);
    ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

void MainWindow::selectAllText(Control box)
{
    // after the click that gave the focus has placed the caret
    ::PostMessageW(m_window, kSelectAllText, static_cast<WPARAM>(box), 0);
}

void MainWindow::setFocus(Control which)
{
    // once the message box that asked for it has given the focus back
    ::PostMessageW(m_window, kFocusControl, static_cast<WPARAM>(which), 0);
}

void MainWindow::setColumns(Control listView, const std::vector<app::Column> &columns)
{
    if (listView != Control::ListView1 && listView != Control::ListView2)
        return;
    SetColumns(control(listView), columns, m_dpi);
    // Widths are kept in twips, so layout can rescale them after a DPI change.
    m_columns[listView == Control::ListView1 ? 0 : 1] = columns;
    if (listView == Control::ListView2)
        m_history->fillLastColumn();
}

void MainWindow::appendFolderRows(const std::vector<std::string> &rows)
{
    const HWND list = control(Control::ListView1);
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (const std::string &row : rows) {
        std::wstring text = Wide(row);
        LVITEMW item {};
        item.mask = LVIF_TEXT;
        // Each row is inserted at the current count, which appends it.
        item.iItem = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        item.pszText = text.data();
        ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
}

void MainWindow::removeFolderRow(std::size_t row)
{
    ::SendMessageW(control(Control::ListView1), LVM_DELETEITEM, row, 0);
}

void MainWindow::clearFolderRows()
{
    ::SendMessageW(control(Control::ListView1), LVM_DELETEALLITEMS, 0, 0);
}

void MainWindow::appendHistory(app::HistoryBatch batch)
{
    m_history->append(std::move(batch));
    // the rows may have brought a scroll bar, which takes its width from the last column
    m_history->fillLastColumn();
}

void MainWindow::clearHistory()
{
    m_history->clear();
}

void MainWindow::refreshPointer() const
{
    POINT where;
    if (!::GetCursorPos(&where))
        return;
    const HWND under = ::WindowFromPoint(where);
    // A WM_SETCURSOR like the one a mouse move would send makes a new pointer show at once. It
    // goes only to the main window or one of its children.
    if (under == m_window || ::IsChild(m_window, under))
        ::SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

void MainWindow::setPointer(app::Pointer pointer)
{
    const bool hourglass = pointer == app::Pointer::Hourglass;
    if (hourglass == m_hourglass)
        return;
    m_hourglass = hourglass;
    refreshPointer();
}

void MainWindow::setButtonPointer(const std::string &cursorFile)
{
    HCURSOR cursor = nullptr;
    if (!cursorFile.empty())
        cursor = ::LoadCursorFromFileW(Wide(cursorFile).c_str());
    // The old cursor is destroyed only when it came from a file. An empty name, or a file that
    // does not load, falls back to the system hand.
    if (m_ownButtonCursor)
        ::DestroyCursor(m_buttonCursor);
    m_ownButtonCursor = cursor != nullptr;
    m_buttonCursor = cursor != nullptr ? cursor : ::LoadCursorW(nullptr, IDC_HAND);
}

void MainWindow::applySkinColours()
{
    // The background follows the system's button face colour. The brush is made again to match,
    // and every child is redrawn so the WM_CTLCOLOR answers use it.
    m_backgroundColour = ::GetSysColor(COLOR_BTNFACE);
    ::DeleteObject(m_background);
    m_background = ::CreateSolidBrush(m_backgroundColour);
    ::RedrawWindow(m_window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void MainWindow::centre()
{
    RECT frame;
    ::GetWindowRect(m_window, &frame);
    MONITORINFO monitor {};
    monitor.cbSize = sizeof monitor;
    // Centred on the work area of the window's monitor, or the primary one. Odd halves round down.
    if (!::GetMonitorInfoW(::MonitorFromWindow(m_window, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return;
    const RECT &area = monitor.rcWork;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    ::SetWindowPos(m_window, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::keepInWorkArea() const
{
    RECT frame;
    MONITORINFO monitor {};
    monitor.cbSize = sizeof monitor;
    if (!::GetWindowRect(m_window, &frame) ||
        !::GetMonitorInfoW(::MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT &area = monitor.rcWork;
    // Each edge is clamped to the work area, the left and top edges winning. In an area from 0 to
    // 1920, an 800-wide window at left 1500 moves to 1120.
    const int left = std::max(area.left, std::min<LONG>(frame.left, area.right - (frame.right - frame.left)));
    const int top = std::max(area.top, std::min<LONG>(frame.top, area.bottom - (frame.bottom - frame.top)));
    if (left != frame.left || top != frame.top)
        ::SetWindowPos(m_window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::showNormal()
{
    ::ShowWindow(m_window, SW_SHOWNORMAL);
    ::UpdateWindow(m_window);
}

void MainWindow::showMinimized()
{
    ::ShowWindow(m_window, SW_SHOWMINIMIZED);
}

void MainWindow::hideWindow()
{
    // after the minimise that led here has been handled
    ::PostMessageW(m_window, kHideInTray, 0, 0);
}

void MainWindow::bringToFront()
{
    ::ShowWindow(m_window, ::IsIconic(m_window) ? SW_RESTORE : SW_SHOW);
    ::SetForegroundWindow(m_window);
    ::BringWindowToTop(m_window);
}

} // namespace tarnwick::win32
