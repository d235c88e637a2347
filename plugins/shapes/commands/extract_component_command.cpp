/*
 * For each selected vector node, the component mask is read, an extract node is appended on the
 * source layer, and its second output is wired to a null node made separately. The mask and kind
 * are written before that link is made. The new null nodes are collected and selected together at
 * the end, after the undo group has closed. A layer that fails at some step is skipped without
 * stopping the others.
 */
#include "plugins/shapes/commands/extract_component_command.h"

#include "plugins/shapes/modifiers/extract_component_node.h"
#include "plugins/shapes/modifiers/null_virudi.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/selection_set.h"

#include "kernel/graphic/graphic_mask.h"
#include "studio/core/core.h"

namespace krel::shapes {

namespace {

// The extract node's kind for the component selection mode.
int extractKindForMode(Component mode)
{
    // A mode not listed here falls back to whole paths.
    switch (int(mode)) {
    case PointComponent: return ExtractComponentNode::PointKind;
    case SpanComponent: return ExtractComponentNode::SpanKind;
    case SegmentComponent: return ExtractComponentNode::SegmentKind;
    case GraphicComponent: return ExtractComponentNode::ChildKind;
    default: return ExtractComponentNode::PathKind;
    }
}

} // namespace

const QByteArray ExtractComponentCommand::IdType = QByteArrayLiteral("krel.plugin.command.extract_to_layer");

ExtractComponentCommand::ExtractComponentCommand(CommandContainer* container)
    : Command(container, IdType, VirudiSelection)
{
}

Command::Result ExtractComponentCommand::execute(const CommandContext& context) const
{
    KrelCore* core = KrelCore::instance();
    SelectionManager* selection = context.selection ? context.selection : (core::selection());
    UndoManager* undo = UndoManager::current();
    Graph* graph = core ? core->graph() : nullptr;
    if (!selection || !graph)
        return Stopped;
    // Held by value because adding nodes below can change the live selection while this loop is
    // still walking its masks.
    const SelectionSet current = selection->currentSelection();
    // Opened after the checks above, so their early return cannot leave a group open. The skips
    // inside the loop use continue and so still reach endGroup.
    if (undo)
        undo->startGroup(QStringLiteral("Extract"));
    SelectionSet result(Component(0));
    for (auto it = current.maskHash().constBegin(); it != current.maskHash().constEnd(); ++it) {
        Node* node = graph->findNodeByUniqueId(it.key());
        Node* render = node ? Layer::getRenderNode(node, 0) : nullptr;
        if (!render || render->defaultOutputDataType() != DataGraphic || !render->graph())
            continue;
        Layer* sourceLayer = render->layer();
        const GraphicMask mask = selection->retrieveComponentSelection(render, Component(0));
        // Tested before anything is built, so a layer with no selected components gets no extract
        // node.
        if (!mask.hasSelection())
            continue;
        GraphBuilder builder(render->graph(), 0xa7);
        builder.setAppendNode(render);
        builder.addNode(ExtractComponentNode::IdType);
        Node* extract = builder.findAddedNode(ExtractComponentNode::IdType);
        builder.finalize();
        if (!extract)
            continue;
        // The kind is recorded as a change of its own after the creation: a
        // redone creation connects the node again, which takes the kind
        // from the selection mode of that moment, and the change then puts
        // it back. It starts from another value so the change records it.
        const int kind = extractKindForMode(selection->selectionMode());
        // The modulo wraps the stand-by value within five kinds: 2 becomes 3 and 4 becomes 0, so
        // it differs from the wanted kind in each case.
        extract->setParameterValue(ExtractComponentNode::KindParameter, (kind + 1) % 5);
        if (undo)
            undo->startParameterCapture(extract);
        // The mask is set inside the capture too, so undo and redo carry it together with the
        // kind.
        extract->setParameterValue(ExtractComponentNode::MaskParameterId, QVariant::fromValue(mask));
        extract->setParameterValue(ExtractComponentNode::KindParameter, kind);
        if (undo)
            undo->endCapture();
        Node* null = GraphBuilder::insertNode(NullVirudi::IdType, 0xe6, {});
        // The extract node already added stays on the source layer in this case; only the new
        // layer and its selection entry are skipped.
        if (!null)
            continue;
        if (Graph* owner = null->graph())
            owner->connectPorts(extract->dataPort(ExtractComponentNode::ExtractedPort),
                                null->dataPort(NullVirudi::InputPort));
        // Parameters are copied first and the position after them. Without a source layer, the new
        // layer keeps its own defaults.
        if (Layer* layer = null->layer()) {
            if (sourceLayer) {
                layer->setParameterValues(sourceLayer->parameterValues());
                layer->setPosition(sourceLayer->position());
            }
        }
        // The empty mask selects the null node as a whole, with no components picked.
        result.insertMask(null, GraphicMask());
    }
    if (undo)
        undo->endGroup();
    selection->setComponentSelection(result, SelectionReplace);
    return Acted;
}

} // namespace krel::shapes
