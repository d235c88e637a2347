/*
 * Appends offset nodes on a press and lets one drag drive them. The press is taken when it made a
 * selection on a span, segment or path; node_edit_support then walks the selected layers and calls
 * back here once for each, where a node is created from the two check boxes and given a modifier.
 * Later changes of a check box go to the node through updateParameterValue.
 */
#include "plugins/shapes/tools/offset_tool.h"

#include "plugins/shapes/edits/offset_component_node.h"
#include "plugins/shapes/tools/node_edit_support.h"
#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/parameters/bool_parameter.h"

namespace krel::shapes {

using namespace node_edit_support;

namespace {

constexpr unsigned int OffsetToolDirtyFlags = 0x82;
constexpr unsigned int OffsetToolFeatures = 0x14246;
// The check boxes show their own labels.
constexpr int OffsetToolOwnLabel = 1;

} // namespace

const QByteArray OffsetTool::ToolId = QByteArrayLiteral("krel.plugin.tool.offset");

OffsetTool::OffsetTool() : VirudiNodeEditTool(ToolId, OffsetComponentNode::IdType, 1)
{
    // A selection mode the tool can work with is kept, so a user selecting paths stays with paths;
    // another mode, such as points, is switched to spans.
    if (SelectionManager* selection = shape_tool_support::programSelection()) {
        const Component mode = selection->selectionMode();
        if (mode != SpanComponent && mode != SegmentComponent && mode != PathComponent)
            selection->setSelectionMode(SpanComponent);
    }
    setSelectionLayerFeatures(OffsetToolFeatures);
    setUseContinuousSnapping(true);
    setCarryoverParameters(
        QVector<unsigned int> {MaskedVirudiModifierNode::MaskParameterId, OffsetComponentNode::DistanceParameter});
    setHints({shape_tool_support::constrainedDragHint(QStringLiteral("Drag a span selection"))});
    addParameter(new BoolParameter(CloneParameter, false, OffsetToolDirtyFlags));
    addParameter(new BoolParameter(JoinParameter, true, OffsetToolDirtyFlags));
}

Component OffsetTool::componentKind()
{
    // Read at each press rather than stored, because the mode can change after the constructor
    // ran. Modes other than segments and paths fall back to spans, as they do there.
    const Component mode = core::selection()->selectionMode();
    return mode == SegmentComponent || mode == PathComponent ? mode : SpanComponent;
}

QVariant OffsetTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    // Answered before the id is looked at, so both check boxes get the same flag.
    if (role == Parameter::ViewFlagsRole)
        return OffsetToolOwnLabel;
    if (role == Parameter::NameRole) {
        switch (id) {
        case CloneParameter: return QStringLiteral("Clone");
        case JoinParameter: return QStringLiteral("Join");
        default: break;
        }
    }
    return VirudiNodeEditTool::parameterData(id, role);
}

void OffsetTool::updateParameterValue(const unsigned int& id, const QVariant& value, Node* node)
{
    shape_tool_support::forwardParameter(node, id, value,
                                         {
                                             {CloneParameter, OffsetComponentNode::CloneParameter},
                                             {JoinParameter, OffsetComponentNode::JoinParameter},
                                         });
}

int OffsetTool::mouseDown(const ToolContext& context)
{
    mouseDownModifiers(context);
    const int type = context.selectionType;
    // A press that selected nothing, or hit something else such as a point, is left untaken and
    // appends no nodes.
    if (!context.madeSelection
        || (type != ViewportMouseEvent::SpanSelection && type != ViewportMouseEvent::SegmentSelection
            && type != ViewportMouseEvent::PathSelection))
        return 0;
    appendToSelectedLayers(this, context, componentKind(), [this](const GraphicMask&, Node* render) {
        // No mask: the node takes the selection of the node it follows.
        const Values values = {
            {OffsetComponentNode::JoinParameter, parameterValue(JoinParameter)},
            {OffsetComponentNode::CloneParameter, parameterValue(CloneParameter)},
        };
        Node* node = createNode(render, values);
        // Each node gets a modifier of its own on this one tool, which is how a single drag
        // reaches the nodes of several layers.
        if (node)
            addModifier(new OffsetModifier(this, node));
    });
    return 1;
}

} // namespace krel::shapes
