/*
 * Turns a press and drag into the centre and radii of an ellipse node. startValues gives the node
 * the pressed point and zero radii; each drag then works out the shape from the pointer, the held
 * keys and m_anchor, and writes it straight to the node. m_anchor is the centre both functions
 * share, and the bounds branch moves it, so later moves measure from the new place.
 */
#include "plugins/shapes/tools/ellipse_tool.h"

#include "plugins/shapes/generators/ellipse_node.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/node.h"

#include <algorithm>

namespace krel::shapes {

using namespace shape_tool_support;

const QByteArray EllipseTool::TypeName = QByteArrayLiteral("krel.plugin.tool.ellipse");

EllipseTool::EllipseTool()
    : ShapeTool(TypeName, EllipseNode::IdType, 1, modeAndCount(EllipseNode::ModeParameter, EllipseNode::CountParameter),
                true)
{
    setCarryoverParameters(EllipseNode::CentreParameter);
    setHint(makeHint({{QStringLiteral("Draw shape"), HintOption::Drag},
                      {QStringLiteral("Toggle between circle and ellipse"), HintOption::Alt},
                      {QStringLiteral("Draw from bounds"), HintOption::Ctrl},
                      {QStringLiteral("Constrain"), HintOption::Shift}}));
    addModeAndCount(TypeName + ".modes", 1);
    shape_tool_support::useSelectionMode(LayerComponent);
}

NodeTool::Values EllipseTool::startValues() const
{
    return {
        {EllipseNode::CentreParameter, QVariant::fromValue(m_anchor)},
        {EllipseNode::RadiusParameter, 0},
        {EllipseNode::WidthRadiusParameter, 0},
        {EllipseNode::HeightRadiusParameter, 0},
    };
}

void EllipseTool::drag(const ToolContext& context)
{
    const point_d p = snapped(context, context.scenePosition);
    const double d = length(p - m_anchor);
    // A pointer on the centre leaves the node as it was and skips the base call at the end; the
    // test is written so that a NaN distance returns here too.
    if (!(d > 0.0))
        return;
    // The swap starts from the tool's own mode on each move and is written only to the node, so
    // the tool's option stays as it was set.
    const int mode = toggledMode(context, parameterValue(ModeParameter).toInt());
    m_node->setParameterValue(EllipseNode::ModeParameter, mode);
    if (control(context)) {
        // Drawn inside the box between the press and the pointer; the
        // centre stays at the box centre for the moves that follow.
        const point_d b = context.pressScenePosition;
        // The press corner comes from the context because m_anchor is overwritten below; starting
        // from the anchor would shrink the box on each move. With a press at (6, 8) and the
        // snapped pointer at (0, 0), lo is (0, 0), hi is (6, 8), h is (3, 4) and the diagonal is
        // 10.
        const point_d lo(std::min(b.x, p.x), std::min(b.y, p.y));
        const point_d hi(std::max(b.x, p.x), std::max(b.y, p.y));
        point_d h = (hi - lo) * 0.5;
        const double diagonal = length(p - b);
        m_anchor = lo + h;
        // For that box, without Shift, the circle gets centre (3, 4) and radius 5, half the
        // diagonal.
        if (mode == 0) {
            const double r = constrained(context, diagonal * 0.5);
            m_node->setParameterValue(EllipseNode::CentreParameter, QVariant::fromValue(m_anchor));
            m_node->setParameterValue(EllipseNode::RadiusParameter, r);
            m_node->setParameterValue(EllipseNode::WidthRadiusParameter, h.x);
            m_node->setParameterValue(EllipseNode::HeightRadiusParameter, h.y);
            showFeedback(QStringLiteral("Radius: "), label(context, r));
        } else {
            h = point_d(constrained(context, h.x), constrained(context, h.y));
            m_node->setParameterValue(EllipseNode::CentreParameter, QVariant::fromValue(m_anchor));
            m_node->setParameterValue(EllipseNode::RadiusParameter, diagonal);
            m_node->setParameterValue(EllipseNode::WidthRadiusParameter, h.x);
            m_node->setParameterValue(EllipseNode::HeightRadiusParameter, h.y);
            showFeedback(QStringList {QStringLiteral("X Radius:"), QStringLiteral("Y Radius:")},
                         QStringList {label(context, h.x), label(context, h.y)});
        }
    } else if (mode == 0) {
        // All three radii take the same length, so the stored width and height match the circle.
        const double r = constrained(context, d);
        m_node->setParameterValue(EllipseNode::RadiusParameter, r);
        m_node->setParameterValue(EllipseNode::WidthRadiusParameter, r);
        m_node->setParameterValue(EllipseNode::HeightRadiusParameter, r);
    } else {
        point_d r = p - m_anchor;
        if (shift(context))
            r = point_d(SnapManager::constrain(context.sceneDeltaFromPress.x, CoordinateStep),
                        SnapManager::constrain(context.sceneDeltaFromPress.y, CoordinateStep));
        m_node->setParameterValue(EllipseNode::RadiusParameter, d);
        m_node->setParameterValue(EllipseNode::WidthRadiusParameter, r.x);
        m_node->setParameterValue(EllipseNode::HeightRadiusParameter, r.y);
        showFeedback(QStringList {QStringLiteral("X Radius:"), QStringLiteral("Y Radius:")},
                     QStringList {label(context, r.x), label(context, r.y)});
    }
    NodeTool::mouseMove(context);
}

} // namespace krel::shapes
