/*
 * Gathers the layers behind the selected nodes and hands them to a dialog, without changing the
 * graph itself.
 */
#include "plugins/standard/commands/layers/layers_to_graph_command.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/gui/krel_core.h"
#include "studio/core/logging.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/layer.h"
#include "studio/gui/layers_to_graph_dialog.h"

namespace krel::standard {

const QByteArray LayersToGraphCommand::IdType = QByteArrayLiteral("krel.plugin.command.graph.layers_to_graph");

LayersToGraphCommand::LayersToGraphCommand(CommandContainer* container)
    : Command(container, IdType, SceneNodeSelection)
{
}

Command::Result LayersToGraphCommand::execute(const CommandContext& context) const
{
    // Works on layers, not nodes, so the dialog receives what the selected nodes belong to.
    const QList<Layer*> layers = Layer::layersUsedInList(commandNodeSelection(context));
    if (layers.isEmpty()) {
        qCWarning(lcCommands) << "No layers selected";
        return Stopped;
    }
    // The dialog deletes itself when accepted or rejected.
    auto* dialog = new LayersToGraphDialog(layers, nullptr);
    // show does not wait for an answer, so Acted means that the dialog was opened, not that a
    // conversion took place. The dialog must therefore outlive this call, which is why it is
    // created on the heap.
    dialog->show();
    return Acted;
}

} // namespace krel::standard
