/*
 * Rolls geometry onto a circular arc by sending points through one pure mapping, deformPoint.
 * BendDeformer::evaluateGraphic turns the angle and length into a rate and a radius, binds them
 * into that mapping and hands it to deformSelectedSpans or, in pivot mode, to carryChildren.
 * BendLayer works from the other side: it places its gizmos from cached parameter values and
 * writes drags back as parameter values, so canvas and evaluation meet in the parameters.
 */
#include "plugins/shapes/deformers/bend_deformer.h"

#include "plugins/shapes/deformers/deformer_support.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/tool_gizmo.h"

#include "kernel/graphic/graphic.h"

#include <cmath>

namespace krel::shapes {

const QByteArray BendDeformer::IdType = QByteArrayLiteral("krel.plugin.node.bend");

namespace {

constexpr ParameterRow BendDeformerSheet[] = {
    {BendDeformer::PivotParameter, common(CommonCentre), LengthUnits},
    {BendDeformer::LengthParameter, kindKey(".length"), LengthUnits},
    {BendDeformer::DirectionParameter, common(CommonAngle), AngleUnits},
    {BendDeformer::AngleParameter, common(CommonRotation), AngleUnits},
    {BendDeformer::ReflectParameter, kindKey(".reflect")},
    {BendDeformer::PivotDeformParameter, plain("Pivot Deform")},
};

} // namespace

// In the axis frame the arc's centre sits at (0, r), so a point on the stretch of the axis lands
// at (r sin theta, r (1 - cos theta)). With length 100 and k * length = pi / 2, r is about 63.66:
// u = 100 goes to (63.66, 63.66), and u = 150 runs 50 further along the end tangent to (63.66,
// 113.66). The caller must pass a non-zero k and r = 1 / k.
point_d deformPoint(const point_d& p, const point_d& pivot, double k, double r, double length, double direction,
                    bool reflect)
{
    const double c = std::cos(direction);
    const double s = std::sin(direction);
    const double dx = p.x - pivot.x;
    const double dy = p.y - pivot.y;
    // Along and across the axis: R(-d)·(p - pivot).
    const double u = dx * c + dy * s;
    const double v = -dx * s + dy * c;
    double theta = 0.0;
    double over = 0.0;
    // With reflect the stretch spans -length to length, so both halves together turn through twice
    // the bend angle. Without it, a point behind the pivot gets theta 0 and over = u, which
    // returns it unchanged.
    const double low = reflect ? -length : 0.0;
    if (u < low) {
        theta = reflect ? -k * length : 0.0;
        over = reflect ? u + length : u;
    } else if (u <= length) {
        theta = k * u;
    } else {
        theta = k * length;
        over = u - length;
    }
    // The first terms turn the point about the arc's centre, the `over` terms add the straight run
    // along the tangent; `over` is zero within the stretch and negative behind it.
    const double ct = std::cos(theta);
    const double st = std::sin(theta);
    const double x = -(v - r) * st + over * ct;
    const double y = (v - r) * ct + r + over * st;
    return point_d(pivot.x + x * c - y * s, pivot.y + x * s + y * c);
}

BendDeformer::BendDeformer() : SheetModifierNode(IdType, BendDeformerSheet) {}

void BendDeformer::addOwnParameters()
{
    addParameter(new DoubleParameter(AngleParameter, 10, ValueDirtyFlags));
    addParameter(new DoubleParameter(DirectionParameter, 0.0, ValueDirtyFlags));
    addParameter(new PointDParameter(PivotParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(DoubleParameter::createBoundedMin(LengthParameter, 300, 0.0, ValueDirtyFlags));
    addParameter(new BoolParameter(ReflectParameter, false, ValueDirtyFlags));
    addParameter(new BoolParameter(PivotDeformParameter, false, ValueDirtyFlags));
}

bool BendDeformer::setParameterValue(const unsigned int& id, const QVariant& value)
{
    // The base call has to come first, because the mask's type is chosen below from the value read
    // back, not from `value`. That happens even when nothing changed.
    const bool changed = MaskedVirudiModifierNode::setParameterValue(id, value);
    if (id == PivotDeformParameter) {
        if (MaskParameter* mask = maskParameter())
            mask->setType(parameterValue(PivotDeformParameter).toBool() ? GraphicComponent : SpanComponent);
    }
    return changed;
}

void BendDeformer::setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value)
{
    // A value set through its role reaches setParameterValue, which keeps
    // the selection's kind; exposing or locking must not touch it.
    MaskedVirudiModifierNode::setParameterData(id, role, value);
}

void BendDeformer::initDefaultConnection(void* upstream, NodeCache* cache)
{
    MaskedVirudiModifierNode::initDefaultConnection(upstream, cache);
    auto* graphic = static_cast<Graphic*>(upstream);
    if (!graphic)
        return;
    // rebuildBounds writes into the graphic, so a copy is measured and the upstream graphic keeps
    // its own bounds.
    Graphic measured(*graphic);
    measured.rebuildBounds(true);
    const bounds_d b = measured.bounds;
    if (!b.isValid())
        return;
    // Bounds from x 20 to 220 and y 0 to 100 give the pivot (20, 50) and the length 200.
    setParameterValue(PivotParameter, QVariant::fromValue(point_d(b.x1, (b.y1 + b.y2) / 2.0)));
    setParameterValue(LengthParameter, b.x2 - b.x1);
}

void BendDeformer::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask&,
                                   const EvaluationContext&) const
{
    const double a = cache->doubleValue(AngleParameter) * 0.017453292519943295;
    // A zero angle would make k zero and r infinite, so the graphic is left as it is.
    if (a == 0.0 || !std::isfinite(a))
        return;
    const point_d P = cache->pointValue(PivotParameter);
    const double L = cache->doubleValue(LengthParameter);
    const bool reflect = cache->boolValue(ReflectParameter);
    // The negated comparison also catches NaN. The parameter itself goes down to 0, but a stretch
    // under 0.1 bends nothing.
    if (!(L >= 0.1) || !std::isfinite(L))
        return;
    // An angle of 90 degrees over a length of 300 gives k of about 0.00524 radians per unit and r
    // of about 191. A negative angle makes both negative and bends to the other side.
    const double k = a / L;
    const double r = 1.0 / k;
    const double d = cache->doubleValue(DirectionParameter) * 3.141592653589793 / 180.0;
    auto f = [&](const point_d& q) { return deformPoint(q, P, k, r, L, d, reflect); };

    if (cache->boolValue(PivotDeformParameter)) {
        carryChildren(input.converted(*graphic, GraphicComponent), *graphic, trans_affine(), true, f);
        return;
    }
    deformSelectedSpans(input.converted(*graphic, SpanComponent), *graphic, f);
    // The root is measured once more after the whole walk, when its children have their final
    // geometry.
    if (!graphic->children.empty())
        graphic->rebuildBounds(true);
}

NodeGizmoLayer* BendDeformer::createGizmoLayer(SceneNodeCache* cache)
{
    return new BendLayer(cache);
}

BendLayer::BendLayer(SceneNodeCache* cache) : NodeGizmoLayer(cache)
{
    ring = new RingGizmo();
    ring->setRadius(40);
    pivot = new CrosshairGizmo();
    pivot->setVerticalHandleSize(size_i(4, 100));
    length = new CrosshairGizmo();
    length->setVerticalHandleSize(size_i(4, 100));
    addGizmo(ring, OnTop);
    addGizmo(pivot, OnTop);
    addGizmo(length, OnTop);
    // Ring and length become children of the pivot, so layoutGizmos and the drags can treat their
    // positions as lying in the pivot's turned frame.
    ring->setParentGizmo(pivot);
    length->setParentGizmo(pivot);
}

void BendLayer::layoutGizmos()
{
    SceneNodeCache* values = cache();
    if (!values)
        return;
    const QVariant at = values->value(BendDeformer::PivotParameter);
    pivot->setPosition(at.canConvert<point_d>() ? at.value<point_d>() : point_d(0.0, 0.0));
    pivot->setRotation(values->doubleValue(BendDeformer::DirectionParameter) * M_PI / 180.0);
    length->setPosition(point_d(values->doubleValue(BendDeformer::LengthParameter), 0.0));
    ring->setPosition(point_d(0.0, 0.0));
}

void BendLayer::interactionBegan(ToolGizmo* gizmo)
{
    // Not the node layer's: snapping to the node's own layer stays on.
    GizmoLayer::interactionBegan(gizmo);
    SceneNodeCache* values = cache();
    // The drag is added to this fixed start value; adding it to the current parameter would count
    // earlier mouse moves twice.
    m_startDirection = values ? values->doubleValue(BendDeformer::DirectionParameter) : 0.0;
    m_turn = 0.0;
}

void BendLayer::gizmoModified(GizmoMouseEvent* event)
{
    Node* target = node();
    if (!event || !target)
        return;
    ToolGizmo* dragged = event->gizmo();
    if (dragged == pivot) {
        target->setParameterValue(BendDeformer::PivotParameter, QVariant::fromValue(event->parentPosition()));
    } else if (dragged == length) {
        // The parent frame is turned to the bend's direction, so x alone is the distance along the
        // axis and sideways movement drops out.
        target->setParameterValue(BendDeformer::LengthParameter, event->parentPosition().x);
    } else if (dragged == ring) {
        const point_d at = pivot->position();
        const point_d now = event->scenePosition();
        const point_d c(now.x - at.x, now.y - at.y);
        // The previous mouse position is rebuilt from the delta, and the angle between the two as
        // seen from the pivot is added up: going from (40, 0) to (0, 40) adds 90 degrees.
        const point_d d = event->sceneDelta();
        const point_d c0(c.x - d.x, c.y - d.y);
        m_turn += (std::atan2(c.y, c.x) - std::atan2(c0.y, c0.x)) * 180.0 / M_PI;
        // Shift constrains the turn, not the resulting direction. m_turn stays unconstrained, so
        // small moves still add up and letting go of Shift returns to the free angle.
        const double used = (event->modifiers() & Qt::ShiftModifier) ? SnapManager::constrain(m_turn, 15.0) : m_turn;
        target->setParameterValue(BendDeformer::DirectionParameter, m_startDirection + used);
    }
}

} // namespace krel::shapes
