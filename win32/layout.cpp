/*
 * Turns the window design, kept in twips, into pixels at a given DPI. LayoutFor picks the layout
 * for the monitor's work area, and ControlRect places one control. LayOut sizes the window, then
 * gives each control in app::kControls its font and place. SetColumns rebuilds a list view's
 * columns, while ScaleColumns only rescales the widths of existing ones.
 */
#include "layout.h"

#include "dpi.h"
#include "text.h"

#include <commctrl.h>

#include <algorithm>

namespace tarnwick::win32 {

namespace {

// A closed drop-down list is its item height and this border high.
constexpr int kDropDownBorder = 6;
// The twips each item of an open drop-down list takes, and the list's own border.
constexpr int kDropDownItemTwips = 255;
constexpr int kDropDownListTwips = 60;

} // namespace

RECT ControlRect(const app::ControlDesign &design, const app::WindowLayout &layout, int dpi)
{
    const app::TwipRect twips = layout.inWindow(design.control);
    const int left = TwipsToPixels(twips.left, dpi);
    const int top = TwipsToPixels(twips.top, dpi);
    int height = TwipsToPixels(twips.height, dpi);
    if (design.kind == app::ControlKind::DropDownList)
        height += TwipsToPixels(static_cast<int>(design.items.size()) * kDropDownItemTwips + kDropDownListTwips, dpi);
    return {left, top, left + TwipsToPixels(twips.width, dpi), top + height};
}

app::WindowLayout LayoutFor(HWND window, DWORD style, DWORD exStyle, int dpi)
{
    MONITORINFO monitor {};
    monitor.cbSize = sizeof monitor;
    // Without monitor information, the default layout is used.
    if (!::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return {};
    // the frame around a client area of no size is what the frame takes of the work area
    const RECT frame = WindowRectFor(0, 0, style, exStyle, dpi);
    const RECT &area = monitor.rcWork;
    const int width = area.right - area.left - (frame.right - frame.left);
    const int height = area.bottom - area.top - (frame.bottom - frame.top);
    // Pixels become twips at 1440 per inch, less one twip. A 1920-pixel work area less a 16-pixel
    // frame at 96 DPI gives MulDiv(1904, 1440, 96) - 1 = 28559.
    const app::WindowLayout fitted(::MulDiv(width, 1440, dpi) - 1, ::MulDiv(height, 1440, dpi) - 1);
    return fitted.designed() ? app::WindowLayout() : fitted;
}

void LayOut(HWND window, DWORD style, DWORD exStyle, const std::function<HWND(app::Control)> &control, HWND tooltip,
            const DesignFonts &fonts, int dpi, const app::WindowLayout &layout)
{
    // The window rectangle is computed from the wanted client size, so the frame is added around
    // it rather than taken out of it.
    const RECT frame = WindowRectFor(TwipsToPixels(layout.clientWidth(), dpi),
                                     TwipsToPixels(layout.clientHeight(), dpi), style, exStyle, dpi);
    ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (const app::ControlDesign &design : app::kControls) {
        const HWND handle = control(design.control);
        ::SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(fonts[design.font]), FALSE);
        const RECT rect = ControlRect(design, layout, dpi);
        ::SetWindowPos(handle, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        // CB_SETITEMHEIGHT with -1 sets the selection field. The design's height less the 6-pixel
        // border, kept at 1 or more, makes the closed box as tall as designed.
        if (design.kind == app::ControlKind::DropDownList) {
            // closed, it keeps the design's height
            const int closed = TwipsToPixels(layout.rect(design.control).height, dpi) - kDropDownBorder;
            ::SendMessageW(handle, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), std::max(closed, 1));
        }
    }
    // TTM_SETMAXTIPWIDTH makes long tips wrap at 6000 twips, a little over four inches.
    if (tooltip != nullptr) {
        ::SendMessageW(tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(fonts[app::FontRole::Window]), FALSE);
        ::SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, TwipsToPixels(6000, dpi));
    }
    ::InvalidateRect(window, nullptr, TRUE);
}

void SetColumns(HWND list, const std::vector<app::Column> &columns, int dpi)
{
    const HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
    // Column 0 is deleted as many times as the header has items, which empties the list view
    // before the new columns go in.
    for (int count = static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)); count > 0; --count)
        ::SendMessageW(list, LVM_DELETECOLUMN, 0, 0);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::wstring text = Wide(columns[i].header);
        LVCOLUMNW column {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = text.data();
        column.cx = TwipsToPixels(columns[i].twips, dpi);
        column.iSubItem = static_cast<int>(i);
        ::SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}

void ScaleColumns(HWND list, const std::vector<app::Column> &columns, int dpi)
{
    // Widths are applied by index, so columns[i] sets column i.
    for (std::size_t i = 0; i < columns.size(); ++i)
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, i, TwipsToPixels(columns[i].twips, dpi));
}

} // namespace tarnwick::win32
