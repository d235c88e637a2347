/*
 * Finds the render node of the first selected node's layer, chooses a null node kind by the type
 * of its default output, and has a GraphBuilder add that node linked to the output. execute only
 * resolves the node; the static duplicate does the work and needs no command instance. All
 * refusals come before the builder exists, so they leave the graph untouched.
 */
#include "plugins/standard/commands/layers/duplicate_to_linked_null.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/commands/graph_builder.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"

namespace krel::standard {
namespace {

const QByteArray NullRasterKind = QByteArrayLiteral("krel.plugin.node.null_raster");
const QByteArray NullVirudiKind = QByteArrayLiteral("krel.plugin.node.null_virudi");

} // namespace

const QByteArray DuplicateToLinkedNull::IdType = QByteArrayLiteral("krel.plugin.command.graph.duplicate_to_linked");

DuplicateToLinkedNull::DuplicateToLinkedNull(CommandContainer* container)
    : Command(container, IdType, SceneNodeSelection)
{
}

Command::Result DuplicateToLinkedNull::execute(const CommandContext& context) const
{
    const QList<Node*> nodes = commandNodeSelection(context);
    if (nodes.isEmpty())
        return Stopped;
    // The cast gives null both when there is no render node and when it is not a scene node, so
    // one test covers both.
    auto* render = dynamic_cast<SceneNode*>(Layer::getRenderNode(nodes.first(), 0));
    if (!render)
        return Stopped;
    return duplicate(render) ? Acted : Stopped;
}

Node* DuplicateToLinkedNull::duplicate(SceneNode* node)
{
    if (!node)
        return nullptr;
    QByteArray type;
    switch (node->defaultOutputDataType()) {
    case DataRaster:
        type = NullRasterKind;
        break;
    case DataGraphic:
        type = NullVirudiKind;
        break;
    default:
        return nullptr;
    }
    Port* output = node->defaultOutputPort();
    if (!output)
        return nullptr;
    // Built step by step so the new layer takes the source layer's values
    // before the step is recorded: undo and redo then carry them.
    GraphBuilder builder(nullptr, 0x73 | GraphBuilder::InsertOnly);
    builder.connectTo(output);
    builder.addNode(type);
    // One node is added, so looking it up by its kind is unambiguous.
    Node* added = builder.findAddedNode(type);
    Layer* target = added ? added->layer() : nullptr;
    Layer* source = node->layer();
    // The layers are compared so that a node placed in the source's own layer does not cause that
    // layer's values to be written back onto itself.
    if (added && target && source && target != source)
        target->setParameterValues(source->parameterValues());
    builder.finalize();
    return added;
}

} // namespace krel::standard
