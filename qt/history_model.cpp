/*
 * Table model that serves the history rows to the view. The row and column counts come from
 * app::HistoryRows, and data turns one cell's text into a QString only when the view asks, for the
 * display role and for the File column's tooltip. appendBatch and clear wrap each change to the
 * rows in Qt's insert or reset notifications, so that attached views stay in step.
 */
#include "history_model.h"

#include "utf8.h"

#include <algorithm>

namespace tarnwick {

HistoryModel::HistoryModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a child index, and a flat table has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : app::HistoryRows::ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects an index outside the current rows and columns or one that has a parent.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return {};
    // long paths are cut by the column; the tip shows them whole
    if (role != Qt::DisplayRole && !(role == Qt::ToolTipRole && index.column() == app::HistoryRows::FileColumn))
        return {};
    const std::string_view text = m_rows.text(static_cast<std::size_t>(index.row()), index.column());
    return FromUtf8(text);
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Anything other than a given horizontal display header falls to the base class, which numbers
    // the sections.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headers.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_headers.at(section);
}

void HistoryModel::setHeaders(const QStringList &headers)
{
    m_headers = headers;
    // Two headers given with a ColumnCount of 3 leave the third column with an empty header
    // instead of a number.
    while (m_headers.size() < app::HistoryRows::ColumnCount)
        m_headers.append(QString());
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, app::HistoryRows::ColumnCount - 1);
}

void HistoryModel::appendBatch(app::HistoryBatch batch)
{
    // Only the changes that still fit in the rows' room are announced; a full store or an empty
    // batch gives 0, and nothing is appended.
    const std::size_t count = std::min(batch.changes.size(), m_rows.room());
    if (count == 0)
        return;
    const auto first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(count) - 1);
    m_rows.append(std::move(batch));
    endInsertRows();
}

void HistoryModel::clear()
{
    // An empty model is left alone, so the views see no needless reset.
    if (m_rows.size() == 0)
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

} // namespace tarnwick
