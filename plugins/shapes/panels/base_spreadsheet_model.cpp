/*
 * Serves a graphic to Qt views as a flat table, with the table-specific parts supplied as two
 * function pointers and a list of headers. setGraphic swaps the private copy and tells the views
 * how many rows came or went; rowCount and data then read that copy afresh on each call. Index
 * checks sit in inTable, so data passes the cell function only rows and columns that the copy has.
 */
#include "plugins/shapes/panels/base_spreadsheet_model.h"

#include "kernel/graphic/graphic.h"

#include <utility>

namespace krel::shapes {

BaseSpreadsheetModel::BaseSpreadsheetModel(Component component, Table table, QObject* parent)
    : QAbstractTableModel(parent), m_component(component), m_table(std::move(table))
{
}

BaseSpreadsheetModel::~BaseSpreadsheetModel() { delete m_graphic; }

void BaseSpreadsheetModel::setGraphic(const Graphic* graphic)
{
    // Kept until the end so that `graphic` may be the model's own copy: the new copy is made
    // before the old one is deleted.
    Graphic* previous = m_graphic;
    if (graphic) {
        const int n = rowsFromGraphic(*graphic);
        // From 5 rows to 8 the difference is 3, so rows 0 to 2 are inserted; from 8 to 5 it is -3
        // and rows 0 to 2 are removed. The copy changes between the begin and end calls because
        // rowCount reads it.
        const int difference = n - m_rowCount;
        if (difference > 0) {
            beginInsertRows(QModelIndex(), 0, difference - 1);
            m_graphic = new Graphic(*graphic);
            m_rowCount = n;
            endInsertRows();
        } else if (difference < 0) {
            beginRemoveRows(QModelIndex(), 0, -difference - 1);
            m_graphic = new Graphic(*graphic);
            m_rowCount = n;
            endRemoveRows();
        } else {
            m_graphic = new Graphic(*graphic);
            m_rowCount = n;
        }
    } else {
        beginResetModel();
        m_graphic = nullptr;
        m_rowCount = 0;
        endResetModel();
    }
    delete previous;
    const int columns = columnCount();
    // An empty table has no first or last cell to build the range from.
    if (m_rowCount > 0 && columns > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, columns - 1));
}

int BaseSpreadsheetModel::rowsFromGraphic(const Graphic& graphic) const { return m_table.rows(graphic); }

int BaseSpreadsheetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_graphic)
        return 0;
    return rowsFromGraphic(*m_graphic);
}

int BaseSpreadsheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_table.headers.size());
}

Qt::ItemFlags BaseSpreadsheetModel::flags(const QModelIndex& index) const
{
    if (index.row() >= 0 && index.column() >= 0 && index.model())
        return QAbstractItemModel::flags(index);
    return Qt::NoItemFlags;
}

bool BaseSpreadsheetModel::inTable(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this && m_graphic && index.row() < rowCount()
           && index.column() < columnCount();
}

QVariant BaseSpreadsheetModel::data(const QModelIndex& index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !inTable(index))
        return QVariant();
    return m_table.cell(*m_graphic, index.row(), index.column());
}

bool BaseSpreadsheetModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    // Announced so that an editor shows the stored value again.
    emit dataChanged(index, index);
    return true;
}

QVariant BaseSpreadsheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractItemModel::headerData(section, orientation, role);
    // Rows are numbered from 0, where Qt's default header would start at 1.
    if (orientation == Qt::Vertical)
        return QString::number(section);
    const QStringList& texts = m_table.headers;
    return section >= 0 && section < texts.size() ? texts.at(section) : QString();
}


} // namespace krel::shapes
