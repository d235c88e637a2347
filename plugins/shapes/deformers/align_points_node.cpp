/*
 * Lines up the selected points on one common coordinate, measured in axes turned by the angle
 * parameter. The first pass finds the smallest, mean or largest coordinate over the whole
 * selection; the second moves each point to it and leaves its other measured coordinate alone. Two
 * passes are needed because the target depends on all points before any has moved. When the node
 * is connected, the angle is taken from the layer's rotation.
 */
#include "plugins/shapes/deformers/align_points_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/unit_manager.h"

#include "kernel/graphic/graphic.h"

#include <cmath>

namespace krel::shapes {

const QByteArray AlignPointsNode::IdType = QByteArrayLiteral("krel.plugin.node.align_points");

namespace {

constexpr ParameterRow AlignPointsSheet[] = {
    {AlignPointsNode::ModeParameter, common(CommonMode), 0, 0, IconButtons},
    {AlignPointsNode::AngleParameter, common(CommonAngle), AngleUnits},
};

} // namespace

AlignPointsNode::AlignPointsNode() : SheetModifierNode(IdType, AlignPointsSheet) {}

void AlignPointsNode::addOwnParameters()
{
    // The order of these names must follow the mode values, since evaluation derives the axis and
    // the kind of target from the number.
    addParameter(new OptionParameter(ModeParameter,
                                     translatedOptions(IdType + ".modes",
                                                       {QStringLiteral("Top"), QStringLiteral("Middle"),
                                                        QStringLiteral("Bottom"), QStringLiteral("Left"),
                                                        QStringLiteral("Centre"), QStringLiteral("Right")}),
                                     AlignTop, ValueDirtyFlags));
    auto* angle = new DoubleParameter(AngleParameter, 0.0, ValueDirtyFlags);
    angle->setUnit(Degree);
    addParameter(angle);
}

void AlignPointsNode::initDefaultConnection(void* upstream, NodeCache* cache)
{
    MaskedVirudiModifierNode::initDefaultConnection(upstream, cache);
    // Without a scene cache the angle keeps its default of 0.
    auto* scene = dynamic_cast<SceneNodeCache*>(cache);
    if (!scene)
        return;
    const trans_affine placement = scene->globalTransform();
    // The cast selects the base class's rotation(), which returns radians; the parameter holds
    // degrees, so a quarter turn is stored as 90.
    const double radians = static_cast<const agg::trans_affine&>(placement).rotation();
    if (std::isfinite(radians))
        setParameterValue(AngleParameter, radians * 180.0 / M_PI);
}

void AlignPointsNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask&,
                                      const EvaluationContext&) const
{
    // Selected spans, segments or paths are turned into points first, so both passes handle points
    // only.
    const GraphicMask points = input.converted(*graphic, PointComponent);
    const double a = cache->doubleValue(AngleParameter) * 0.017453292519943295;
    // The factor above turns degrees into radians. An angle that is not finite counts as 0, which
    // keeps it from spoiling the coordinates.
    const trans_affine R = trans_affine::rotation(std::isfinite(a) ? a : 0.0);
    const int mode = cache->integerValue(ModeParameter);
    // A mode outside the range moves nothing, but the graphic is still recalculated below.
    if (mode >= AlignTop && mode <= AlignRight) {
        const bool measureY = mode <= AlignBottom;
        const int which = mode % 3; // 0 smallest, 1 mean, 2 largest
        auto measure = [&](const trans_affine& M, const point_d& p) {
            const point_d m = M.map(p);
            return measureY ? m.y : m.x;
        };
        // First pass: the common target over every selected point.
        double target = which == 0 ? 1.7976931348623157e308 : which == 2 ? -1.7976931348623157e308 : 0.0;
        std::uint64_t count = 0;
        {
            Graphic* current = nullptr;
            trans_affine M;
            walkSelection<PointComponent>(points, *graphic, [&](Graphic& g, std::uint32_t i) {
                // The matrix is worked out once per run of points in the same graphic. It applies
                // the graphic's own transform and then the rotation, so points of differently
                // placed children are compared in the same axes.
                if (current != &g) {
                    current = &g;
                    M = g.m_transform * R;
                }
                const double v = measure(M, g.points[i]);
                if (which == 0)
                    target = std::min(target, v);
                else if (which == 2)
                    target = std::max(target, v);
                else
                    target += v;
                ++count;
            }, [&](Graphic&) { current = nullptr; });
        }
        // The count check avoids dividing by zero when no point is selected.
        if (which == 1 && count != 0)
            target /= double(count);
        // Second pass: move each point along the measuring axis only.
        if (count != 0) {
            Graphic* current = nullptr;
            trans_affine M;
            trans_affine L;
            walkSelection<PointComponent>(points, *graphic, [&](Graphic& g, std::uint32_t i) {
                if (current != &g) {
                    current = &g;
                    M = g.m_transform * R;
                    L = M.inverted();
                }
                point_d& p = g.points[i];
                const double d = target - measure(M, p);
                // The shift is found in the measuring axes and taken back to the graphic's own
                // coordinates as a vector, so translation plays no part. With no rotation and a
                // graphic scaled by 2, a point at local y 2 measures 4; for a target of 10 the
                // distance 6 becomes a local step of 3, and y 5 measures 10.
                const point_d step = L.mapVector(measureY ? point_d(0.0, d) : point_d(d, 0.0));
                p = point_d(p.x + step.x, p.y + step.y);
            }, [&](Graphic&) { current = nullptr; });
        }
    }
    // Child graphics are brought up to date first and the root after them, so the root's bounds
    // are rebuilt from finished children. The root is left out here because it is recalculated
    // below even if it has no selected points.
    forEachEntryGraphic(points, *graphic, [graphic](Graphic& g, const ComponentMask&) {
        if (&g != graphic)
            g.recalculate();
    });
    graphic->recalculate();
    graphic->rebuildBounds(true);
}

} // namespace krel::shapes
