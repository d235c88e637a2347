#include "plugins/shapes/edits/delete_path_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/evaluation/scene_node_cache.h"

#include "kernel/graphic/graphic.h"

#include <vector>

namespace krel::shapes {

const QByteArray DeletePathNode::IdType = QByteArrayLiteral("krel.plugin.node.remove_path");

DeletePathNode::DeletePathNode() : MaskedVirudiModifierNode(IdType, 0) {}

void DeletePathNode::evaluateGraphic(Graphic* graphic, SceneNodeCache*, GraphicMask& input, GraphicMask& output,
                                     const EvaluationContext&) const
{
    const GraphicMask paths = input.converted(*graphic, PathComponent);
    output.clear();
    std::vector<unsigned int> doomed;
    walkSelection<PathComponent>(
        paths, *graphic, [&](Graphic&, std::uint32_t i) { doomed.push_back(i); },
        [&](Graphic& g) {
            g.deletePaths(doomed);
            g.recalculate();
            doomed.clear();
        });
    graphic->rebuildBounds(true);
}

} // namespace krel::shapes
