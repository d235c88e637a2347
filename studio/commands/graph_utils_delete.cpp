// Scaffolding (least version) of the node deletion of GraphUtils.

#include "studio/graph/graph_utils.h"

#include "studio/commands/delete_node_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"

#include <algorithm>

namespace krel {

void GraphUtils::deleteNodes(QList<Node*> nodes)
{
    QList<Node*> list;
    for (Layer* layer : Layer::layersInList(nodes))
        Layer::layerFamilyWithNodes(layer, list);
    for (Node* node : nodes) {
        if (node && !list.contains(node))
            list.append(node);
    }
    if (list.isEmpty())
        return;
    std::reverse(list.begin(), list.end());
    auto* record = new DeleteNodeUndo(list);
    if (UndoManager* undo = UndoManager::current()) {
        undo->push(record);
        record->redo();
        return;
    }
    record->redo();
    delete record;
}

} // namespace krel
