/*
 * Adds two drawing behaviours to Qt's views. The folder and history views each paint as Qt does
 * and then, when focused and empty, a focus frame over their viewport. PathDelegate draws the
 * history's File cells with the path cut in the middle to the width the style leaves for the text.
 */
#include "list_views.h"

#include "utf8.h"

#include "app/history_rows.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace tarnwick {

namespace {

// With no row to carry the focus mark, the view's own area carries it.
void PaintFocusOfEmptyView(QAbstractItemView &view)
{
    // Only a focused view with no rows under its root gets the frame; a view with no model counts
    // as empty.
    if (!view.hasFocus() || (view.model() != nullptr && view.model()->rowCount(view.rootIndex()) > 0))
        return;
    QPainter painter(view.viewport());
    QStyleOptionFocusRect option;
    option.initFrom(&view);
    // Inset by one pixel on each side, so the frame stays inside the viewport's edge.
    option.rect = view.viewport()->rect().adjusted(1, 1, -1, -1);
    // KeyboardFocusChange is set as well, so that a style which draws focus frames only after
    // keyboard navigation still draws this one.
    option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    option.backgroundColor = view.palette().color(QPalette::Base);
    view.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &view);
}

} // namespace

void FolderListView::paintEvent(QPaintEvent *event)
{
    QTreeWidget::paintEvent(event);
    PaintFocusOfEmptyView(*this);
}

void PathDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget *widget = item.widget;
    const QStyle *style = widget != nullptr ? widget->style() : QApplication::style();
    // The text rectangle less the focus frame's horizontal margin plus one pixel, on both sides:
    // the room the path is cut to.
    const int width = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).width() -
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1);
    const QFontMetrics metrics(item.font);
    // ElidePath works on UTF-8 bytes; each candidate text is measured in the item's own font
    // through the callback.
    const QByteArray path = item.text.toUtf8();
    item.text = FromUtf8(
        app::ElidePath(std::string_view(path.constData(), static_cast<std::size_t>(path.size())), width,
                       [&metrics](std::string_view text) { return metrics.horizontalAdvance(FromUtf8(text)); }));
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
}

HistoryView::HistoryView(QWidget *parent)
    : QTableView(parent)
{
    // The view is the delegate's parent, so the delegate is deleted with it.
    setItemDelegateForColumn(app::HistoryRows::FileColumn, new PathDelegate(this));
    horizontalHeader()->setStretchLastSection(true);
}

void HistoryView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    PaintFocusOfEmptyView(*this);
}

} // namespace tarnwick
