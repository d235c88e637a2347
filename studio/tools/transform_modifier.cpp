/*
 * Turns one press, drag and release into writes to a single parameter of the node. The press fixes
 * the reference for the whole drag: the layer's frame, the pivot, the vector from pivot to pointer
 * and its angle. Each move maps the pointer into that frame and works out a complete value from
 * the reference, not from the previous move, so rounding does not add up. A press has to come
 * before the first move.
 */
#include "studio/tools/transform_modifier.h"

#include "studio/evaluation/scene_node_cache.h"
#include "studio/nodes/transform_points_node.h"

#include <QVariant>

#include <cmath>

namespace krel {

namespace {

// Offsets this close to the pivot make a ratio meaningless.
constexpr double kScaleDeadZone = 0.2;

// Gives a percentage: a start offset of 4 dragged to 8 yields 200. For a start offset from -0.2 to
// 0.2, both ends included, d is used undivided, which also rules out a division by zero.
double scaleComponent(double d, double e)
{
    return 100.0 * ((e < -kScaleDeadZone || e > kScaleDeadZone) ? d / e : d);
}

} // namespace

TransformModifier::TransformModifier(TransformPointsNode* node, ModifierMode mode, NodeTool* tool)
    : NodeToolModifier(tool), m_node(node), m_mode(mode)
{
}

TransformModifier::~TransformModifier() = default;

int TransformModifier::mousePressEvent(const ToolContext& context)
{
    if (!m_node)
        return 1;
    // A cache of another type, or none, leaves m_frame as it was.
    if (auto* layer = dynamic_cast<SceneNodeCache*>(context.info.cache))
        m_frame = layer->globalTransform();
    const trans_affine inverse = m_frame.inverted();
    // The parameter stays in node space: only the working pivot is mapped
    // into the drag frame, so presses under a scaled layer do not move it.
    const QVariant stored = m_node->parameterValue(TransformPointsNode::PivotParameter);
    // A stored value that cannot be read as a point counts as a pivot at the origin.
    const point_d pivot = stored.canConvert<point_d>() ? stored.value<point_d>() : point_d(0, 0);
    m_pivot = inverse.map(pivot);
    const point_d position = inverse.map(context.position);
    m_startVector = point_d(position.x - m_pivot.x, position.y - m_pivot.y);
    m_startAngle = std::atan2(m_startVector.y, m_startVector.x);
    return 1;
}

void TransformModifier::mouseMoveEvent(const ToolContext& context)
{
    if (!m_node)
        return;
    const point_d position = m_frame.inverted().map(context.position);
    const point_d d(position.x - m_pivot.x, position.y - m_pivot.y);
    const point_d& e = m_startVector;
    switch (m_mode) {
    case TranslateMode:
        // The pivot cancels out in d - e, which leaves the pointer's travel since the press.
        m_node->setParameterValue(TransformPointsNode::TranslateParameter,
                                  QVariant::fromValue(point_d(d.x - e.x, d.y - e.y)));
        break;
    case ScaleMode:
        m_node->setParameterValue(TransformPointsNode::ScaleParameter,
                                  QVariant::fromValue(point_d(scaleComponent(d.x, e.x), scaleComponent(d.y, e.y))));
        break;
    case RotateMode:
        // A press at angle 0 and a pointer now straight along positive y give 90. The difference
        // is not wrapped: going from 170 to -170 degrees writes -340, the same direction as 20.
        m_node->setParameterValue(TransformPointsNode::RotateParameter,
                                  QVariant((std::atan2(d.y, d.x) - m_startAngle) * 180.0 / kPi));
        break;
    }
}

int TransformModifier::mouseReleaseEvent(const ToolContext& context)
{
    Q_UNUSED(context)
    clearToolFeedback();
    // Any answer but 1 ends the modifier, so the tool commits and deletes it after this call.
    return 2;
}

} // namespace krel
