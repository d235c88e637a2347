/*
 * Lays a graphic along a segment of a second graphic, or stretches it between that segment and the
 * segment of the same index in a rail graphic. evaluateGraphic flattens the segments with
 * pathDeformerCurve and builds a placement that brings the graphic's bounds into path coordinates,
 * x along the path and y across it. An AGG path transform then carries the placed points onto the
 * curve, through carryChildren in pivot mode and deformSelectedSpans otherwise. Inputs that cannot
 * define a mapping leave the graphic unchanged.
 */
#include "plugins/shapes/deformers/path_deformer.h"

#include "plugins/shapes/deformers/deformer_support.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/port.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/geometry/vertex_path.h"
#include "kernel/graphic/graphic.h"
#include "kernel/render/path_converter.h"

#include <agg_conv_curve.h>
#include <agg_trans_double_path.h>
#include <agg_trans_single_path.h>

#include <cmath>

namespace krel::shapes {

const QByteArray PathDeformer::IdType = QByteArrayLiteral("krel.plugin.node.path_deformer");

namespace {

constexpr ParameterRow PathDeformerSheet[] = {
    {PathDeformer::PositionParameter, common(CommonPosition), RatioUnits},
    {PathDeformer::OffsetParameter, common(CommonDistance), RatioUnits},
    {PathDeformer::ScaleParameter, kindKey(".scale"), RatioUnits},
    {PathDeformer::SegmentParameter, kindKey(".segment")},
    {PathDeformer::AxisParameter, common(CommonAxis)},
    {PathDeformer::FlipXParameter, kindKey(".flip_x")},
    {PathDeformer::FlipYParameter, kindKey(".flip_y")},
    {PathDeformer::PivotDeformParameter, plain("Pivot Deform")},
    {PathDeformer::RotatePivotsParameter, plain("Rotate Pivots")},
};

// The connected graphic on `port`, or null.
const Graphic* pathDeformerInput(SceneNodeCache* cache, unsigned int port)
{
    // Null covers both a port without connection and a connection without data, so callers need a
    // single test.
    const PortCache* record = cache->port(port);
    if (!record || record->connections.isEmpty())
        return nullptr;
    return static_cast<const Graphic*>(cache->data(port, 0));
}

// Segment `index` in its own coordinates, curves flattened by AGG's
// incremental approximation at scale 1.
void pathDeformerCurve(const Segment& segment, VertexPath& out)
{
    VertexPath path;
    PathConverter::segmentToAgg(segment, path, trans_affine(), 0.0);
    // AGG's path transforms take every vertex as a corner of a polyline, so control points left in
    // would pull the path off its curve. The converter reads from `path` while concat_path runs,
    // hence both live in this scope. Vertices are appended to `out`, which callers pass in empty.
    agg::conv_curve<VertexPath, agg::curve3_inc, agg::curve4_inc> curve(path);
    curve.approximation_method(agg::curve_inc);
    curve.approximation_scale(1.0);
    out.concat_path(curve);
}

} // namespace

PathDeformer::PathDeformer() : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, PathDeformerSheet) {}

void PathDeformer::addOwnParameters()
{
    Port* path = portWithEmptyData(DataGraphic, PathPort, translateString(IdType + ".path"), InputDirection);
    path->setIsOptional(true);
    addDataPort(path);
    Port* rail = portWithEmptyData(DataGraphic, RailPort, translateString(IdType + ".rail"), InputDirection);
    rail->setIsOptional(true);
    addDataPort(rail);
    addParameter(DoubleParameter::createBounded(PositionParameter, 0, -100.0, 100.0, ValueDirtyFlags));
    addParameter(DoubleParameter::createBounded(OffsetParameter, 0, -500.0, 500.0, ValueDirtyFlags));
    addParameter(DoubleParameter::createBounded(ScaleParameter, 100, 0.01, 200.0, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(SegmentParameter, 0, 0, ValueDirtyFlags));
    addParameter(new OptionParameter(AxisParameter, {QStringLiteral("X"), QStringLiteral("Y")}, AxisX,
                                     ValueDirtyFlags));
    addParameter(new BoolParameter(FlipXParameter, false, ValueDirtyFlags));
    addParameter(new BoolParameter(FlipYParameter, false, ValueDirtyFlags));
    // Flagged for layout, unlike its neighbours, because layoutModifierParameters shows the Rotate
    // Pivots row only while this is on.
    addParameter(new BoolParameter(PivotDeformParameter, false, LayoutDirtyFlags));
    addParameter(new BoolParameter(RotatePivotsParameter, true, ValueDirtyFlags));
}

void PathDeformer::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache) {
        // Turning moved children means something only when moving them.
        if (cache->boolValue(PivotDeformParameter))
            addIdsGroup(cache, layout, IdType,
                        {SegmentParameter, PositionParameter, OffsetParameter, ScaleParameter, AxisParameter,
                         FlipXParameter, FlipYParameter, PivotDeformParameter, RotatePivotsParameter});
        else
            addIdsGroup(cache, layout, IdType,
                        {SegmentParameter, PositionParameter, OffsetParameter, ScaleParameter, AxisParameter,
                         FlipXParameter, FlipYParameter, PivotDeformParameter});
    }
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

void PathDeformer::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask&,
                                   const EvaluationContext&) const
{
    const Graphic* pathGraphic = pathDeformerInput(cache, PathPort);
    if (!pathGraphic)
        return;
    // A negative index would wrap to a huge unsigned value and fail the range test below.
    const unsigned int s = unsigned(cache->integerValue(SegmentParameter));
    if (s >= pathGraphic->segments.size())
        return;
    const bool pivotDeform = cache->boolValue(PivotDeformParameter);
    // Pivot mode follows a single path, so a connected rail is ignored there and its segment count
    // cannot stop the evaluation.
    const Graphic* railGraphic = pivotDeform ? nullptr : pathDeformerInput(cache, RailPort);
    if (railGraphic && s >= railGraphic->segments.size())
        return;

    const int axis = cache->integerValue(AxisParameter);
    // Copied before anything moves: the deformation rebuilds the graphic's bounds, while the
    // placement and the lengths below must rest on the original ones.
    const bounds_d B = graphic->bounds;
    const double W = B.x2 - B.x1;
    const double H = B.y2 - B.y1;
    const double along = axis == AxisY ? H : W;
    const double across = axis == AxisY ? W : H;
    const double scale = cache->doubleValue(ScaleParameter);
    // The length in graphic units that is mapped onto the whole path. A graphic 200 long at scale
    // 100 gives 200 and fills the path; at scale 50 it gives 400, so the graphic covers half of
    // it.
    const double bl = along / (scale / 100.0);
    // A graphic without extent along the path, or a scale that leaves no
    // length, has no place on the path: it stays as it is.
    if (!B.isValid() || !(along > 0.0) || !std::isfinite(bl) || !(bl > 0.0))
        return;

    // The placement A into path coordinates.
    const double pos = cache->doubleValue(PositionParameter);
    const double off = cache->doubleValue(OffsetParameter);
    const double fx = cache->boolValue(FlipXParameter) ? -1.0 : 1.0;
    const double fy = cache->boolValue(FlipYParameter) ? -1.0 : 1.0;
    const point_d c((B.x1 + B.x2) / 2.0, (B.y1 + B.y2) / 2.0);
    trans_affine A;
    if (axis == AxisY) {
        // Factors apply from left to right: centre on the origin with the shifts, flip, turn (x,
        // y) into (-y, x), then move the corner to the origin. Without shifts or flips the edge at
        // B.y2 comes to the path's start, and the graphic's height runs along the path.
        A = trans_affine::translation(-c.x + off / 100.0 * H, -c.y + pos / 100.0 * W)
            * trans_affine::scaling(fx, fy)
            * trans_affine(6.123233995736766e-17, 1.0, -1.0, 6.123233995736766e-17, 0.0, 0.0)
            * trans_affine::translation(H / 2.0, W / 2.0);
    } else {
        // Without shifts x runs from 0 to W and y from 0 to H. For bounds from x 100 to 300, a
        // position of 25 puts the left edge at 50; an offset of -50 centres the graphic across the
        // path. The flips follow the shifts and therefore reverse them too.
        A = trans_affine::translation(-c.x + pos / 100.0 * W, -c.y + off / 100.0 * H)
            * trans_affine::scaling(fx, fy) * trans_affine::translation(W / 2.0, H / 2.0);
    }

    VertexPath pathVertices;
    pathDeformerCurve(pathGraphic->segments[s], pathVertices);

    if (pivotDeform || !railGraphic) {
        agg::trans_single_path T;
        T.add_path(pathVertices);
        // A path without length cannot carry anything.
        if (!(T.total_length() > 0.0))
            return;
        // Set only after the length test, because total_length reports the base length once there
        // is one and would no longer reveal an empty path.
        T.base_length(bl);
        // Places points by distance along the path instead of by vertex number, so unevenly spaced
        // flattened vertices do not stretch the graphic unevenly.
        T.preserve_x_scale(true);
        auto f = [&T](const point_d& q) {
            double x = q.x;
            double y = q.y;
            T.transform(&x, &y);
            return point_d(x, y);
        };
        if (pivotDeform) {
            // The placement goes in as `after`, so it becomes part of each child's transform and
            // the mapping passed along is the bare path transform.
            carryChildren(input.converted(*graphic, GraphicComponent), *graphic, A,
                          cache->boolValue(RotatePivotsParameter), f);
            return;
        }
        // Here the placement is applied inside the mapping instead, since deformSelectedSpans
        // hands over points in the parent's frame.
        deformSelectedSpans(input.converted(*graphic, SpanComponent), *graphic,
                            [&](const point_d& q) { return f(A.map(q)); });
        graphic->rebuildBounds(true);
        return;
    }

    VertexPath railVertices;
    pathDeformerCurve(railGraphic->segments[s], railVertices);
    agg::trans_double_path T;
    // The rail is the first path and so belongs to y = 0, the path to y = base height. With a
    // height of 80, a point placed at y = 20 lands a quarter of the way from rail to path.
    T.add_paths(railVertices, pathVertices);
    if (!(T.total_length1() > 0.0) || !(T.total_length2() > 0.0))
        return;
    T.base_length(bl);
    // Without height every placed point lies on the rail (y = 0); any
    // height but 0 keeps it there.
    T.base_height(across > 0.0 ? across : 1.0);
    deformSelectedSpans(input.converted(*graphic, SpanComponent), *graphic, [&](const point_d& q) {
        const point_d p = A.map(q);
        double x = p.x;
        double y = p.y;
        T.transform(&x, &y);
        return point_d(x, y);
    });
    // The walk measures graphics as it goes; this last pass takes in the finished hierarchy.
    graphic->rebuildBounds(true);
}

} // namespace krel::shapes
