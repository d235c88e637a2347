/*
 * Dispatches on the mask's kind and removes the selected components from the graphics below the
 * root. Point, span and segment masks are handled entry by entry through a graphic id lookup,
 * while path and child graphic masks are walked with an iterator that groups the selection by
 * graphic. Geometry edits are followed by optimizeSegments and then recalculate on the same
 * graphic. Segment, path and child graphic deletions also rebuild the root's bounds, once all
 * graphics are done.
 */
#include "kernel/editing/graphic_deleter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/mask_component_graphic_iterator.h"

#include <vector>

namespace krel {

namespace {

// Points, spans and segments: each entry's graphic is looked up on its own,
// and an entry naming no graphic of the hierarchy is passed over.
template <class F>
void forEachEntryGraphic(Graphic& root, const GraphicMask& mask, F&& f)
{
    // Works on a copy, so the loop does not depend on the caller's mask staying unchanged while f
    // edits graphics.
    const std::vector<ComponentMask> entries = mask.masks;
    for (const ComponentMask& entry : entries) {
        Graphic* g = nullptr;
        if (!root.graphicForGraphicId(entry.graphicId, &g) || !g)
            continue;
        f(*g, entry);
    }
}

} // namespace

void GraphicDeleter::deleteComponent(Graphic& root, const GraphicMask& mask)
{
    switch (mask.component) {
    case PointComponent:
        forEachEntryGraphic(root, mask, [](Graphic& g, const ComponentMask& entry) {
            const std::vector<unsigned int> list = entry.toVector(std::uint32_t(g.points.size()));
            // Highest first, so every removal addresses a point that was selected.
            for (auto it = list.rbegin(); it != list.rend(); ++it)
                g.removePoint(*it, true, nullptr);
            g.optimizeSegments();
            g.recalculate();
        });
        break;
    case SpanComponent:
        forEachEntryGraphic(root, mask, [](Graphic& g, const ComponentMask& entry) {
            g.removeSpans(entry.toVector(std::uint32_t(g.spanCount)), true, true);
            // Has to follow the span removal, which is what leaves points without a span.
            g.removeUnusedPoints();
            g.optimizeSegments();
            g.recalculate();
        });
        break;
    case SegmentComponent:
        forEachEntryGraphic(root, mask, [](Graphic& g, const ComponentMask& entry) {
            g.deleteSegments(entry.toVector(std::uint32_t(g.segments.size())));
            g.optimizeSegments();
            g.recalculate();
        });
        root.rebuildBounds(true);
        break;
    case PathComponent: {
        GraphicMask walked = mask;
        // A filled mask is replaced by a fresh one that fillIfEmpty populates from the root; any
        // other mask is walked as given.
        if (walked.filled) {
            walked = GraphicMask(PathComponent);
            walked.fillIfEmpty(&root, true);
        }
        for (MaskComponentGraphicIterator<PathComponent> it(walked, root); it.graphicValid; it.nextGraphic()) {
            // Indices are gathered before anything is deleted, so one deletePaths call gets
            // numbers that all refer to the unchanged path list.
            std::vector<unsigned int> list;
            for (; it.componentValid; it.nextComponent())
                list.push_back(it.index);
            it.graphic->deletePaths(list);
            it.graphic->optimizeSegments();
            it.graphic->recalculate();
        }
        root.rebuildBounds(true);
        break;
    }
    case GraphicComponent: {
        GraphicMask walked = mask;
        if (walked.filled) {
            walked = GraphicMask(GraphicComponent);
            walked.fillIfEmpty(&root, true);
        }
        for (MaskComponentGraphicIterator<GraphicComponent> it(walked, root); it.graphicValid; it.nextGraphic()) {
            Graphic* parent = it.graphic;
            // Children are remembered by id and removed only after the inner walk ends, so the
            // iterator never steps through a child list that is shrinking.
            std::vector<GraphicId> ids;
            for (; it.componentValid; it.nextComponent())
                ids.push_back(it.component().graphicId());
            for (auto id = ids.rbegin(); id != ids.rend(); ++id)
                parent->removeChild(*id);
            parent->rebuildBounds(true);
        }
        root.rebuildBounds(true);
        break;
    }
    // Any other kind leaves the hierarchy untouched.
    default:
        break;
    }
}

} // namespace krel
