#pragma once

#include "app/history_rows.h"

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <string_view>

namespace tarnwick::win32 {

// The history view (ListView2) as a virtual list view over the history rows (app/history_rows.h): the list view
// holds only their number and asks for a cell's text as it draws it, so a million rows arrive at once.
class HistoryList
{
public:
    explicit HistoryList(HWND list)
        : m_list(list)
    {
    }

    // Appends the rows of one pass at the end, in one insertion.
    void append(app::HistoryBatch batch);
    void clear();
    // Answers the list view's LVN_GETDISPINFOW. A path too long for the File column is cut in its middle, so that
    // the file's own name stays in sight.
    void cellText(NMLVDISPINFOW &info) const;
    // Answers LVN_GETINFOTIPW: a row's whole path.
    void infoTip(NMLVGETINFOTIPW &info) const;
    // The last column takes the view's free width.
    void fillLastColumn() const;

private:
    // The width the File column has for its text, in pixels.
    int textRoom() const;
    std::string fileText(std::string_view path) const;

    HWND m_list;
    app::HistoryRows m_rows;
};

} // namespace tarnwick::win32
