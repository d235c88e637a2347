/*
 * Supplies the deletion routine that the remove-component base class is given for paths.
 */
#include "plugins/shapes/edits/delete_path_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"

#include "kernel/graphic/graphic.h"

#include <vector>

namespace krel::shapes {

const QByteArray DeletePathNode::IdType = QByteArrayLiteral("krel.plugin.node.remove_path");

namespace {

void deletePaths(Graphic& root, const GraphicMask& paths)
{
    std::vector<unsigned int> doomed;
    walkSelection<PathComponent>(
        paths, root, [&](Graphic&, std::uint32_t i) { doomed.push_back(i); },
        [&](Graphic& g) {
            // Deletion waits until the graphic's walk is done, since removing a path earlier could
            // shift the indices still to come. The list is shared between graphics and must be
            // emptied after each.
            g.deletePaths(doomed);
            g.recalculate();
            doomed.clear();
        });
}

} // namespace

DeletePathNode::DeletePathNode() : RemoveComponentNode(IdType, PathComponent, &deletePaths) {}

} // namespace krel::shapes
