/*
 * For each selected node, appends an extracting node behind its render node, inserts a NullRaster
 * node and connects the two. The new layer then takes on the source layer's parameters and
 * position. Nodes that get all the way through are collected and become the selection once the
 * undo group is closed.
 */
#include "plugins/pixels/commands/extract_raster_command.h"

#include "plugins/pixels/nodes/extract_raster_node.h"
#include "plugins/pixels/nodes/null_raster.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"

namespace krel::pixels {

const QByteArray ExtractRasterCommand::IdType = QByteArrayLiteral("krel.plugin.command.extract_raster_to_layer");

ExtractRasterCommand::ExtractRasterCommand(CommandContainer* container)
    : Command(container, IdType, RasterOrVirudiSelection, nullptr)
{
}

Command::Result ExtractRasterCommand::execute(const CommandContext&) const
{
    SelectionManager* selection = core::selection();
    UndoManager* undo = UndoManager::current();
    const QList<Node*> selected = selection ? selection->currentNodeSelection() : QList<Node*>();
    if (undo)
        undo->startGroup(QStringLiteral("Extract"));
    QList<Node*> made;
    for (Node* node : selected) {
        Node* render = Layer::getRenderNode(node, 0);
        if (!render || !render->graph())
            continue;
        GraphBuilder builder(render->graph(), 0xA7);
        builder.setAppendNode(render);
        builder.addNode(ExtractRasterNode::IdType);
        Node* extract = builder.findAddedNode(ExtractRasterNode::IdType);
        builder.finalize();
        // Tested only after finalize, so the builder is completed even when it holds no such node.
        if (!extract)
            continue;
        Node* nullRaster = GraphBuilder::insertNode(NullRaster::IdType, 0xE6, GraphBuilder::Values());
        if (!nullRaster)
            continue;
        if (Graph* graph = nullRaster->graph())
            graph->connectPorts(extract->dataPort(ExtractRasterNode::ExtractedPort),
                                nullRaster->dataPort(NullRaster::InputPort));
        Layer* from = render->layer();
        Layer* to = nullRaster->layer();
        // Parameter values go over before the position is set. When both nodes share a layer there
        // is nothing to carry over.
        if (from && to && from != to) {
            to->setParameterValues(from->parameterValues());
            to->setPosition(from->position());
        }
        made.append(nullRaster);
    }
    // The loop skips nodes with continue and never returns, so the group opened above is closed on
    // each path.
    if (undo)
        undo->endGroup();
    if (selection)
        selection->setSelection(made, SelectionReplace, SelectionManager::NoOptions);
    return Acted;
}

} // namespace krel::pixels
