/*
 * Paints a graphic and its descendants in walk order, each one as brush-filled painter paths or,
 * when its material uses a pattern, as one image. `paint` resolves each graphic's material and
 * device transform into the shared `Impl`, and `createBrush`, the two stroke path builders and
 * `paintToRaster` read them from there, so they depend on `paint` having set them first. Geometry
 * and brushes are mapped to painter coordinates here, which is why the painter's own transform is
 * never changed. Stroke outlines come from the shared stroke chains through a small sink that
 * turns AGG vertices into a QPainterPath.
 */
#include "kernel/render/virudi_qpainter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "kernel/raster/raster.h"
#include "kernel/render/adv_compound_shape_stroke.h"
#include "kernel/render/graphic_renderer.h"
#include "kernel/render/path_converter.h"
#include "kernel/render/stroke_pipelines.h"

#include <QtGui/QBrush>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

#include <cmath>
#include <unordered_set>

namespace krel {

namespace {

// QTransform takes its entries as m11, m12, m21, m22, dx, dy and computes x' = m11*x + m21*y + dx.
// AGG computes x' = sx*x + shx*y + tx, so `shy` goes before `shx`; swapping the two would reverse
// rotations.
QTransform toQTransform(const trans_affine& m)
{
    return QTransform(m.sx, m.shy, m.shx, m.sy, m.tx, m.ty);
}

// An all-zero matrix, translation included, marks a fill transform that was not set; identity does
// not count as zero. NaN entries fail the comparisons and so count as set.
bool isZero(const trans_affine& m)
{
    const double e = 1e-14;
    return std::fabs(m.sx) <= e && std::fabs(m.shy) <= e && std::fabs(m.shx) <= e && std::fabs(m.sy) <= e &&
           std::fabs(m.tx) <= e && std::fabs(m.ty) <= e;
}

// Collects a vertex source's outline into a painter path: move-to, line-to
// (or the end of a pending cubic), cubic control points, and end-of-polygon
// as a closed subpath.
class PainterPathSink {
public:
    // Keeps a reference, so the path must outlive the sink. Several `add_path` calls append to the
    // same path.
    explicit PainterPathSink(QPainterPath& path) : m_path(path) {}

    template <class VertexSource>
    void add_path(VertexSource& source, unsigned pathId)
    {
        double x = 0.0;
        double y = 0.0;
        QPointF controls[2];
        // Counts the control points held back for the cubic being read. A cubic arrives as two
        // curve4 vertices and then a line_to with its end point: curve4 A, curve4 B, line_to C
        // becomes cubicTo(A, B, C), whereas a line_to with nothing pending is a plain line.
        int pending = 0;
        source.rewind(pathId);
        for (unsigned cmd = source.vertex(&x, &y); !agg::is_stop(cmd); cmd = source.vertex(&x, &y)) {
            if (agg::is_move_to(cmd)) {
                m_path.moveTo(x, y);
                pending = 0;
            } else if (cmd == agg::path_cmd_line_to) {
                if (pending == 2)
                    m_path.cubicTo(controls[0], controls[1], QPointF(x, y));
                else
                    m_path.lineTo(x, y);
                pending = 0;
            } else if (cmd == agg::path_cmd_curve4) {
                if (pending < 2)
                    controls[pending++] = QPointF(x, y);
            } else if (agg::is_end_poly(cmd)) {
                m_path.closeSubpath();
            }
        }
    }

private:
    QPainterPath& m_path;
};

// One pattern, in the fill or in the stroke, is enough to send the whole graphic to the raster
// route, even if its other part is a flat colour.
bool paintsWithPattern(const Material& m)
{
    return m.fill() == PatternFill || m.strokeFill() == PatternFill;
}

} // namespace

// State behind the painter. The plain members hold what the setters were given and last across
// `paint` calls; the `working` ones, `deviceTransform` and `strokeScale` are rewritten while
// painting.
class VirudiQPainter::Impl {
public:
    explicit Impl(QPainter* p) : painter(p) {}

    void createBrush(const trans_affine& fillTransform, const MaterialFill& fill, const bounds_base<double>& bounds);
    QPainterPath basicStrokePath(Graphic* graphic, const Material& material);
    QPainterPath dashedStrokePath(Graphic* graphic, const IntVariable* dashes, const Material& material);

    trans_affine paintTransform;
    trans_affine deviceTransform;
    trans_affine strokeTransform;
    trans_affine fillTransform;
    trans_affine workingStrokeTransform;
    trans_affine workingFillTransform;
    Material material;
    Material workingMaterial;
    QPainter* painter = nullptr;
    int dpi = 72;
    double strokeScale = 1.0;
    bool scaleStrokes = true;
};

// Sets the painter's brush for one fill. `bounds` is in the graphic's own coordinates and `F` maps
// the fill's space into them; the device transform is applied after it, so the brush follows the
// geometry.
void VirudiQPainter::Impl::createBrush(const trans_affine& F, const MaterialFill& fill, const bounds_d& bounds)
{
    trans_affine placed = F;
    if (isZero(F) && fill.type != ColorFill)
        placed = fill.defaultTransform(bounds);
    QBrush brush;
    switch (fill.type) {
    case ColorFill:
        brush = QBrush(QColor(fill.color), Qt::SolidPattern);
        break;
    case GradientFill: {
        // The gradient is defined on the unit line from x = 0 to x = 1 and `placed` stretches it.
        // With a scale of 200 and a shift of 10, a stop at 0.25 lands at x = 60 in the graphic
        // before the device transform.
        QLinearGradient gradient(0.0, 0.0, 1.0, 0.0);
        for (const Gradient::StopData& stop : fill.gradient.stops)
            gradient.setColorAt(stop.position, QColor(stop.color));
        brush = QBrush(gradient);
        brush.setTransform(toQTransform(placed * deviceTransform));
        break;
    }
    // `paint` sends materials with a pattern to the raster route, so from there this case is
    // reached by a path whose own "fill" value is a pattern.
    case PatternFill:
        brush = QBrush(fill.pattern.raster().toQImage());
        painter->setBrushOrigin(QPointF(bounds.x1, bounds.y1));
        brush.setTransform(toQTransform(deviceTransform));
        break;
    default:
        return;
    }
    painter->setBrush(brush);
}

// Builds the outline at per-point widths. The shape gets half the stroke width, already scaled
// (thickness 4 at stroke scale 2 gives 4 either side), and the "thickness" variable, or null when
// the graphic has none.
QPainterPath VirudiQPainter::Impl::basicStrokePath(Graphic* graphic, const Material& m)
{
    const Stroke& stroke = m.stroke();
    const DoubleVariable* widths = graphic->variableIfExists<double>("thickness", PointComponent);
    adv_compound_shape_stroke shape(graphic, widths, stroke.thickness() * 0.5 * strokeScale, deviceTransform, 1.0);
    QPainterPath result;
    // QPainterPath defaults to odd-even filling, which would punch holes wherever pieces of the
    // outline overlap.
    result.setFillRule(Qt::WindingFill);
    PainterPathSink sink(result);
    addOffsetStrokesTo(sink, shape, stroke);
    return result;
}

// Builds a constant-width outline, with segments sorted by the "dash" variable: above 0 dashed,
// exactly 0 solid, negative in neither group. Without the variable every segment is dashed.
QPainterPath VirudiQPainter::Impl::dashedStrokePath(Graphic* graphic, const IntVariable* dashes, const Material& m)
{
    const Stroke& stroke = m.stroke();
    QPainterPath result;
    result.setFillRule(Qt::WindingFill);
    PainterPathSink sink(result);
    const double w = strokeScale * stroke.thickness();
    // Relative dash lengths count in stroke widths: thickness 3 at stroke scale 2 gives a unit of
    // 6, so a dash of 2 runs 12 painter units. Otherwise the lengths are used as they are.
    const double unit = stroke.dashMode() == Stroke::Relative ? w : 1.0;

    VertexPath dashed;
    for (const Segment& segment : graphic->segments)
        if (!dashes || dashes->value(segment.index) > 0)
            PathConverter::segmentToAgg(segment, dashed, deviceTransform, 0.0);
    addDashedStrokeTo(sink, dashed, stroke, w, unit, agg::curve_div);

    if (dashes) {
        VertexPath solid;
        for (const Segment& segment : graphic->segments)
            if (dashes->value(segment.index) == 0)
                PathConverter::segmentToAgg(segment, solid, deviceTransform, 0.0);
        // The solid part joins the same path as the dashes, so a single draw covers their overlaps
        // once; two draws would darken them with a translucent brush.
        addSolidStrokeTo(sink, solid, stroke, w);
    }
    return result;
}

VirudiQPainter::VirudiQPainter(QPainter* painter) : d(std::make_unique<Impl>(painter)) {}

// Defined here because unique_ptr needs the complete `Impl` to delete it, and the header only
// declares it.
VirudiQPainter::~VirudiQPainter() = default;

void VirudiQPainter::setMaterial(const Material& material)
{
    d->material = material;
}

void VirudiQPainter::setFillTransform(const trans_affine& t)
{
    d->fillTransform = t;
}

void VirudiQPainter::setStrokeTransform(const trans_affine& t)
{
    d->strokeTransform = t;
}

void VirudiQPainter::setScaleStrokes(bool on)
{
    d->scaleStrokes = on;
}

bool VirudiQPainter::scaleStroked() const
{
    return d->scaleStrokes;
}

void VirudiQPainter::setDPI(int dpi)
{
    d->dpi = dpi;
}

// Works in two passes over the walk: the first finds the graphics that take the raster route, the
// second paints the rest in order and skips what lies inside one of those.
void VirudiQPainter::paint(Graphic* root, const trans_affine& P) const
{
    Impl& s = *d;
    if (!s.painter)
        return;
    // Strokes are filled outlines, so an active pen would trace an extra line around every path
    // drawn.
    s.painter->setPen(Qt::NoPen);
    s.paintTransform = P;
    s.strokeScale = 1.0;
    if (s.scaleStrokes) {
        double sx = 1.0;
        double sy = 1.0;
        // The cast reaches AGG's `scaling`, which reports a matrix's scales; the derived class
        // uses that name for building a scaling matrix. Only the vertical scale of `P` counts: a
        // scale of 2 by 3 widens strokes by 3, and the graphics' own transforms do not contribute.
        static_cast<const agg::trans_affine&>(P).scaling(&sx, &sy);
        s.strokeScale = sy;
    }
    if (!root)
        return;

    GraphicHierarchyIterator walk(root);
    // A graphic that goes to the raster route draws its descendants into
    // its raster as well, so they are not painted again by the vector route
    // (whether they come before or after it in the walk).
    std::unordered_set<const Graphic*> rastered;
    for (const GraphicHierarchyIterator::Entry& e : walk.entries) {
        const Graphic* g = e.graphic;
        // The material must be resolved exactly as in the second pass. If the two differed,
        // descendants could be painted twice or left out.
        if (paintsWithPattern(g->material.inherit() ? s.material : g->material))
            rastered.insert(g);
    }
    // Starts at the parent, so a rastered graphic is not skipped on its own account, and stops
    // climbing once `root` has been tested.
    auto insideRastered = [&](const Graphic* g) {
        for (const Graphic* a = g->parent; a; a = a == root ? nullptr : a->parent)
            if (rastered.count(a))
                return true;
        return false;
    };

    for (const GraphicHierarchyIterator::Entry& e : walk.entries) {
        Graphic* g = e.graphic;
        if (!rastered.empty() && insideRastered(g))
            continue;
        s.deviceTransform = g->globalTransform() * P;
        s.workingMaterial = g->material.inherit() ? s.material : g->material;
        const Material& wm = s.workingMaterial;

        if (paintsWithPattern(wm)) {
            // The raster route gets the parent's transform because the renderer applies the
            // graphic's own; `deviceTransform` already contains both.
            paintToRaster(g, g->parent ? g->parent->globalTransform() * P : P);
            continue;
        }

        if (wm.fill() != NoFill) {
            s.painter->setBrush(Qt::NoBrush);
            const ColorVariable* colors = g->variableIfExists<Color>("color", PathComponent);
            const MaterialFillVariable* fills = g->variableIfExists<MaterialFill>("fill", PathComponent);
            const TransformVariable* transforms = g->variableIfExists<trans_affine>("transform", PathComponent);
            for (std::size_t i = 0; i < g->paths.size(); ++i) {
                const Path& path = g->paths[i];
                // Paths with `orientation` false get no fill of their own.
                if (!path.orientation)
                    continue;
                // A per-path transform beats the graphic's, which beats the painter's default. If
                // the result is all zero, `createBrush` places the fill by the path's bounds.
                s.workingFillTransform = g->inheritFillTransform ? s.fillTransform : g->fillTransform;
                if (transforms)
                    s.workingFillTransform = transforms->value(i);
                // Per-path fills are consulted only when the material itself has a fill, and an
                // entry marked inherited keeps the material's. A NoFill entry skips just that
                // path.
                MaterialFill style = wm.fillData();
                if (fills && !fills->value(i).inherit)
                    style = fills->value(i);
                if (style.type == NoFill)
                    continue;
                if (style.type == ColorFill) {
                    // The "color" variable is applied last, so it overrides the flat colour of a
                    // per-path fill too; gradients and patterns ignore it.
                    Color c = style.color;
                    if (colors && !colors->value(i).inherit)
                        c = colors->value(i);
                    s.painter->setBrush(QBrush(QColor(c), Qt::SolidPattern));
                } else {
                    s.createBrush(s.workingFillTransform, style, path.bounds);
                }
                s.painter->drawPath(PathConverter::pathToQPainterPath(path, s.deviceTransform));
            }
        }

        if (wm.strokeFill() != NoFill) {
            s.workingStrokeTransform = g->inheritStrokeTransform ? s.strokeTransform : g->strokeTransform;
            const IntVariable* dashes = g->variableIfExists<int>("dash", SegmentComponent);
            const Stroke& stroke = wm.stroke();
            // A dash list is required. Given one, a "dash" variable takes the dashed route even
            // when the mode is Solid; without one the variable has no effect.
            const bool dashed = !stroke.dashes().empty() && (stroke.dashMode() != Stroke::Solid || dashes);
            const QPainterPath outline = dashed ? s.dashedStrokePath(g, dashes, wm) : s.basicStrokePath(g, wm);
            // Stroke brushes are placed by the bounds of the whole graphic, so one gradient runs
            // across all its paths.
            s.createBrush(s.workingStrokeTransform, wm.strokeFillData(), g->bounds);
            s.painter->drawPath(outline);
        }
    }
}

void VirudiQPainter::paintToRaster(Graphic* g, const trans_affine& M) const
{
    const Impl& s = *d;
    if (!g || !s.painter)
        return;
    GraphicRenderer renderer;
    renderer.setFormat(RGBA8);
    renderer.setScaleStrokes(true);
    renderer.setMaterial(s.workingMaterial);

    // Sized by the bounds with strokes, so that strokes reaching beyond the
    // outline are not cut at the raster's edge.
    bounds_d B = s.deviceTransform.mapBounds(g->childrenBoundsWithStroke());
    // Written as a negated test so that NaN bounds fail along with inverted ones. Infinite bounds
    // must go too, since the sizes below are converted to integers.
    if (!(B.x2 >= B.x1 && B.y2 >= B.y1) || !std::isfinite(B.x1) || !std::isfinite(B.y1) ||
        !std::isfinite(B.x2) || !std::isfinite(B.y2))
        return;
    // Rounds outwards to whole pixels: 10.3 to 20.6 becomes 10 to 21, a raster 11 pixels wide.
    B.x1 = std::floor(B.x1);
    B.y1 = std::floor(B.y1);
    B.x2 = std::ceil(B.x2);
    B.y2 = std::ceil(B.y2);
    // Clamped while still a double, because converting a value beyond the range of unsigned is
    // undefined. The origin stays put, so an oversized graphic is cut at its right and bottom.
    const double w = std::min(std::trunc(B.x2 - B.x1), double(Raster::MaxDimension));
    const double h = std::min(std::trunc(B.y2 - B.y1), double(Raster::MaxDimension));
    if (!(w >= 1.0) || !(h >= 1.0))
        return;
    // Shifts the rounded corner to raster pixel (0, 0); the same corner is added back when the
    // image is drawn.
    const trans_affine Mp = M * trans_affine::translation(-B.x1, -B.y1);

    Raster raster(unsigned(w), unsigned(h), RGBA8, Color(0.0, 0.0, 0.0, 0.0, 0.0));
    if (raster.isNull())
        return;
    raster.setIsPremultiplied(true);
    renderer.render_pre(raster.buffer(), g, Mp, raster.bounds());
    // `copy()` gives the image pixels of its own, so a paint device that keeps it after the call
    // does not depend on `raster`, which is destroyed on return.
    s.painter->drawImage(QPointF(std::trunc(B.x1), std::trunc(B.y1)), raster.toQImage().copy());
}

} // namespace krel
