#pragma once
// The four tables of the spreadsheet panel: points, spans, segments and
// paths of the listed graphic.
//
// GUI thread only.

#include "plugins/shapes/panels/base_spreadsheet_model.h"

namespace krel::shapes {

class PointSpreadsheetModel : public BaseSpreadsheetModel
{
    Q_OBJECT
public:
    explicit PointSpreadsheetModel(QObject* parent = nullptr);
    int rowsFromGraphic(const Graphic& graphic) const override;

protected:
    QVariant cell(const Graphic& graphic, int row, int column) const override;
    QStringList headers() const override;
};

class SpanSpreadsheetModel : public BaseSpreadsheetModel
{
    Q_OBJECT
public:
    explicit SpanSpreadsheetModel(QObject* parent = nullptr);
    int rowsFromGraphic(const Graphic& graphic) const override;

protected:
    QVariant cell(const Graphic& graphic, int row, int column) const override;
    QStringList headers() const override;
};

class SegmentSpreadsheetModel : public BaseSpreadsheetModel
{
    Q_OBJECT
public:
    explicit SegmentSpreadsheetModel(QObject* parent = nullptr);
    int rowsFromGraphic(const Graphic& graphic) const override;

protected:
    QVariant cell(const Graphic& graphic, int row, int column) const override;
    QStringList headers() const override;
};

class PathSpreadsheetModel : public BaseSpreadsheetModel
{
    Q_OBJECT
public:
    explicit PathSpreadsheetModel(QObject* parent = nullptr);
    int rowsFromGraphic(const Graphic& graphic) const override;
    // Beyond the two columns the header is the item model's own.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    QVariant cell(const Graphic& graphic, int row, int column) const override;
    QStringList headers() const override;
};

} // namespace krel::shapes
