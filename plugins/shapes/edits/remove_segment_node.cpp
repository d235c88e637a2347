#include "plugins/shapes/edits/remove_segment_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"

#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray RemoveSegmentNode::IdType = QByteArrayLiteral("krel.plugin.node.remove_segment");

namespace {

// Entry by entry rather than by the selection walk: a missing graphic costs
// only its own entry, and a filled mask removes only what its entries list.
void removeSegments(Graphic& root, const GraphicMask& segments)
{
    forEachEntryGraphic(segments, root, [](Graphic& g, const ComponentMask& entry) {
        // The segments go and their points stay, also those no other
        // segment uses: a selection of every segment leaves the points.
        g.removeSegments(entry.toVector(unsigned(g.segments.size())));
        g.optimizeSegments();
        g.recalculate();
    });
}

} // namespace

RemoveSegmentNode::RemoveSegmentNode() : RemoveComponentNode(IdType, SegmentComponent, &removeSegments) {}

} // namespace krel::shapes
