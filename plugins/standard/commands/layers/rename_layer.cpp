/*
 * Works in two stages: execute collects layer addresses and opens a prompt, and the callback later
 * resolves those addresses and sets the name. Nothing is renamed until the callback runs with a
 * name.
 */
#include "plugins/standard/commands/layers/rename_layer.h"

#include "plugins/standard/commands/command_context.h"
#include "studio/core/core.h"

#include "studio/gui/application.h"
#include "studio/gui/krel_core.h"
#include "studio/graph/layer.h"
#include "studio/gui/gui_manager.h"

#include <QMainWindow>
#include "studio/parameters/graph_address.h"

namespace krel::standard {

const QByteArray RenameLayer::IdType = QByteArrayLiteral("krel.plugin.command.scene.rename_layer");

RenameLayer::RenameLayer(CommandContainer* container) : Command(container, IdType, SceneNodeSelection)
{
}

Command::Result RenameLayer::execute(const CommandContext& context) const
{
    // Addresses, not pointers: a layer may be deleted, or the project
    // closed, while the prompt is open.
    QList<GraphAddress> layers;
    QString text;
    for (Node* node : commandNodeSelection(context)) {
        // Nodes that are not scene nodes or have no layer are passed over; if that leaves nothing,
        // no prompt opens.
        if (!(node->attributes() & Node::SceneNodeAttribute) || !node->layer())
            continue;
        Layer* layer = node->layer();
        layers.append(layer->address());
        text = text.isEmpty() ? layer->name() : QStringLiteral("(Multiple Values)");
    }
    if (layers.isEmpty())
        return Stopped;
    KrelCore* app = KrelCore::instance();
    GuiManager* gui = app ? app->gui() : nullptr;
    // The callback holds its own copy of the address list, since the local one may be gone when
    // the user answers.
    core::promptText(
        QStringLiteral("Rename"), text,
        [layers](QString name) {
            // An empty answer keeps the old names.
            if (name.isEmpty())
                return;
            for (const GraphAddress& address : layers) {
                // An address that no longer leads to a node, or leads to one that is not a layer,
                // is skipped while the others are still renamed.
                Node* node = address.toNode();
                if (node && (node->attributes() & Node::LayerAttribute))
                    node->setName(name);
            }
        },
        gui ? gui->mainWindow() : nullptr);
    return Acted;
}

} // namespace krel::standard
