/*
 * Supplies the pen's tool-bar parameters and cursor, and turns a finished stroke into a node in
 * the graph. The overlay made in `createGizmoLayer` reads the refinement and thickness for its
 * preview and signals `committed` at the release. That slot picks the place in the graph, has
 * GraphBuilder create the node, copies the three parameters over and adds the samples in the
 * node's coordinates.
 */
#include "plugins/shapes/pen/virudi_pen_tool.h"

#include "plugins/shapes/pen/virudi_pen_node.h"
#include "plugins/shapes/pen/virudi_pen_preview_overlay.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/commands/graph_builder.h"
#include "studio/core/core.h"
#include "studio/gui/application.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/node.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"

#include <QImage>
#include <QPixmap>

#include <cmath>

namespace krel::shapes {

const QByteArray VirudiPenTool::TypeName = QByteArrayLiteral("krel.plugin.tool.virudi_pen_tool");

namespace {

// The tool-bar rows, named and measured as the node's.
constexpr ParameterRow PenToolSheet[] = {
    {VirudiPenTool::RefinementParameter, plain("Refinement"), RatioUnits},
    {VirudiPenTool::ConnectRadiusParameter, plain("Connect Radius"), 1},
    {VirudiPenTool::ThicknessParameter, plain("Thickness")},
};

QCursor penToolPointer()
{
    // The standard plug-in's pointer: present only while its resources are.
    const QImage image(QStringLiteral(":/plugin_resources/cursors/pointer-black.png"));
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    // The hot spot 0, 0 is the top left pixel, so the tip of the image has to lie in that corner.
    return QCursor(QPixmap::fromImage(image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation)), 0, 0);
}

// Two checks are needed. The first rejects a zero, infinite or NaN determinant. The second catches
// one that is finite but too small to divide by: scales of 1e-155 on both axes give 1e-310, whose
// reciprocal overflows a double.
bool penInverse(const trans_affine& transform, trans_affine& inverse)
{
    const double det = transform.determinant();
    if (!std::isfinite(det) || det == 0.0)
        return false;
    inverse = transform;
    inverse.invert();
    const double m[6] = {inverse.sx, inverse.shy, inverse.shx, inverse.sy, inverse.tx, inverse.ty};
    for (double v : m)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

VirudiPenTool::VirudiPenTool() : Tool(TypeName), m_cursor(penToolPointer())
{
    addParameter(DoubleParameter::createBounded(RefinementParameter, 20.0, 0.0, 100.0, ValueDirtyFlags));
    addParameter(DoubleParameter::createBounded(ConnectRadiusParameter, 20.0, 0.0, 100.0, ValueDirtyFlags));
    // The order of the options has to follow `VirudiPenNode::ThicknessMode`, because the value
    // goes unchanged to the node and to the preview's `drawLine`: Tilt, the third entry, is 2 in
    // both.
    addParameter(new OptionParameter(ThicknessParameter,
                                     translatedOptions(VirudiPenNode::IdType + ".thickness_modes",
                                                       {QStringLiteral("No Thickness"), QStringLiteral("Pressure"),
                                                        QStringLiteral("Tilt"), QStringLiteral("Rotation")}),
                                     VirudiPenNode::NoThickness, ValueDirtyFlags));
    // A tool can be constructed without a running KrelCore or a selection manager; the selection
    // mode is then left alone.
    if (KrelCore::instance())
        if (SelectionManager* selection = core::selection())
            selection->setSelectionMode(PointComponent);
    setSelectionLayerFeatures(16707);
    HelpHint hint;
    hint.options = {HintOption(QStringLiteral("Draw a shape"), QList<HintOption::ActionCode> {HintOption::Drag})};
    setHint(hint);
}

// Static, so the id and the factory can be had without constructing a tool, which would change the
// selection mode.
ToolInformation VirudiPenTool::info()
{
    ToolInformation record;
    record.id = TypeName;
    record.factory = []() -> Tool* { return new VirudiPenTool(); };
    return record;
}

QCursor VirudiPenTool::cursor(CursorStyle) const
{
    return m_cursor;
}

int VirudiPenTool::mouseDown(const ToolContext& context)
{
    return Tool::mouseDown(context);
}

ViewportLayer* VirudiPenTool::createGizmoLayer()
{
    auto* overlay = new VirudiPenPreviewOverlay(this);
    // The direct connection runs `committed` inside the emit, while the overlay still holds its
    // samples. A queued call would come after the release handler had emptied them.
    connect(overlay, &VirudiPenPreviewOverlay::commitLayer, this, &VirudiPenTool::committed, Qt::DirectConnection);
    return overlay;
}

// The sheet answers first for the pen's own rows, and whatever it has no valid answer for falls
// through to the base class.
QVariant VirudiPenTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    const QVariant own = Sheet(PenToolSheet).data(TypeName, id, role);
    return own.isValid() ? own : Tool::parameterData(id, role);
}

void VirudiPenTool::committed(VirudiPenPreviewOverlay* overlay)
{
    const QList<Node*> selected = core::selection()->currentNodeSelection();
    // A click leaves one sample, which makes no line. Returning before GraphBuilder is called
    // means it adds neither a node nor an undo step.
    if (!overlay || overlay->strokes().size() <= 1)
        return;
    trans_affine toNode;
    Node* created = nullptr;
    if (!selected.isEmpty() && selected.last()) {
        Node* target = selected.last();
        if (target->attributes() & Node::SceneNodeAttribute) {
            if (auto* cache = dynamic_cast<SceneNodeCache*>(core::cacheManager()->cacheForNode(target, true, false))) {
                // A transform without an inverse cannot take the stroke into
                // the node's space: the stroke then starts a layer of its own.
                if (!penInverse(cache->globalTransform(), toNode))
                    target = nullptr;
            }
        }
        if (target)
            created = GraphBuilder::appendToNode(VirudiPenNode::IdType, target, BuilderFlags, {});
        else
            created = GraphBuilder::insertNode(VirudiPenNode::IdType, BuilderFlags, {});
    } else {
        created = GraphBuilder::insertNode(VirudiPenNode::IdType, BuilderFlags, {});
    }
    // The cast gives null both when the builder returned no node and when it returned one of
    // another type.
    auto* pen = dynamic_cast<VirudiPenNode*>(created);
    if (!pen)
        return;
    // The ids of tool and node differ although the names agree: refinement is 0 here and 3 in the
    // node. Each value is therefore copied by name, and the ids cannot be swapped for one another.
    pen->setParameterValue(VirudiPenNode::RefinementParameter, parameterValue(RefinementParameter));
    pen->setParameterValue(VirudiPenNode::ConnectRadiusParameter, parameterValue(ConnectRadiusParameter));
    pen->setParameterValue(VirudiPenNode::ThicknessParameter, parameterValue(ThicknessParameter));
    // Works on a copy, so the overlay's list stays in scene coordinates. For a node whose global
    // transform moves it by 100, 50, a sample at 130, 80 becomes 30, 30.
    QVector<StrokeData> samples = overlay->strokes();
    for (StrokeData& s : samples)
        toNode.transform(&s.x, &s.y);
    // Adds the whole stroke in one call, as each call of `addData` marks the node dirty.
    pen->addData(samples);
}

} // namespace krel::shapes
