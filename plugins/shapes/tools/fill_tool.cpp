/*
 * Makes or re-targets fill nodes when a press has selected paths. The mode option picks the node
 * type and the colour option gives the colour; mouseDown reads both, handles the selected paths
 * render node by render node, and keeps its changes in one undo group. Colour changes reach a node
 * through updateParameterValue.
 */
#include "plugins/shapes/tools/fill_tool.h"

#include "plugins/shapes/tools/node_edit_support.h"
#include "plugins/shapes/tools/shape_tool_support.h"
#include "plugins/shapes/variables/fill_color_node.h"
#include "plugins/shapes/variables/fill_material_node.h"

#include "studio/commands/undo_manager.h"
#include "studio/commands/graph_utils.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/raster/color.h"

namespace krel::shapes {

namespace {

constexpr unsigned int FillToolDirtyFlags = 130;
constexpr unsigned int FillToolFeatures = 0x140812;

} // namespace

const QByteArray FillTool::TypeName = QByteArrayLiteral("krel.plugin.tool.fill");

FillTool::FillTool() : NodeTool(TypeName, FillMaterialNode::IdType, 1)
{
    setSelectionMode(NodeTool::SelectCreated);
    setSelectionLayerFeatures(FillToolFeatures);
    addParameter(new ColorParameter(ColorParameterId, Color(1.0, 0.0, 0.0, 0.0, 1.0, Color::RGB), FillToolDirtyFlags));
    addParameter(new OptionParameter(ModeParameter,
                                     {QStringLiteral("Set Material"), QStringLiteral("Set Color Variable")},
                                     SetMaterialMode, FillToolDirtyFlags));
    setHint(shape_tool_support::makeHint({{QStringLiteral("Click closed paths to fill with color."), HintOption::LeftClick},
                                          {QStringLiteral("Add to the existing fill"), HintOption::Shift}}));
}

QVariant FillTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        if (id == ColorParameterId)
            return QStringLiteral("Color");
        if (id == ModeParameter)
            return QStringLiteral("Mode");
    }
    return NodeTool::parameterData(id, role);
}

bool FillTool::setParameterValue(const unsigned int& id, const QVariant& value)
{
    // The node type has to follow the mode, since mouseDown names no type when it calls createNode
    // and the constructor starts with the material fill.
    if (id == ModeParameter)
        setNodeType(value.toInt() == SetMaterialMode ? FillMaterialNode::IdType : FillColorNode::IdType);
    return NodeTool::setParameterValue(id, value);
}

void FillTool::updateParameterValue(const unsigned int& id, const QVariant& value, Node* node)
{
    // Both node kinds are written through the material node's colour id, here and in mouseDown, so
    // FillColorNode must keep its colour under the same id. A mode change is not passed on to the
    // node.
    if (node && id == ColorParameterId)
        node->setParameterValue(FillMaterialNode::ColorParameterId, value);
}

int FillTool::mouseDown(const ToolContext& context)
{
    if (!context.madeSelection || context.selectionType != ViewportMouseEvent::PathSelection)
        return 0;
    const bool additive = context.modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    // New nodes and re-targeted masks are one step.
    UndoManager* undo = UndoManager::current();
    // There may be no undo manager; the fill is still made then, so each undo call below is
    // guarded.
    if (undo)
        undo->startGroup(QStringLiteral("Edit"));
    startTool();
    const int mode = parameterValue(ModeParameter).toInt();
    const QByteArray kind = mode == SetColorVariableMode ? FillColorNode::IdType : FillMaterialNode::IdType;
    const QVariant color = parameterValue(ColorParameterId);
    GraphUtils::modifyScene(PathComponent, [&](const GraphicMask& mask, Node* render, QList<Node*>&) {
        if (!render)
            return;
        // In material mode, a Shift-click where the render node is a material fill gives that node
        // the new mask; in colour variable mode the types differ and a new node is made.
        if (additive && render->nodeType() == kind) {
            if (undo)
                undo->startParameterCapture(render);
            // The write sits between the capture calls so that undo can bring back the old mask.
            render->setParameterValue(MaskedVirudiModifierNode::MaskParameterId, QVariant::fromValue(mask));
            if (undo)
                undo->endCapture();
            addNode(render);
            return;
        }
        Values values = {
            {MaskedVirudiModifierNode::MaskParameterId, QVariant::fromValue(mask)},
            {FillMaterialNode::ColorParameterId, color},
        };
        // Only material fills are given this value, which sets them to a colour.
        if (mode != SetColorVariableMode)
            values.insert(FillMaterialNode::ModeParameter, int(FillMaterialNode::ColorMode));
        Node* node = createNode(render, values);
        node_edit_support::giveMask(node, mask);
    });
    if (!additive)
        selectNodes();
    // Completion comes before the group is closed, so whatever it changes falls in the same undo
    // step.
    forceComplete();
    if (undo)
        undo->endGroup();
    return 0;
}

} // namespace krel::shapes
