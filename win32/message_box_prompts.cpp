#include "message_box_prompts.h"

#include "exclusions_dialog.h"
#include "scoped_count.h"
#include "text.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cwchar>

namespace tarnwick::win32 {

namespace {

BOOL CALLBACK endDialog(HWND window, LPARAM)
{
    wchar_t className[16] = {};
    ::GetClassNameW(window, className, 16);
    // message boxes and the folder browser are dialogs of the system's dialog class
    if (std::wstring_view(className) == L"#32770")
        ::EndDialog(window, IDCANCEL);
    return TRUE;
}

// The width a window needs for its title in the caption bar: the title in the caption font, an icon and three
// buttons beside it, and the frame. Under Wine the X window manager draws the caption with all of these; a box as
// narrow as a short message would otherwise show its title as "T...".
int widthForTitle(HWND window)
{
    wchar_t title[256] = {};
    const int length = ::GetWindowTextW(window, title, 256);
    NONCLIENTMETRICSW metrics {};
    metrics.cbSize = sizeof metrics;
    if (length <= 0 || !::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return 0;
    const HFONT font = ::CreateFontIndirectW(&metrics.lfCaptionFont);
    const HDC dc = ::GetDC(window);
    const HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE extent {};
    ::GetTextExtentPoint32W(dc, title, length, &extent);
    ::SelectObject(dc, previous);
    ::ReleaseDC(window, dc);
    ::DeleteObject(font);
    return extent.cx + 2 * ::GetSystemMetrics(SM_CXFIXEDFRAME) + 3 * ::GetSystemMetrics(SM_CXSIZE) +
        ::GetSystemMetrics(SM_CXSMICON) + 2 * ::GetSystemMetrics(SM_CXEDGE);
}

// Wider where the title would not fit, its contents moved to stay centred.
void widenForTitle(HWND box)
{
    RECT frame;
    if (!::GetWindowRect(box, &frame))
        return;
    const int width = frame.right - frame.left;
    const int wanted = widthForTitle(box);
    if (wanted <= width)
        return;
    const int shift = (wanted - width) / 2;
    ::SetWindowPos(box, nullptr, frame.left - shift, frame.top, wanted, frame.bottom - frame.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT place;
        ::GetWindowRect(child, &place);
        ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT *>(&place), 2);
        ::SetWindowPos(child, nullptr, place.left + shift, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The message box's own procedure lays it out as it initialises; then it is widened where needed.
LRESULT CALLBACK messageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR)
{
    if (message == WM_NCDESTROY)
        ::RemoveWindowSubclass(box, &messageBoxProc, id);
    const LRESULT result = ::DefSubclassProc(box, message, wParam, lParam);
    if (message == WM_INITDIALOG)
        widenForTitle(box);
    return result;
}

// Watches for the message box being made, to take part in its initialisation.
LRESULT CALLBACK watchCreation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        const auto window = reinterpret_cast<HWND>(wParam);
        wchar_t className[16] = {};
        ::GetClassNameW(window, className, 16);
        if (std::wstring_view(className) == L"#32770")
            ::SetWindowSubclass(window, &messageBoxProc, 0, 0);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

MessageBoxPrompts::MessageBoxPrompts(HWND owner)
    : m_owner(owner)
{
}

void MessageBoxPrompts::setApplicationTitle(std::string_view title)
{
    m_title = Wide(title);
}

int MessageBoxPrompts::show(std::string_view text, const std::wstring &caption, UINT type)
{
    if (m_closing)
        return IDCANCEL;
    const ScopedCount open(m_open);
    const HHOOK hook = ::SetWindowsHookExW(WH_CBT, &watchCreation, nullptr, ::GetCurrentThreadId());
    const int answer = ::MessageBoxW(m_owner, Wide(text).c_str(), caption.c_str(), type);
    if (hook != nullptr)
        ::UnhookWindowsHookEx(hook);
    return answer;
}

void MessageBoxPrompts::message(std::string_view text)
{
    show(text, m_title, MB_OK);
}

bool MessageBoxPrompts::askYesNo(std::string_view text)
{
    return show(text, m_title, MB_YESNO) == IDYES;
}

void MessageBoxPrompts::errorReport(std::string_view text)
{
    show(text, L"Application Error", MB_OK | MB_ICONWARNING);
}

std::string MessageBoxPrompts::browseForFolder(std::string_view title)
{
    if (m_closing)
        return {};
    const std::wstring caption = Wide(title);
    BROWSEINFOW browse {};
    browse.hwndOwner = m_owner;
    browse.lpszTitle = caption.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE chosen = nullptr;
    {
        const ScopedCount open(m_open);
        chosen = ::SHBrowseForFolderW(&browse);
    }
    if (chosen == nullptr)
        return {};
    // Room for the longest path Windows names: the plain call stops at MAX_PATH and fails beyond it.
    std::wstring path(32768, L'\0');
    const BOOL found = ::SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT);
    ::CoTaskMemFree(chosen);
    // a choice without a file-system path is no choice
    if (!found)
        return {};
    path.resize(std::wcslen(path.c_str()));
    return Narrow(path);
}

std::optional<std::string> MessageBoxPrompts::editExclusions(std::string_view text, const app::PatternCheck &check)
{
    if (m_closing)
        return std::nullopt;
    const ScopedCount open(m_open);
    return EditExclusions(m_owner, text, check);
}

void MessageBoxPrompts::closeAll()
{
    m_closing = true;
    ::EnumThreadWindows(::GetCurrentThreadId(), &endDialog, 0);
}

} // namespace tarnwick::win32
