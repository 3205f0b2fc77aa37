/*
 * Drives a virtual (owner-data) list view from app::HistoryRows. append and clear change only the
 * row count, and the list view asks for each cell's text through cellText and for tips through
 * infoTip. Paths in the File column are shortened to the column's width in pixels, measured with
 * the list's own font.
 */
#include "history_list.h"

#include "dpi.h"
#include "text.h"

#include <algorithm>

namespace tarnwick::win32 {

void HistoryList::append(app::HistoryBatch batch)
{
    // A batch that adds no rows leaves the view untouched. The flags keep the view from scrolling
    // or erasing, and the InvalidateRect without erase then redraws the rows.
    if (m_rows.append(std::move(batch)) == 0)
        return;
    ::SendMessageW(m_list, LVM_SETITEMCOUNT, m_rows.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    ::InvalidateRect(m_list, nullptr, FALSE);
}

void HistoryList::clear()
{
    m_rows.clear();
    ::SendMessageW(m_list, LVM_SETITEMCOUNT, 0, 0);
    ::InvalidateRect(m_list, nullptr, TRUE);
}

namespace {

// Copies at most size - 1 characters and then writes the terminator. Every caller checks for size
// > 0, and a size of 1 gives an empty string.
void copyText(const std::wstring &text, wchar_t *buffer, int size)
{
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::copy_n(text.data(), length, buffer);
    buffer[length] = L'\0';
}

} // namespace

int HistoryList::textRoom() const
{
    // what the list view keeps clear on either side of a cell's text
    const int margins = ::MulDiv(16, DpiOf(m_list), 96);
    return static_cast<int>(::SendMessageW(m_list, LVM_GETCOLUMNWIDTH, app::HistoryRows::FileColumn, 0)) - margins;
}

std::string HistoryList::fileText(std::string_view path) const
{
    const HDC dc = ::GetDC(m_list);
    // The list's font is selected into the DC, so the measured widths match what the view draws.
    // The previous object is put back before the DC is released.
    const HGDIOBJ previous = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(m_list, WM_GETFONT, 0, 0)));
    std::string shown = app::ElidePath(path, textRoom(), [dc](std::string_view text) {
        const std::wstring wide = Wide(text);
        SIZE size {};
        ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
        return static_cast<int>(size.cx);
    });
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_list, dc);
    return shown;
}

void HistoryList::cellText(NMLVDISPINFOW &info) const
{
    // Rejects requests with no text wanted, no buffer, or a row or column out of range, so
    // m_rows.text is asked only about existing cells.
    if (!(info.item.mask & LVIF_TEXT) || info.item.pszText == nullptr || info.item.cchTextMax <= 0 ||
        info.item.iItem < 0 || static_cast<std::size_t>(info.item.iItem) >= m_rows.size() || info.item.iSubItem < 0 ||
        info.item.iSubItem >= app::HistoryRows::ColumnCount)
        return;
    const std::string_view text = m_rows.text(static_cast<std::size_t>(info.item.iItem), info.item.iSubItem);
    if (info.item.iSubItem == app::HistoryRows::FileColumn)
        copyText(Wide(fileText(text)), info.item.pszText, info.item.cchTextMax);
    else
        copyText(Wide(text), info.item.pszText, info.item.cchTextMax);
}

void HistoryList::infoTip(NMLVGETINFOTIPW &info) const
{
    if (info.pszText == nullptr || info.cchTextMax <= 0 || info.iItem < 0 ||
        static_cast<std::size_t>(info.iItem) >= m_rows.size())
        return;
    copyText(Wide(m_rows.text(static_cast<std::size_t>(info.iItem), app::HistoryRows::FileColumn)), info.pszText,
             info.cchTextMax);
}

void HistoryList::fillLastColumn() const
{
    ::SendMessageW(m_list, LVM_SETCOLUMNWIDTH, app::HistoryRows::FileColumn, LVSCW_AUTOSIZE_USEHEADER);
}

} // namespace tarnwick::win32
