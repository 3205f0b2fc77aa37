#pragma once

// The window's two list views, in one file because they share what they add to Qt's views: an empty view that has
// the keyboard focus still shows it (Qt's views show the focus only on a current row). The history view also cuts
// long paths in the middle, so that a file's own name stays in sight.

#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeWidget>

namespace tarnwick {

// ListView1: the folder list.
class FolderListView final : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Draws the File column's paths cut in the middle (app::ElidePath) to the width the cell has for its text.
class PathDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// ListView2: the history view. Its last column takes the view's free width.
class HistoryView final : public QTableView
{
    Q_OBJECT
public:
    explicit HistoryView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tarnwick
