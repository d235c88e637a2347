/*
 * Draws an evenly spaced grid of lines across the view and offers grid lines to the snap manager.
 * init() registers the colour, cell size, offset and tolerance as parameters, parameterUpdated()
 * copies each new value into the shared Impl, and paint() and snap() read their settings from
 * there. paint() works in view pixels and changes the spacing with the zoom, while snap() works in
 * scene units with the stored cell, so when zoomed out a snap can land between two drawn lines.
 * The layer is a snap source from addedToViewport() until removedFromViewport().
 */
#include "studio/viewport/grid_layer.h"

#include "studio/core/core.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/viewport/layer_snapping.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/viewport_controller.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <cmath>

namespace krel {

const QByteArray GridLayer::TypeName = QByteArrayLiteral("krel.layer.grid");

namespace {

const unsigned int kGridDirty = 130;

const char* gridNameId(unsigned int id)
{
    switch (id) {
    case 0:
        return "krel.layer.grid.color";
    case 1:
        return "krel.layer.grid.size";
    case 2:
        return "krel.layer.grid.offset";
    case 3:
        return "krel.layer.grid.tolerence";
    default:
        return nullptr;
    }
}

// The multiple of step nearest to v (halves away from zero), measured
// from the line through the offset.
double nearestGridLine(double d, double step) { return roundAway(d / step) * step; }

} // namespace

// Size and offset are in scene units; the tolerance is in view pixels, since snap() divides it by
// the view scale.
struct GridLayer::Impl
{
    point_d size = point_d(80, 80);
    point_d offset = point_d(0, 0);
    double tolerance = 15.0;
    QColor color = QColor(Qt::black);
};

GridLayer::GridLayer(QObject* parent) : ViewportLayer(TypeName, parent), d(std::make_unique<Impl>()) {}
GridLayer::~GridLayer() = default;

void GridLayer::init()
{
    ViewportLayer::init();
    Color c;
    c.fromQColor(d->color);
    // The ids given here must match the cases in gridNameId() and parameterUpdated(); the id, not
    // the order of these calls, ties a value to its field.
    addParameter(new ColorParameter(0, c, kGridDirty));
    addParameter(new PointDParameter(2, d->offset, kGridDirty));
    auto* size = new PointDParameter(1, d->size, kGridDirty);
    // snap() divides by the cell size and parameterUpdated() stores it as it arrives, so the lower
    // bound is placed on the parameter itself.
    size->setMinimum(1.0);
    addParameter(size);
    addParameter(DoubleParameter::createBoundedMin(3, d->tolerance, 0.0, kGridDirty));
}

int GridLayer::category() const { return 3; }

void GridLayer::paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
                      const bounds_d&)
{
    ViewportController* c = viewport();
    if (!c)
        return;
    QPen pen(d->color, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter->setPen(pen);

    const trans_affine t = c->hierarchyTransform() * transform;
    // Mapping one cell gives both the spacing in pixels and a corner that the lines must pass
    // through.
    const bounds_d cell = t.mapBounds(
        bounds_d(d->offset.x, d->offset.y, d->offset.x + d->size.x, d->offset.y + d->size.y));
    double w = cell.x2 - cell.x1;
    double h = cell.y2 - cell.y1;
    const double s = c->scale();
    // With a cell of 80 and a transform of matching scale, scale 10 turns 800 pixels into lines
    // every 80, and scale 0.5 turns 40 pixels into lines every 400.
    if (s >= 10) {
        w *= 0.1;
        h *= 0.1;
    } else if (s < 0.7) {
        w *= 10;
        h *= 10;
        if (s < 0.1) {
            w *= 100;
            h *= 100;
        }
    }
    const int width = int(rows.width());
    const int height = int(rows.height());
    // A zero or non-finite spacing draws nothing on that axis: every
    // comparison with NaN fails and a zero step would never advance.
    if (w > 0 && std::isfinite(w) && std::isfinite(cell.x1)) {
        // The remainder lies within half a step of zero, so taking off one more step starts left
        // of the view while staying in phase with the cell. For x1 = 205 and w = 80 it is -35, and
        // lines fall at -115, -35, 45, 125 and 205.
        for (double x = std::remainder(cell.x1, w) - w; x < width; x += w)
            painter->drawLine(QLineF(double(int(x)), 0, double(int(x)), height));
    }
    if (h > 0 && std::isfinite(h) && std::isfinite(cell.y1)) {
        for (double y = std::remainder(cell.y1, h) - h; y < height; y += h)
            painter->drawLine(QLineF(0, double(int(y)), width, double(int(y))));
    }
}

QVariant GridLayer::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        if (const char* name = gridNameId(id))
            return translateString(QByteArray(name));
    }
    return ViewportLayer::parameterData(id, role);
}

void GridLayer::removedFromViewport(ViewportController* controller)
{
    ViewportLayer::removedFromViewport(controller);
    if (controller && controller->snapManager())
        controller->snapManager()->removeSnapSource(this);
}

void GridLayer::parameterUpdated(unsigned int id, const QVariant& value)
{
    switch (id) {
    case 0:
        d->color = QColor(value.value<Color>());
        break;
    case 1:
        d->size = value.value<point_d>();
        break;
    case 2:
        d->offset = value.value<point_d>();
        break;
    case 3:
        d->tolerance = value.toDouble();
        break;
    default:
        return;
    }
    requestRedraw(bounds_i());
}

void GridLayer::addedToViewport(ViewportController* controller)
{
    ViewportLayer::addedToViewport(controller);
    if (controller && controller->snapManager())
        controller->snapManager()->addSnapSource(this);
}

void GridLayer::snap(const point_d p, QVector<SnapResult>& results, ViewportController* controller)
{
    if (!isEnabled() || !controller)
        return;
    // Dividing by the scale keeps the reach constant on screen: 15 pixels at scale 2 are 7.5 scene
    // units.
    const double t = d->tolerance / controller->scale();
    const bounds_i visible = visibleBounds();
    const QString label = QStringLiteral("Grid");
    const double dx = p.x - d->offset.x;
    // For dx = 150 and a step of 80 the nearest line is 160, 10 away, which is within a reach of
    // 15; dx = 130 also gives 160, but 30 away, and offers nothing.
    const double cx = nearestGridLine(dx, d->size.x);
    if (std::fabs(cx - dx) < t)
        offerVisibleLine(results, visible, point_d(d->offset.x + cx, p.y), p, label, std::fabs(cx - dx), 90, t);
    const double dy = p.y - d->offset.y;
    const double cy = nearestGridLine(dy, d->size.y);
    if (std::fabs(cy - dy) < t)
        offerVisibleLine(results, visible, point_d(p.x, d->offset.y + cy), p, label, std::fabs(cy - dy), 0, t);
}

point_d GridLayer::gridSize() const { return d->size; }
point_d GridLayer::offset() const { return d->offset; }
double GridLayer::tolerance() const { return d->tolerance; }
QColor GridLayer::color() const { return d->color; }

} // namespace krel
