#pragma once
// The four tables of the spreadsheet panel: points, spans, segments and
// paths of the listed graphic, each a table of the base's (its headers,
// its row count and its cells). Only the paths' table adds to the base.
//
// GUI thread only.

#include "plugins/shapes/panels/base_spreadsheet_model.h"

namespace krel::shapes {

// The table that lists `component` of the graphic; null for a component
// with no table.
BaseSpreadsheetModel* newSpreadsheetModel(Component component, QObject* parent = nullptr);

class PathSpreadsheetModel : public BaseSpreadsheetModel
{
    Q_OBJECT
public:
    explicit PathSpreadsheetModel(QObject* parent = nullptr);
    // Beyond the two columns the header is the item model's own.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

} // namespace krel::shapes
