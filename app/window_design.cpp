/*
 * Looks up controls' design rows and day names, and turns control rectangles into window
 * coordinates by adding the offset of each enclosing container up to Form1. WindowLayout starts
 * from every control's designed rectangle. When the room it is given is narrower or lower than the
 * design, it restacks the history column and shortens both lists so the controls fit. inWindow
 * then resolves positions through the layout's own rectangles rather than the design's.
 */
#include "window_design.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tarnwick::app {

// Gives the index of the text in kDayNames; only an exact match counts, and any other text gives
// nothing.
std::optional<int> DayOfList(std::string_view text)
{
    const auto day = std::find(kDayNames.begin(), kDayNames.end(), text);
    if (day == kDayNames.end())
        return std::nullopt;
    return static_cast<int>(day - kDayNames.begin());
}

const ControlDesign &DesignOf(Control control)
{
    const auto design = std::find_if(kControls.begin(), kControls.end(),
                                     [control](const ControlDesign &row) { return row.control == control; });
    // A Control absent from kControls throws rather than yielding a row.
    if (design == kControls.end())
        throw std::invalid_argument("The window's design has no such control.");
    return *design;
}

TwipRect InWindow(const ControlDesign &design)
{
    TwipRect rect = design.rect;
    // Offsets add up outward: a control at left 100 inside a frame at left 200 inside Form1 ends
    // up at left 300.
    for (Control container = design.container; container != Control::Form1;) {
        const ControlDesign &outer = DesignOf(container);
        rect.left += outer.rect.left;
        rect.top += outer.rect.top;
        container = outer.container;
    }
    return rect;
}

namespace {

// Below the history view and chkKeepSnapshots: the switch, then the log's buttons two a row, and the manual run
// below the client area.
constexpr std::array<Control, 5> kHistoryButtons = {Control::PushButton5, Control::PushButton1, Control::PushButton2,
                                                    Control::PushButton11, Control::PushButton12};
constexpr std::array<Control, 6> kBelowFolders = {Control::PushButton3, Control::PushButton4, Control::PushButton7,
                                                  Control::PushButton8, Control::Frame2,      Control::Frame3};
constexpr int kMargin = 120; // the design's margin at the window's edges
constexpr int kGap = 105; // and between a list and the buttons below it
constexpr int kButtonWidth = 3840;
constexpr int kButtonPitch = 510; // from one row of buttons to the next
constexpr int kShortestList = 900; // three rows and the header

} // namespace

WindowLayout::WindowLayout()
{
    // Each rectangle is stored at the Control's enum value, so at() and rect() index it directly.
    for (const ControlDesign &design : kControls)
        m_rects[static_cast<std::size_t>(design.control)] = design.rect;
}

WindowLayout::WindowLayout(int maxWidth, int maxHeight)
    : WindowLayout()
{
    const auto at = [this](Control control) -> TwipRect & { return m_rects[static_cast<std::size_t>(control)]; };
    // The narrow case turns the history column into one button per row under a narrower history
    // view.
    if (maxWidth < kClientWidth) {
        m_designed = false;
        const TwipRect history = at(Control::ListView2);
        // The history column takes whatever width remains right of its left edge after the margin,
        // but never less than a button's 3840 twips.
        const int width = std::max(maxWidth - history.left - kMargin, kButtonWidth);
        m_clientWidth = history.left + width + kMargin;
        // one button a row: each caption keeps the room it has in the design, and more
        const int bottom = at(Control::PushButton12).top + at(Control::PushButton12).height;
        int top =
            bottom - (static_cast<int>(kHistoryButtons.size()) - 1) * kButtonPitch - at(Control::PushButton5).height;
        TwipRect &keep = at(Control::chkKeepSnapshots);
        // chkKeepSnapshots goes one gap above the first button row, and the history view is cut to
        // end one gap above it.
        keep = {history.left, top - kGap - keep.height, width, keep.height};
        at(Control::ListView2) = {history.left, history.top, width, keep.top - kGap - history.top};
        for (const Control button : kHistoryButtons) {
            at(button) = {history.left, top, width, at(button).height};
            top += kButtonPitch;
        }
        // The manual-run button only ever narrows, to at most the column width.
        at(Control::PushButton6).width = std::min(at(Control::PushButton6).width, width);
    }
    // This is compared with m_clientHeight, which the width step above leaves unchanged.
    if (maxHeight < m_clientHeight) {
        m_designed = false;
        // The lists give up the shortfall, but neither goes below kShortestList. For example, a
        // room 500 twips too low with lists of 3000 and 2000 shortens both by 500; had ListView2
        // been 1200, they would shorten by only 300, and the client stays taller than the room.
        const int shorter = std::min({m_clientHeight - maxHeight, at(Control::ListView1).height - kShortestList,
                                      at(Control::ListView2).height - kShortestList});
        at(Control::ListView1).height -= shorter;
        at(Control::ListView2).height -= shorter;
        // Every control below the lists moves up by the same amount, so the gaps between them are
        // kept.
        for (const Control below : kBelowFolders)
            at(below).top -= shorter;
        at(Control::chkKeepSnapshots).top -= shorter;
        for (const Control button : kHistoryButtons)
            at(button).top -= shorter;
        at(Control::PushButton6).top -= shorter;
        m_clientHeight -= shorter;
    }
}

TwipRect WindowLayout::inWindow(Control control) const
{
    TwipRect rect = this->rect(control);
    // The container chain comes from the design, but the offsets come from this layout, so a moved
    // container carries its children with it.
    for (Control container = DesignOf(control).container; container != Control::Form1;) {
        const TwipRect &outer = this->rect(container);
        rect.left += outer.left;
        rect.top += outer.top;
        container = DesignOf(container).container;
    }
    return rect;
}

} // namespace tarnwick::app
