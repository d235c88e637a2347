#pragma once
// The four tables of the spreadsheet panel: points, spans, segments and
// paths of the listed graphic, each a table of the base's (its headers,
// its row count and its cells).
//
// GUI thread only.

#include "plugins/shapes/panels/base_spreadsheet_model.h"

namespace krel::shapes {

class PointSpreadsheetModel : public BaseSpreadsheetModel
{
    Q_OBJECT
public:
    explicit PointSpreadsheetModel(QObject* parent = nullptr);
};

class SpanSpreadsheetModel : public BaseSpreadsheetModel
{
    Q_OBJECT
public:
    explicit SpanSpreadsheetModel(QObject* parent = nullptr);
};

class SegmentSpreadsheetModel : public BaseSpreadsheetModel
{
    Q_OBJECT
public:
    explicit SegmentSpreadsheetModel(QObject* parent = nullptr);
};

class PathSpreadsheetModel : public BaseSpreadsheetModel
{
    Q_OBJECT
public:
    explicit PathSpreadsheetModel(QObject* parent = nullptr);
    // Beyond the two columns the header is the item model's own.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

} // namespace krel::shapes
