// The library's operations on node items: adding a node as an item and
// rendering an item's node. Node items and the renderer sit above the
// library, so these members are defined here.

#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/evaluation/graph_render_utils.h"
#include "studio/graph/node.h"
#include "studio/nodes/node_library_item.h"

#include <limits>

namespace krel {

LibraryItem* Library::addNode(Node* node, FolderItem* folder)
{
    if (!node)
        return nullptr;
    FolderItem* target = folder ? folder : rootFolder();
    auto* item = new NodeLibraryItem(node, NodeLibraryItem::TypeId, QString());
    if (!target || !target->addChild(item)) {
        delete item;
        return nullptr;
    }
    return item;
}

void LibraryItem::itemToRaster(LibraryItem* item, const std::function<void(Raster*)>& callback)
{
    if (!item || !callback || item->type() != NodeLibraryItem::TypeId)
        return;
    auto* nodeItem = dynamic_cast<NodeLibraryItem*>(item);
    Node* node = nodeItem ? nodeItem->node() : nullptr;
    if (!node)
        return;
    // The unset bounds: the node's output at its own size.
    const double high = std::numeric_limits<double>::max();
    const double low = std::numeric_limits<double>::lowest();
    GraphRenderUtils().rasterFromNode(node, bounds_base<double>(high, high, low, low), callback);
}

} // namespace krel
