#include "studio/graph/graph_utils.h"

#include "studio/commands/undo_manager.h"
#include "studio/document/library_item.h"
#include "studio/graph/node.h"
#include "studio/nodes/node_library_item.h"

#include <QBuffer>
#include <QDataStream>

namespace krel {

QList<Node*> GraphUtils::addItemsToScene(const QList<LibraryItem*>& items, Graph* graph, Layer* layer)
{
    QList<Node*> added;
    for (LibraryItem* item : items) {
        auto* nodeItem = dynamic_cast<NodeLibraryItem*>(item);
        Node* node = nodeItem ? nodeItem->node() : nullptr;
        if (!node)
            continue;
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            saveNodesToStream({node}, out);
        }
        QDataStream in(bytes);
        added += loadNodesFromStream(in, graph, nullptr, layer);
    }
    if (!added.isEmpty()) {
        if (UndoManager* undo = UndoManager::current())
            undo->push(added, QStringLiteral("Add Items"));
    }
    return added;
}

} // namespace krel
