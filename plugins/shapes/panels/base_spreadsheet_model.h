#pragma once
// The read-only tables of the spreadsheet panel: one row per component of
// a copy of a vector graphic. A new graphic changes the row count at the top
// of the table (rows inserted or removed from row 0), then announces every
// cell as changed, since every row may now show another component. Edits
// are announced but never stored: the table cannot change the graphic.
//
// GUI thread only.

#include "kernel/geometry/component.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace krel {
class Graphic;
} // namespace krel

namespace krel::shapes {

class BaseSpreadsheetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // What a table lists: its horizontal header's texts, the rows a graphic
    // gives and the cell of a row below the row count.
    struct Table
    {
        QStringList headers;
        int (*rows)(const Graphic& graphic);
        QVariant (*cell)(const Graphic& graphic, int row, int column);
    };

    BaseSpreadsheetModel(Component component, Table table, QObject* parent = nullptr);
    ~BaseSpreadsheetModel() override;

    Component component() const { return m_component; }
    // Takes a copy of `graphic`; null lists nothing.
    void setGraphic(const Graphic* graphic);
    const Graphic* graphic() const { return m_graphic; }

    // The rows a graphic gives in this table.
    int rowsFromGraphic(const Graphic& graphic) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    // Whether the copy lists the cell at all (a row and column in range).
    bool inTable(const QModelIndex& index) const;

private:
    Component m_component;
    Table m_table;
    Graphic* m_graphic = nullptr;
    int m_rowCount = 0;
};

} // namespace krel::shapes
