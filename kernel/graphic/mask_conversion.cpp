// Conversion of a graphic mask between component kinds, and growing and
// shrinking a point or span selection by one span.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/graphic/mask_component_graphic_iterator.h"
#include "kernel/graphic/path_iterators.h"

#include <algorithm>
#include <vector>

namespace krel {

namespace {

// An entry that becomes the single block 0..count - 1 (in 32-bit
// arithmetic, so an empty graphic gets the unbounded block).
void selectAllOf(ComponentMask& entry, std::uint32_t count)
{
    // Changing the blocks directly does not touch the bounds, so both are set by hand below. With
    // count 4 the block is 0..3; with count 0 it is 0..4294967295, and
    // MaskComponentGraphicIterator still yields no component there because its test 0 < 0 fails.
    entry.blocks.clear();
    entry.blocks.emplace_back(0u, count - 1u);
    entry.lowerBound = 0;
    entry.upperBound = count - 1u;
}

// Selects the segment's spans as one range of graphic-wide indices, given by its first and last
// index: start index 5 with 3 spans gives 5..7.
void selectSegmentSpans(ComponentMask& entry, const Segment& s)
{
    // Without spans the last index would fall before the first: start 5 would give 5..4, and start
    // 0 would wrap to 4294967295.
    if (s.spans.empty())
        return;
    entry.setRange(s.startIndex(), s.startIndex() + std::uint32_t(s.spans.size()) - 1u, true);
}

// Adds to `dest` the selection of `source` expressed as points. With `reset`
// each visited graphic's entry is emptied first (conversion in place).
void addAsPoints(const GraphicMask& source, Graphic& root, GraphicMask& dest, bool reset)
{
    switch (source.component) {
    case SpanComponent:
        for (MaskComponentGraphicIterator<SpanComponent> it(source, root); it.graphicValid; it.nextGraphic()) {
            ComponentMask& entry = dest.maskForGraphicId(it.graphic->graphicId());
            // Clearing has to come before the component loop, because the components of one
            // graphic add up in the same entry.
            if (reset)
                entry.clear();
            // Spans that meet share a point, so the same index may be set more than once.
            for (; it.componentValid; it.nextComponent()) {
                const Span& sp = it.component();
                entry.setIndex(sp.startPoint, true);
                entry.setIndex(sp.endPoint, true);
            }
        }
        break;
    case SegmentComponent:
        for (MaskComponentGraphicIterator<SegmentComponent> it(source, root); it.graphicValid; it.nextGraphic()) {
            ComponentMask& entry = dest.maskForGraphic(*it.graphic);
            if (reset)
                entry.clear();
            for (; it.componentValid; it.nextComponent()) {
                const Segment& s = it.component();
                if (s.spans.empty())
                    continue;
                // This relies on each span starting where the one before it ended: for the spans
                // 3-4 and 4-5, the first start and the two ends give the points 3, 4 and 5.
                entry.setIndex(s.first().startPoint, true);
                for (const Span& sp : s.spans)
                    entry.setIndex(sp.endPoint, true);
            }
        }
        break;
    case PathComponent:
        for (MaskComponentGraphicIterator<PathComponent> it(source, root); it.graphicValid; it.nextGraphic()) {
            ComponentMask& entry = dest.maskForGraphic(*it.graphic);
            if (reset)
                entry.clear();
            for (; it.componentValid; it.nextComponent())
                for (PathPointIterator p(it.component()); p.valid; p.next())
                    entry.setIndex(p.pointIndex, true);
        }
        break;
    case GraphicComponent:
        // The entries written here belong to the children, not to the graphic being walked, so all
        // are emptied up front. Clearing at each visit would lose work: if the root selects A and
        // A selects its own child B, visiting the root fills A's entry, and a clear on reaching A
        // would wipe it.
        if (reset)
            for (ComponentMask& e : dest.masks)
                e.clear();
        for (MaskComponentGraphicIterator<GraphicComponent> it(source, root); it.graphicValid; it.nextGraphic()) {
            for (; it.componentValid; it.nextComponent()) {
                // Only the child's own points are selected; graphics nested below it get no entry
                // from this.
                const Graphic& child = it.component();
                selectAllOf(dest.maskForGraphicId(child.graphicId()), std::uint32_t(child.points.size()));
            }
        }
        break;
    default:
        break;
    }
}

void addAsSpans(const GraphicMask& source, Graphic& root, GraphicMask& dest, bool reset)
{
    switch (source.component) {
    case PointComponent:
        for (MaskComponentGraphicIterator<PointComponent> it(source, root); it.graphicValid; it.nextGraphic()) {
            ComponentMask& entry = dest.maskForGraphic(*it.graphic);
            if (reset)
                entry.clear();
            // One pass over the spans against a table of the selected
            // points; the spans are selected in ascending order, which
            // gives the same blocks and bounds as any other order.
            const Graphic& g = *it.graphic;
            // The iterator yields only indices below the point count, so writing to the table by
            // it.index stays in range.
            std::vector<bool> chosen(g.points.size(), false);
            bool any = false;
            for (; it.componentValid; it.nextComponent()) {
                chosen[it.index] = true;
                any = true;
            }
            // The blocks may all lie at or past the point count. The entry then gains nothing and
            // the pass over the spans is skipped.
            if (!any)
                continue;
            // Span ends are checked against the table size because, unlike it.index, they have not
            // been compared with the point count.
            const auto isChosen = [&](std::uint32_t p) { return p < chosen.size() && chosen[p]; };
            std::vector<std::uint32_t> found;
            // One chosen end is enough, so point 4 in the chain 3-4-5 selects both spans. A span's
            // index counts within its segment and the start index makes it graphic-wide: span 2 of
            // a segment starting at 5 is 7.
            for (const Segment& s : g.segments)
                for (const Span& sp : s.spans)
                    if (isChosen(sp.startPoint) || isChosen(sp.endPoint))
                        found.push_back(sp.index + s.startIndex());
            std::sort(found.begin(), found.end());
            for (std::uint32_t i : found)
                entry.setIndex(i, true);
        }
        break;
    case SegmentComponent:
        for (MaskComponentGraphicIterator<SegmentComponent> it(source, root); it.graphicValid; it.nextGraphic()) {
            ComponentMask& entry = dest.maskForGraphic(*it.graphic);
            if (reset)
                entry.clear();
            for (; it.componentValid; it.nextComponent())
                selectSegmentSpans(entry, it.component());
        }
        break;
    case PathComponent:
        for (MaskComponentGraphicIterator<PathComponent> it(source, root); it.graphicValid; it.nextGraphic()) {
            ComponentMask& entry = dest.maskForGraphic(*it.graphic);
            if (reset)
                entry.clear();
            // Path entries naming a segment the graphic does not have are skipped. A segment the
            // path travels twice just sets the same range again.
            for (; it.componentValid; it.nextComponent())
                for (const PathSegment& ref : it.component().segments)
                    if (ref.segment < it.graphic->segments.size())
                        selectSegmentSpans(entry, it.graphic->segments[ref.segment]);
        }
        break;
    case GraphicComponent:
        // Emptied up front for the same reason as in addAsPoints: the loop writes to the
        // children's entries.
        if (reset)
            for (ComponentMask& e : dest.masks)
                e.clear();
        for (MaskComponentGraphicIterator<GraphicComponent> it(source, root); it.graphicValid; it.nextGraphic()) {
            for (; it.componentValid; it.nextComponent()) {
                const Graphic& child = it.component();
                selectAllOf(dest.maskForGraphicId(child.graphicId()), std::uint32_t(child.spanCount));
            }
        }
        break;
    default:
        break;
    }
}

} // namespace

GraphicMask GraphicMask::converted(Graphic& graphic, Component target) const
{
    if (target == component)
        return *this;
    GraphicMask result(target);
    result.maskMode = maskMode;
    result.filled = filled;
    // Mode and filled flag are copied before this return, so a mask without entries keeps both and
    // no graphic is walked.
    if (masks.empty())
        return result;
    switch (target) {
    case PointComponent: addAsPoints(*this, graphic, result, false); break;
    case SpanComponent: addAsSpans(*this, graphic, result, false); break;
    // No graphic selection is derived from single components: AllMask fills the whole hierarchy,
    // and in other modes the result has no entries.
    case GraphicComponent:
        if (maskMode == AllMask)
            result.fill(&graphic, true);
        break;
    default: break;
    }
    return result;
}

void GraphicMask::convert(Graphic& graphic, Component target)
{
    if (target == component)
        return;
    // With no entries to rewrite, changing the kind is enough; the mode and the filled flag stay.
    if (masks.empty()) {
        component = target;
        return;
    }
    // The copy must be taken before the kind changes: addAsPoints and addAsSpans choose their case
    // by the source's component, and they empty and refill this mask's entries while reading the
    // source.
    const GraphicMask source = *this;
    component = target;
    switch (target) {
    case PointComponent: addAsPoints(source, graphic, *this, true); break;
    case SpanComponent: addAsSpans(source, graphic, *this, true); break;
    case GraphicComponent:
        if (maskMode == AllMask)
            fill(&graphic, true);
        break;
    default: break;
    }
}

namespace {

// Moves the selection's border by one span: growing selects every neighbour
// of a selected component, shrinking deselects every neighbour of an
// unselected one. The list is taken before any change, so the border moves
// by exactly one span.
void moveBorder(GraphicMask& mask, Graphic* graphic, bool grow)
{
    // A null graphic or a mask of another kind leaves the mask as it is.
    if (!graphic || (mask.component != PointComponent && mask.component != SpanComponent))
        return;
    const bool spans = mask.component == SpanComponent;
    for (const GraphicHierarchyIterator::Entry& e : GraphicHierarchyIterator(graphic)) {
        const Graphic& g = *e.graphic;
        ComponentMask& entry = mask.maskForGraphic(*e.graphic);
        const std::uint32_t count = spans ? std::uint32_t(g.spanCount) : std::uint32_t(g.points.size());
        std::vector<unsigned int> list;
        if (grow) {
            list = entry.toVector(count);
        } else {
            // The inversion is done on a copy, since the loop below still edits the entry itself.
            // If everything is selected the list is empty and nothing shrinks, not even at the
            // ends of an open outline.
            ComponentMask unselected = entry;
            unselected.invert(count);
            list = unselected.toVector(count);
        }
        // In the open chain of points 0-1-2-3-4 with only 2 selected, growing sets 1, 2 and 3.
        // Shrinking 1, 2, 3 starts from the unselected 0 and 4, clears 1 and 3, and leaves 2.
        for (unsigned int i : list) {
            if (spans) {
                // A span's neighbours are the spans touching either of its points, named by their
                // graphic-wide index to match the mask.
                const Span sp = g.spanAtIndex(i);
                for (const Span& n : g.spansWithPoint(sp.startPoint))
                    entry.setIndex(n.globalIndex, grow);
                for (const Span& n : g.spansWithPoint(sp.endPoint))
                    entry.setIndex(n.globalIndex, grow);
            } else {
                // Point i is an end of these spans too, so it is written as well, but it already
                // has the state that grow gives it.
                for (const Span& n : g.spansWithPoint(i)) {
                    entry.setIndex(n.startPoint, grow);
                    entry.setIndex(n.endPoint, grow);
                }
            }
        }
    }
}

} // namespace

void GraphicMask::grow(Graphic* graphic)
{
    moveBorder(*this, graphic, true);
}

void GraphicMask::shrink(Graphic* graphic)
{
    moveBorder(*this, graphic, false);
}

} // namespace krel
