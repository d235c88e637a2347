/*
 * Repeats an input graphic over a centred grid or around a circle. evaluate first builds a base
 * transform shared by the copies, then adds a place for each one and passes the result to
 * CloneComposer, which is finished before the output is stored. The mode decides which parameters
 * are laid out, which loop runs and which handles are visible, and the three places must agree on
 * it. The gizmo layer maps parameters to handle positions and maps drags back by the inverse
 * formula, so a change to one direction needs the same change in the other.
 */
#include "plugins/shapes/clones/virudi_clone_node.h"

#include "plugins/shapes/clones/clone_support.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include "kernel/graphic/graphic.h"

#include <cmath>

namespace krel::shapes {

const QByteArray VirudiCloneNode::IdType = QByteArrayLiteral("krel.plugin.node.virudi_clone");

namespace {

constexpr ParameterRow VirudiCloneSheet[] = {
    {VirudiCloneNode::ModeParameter, common(CommonMode)},
    {VirudiCloneNode::PositionParameter, common(CommonCentre), LengthUnits},
    {VirudiCloneNode::WidthCountParameter, kindKey(".width_count")},
    {VirudiCloneNode::HeightCountParameter, kindKey(".height_count")},
    {VirudiCloneNode::CircleCountParameter, kindKey(".circle_count")},
    {VirudiCloneNode::GridWidthParameter, kindKey(".grid_width")},
    {VirudiCloneNode::GridHeightParameter, kindKey(".grid_height")},
    {VirudiCloneNode::RadiusParameter, common(CommonRadius)},
    {VirudiCloneNode::StartAngleParameter, common(CommonAngle), AngleUnits},
    {VirudiCloneNode::AlignParameter, kindKey(".align_to_circle")},
    {VirudiCloneNode::MergeParameter, kindKey(".merge_clones")},
    {VirudiCloneNode::PreRotateParameter, kindKey(".pre_rotate"), AngleUnits},
    {VirudiCloneNode::PreTranslateParameter, kindKey(".pre_translate"), LengthUnits},
};

} // namespace

VirudiCloneNode::VirudiCloneNode() : ParameterSheetNode<SceneNode>(IdType, VirudiCloneSheet, VectorInput) {}

void VirudiCloneNode::addOwnParameters()
{
    addDataPort(portWithEmptyData(DataGraphic, InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
    // The mode carries layout flags where the other parameters carry value flags, because changing
    // it changes the set of rows that layoutParameters lists.
    addParameter(new OptionParameter(ModeParameter,
                                     translatedOptions(IdType + ".modes", {QStringLiteral("Grid"),
                                                                           QStringLiteral("Circle")}),
                                     GridMode, LayoutDirtyFlags));
    addParameter(new PointDParameter(PositionParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(WidthCountParameter, 3, 1, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(HeightCountParameter, 3, 1, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CircleCountParameter, 8, 1, ValueDirtyFlags));
    addParameter(new DoubleParameter(GridWidthParameter, 200.0, ValueDirtyFlags));
    addParameter(new DoubleParameter(GridHeightParameter, 200.0, ValueDirtyFlags));
    addParameter(new DoubleParameter(RadiusParameter, 100.0, ValueDirtyFlags));
    addParameter(new DoubleParameter(StartAngleParameter, 0.0, ValueDirtyFlags));
    addParameter(new BoolParameter(AlignParameter, true, ValueDirtyFlags));
    addParameter(new BoolParameter(MergeParameter, false, ValueDirtyFlags));
    addParameter(new DoubleParameter(PreRotateParameter, 0.0, ValueDirtyFlags));
    addParameter(new PointDParameter(PreTranslateParameter, point_d(0.0, 0.0), ValueDirtyFlags));
}

void VirudiCloneNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (!cache)
        return;
    // Any value other than GridMode counts as the circle, here as in evaluate and layoutHandles,
    // so a stray value still gives matching rows, copies and handles.
    if (cache->integerValue(ModeParameter) != GridMode)
        addIdsGroup(cache, layout, IdType,
                    {ModeParameter, MergeParameter, PositionParameter, PreTranslateParameter, PreRotateParameter,
                     RadiusParameter, CircleCountParameter, StartAngleParameter, AlignParameter});
    else
        addIdsGroup(cache, layout, IdType,
                    {ModeParameter, MergeParameter, PositionParameter, PreTranslateParameter, PreRotateParameter,
                     GridWidthParameter, GridHeightParameter, WidthCountParameter, HeightCountParameter});
}

void VirudiCloneNode::initDefaultConnection(void* upstream, NodeCache* cache)
{
    SceneNode::initDefaultConnection(upstream, cache);
    const bounds_d* b = connectedCloneBounds(upstream);
    if (!b)
        return;
    const double w = b->width();
    const double h = b->height();
    setParameterValue(PositionParameter, QVariant::fromValue(cloneCentre(*b)));
    // With the default three columns the step is half of 2.2 widths. For a width of 100 the grid
    // is 220 wide, the columns stand 110 apart and neighbours leave a gap of 10; rows work the
    // same way with the height.
    setParameterValue(GridWidthParameter, 2.2 * w);
    setParameterValue(GridHeightParameter, 2.2 * h);
    setParameterValue(RadiusParameter, 1.2 * w);
}

void VirudiCloneNode::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    const Graphic& source = cloneSourceOf(cache, InputPort);
    Graphic* output = newCloneOutput(this);
    const bool merge = cache->boolValue(MergeParameter);
    const point_d p = cache->pointValue(PositionParameter);
    const point_d q = cache->pointValue(PreTranslateParameter);
    // The angle parameters are in degrees, while the rotation and the cos and sin calls below take
    // radians.
    const double a = cache->doubleValue(PreRotateParameter) * M_PI / 180.0;
    const bounds_d& sb = source.bounds;
    // Invalid bounds have no usable centre, so the origin stands in and the base shifts by the
    // pre-translation alone. Otherwise the centre lands on q, and the rotations that follow swing
    // that offset around the origin.
    const point_d c = sb.isValid() ? point_d(sb.x1 + (sb.x2 - sb.x1) * 0.5, sb.y1 + (sb.y2 - sb.y1) * 0.5)
                                   : point_d(0.0, 0.0);
    // The source's own transform, then the pre-translation taking its centre
    // to the origin, then the pre-rotation; each clone adds its place.
    const trans_affine base = source.m_transform * trans_affine::translation(q.x - c.x, q.y - c.y)
                              * trans_affine::rotation(a);
    const std::uint64_t weight = clonePointWeight(source);
    CloneComposer composer(source, *output, merge);

    if (cache->integerValue(ModeParameter) != GridMode) {
        const qint64 n = cache->integerValue(CircleCountParameter);
        const double r = cache->doubleValue(RadiusParameter);
        const double s = cache->doubleValue(StartAngleParameter) * M_PI / 180.0;
        const bool align = cache->boolValue(AlignParameter);
        if (n > 0 && withinCloneBudget(std::uint64_t(n), weight, IdType)) {
            // Dividing by n rather than n - 1 keeps the last copy off the first: 8 copies stand 45
            // degrees apart and end at 315.
            const double step = 2.0 * M_PI / double(n);
            for (qint64 i = 0; i < n; ++i) {
                const double theta = double(i) * step;
                trans_affine t = base;
                // The turn must come before the move to the circle, or it would swing the copy
                // around the origin instead of turning it in place. It uses theta without the
                // start angle: with 4 copies and a start angle of 90, the second copy sits at 180
                // degrees but is turned by 90.
                if (align)
                    t = t * trans_affine::rotation(theta);
                t = t * trans_affine::translation(p.x + r * std::cos(theta + s), p.y + r * std::sin(theta + s));
                composer.add(t);
            }
        }
    } else {
        const qint64 nx = cache->integerValue(WidthCountParameter);
        const qint64 ny = cache->integerValue(HeightCountParameter);
        const double w = cache->doubleValue(GridWidthParameter);
        const double h = cache->doubleValue(GridHeightParameter);
        // Both counts are known to be positive before the casts, so a negative count cannot become
        // a huge unsigned one. The budget is checked on the product, before a single copy is made.
        if (nx > 0 && ny > 0 && withinCloneBudget(std::uint64_t(nx) * std::uint64_t(ny), weight, IdType)) {
            // The outer columns lie on the grid's edges: a width of 200 with 3 columns gives a
            // step of 100 and an offset of 100, hence -100, 0 and 100 around the position. A
            // single column would divide by zero, so its step and offset are 0 and it sits on the
            // position itself.
            const double columnStep = nx >= 2 ? w / double(nx - 1) : 0.0;
            const double columnOffset = nx >= 2 ? w / 2.0 : 0.0;
            const double rowStep = ny >= 2 ? h / double(ny - 1) : 0.0;
            const double rowOffset = ny >= 2 ? h / 2.0 : 0.0;
            // Copies are added row by row, which fixes their order in the output.
            for (qint64 j = 0; j < ny; ++j)
                for (qint64 i = 0; i < nx; ++i)
                    composer.add(base * trans_affine::translation(p.x + double(i) * columnStep - columnOffset,
                                                                  p.y + double(j) * rowStep - rowOffset));
        }
    }
    // Reached even when the counts or the budget ruled out copies, so the output port still
    // receives a graphic.
    composer.finish();
    cache->setData(OutputPort, output, true, 0);
}

NodeGizmoLayer* VirudiCloneNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new VirudiCloneLayer(cache);
}

VirudiCloneLayer::VirudiCloneLayer(SceneNodeCache* cache)
    : CentreHandlesLayer(cache, VirudiCloneNode::PositionParameter)
{
    centre->setTooltip(translate(CommonCentre));
    const auto handle = [this](const QString& tooltip) {
        PointGizmo* made = addHandle();
        made->setTooltip(tooltip);
        return made;
    };
    width = handle(translateString(VirudiCloneNode::IdType + ".grid_width"));
    height = handle(translateString(VirudiCloneNode::IdType + ".grid_height"));
    radius = handle(translate(CommonRadius));
}

void VirudiCloneLayer::layoutHandles(SceneNodeCache& values)
{
    const bool circle = values.integerValue(VirudiCloneNode::ModeParameter) != VirudiCloneNode::GridMode;
    radius->setVisible(circle);
    width->setVisible(!circle);
    height->setVisible(!circle);
    if (circle) {
        // The handle stays on the horizontal axis whatever the start angle, which lets
        // handleDragged read the radius from x alone.
        radius->setPosition(point_d(values.doubleValue(VirudiCloneNode::RadiusParameter), 0.0));
    } else {
        width->setPosition(point_d(0.5 * values.doubleValue(VirudiCloneNode::GridWidthParameter), 0.0));
        height->setPosition(point_d(0.0, 0.5 * values.doubleValue(VirudiCloneNode::GridHeightParameter)));
    }
}

// Inverts layoutHandles. The grid is centred, so a handle sits at half the size and the drag is
// doubled: moving the width handle from 100 to 130 changes the width from 200 to 260. The
// coordinate across the handle's axis is ignored. Nothing is clamped here, so a drag to -30 stores
// a width of -60, and evaluate then places the columns from right to left.
void VirudiCloneLayer::handleDragged(SceneNodeCache& values, ToolGizmo* handle, GizmoMouseEvent& event)
{
    const point_d drag = event.parentPosition();
    if (handle == width)
        values.setNodeValue(VirudiCloneNode::GridWidthParameter, 2.0 * drag.x);
    else if (handle == height)
        values.setNodeValue(VirudiCloneNode::GridHeightParameter, 2.0 * drag.y);
    else if (handle == radius)
        values.setNodeValue(VirudiCloneNode::RadiusParameter, drag.x);
}

} // namespace krel::shapes
