// Scene editing of GraphUtils that records undo and changes the selection.
// Scaffolding (least version): only the bolt attachment the commands call.

#include "studio/graph/graph_utils.h"

#include "studio/commands/create_bolt_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/bolt.h"
#include "studio/graph/layer.h"
#include "studio/plugins/plugin_factory.h"

namespace krel {

QList<Node*> GraphUtils::addBoltToScene(const QByteArray& type, bool recordUndo, bool select,
                                        const QList<Layer*>& layers)
{
    UndoManager* undo = UndoManager::current();
    SelectionManager* selection = undo ? undo->selectionManager() : nullptr;
    QList<Layer*> targets = layers;
    if (targets.isEmpty() && selection)
        targets = Layer::layersUsedInList(selection->currentNodeSelection());
    PluginFactory* registry = PluginFactory::current();
    QList<Node*> bolts;
    for (Layer* layer : qAsConst(targets)) {
        Node* made = layer && registry ? registry->createNode(type, true) : nullptr;
        auto* bolt = dynamic_cast<Bolt*>(made);
        if (!bolt) {
            delete made;
            continue;
        }
        layer->addBolt(bolt);
        bolts.append(bolt);
    }
    if (select && selection && !bolts.isEmpty())
        selection->setSelection(bolts, SelectionReplace, 0);
    if (recordUndo && undo && !bolts.isEmpty()) {
        if (bolts.size() > 1)
            undo->startGroup(QStringLiteral("Attach Bolt"));
        for (Node* bolt : qAsConst(bolts))
            undo->push(new CreateBoltUndo(static_cast<Bolt*>(bolt)));
        if (bolts.size() > 1)
            undo->endGroup();
    }
    return bolts;
}

} // namespace krel
