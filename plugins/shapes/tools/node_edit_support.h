#pragma once
// The set-up and the press the node-edit tools share. The press: with the
// selection layer's redraw held back, one node of the tool's kind is appended after the render node
// of every selected layer that has a component selection of the kind, and
// the new nodes become the node selection. The edits of the user's own
// selection give each new node that selection as its mask.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/shape_tool_support.h"

#include "studio/commands/graph_utils.h"
#include "studio/graph/node.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/tools/virudi_node_edit_tool.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/geometry/component.h"
#include "kernel/graphic/graphic_mask.h"

#include <functional>

namespace krel::shapes {
namespace node_edit_support {

// The set-up of a tool that edits the selected components of one kind:
// the program's selection in that mode, the selection layer showing
// `features`, and no continuous snapping.
inline void editSelected(VirudiNodeEditTool* tool, Component component, unsigned int features)
{
    shape_tool_support::useSelectionMode(component);
    tool->setSelectionLayerFeatures(features);
    tool->setUseContinuousSnapping(false);
}

// (the layer's component selection, its render node)
using AppendEdit = std::function<void(const GraphicMask& mask, Node* render)>;

inline void appendToSelectedLayers(VirudiNodeEditTool* tool, const ToolContext& context, Component component,
                                   const AppendEdit& edit)
{
    UberSelectionLayer* layer = context.viewport ? context.viewport->selectionLayer() : nullptr;
    if (layer)
        layer->setRedrawAfterSelection(false);
    tool->startTool();
    // The walk goes over the selection as it was when it started: the
    // first node made clears the node selection.
    GraphUtils::modifyScene(component, [&](const GraphicMask& mask, Node* render, QList<Node*>&) {
        if (edit)
            edit(mask, render);
    });
    tool->selectNodes();
    if (layer)
        layer->setRedrawAfterSelection(true);
}

// A new node adopts the selection of the graphic it is connected to; the
// edit works on the user's selection, so the mask is made custom before it
// is given.
inline void giveMask(Node* node, const GraphicMask& mask)
{
    if (!node)
        return;
    if (auto* masked = dynamic_cast<MaskedVirudiModifierNode*>(node))
        if (MaskParameter* parameter = masked->maskParameter())
            parameter->setMaskMode(MaskParameter::Custom);
    node->setParameterValue(MaskedVirudiModifierNode::MaskParameterId, QVariant::fromValue(mask));
}

// Makes the modifier that turns the drag after the press into the new
// node's parameter changes; null makes none.
using MakeModifier = std::function<NodeToolModifier*(Node* node)>;

// The press of the tools whose node edits the user's selection itself: every
// appended node receives `values` with the layer's component selection as
// its custom mask, and the modifier `modifier` makes for it.
inline void appendMaskedEdits(VirudiNodeEditTool* tool, const ToolContext& context, Component component,
                              const NodeTool::Values& values, const MakeModifier& modifier)
{
    appendToSelectedLayers(tool, context, component, [&](const GraphicMask& mask, Node* render) {
        NodeTool::Values masked = values;
        masked.insert(MaskedVirudiModifierNode::MaskParameterId, QVariant::fromValue(mask));
        Node* node = tool->createNode(render, masked);
        if (!node)
            return;
        giveMask(node, mask);
        if (NodeToolModifier* made = modifier ? modifier(node) : nullptr)
            tool->addModifier(made);
    });
}

} // namespace node_edit_support
} // namespace krel::shapes
