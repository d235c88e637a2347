#include "plugins/shapes/edits/remove_graphic_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <vector>

namespace krel::shapes {

const QByteArray RemoveGraphicNode::IdType = QByteArrayLiteral("krel.plugin.node.remove_graphic");

namespace {

void removeChildGraphics(Graphic& root, const GraphicMask& children)
{
    std::vector<GraphicId> doomed;
    walkSelection<GraphicComponent>(
        children, root,
        [&](Graphic& parent, std::uint32_t i) {
            Graphic* child = nullptr;
            if (parent.childAtIndex(i, &child) && child)
                doomed.push_back(child->graphicId());
        },
        [&](Graphic& parent) {
            // Removing a child renumbers the ones after it: the highest
            // place goes first so the ids still to go stay valid. The last
            // element of an id's path is its place under its parent, at
            // every depth.
            std::stable_sort(doomed.begin(), doomed.end(), [](const GraphicId& a, const GraphicId& b) {
                return !a.path.empty() && !b.path.empty() && a.path.back() > b.path.back();
            });
            for (const GraphicId& id : doomed)
                parent.removeChild(id);
            parent.rebuildBounds(true);
            doomed.clear();
        });
}

} // namespace

RemoveGraphicNode::RemoveGraphicNode() : RemoveComponentNode(IdType, GraphicComponent, &removeChildGraphics) {}

} // namespace krel::shapes
