/*
 * Creates a named root-call layer through Scene::createLayer() and then records it for undo.
 */
#include "plugins/standard/commands/layers/create_layer.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/commands/create_node_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/document/scene.h"
#include "studio/graph/layer.h"

namespace krel::standard {

const QByteArray CreateLayer::IdType = QByteArrayLiteral("krel.plugin.command.scene.create_layer");

CreateLayer::CreateLayer(CommandContainer* container) : Command(container, IdType, GraphActive)
{
}

Command::Result CreateLayer::execute(const CommandContext& context) const
{
    KrelCore* core = KrelCore::instance();
    Graph* graph = core ? core->graph() : nullptr;
    // Both this test and the cast below must pass before anything is created, so a Stopped result
    // at either leaves the graph unchanged.
    if (!graph || !(graph->attributes() & Node::SceneAttribute))
        return Stopped;
    auto* scene = dynamic_cast<Scene*>(graph);
    if (!scene)
        return Stopped;
    Layer* layer = scene->createLayer(nullptr);
    if (!layer)
        return Stopped;
    layer->setName(QStringLiteral("New Layer"));
    // Pushed when the layer already exists and has its name; without an undo manager the layer
    // stays, unrecorded.
    if (UndoManager* undo = commandUndo(context))
        undo->push(new CreateNodeUndo(layer, false));
    return Acted;
}

} // namespace krel::standard
