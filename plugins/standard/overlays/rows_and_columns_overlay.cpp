/*
 * Splits the scene bounds into equal rows and columns, paints their lines and offers their
 * positions to snapping. The positions are worked out ahead of painting: joining a viewport, a
 * change of scene bounds or an edited count or margin runs rebuildPositions, which calls divide
 * once per axis. After that, paint reads only the line and margin lists, and snap only the snap
 * lists. Colours and tolerance live in members that parameterUpdated refreshes, so changing them
 * leaves the positions alone.
 */
#include "plugins/standard/overlays/rows_and_columns_overlay.h"

#include "studio/core/core.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/viewport/layer_snapping.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/raster/color.h"

#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace krel::standard {

const QByteArray RowsAndColumnsOverlay::TypeName = QByteArrayLiteral("krel.plugin.overlay.rows_and_columns");

namespace {

const unsigned int kRowsAndColumnsDirty = 130;
// Lengths are shown in the scene's length unit.
const unsigned int kSceneLengthUnits = 255;

// A scene coordinate mapped to a whole view row or column; false when it
// cannot be drawn (not finite or beyond the painter's integer range).
bool viewCoordinate(double scene, double scale, double translate, int* out)
{
    // Truncating puts the line on a whole view coordinate: scene 33.4 at scale 2 with translation
    // 10 gives 76.8, drawn at 76.
    const double v = std::trunc(scene * scale + translate);
    // The negated less-than also refuses NaN, which fails every comparison; converting such a
    // value to int would be undefined.
    if (!(std::fabs(v) < 2147483647.0))
        return false;
    *out = int(v);
    return true;
}

} // namespace

using namespace krel::rows;

const ParameterRow RowsAndColumnsOverlayRows[] = {
    {RowsAndColumnsOverlay::RowCountParameter, plain("Row Count")},
    {RowsAndColumnsOverlay::ColumnCountParameter, plain("Column Count")},
    {RowsAndColumnsOverlay::RowMarginParameter, plain("Row Margin"), int(kSceneLengthUnits)},
    {RowsAndColumnsOverlay::ColumnMarginParameter, plain("Column Margin"), int(kSceneLengthUnits)},
    {RowsAndColumnsOverlay::LineColorParameter, plain("Line Color")},
    {RowsAndColumnsOverlay::MarginColorParameter, plain("Margin Color")},
    {RowsAndColumnsOverlay::ToleranceParameter, key("krel.layer.grid.tolerence")},
};

RowsAndColumnsOverlay::RowsAndColumnsOverlay(QObject* parent)
    : WithParameterRows(RowsAndColumnsOverlayRows, TypeName, parent)
{
}
RowsAndColumnsOverlay::~RowsAndColumnsOverlay() = default;

void RowsAndColumnsOverlay::init()
{
    // The count parameters have a lower bound of 1 but no upper one, so the cap is applied later,
    // in countOf and again in divide.
    ViewportLayer::init();
    addParameter(IntegerParameter::createBoundedMin(RowCountParameter, 3, 1, kRowsAndColumnsDirty));
    addParameter(IntegerParameter::createBoundedMin(ColumnCountParameter, 3, 1, kRowsAndColumnsDirty));
    addParameter(DoubleParameter::createBoundedMin(RowMarginParameter, 20.0, 0.0, kRowsAndColumnsDirty));
    addParameter(DoubleParameter::createBoundedMin(ColumnMarginParameter, 20.0, 0.0, kRowsAndColumnsDirty));
    // The starting colours and tolerance come from the member initialisers, so the parameters and
    // what paint and snap use agree before any edit arrives.
    Color line;
    line.fromQColor(m_lineColor);
    addParameter(new ColorParameter(LineColorParameter, line, kRowsAndColumnsDirty));
    Color margin;
    margin.fromQColor(m_marginColor);
    addParameter(new ColorParameter(MarginColorParameter, margin, kRowsAndColumnsDirty));
    addParameter(DoubleParameter::createBoundedMin(ToleranceParameter, m_tolerance, 0.0, kRowsAndColumnsDirty));
}

int RowsAndColumnsOverlay::category() const { return 3; }

void RowsAndColumnsOverlay::paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
                                  const bounds_d&)
{
    ViewportController* c = viewport();
    if (!c || !painter)
        return;
    const trans_affine v = c->hierarchyTransform() * transform;
    const double width = double(rows.width());
    const double height = double(rows.height());
    QPen pen(m_lineColor, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A cosmetic pen keeps its width in device pixels under any painter transform.
    pen.setCosmetic(true);

    // A column needs only the x scale and translation and runs the full height of the raster,
    // beyond the scene's own edges. Positions that viewCoordinate refuses are skipped, and the
    // rest are still drawn.
    auto drawColumns = [&](const std::vector<double>& xs) {
        int x = 0;
        for (double scene : xs)
            if (viewCoordinate(scene, v.sx, v.tx, &x))
                painter->drawLine(QLineF(x, 0, x, height));
    };
    auto drawRows = [&](const std::vector<double>& ys) {
        int y = 0;
        for (double scene : ys)
            if (viewCoordinate(scene, v.sy, v.ty, &y))
                painter->drawLine(QLineF(0, y, width, y));
    };

    painter->setPen(pen);
    drawColumns(m_columns.lines);
    drawRows(m_rows.lines);
    // The margin lines come second, so where one falls on the same pixels as a division line it is
    // painted over it.
    pen.setColor(m_marginColor);
    painter->setPen(pen);
    drawColumns(m_columns.margins);
    drawRows(m_rows.margins);
}

void RowsAndColumnsOverlay::layoutParameters(AbstractParameterModel* model, ParameterLayout* layout)
{
    if (!model || !layout)
        return;
    auto* group = new ParameterViewGroup(model, translateString(TypeName));
    // This list sets the order on the sheet, independent of the ids, so that each count is
    // followed by its margin.
    for (unsigned int id : {RowCountParameter, RowMarginParameter, ColumnCountParameter, ColumnMarginParameter,
                            LineColorParameter, MarginColorParameter, ToleranceParameter})
        group->addParameter(id);
    layout->addWidget(group);
}

void RowsAndColumnsOverlay::removedFromViewport(ViewportController* controller)
{
    // Undoes the registration made in addedToViewport, so that the snap manager does not keep this
    // layer as a source after it has left the viewport.
    ViewportLayer::removedFromViewport(controller);
    if (controller && controller->snapManager())
        controller->snapManager()->removeSnapSource(this);
}

void RowsAndColumnsOverlay::parameterUpdated(unsigned int id, const QVariant& value)
{
    switch (id) {
    case RowCountParameter:
    case ColumnCountParameter:
    case RowMarginParameter:
    case ColumnMarginParameter:
        // The passed value is not used here: counts and margins are read back through
        // parameterValue, and both axes are rebuilt whichever one changed.
        rebuildPositions();
        break;
    case LineColorParameter:
        m_lineColor = QColor(value.value<Color>());
        break;
    case MarginColorParameter:
        m_marginColor = QColor(value.value<Color>());
        break;
    case ToleranceParameter:
        m_tolerance = value.toDouble();
        break;
    default:
        break;
    }
    requestRedraw(bounds_i());
}

void RowsAndColumnsOverlay::sceneBoundsDidChange(const bounds_d&)
{
    rebuildPositions();
}

void RowsAndColumnsOverlay::addedToViewport(ViewportController* controller)
{
    ViewportLayer::addedToViewport(controller);
    if (controller && controller->snapManager())
        controller->snapManager()->addSnapSource(this);
    rebuildPositions();
}

void RowsAndColumnsOverlay::snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller)
{
    if (!isEnabled() || !controller)
        return;
    // The tolerance is divided by the view scale to compare it with scene distances: 5 at scale 2
    // reaches 2.5 scene units, so the reach on screen stays the same at any zoom.
    const double t = m_tolerance / controller->scale();
    const bounds_i visible = visibleBounds();
    // The first position within reach wins, not the nearest: positions are
    // kept in drawing order, edges and margins of one division together.
    for (double x : m_columns.snaps) {
        // With a margin of 3 and a reach of 5, a point at 4 takes the edge at 0 although the
        // margin line at 3 is nearer. The strict comparison means a tolerance of 0 matches
        // nothing.
        if (std::fabs(point.x - x) < t) {
            // Only x moves onto the line and y stays the point's own. The rows are tested
            // separately below, so one point can lead to both a column and a row offer.
            offerVisibleLine(results, visible, point_d(x, point.y), point, QStringLiteral("Column"), point.x - x, 90, t);
            break;
        }
    }
    for (double y : m_rows.snaps) {
        if (std::fabs(point.y - y) < t) {
            offerVisibleLine(results, visible, point_d(point.x, y), point, QStringLiteral("Row"), point.y - y, 0, t);
            break;
        }
    }
}

void RowsAndColumnsOverlay::rebuildPositions()
{
    rebuildPositions(sceneBounds());
}

void RowsAndColumnsOverlay::rebuildPositions(const bounds_d& bounds)
{
    m_columns = divide(bounds.x1, bounds.x2, countOf(ColumnCountParameter), marginOf(ColumnMarginParameter));
    m_rows = divide(bounds.y1, bounds.y2, countOf(RowCountParameter), marginOf(RowMarginParameter));
    requestRedraw(bounds_i());
}

// Walks the span in half parts, so each centre is passed on the way to the next edge. For 0 to 300
// with count 3 and margin 20 the half part is 50: lines are 0, 100, 200, 300, margins are 20, 80,
// 120, 180, 220, 280, and snaps begin 0, 20, 50, 80, 100.
DivisionPositions RowsAndColumnsOverlay::divide(double from, double to, int count, double margin)
{
    DivisionPositions out;
    double x = from;
    out.snaps.push_back(x);
    out.lines.push_back(x);
    // Whole units decide whether the span is used up, so a span ending on a
    // fraction (349.5) gets no extra division from rounding.
    if (!(std::ceil(x) < to))
        return out;
    const int n = std::clamp(count, 1, MaxDivisions);
    // A negative, NaN or infinite margin counts as none. A margin wider than half a part is kept
    // as it is, and the part's two margin lines then change places, so snaps need not be
    // ascending.
    const double m = margin > 0 && std::isfinite(margin) ? margin : 0.0;
    const double step = (to - from) / n * 0.5;
    // One first edge, then four positions per part with margins or two without: three parts need
    // 13 or 7.
    out.snaps.reserve(size_t(1) + size_t(n) * (m > 0 ? 4 : 2));
    out.lines.reserve(size_t(1) + size_t(n));
    if (m > 0)
        out.margins.reserve(size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        if (m > 0) {
            out.snaps.push_back(x + m);
            out.margins.push_back(x + m);
            x += step;
            out.snaps.push_back(x);
            x += step;
            // By now x is the part's end edge, so the end margin is measured back from it.
            out.snaps.push_back(x - m);
            out.margins.push_back(x - m);
        } else {
            x += step;
            out.snaps.push_back(x);
            x += step;
        }
        out.snaps.push_back(x);
        out.lines.push_back(x);
    }
    return out;
}

int RowsAndColumnsOverlay::countOf(unsigned int id) const
{
    const double v = parameterValue(id).toDouble();
    // NaN fails this test too and gives 1, as does a value that is not a number, which QVariant
    // reads as 0.
    if (!(v >= 1.0))
        return 1;
    // Compared before the cast, because converting a double beyond the int range is undefined.
    return v >= double(MaxDivisions) ? MaxDivisions : int(v);
}

double RowsAndColumnsOverlay::marginOf(unsigned int id) const
{
    return parameterValue(id).toDouble();
}

} // namespace krel::standard
