#include "plugins/shapes/edits/remove_segment_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/evaluation/scene_node_cache.h"

#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray RemoveSegmentNode::IdType = QByteArrayLiteral("krel.plugin.node.remove_segment");

RemoveSegmentNode::RemoveSegmentNode() : MaskedVirudiModifierNode(IdType, 0) {}

void RemoveSegmentNode::evaluateGraphic(Graphic* graphic, SceneNodeCache*, GraphicMask& input,
                                        GraphicMask& output, const EvaluationContext&) const
{
    output.clear();
    // Entry by entry rather than by the selection walk: a missing graphic
    // costs only its own entry, and a filled mask removes only what its
    // entries list.
    const GraphicMask segments = input.converted(*graphic, SegmentComponent);
    forEachEntryGraphic(segments, *graphic, [](Graphic& g, const ComponentMask& entry) {
        // The segments go and their points stay, also those no other
        // segment uses: a selection of every segment leaves the points.
        g.removeSegments(entry.toVector(unsigned(g.segments.size())));
        g.optimizeSegments();
        g.recalculate();
    });
    graphic->rebuildBounds(true);
}

} // namespace krel::shapes
