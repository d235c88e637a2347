/*
 * Turns the points, spans, segments and paths of a graphic into table cells. Each kind has a pair
 * of plain functions, one counting rows and one reading a cell, and newSpreadsheetModel gives such
 * a pair and its header texts to a model. The cell functions use the row without checking it, so
 * they rely on the model's data having done so first. A header list and the switch of its cell
 * function must agree, since the number of headers is the number of columns shown.
 */
#include "plugins/shapes/panels/spreadsheet_models.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <limits>

namespace krel::shapes {

// ---- Points ------------------------------------------------------------

namespace {

int pointRows(const Graphic& graphic) { return int(graphic.points.size()); }

QVariant pointCell(const Graphic& graphic, int row, int column)
{
    const point_d& p = graphic.points[std::size_t(row)];
    switch (column) {
    case 0:
        return p.x;
    case 1:
        return p.y;
    default:
        return QString();
    }
}

} // namespace

// ---- Spans -------------------------------------------------------------

namespace {

int spanRows(const Graphic& graphic)
{
    // The count can be wider than a Qt row number: 3,000,000,000 spans are listed as 2,147,483,647
    // rows instead of turning negative in the cast.
    return int(std::min<std::uint64_t>(graphic.spanCount, std::uint64_t(std::numeric_limits<int>::max())));
}

QVariant spanCell(const Graphic& graphic, int row, int column)
{
    // A number the segments do not hold gives the graphic's empty span.
    const Span& span = graphic.spanAtIndex(unsigned(row));
    // The control points are shown as coordinates held by the span itself, while the two end
    // points are only indices.
    switch (column) {
    case 0:
        return uint(span.startPoint);
    case 1:
        return span.controlOut.x;
    case 2:
        return span.controlOut.y;
    case 3:
        return span.controlIn.x;
    case 4:
        return span.controlIn.y;
    case 5:
        return uint(span.endPoint);
    case 6:
        return span.type == Span::Curve ? QStringLiteral("Curve") : QStringLiteral("Line");
    default:
        return QString();
    }
}

} // namespace

// ---- Segments ----------------------------------------------------------

namespace {

int segmentRows(const Graphic& graphic) { return int(graphic.segments.size()); }

QVariant segmentCell(const Graphic& graphic, int row, int column)
{
    const Segment& segment = graphic.segments[std::size_t(row)];
    switch (column) {
    case 0:
        // A segment without spans has no end points to show.
        return segment.isEmpty() ? QVariant() : QVariant(uint(segment.firstPointIndex()));
    case 1:
        return segment.isEmpty() ? QVariant() : QVariant(uint(segment.lastPointIndex()));
    case 2:
        return uint(segment.startIndex());
    case 3:
        // The end span is inclusive: a segment that starts at span 4 and has 3 spans ends at 4 + 3
        // - 1 = 6.
        return uint(segment.startIndex() + std::uint32_t(segment.spanCount()) - 1u);
    case 4:
        return int(segment.spanCount());
    default:
        return QString();
    }
}

} // namespace

// ---- Paths -------------------------------------------------------------

namespace {

int pathRows(const Graphic& graphic) { return int(graphic.paths.size()); }

QVariant pathCell(const Graphic& graphic, int row, int column)
{
    const Path& path = graphic.paths[std::size_t(row)];
    switch (column) {
    case 0: {
        // The sign is added as text, so a reversed segment 0 reads "-0" and stays distinct from a
        // forward one. Segments 0, 2 reversed and 5 give "0,-2,5".
        QStringList entries;
        entries.reserve(int(path.segments.size()));
        for (const PathSegment& entry : path.segments)
            entries.append((entry.reversed ? QStringLiteral("-") : QString()) + QString::number(entry.segment));
        return entries.join(QLatin1Char(','));
    }
    case 1:
        // Set on the paths whose outline winds as an inside.
        return path.orientation;
    default:
        return QString();
    }
}

} // namespace

PathSpreadsheetModel::PathSpreadsheetModel(QObject* parent)
    : BaseSpreadsheetModel(PathComponent,
                           {{QStringLiteral("Segments"), QStringLiteral("Interior")}, pathRows, pathCell}, parent)
{
}

// Without a parent the caller owns the model, as SpreadsheetPanel does when it passes it to
// swapModel.
BaseSpreadsheetModel* newSpreadsheetModel(Component component, QObject* parent)
{
    switch (component) {
    case PointComponent:
        return new BaseSpreadsheetModel(PointComponent,
                                        {{QStringLiteral("X"), QStringLiteral("Y")}, pointRows, pointCell}, parent);
    case SpanComponent:
        return new BaseSpreadsheetModel(SpanComponent,
                                        {{QStringLiteral("Pt A"), QStringLiteral("Out.X"), QStringLiteral("Out.Y"),
                                          QStringLiteral("In.X"), QStringLiteral("In.Y"), QStringLiteral("Pt B"),
                                          QStringLiteral("Type")},
                                         spanRows, spanCell},
                                        parent);
    case SegmentComponent:
        return new BaseSpreadsheetModel(SegmentComponent,
                                        {{QStringLiteral("Start Pt"), QStringLiteral("End Pt"),
                                          QStringLiteral("Start Span"), QStringLiteral("End Span"),
                                          QStringLiteral("Span Count")},
                                         segmentRows, segmentCell},
                                        parent);
    case PathComponent:
        return new PathSpreadsheetModel(parent);
    default:
        return nullptr;
    }
}

QVariant PathSpreadsheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Qt's default header text for a section is its number plus one, so section 2 shows 3 where
    // the base would give an empty text. The 2 is the number of headers set in the constructor and
    // must change with it.
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && (section < 0 || section >= 2))
        return QAbstractItemModel::headerData(section, orientation, role);
    return BaseSpreadsheetModel::headerData(section, orientation, role);
}

} // namespace krel::shapes
