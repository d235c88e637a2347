// The library's routes to its node items: making the item that holds a node
// added to the library, and rendering an item's node. Node items and the
// renderer sit above the library, so this floor installs them when the
// library loads (`Library::installNodeItemMaker`,
// `LibraryItem::installRasterRenderer`).

#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/evaluation/graph_render_utils.h"
#include "studio/graph/node.h"
#include "studio/nodes/node_library_item.h"

#include <limits>

namespace krel {

namespace {

LibraryItem* holdNodeInItem(Node* node)
{
    return new NodeLibraryItem(node, NodeLibraryItem::TypeId, QString());
}

void renderNodeItem(LibraryItem* item, const std::function<void(Raster*)>& callback)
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

const bool nodeItemRoutesInstalled = [] {
    Library::installNodeItemMaker(&holdNodeInItem);
    LibraryItem::installRasterRenderer(&renderNodeItem);
    return true;
}();

} // namespace

} // namespace krel
