/*
 * Offsets the selected spans by a distance and merges the result into the graphic, with a modifier
 * that sets the distance by dragging. The offset is built in a work copy, which is then stripped
 * of all but the new spans and merged back; the source spans are removed first unless Clone is on.
 * With Join on, straight spans connect the old run ends to the new ones. Removing, merging and
 * joining can renumber spans and points, so what must survive these steps is recorded beforehand
 * as positions and found again by proximity.
 */
#include "plugins/shapes/edits/offset_component_node.h"

#include "plugins/shapes/edits/drawing_support.h"
#include "plugins/shapes/edits/remove_span_node.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/logging.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/tools/node_tool.h"
#include "studio/tools/tool_context.h"
#include "studio/viewport/snap_manager.h"

#include "kernel/editing/graphic_offsetter.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>

namespace krel::shapes {

const QByteArray OffsetComponentNode::IdType = QByteArrayLiteral("krel.plugin.node.offset_component");

namespace {

constexpr ParameterRow OffsetComponentSheet[] = {
    {OffsetComponentNode::DistanceParameter, common(CommonDistance)},
    {OffsetComponentNode::CloneParameter, plain("Clone")},
    {OffsetComponentNode::JoinParameter, plain("Join")},
    {OffsetComponentNode::SubdivideModeParameter, plain("Subdivide Mode")},
    {OffsetComponentNode::SubdivisionsParameter, common(CommonSubdivisions)},
};

// The spans one graphic's offset produced, kept across the removals.
struct SpanIndexData
{
    // Held by value, since indices into the work copy lose their meaning once its other spans are
    // removed.
    std::vector<Span> spans;
    GraphicId id;
};

// A graphic's run ends before the offset and those of its offset.
struct GraphicPoints
{
    // The two lists are paired by position: before[k] is joined to after[k], and surplus entries
    // of the longer list are ignored.
    std::vector<point_d> before;
    std::vector<point_d> after;
    GraphicId id;
};

// Calls visit(graphic, entry) for each graphic a span walk of `mask`
// visits: entries in order, empty ones skipped, the walk ending at the
// first entry whose graphic is missing; a filled mask stands for every
// span of the hierarchy.
void forEachWalkedSpanEntry(const GraphicMask& mask, Graphic& root,
                        const std::function<void(Graphic&, const ComponentMask&)>& visit)
{
    if (mask.component != SpanComponent)
        return;
    std::vector<ComponentMask> entries;
    if (mask.filled) {
        // A filled mask is expanded into explicit entries, so the visitor can rely on finding
        // blocks to read.
        GraphicMask all(SpanComponent);
        all.fill(&root, true);
        entries = all.masks;
    } else {
        entries = mask.masks;
    }
    for (const ComponentMask& entry : entries) {
        if (entry.blocks.empty())
            continue;
        Graphic* g = nullptr;
        if (!Graphic::graphicForGraphicId(entry.graphicId, root, &g) || !g)
            return;
        visit(*g, entry);
    }
}

// The open ends of the runs an entry selects: each block's first span's
// start and, unless the block reaches past the last span, its last span's
// end. Runs that wrap around the closing point of a closed first segment
// have no open end there.
std::vector<point_d> offsetRunEnds(const Graphic& g, const ComponentMask& entry)
{
    const std::uint64_t count = g.spanCount;
    std::vector<point_d> ends;
    for (const ComponentMask::MaskBlock& b : entry.blocks) {
        // A block that starts beyond the last span selects nothing here and has no ends.
        if (b.first >= count)
            continue;
        ends.push_back(g.spanAtIndex(b.first).startPosition);
        if (b.last < count)
            ends.push_back(g.spanAtIndex(b.last).endPosition);
    }
    // With 6 spans in a closed segment and blocks 0 to 1 and 4 to 5, the run is really 4, 5, 0, 1.
    // The list holds the start of 0, the end of 1, the start of 4 and the end of 5; dropping the
    // first and last leaves the two real ends. A fully selected loop ends up with none. Testing
    // count first keeps count - 1 from wrapping around.
    if (count > 0 && !entry.blocks.empty() && entry.blocks.front().first == 0
        && entry.blocks.back().last >= count - 1 && !g.segments.empty() && g.segments.front().closed()) {
        if (!ends.empty())
            ends.erase(ends.begin());
        // Tested again because a single block reaching past the last span contributed only its
        // start, which has just been erased.
        if (!ends.empty())
            ends.pop_back();
    }
    return ends;
}

// The index of the first point within 0.001 of `p` in x and in y.
std::uint32_t firstPointNear(const Graphic& g, const point_d& p)
{
    // Of several coincident points the lowest index wins. A coordinate that is not a number fails
    // the comparison, so such a point is never returned.
    for (std::size_t i = 0; i < g.points.size(); ++i)
        if (std::fabs(g.points[i].x - p.x) < 0.001 && std::fabs(g.points[i].y - p.y) < 0.001)
            return std::uint32_t(i);
    return NoIndex;
}

// The tolerance applies to each axis separately: points 0.009 apart in both x and y match,
// although their distance is about 0.013.
bool withinJoinMatch(const point_d& a, const point_d& b)
{
    return std::fabs(a.x - b.x) < 0.01 && std::fabs(a.y - b.y) < 0.01;
}

// Cells of the position index. They are five times the match distance
// wide, so two coordinates that match always fall into the same or
// neighbouring cells even after the division rounds; at magnitudes where
// doubles are further apart than the match distance only equal values
// match, and those share a cell.
constexpr double OffsetCellSize = 0.05;

// Cell numbers stay doubles, so large coordinates need no conversion to an integer type that might
// not hold them.
struct OffsetCell
{
    double x;
    double y;
    bool operator==(const OffsetCell& o) const { return x == o.x && y == o.y; }
};

// The shifts make the result depend on the order of x and y; a plain exclusive or would give (1,
// 2) and (2, 1) the same hash.
struct OffsetCellHash
{
    std::size_t operator()(const OffsetCell& c) const
    {
        const std::size_t a = std::hash<double>()(c.x);
        return a ^ (std::hash<double>()(c.y) + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
};

// +0.0 folds a negative zero into the cell of zero.
double offsetCellOf(double v)
{
    // Rounding down keeps cells equally wide on both sides of zero: 0.12 falls into cell 2 and
    // -0.01 into cell -1, where truncation would put -0.01 into cell 0.
    return std::floor(v / OffsetCellSize) + 0.0;
}

bool finitePosition(const point_d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

// Selects the spans of g whose two ends match those of a span in offsets, in either direction.
// Spans are indexed by the cell of their start, so each offset span is compared only with those
// starting nearby and not with the whole graphic. Matches are added to the selection's entry for
// g, and a span found twice is simply set again.
void selectMatchingSpans(Graphic& g, const std::vector<Span>& offsets, GraphicMask& selection)
{
    if (offsets.empty())
        return;
    // Positions in this list serve as span indices in the selection, so its order must be the
    // graphic's own.
    const std::vector<Span> spans = g.spans();
    std::unordered_map<OffsetCell, std::vector<std::uint32_t>, OffsetCellHash> byStart;
    byStart.reserve(spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // A span with a position that is not a number matches nothing.
        if (finitePosition(spans[i].startPosition) && finitePosition(spans[i].endPosition))
            byStart[OffsetCell {offsetCellOf(spans[i].startPosition.x), offsetCellOf(spans[i].startPosition.y)}].push_back(
                std::uint32_t(i));
    }
    ComponentMask& entry = selection.maskForGraphic(g);
    // Spans starting near `from` and ending near `to`.
    auto select = [&](const point_d& from, const point_d& to) {
        const double cx = offsetCellOf(from.x);
        const double cy = offsetCellOf(from.y);
        // Matching points can lie on either side of a cell border: 0.0999 is in cell 1 and 0.1001
        // in cell 2. The neighbours on each axis are therefore searched too.
        const double xs[3] = {cx - 1.0, cx, cx + 1.0};
        const double ys[3] = {cy - 1.0, cy, cy + 1.0};
        for (int i = 0; i < 3; ++i) {
            // Far out, neighbouring cell numbers round to the same one.
            if (i > 0 && xs[i] == xs[i - 1])
                continue;
            for (int j = 0; j < 3; ++j) {
                if (j > 0 && ys[j] == ys[j - 1])
                    continue;
                auto it = byStart.find(OffsetCell {xs[i], ys[j]});
                if (it == byStart.end())
                    continue;
                // Sharing a cell is only a first filter, since cells are wider than the tolerance;
                // both ends are compared exactly here.
                for (std::uint32_t s : it->second)
                    if (withinJoinMatch(spans[s].startPosition, from) && withinJoinMatch(spans[s].endPosition, to))
                        entry.setIndex(s, true);
            }
        }
    };
    for (const Span& r : offsets) {
        if (!finitePosition(r.startPosition) || !finitePosition(r.endPosition))
            continue;
        select(r.startPosition, r.endPosition);
        // The same span may run the other way in the merged graphic, so the ends are also tried
        // swapped.
        select(r.endPosition, r.startPosition);
    }
}

OffsetComponentNode::OffsetComponentNode()
    : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, OffsetComponentSheet)
{
}

void OffsetComponentNode::addOwnParameters()
{
    // Stored as the whole number 5, as older records hold it.
    addParameter(new DoubleParameter(DistanceParameter, 5, ValueDirtyFlags));
    addParameter(new BoolParameter(CloneParameter, false, ValueDirtyFlags, 1, DataBool));
    addParameter(new BoolParameter(JoinParameter, true, ValueDirtyFlags, 1, DataBool));
    // Changing the mode shows or hides the Subdivisions row, hence the layout flags where the
    // other parameters use value flags.
    addParameter(new OptionParameter(SubdivideModeParameter,
                                     translatedOptions(IdType + ".modes", {QStringLiteral("Adaptive"),
                                                                           QStringLiteral("Fixed")}),
                                     Adaptive, LayoutDirtyFlags));
    addParameter(IntegerParameter::createBounded(SubdivisionsParameter, 2, 0, 10, ValueDirtyFlags));
    // Evaluation works on spans, so the mask is set to pick spans from the start.
    if (MaskParameter* mask = maskParameter())
        mask->setType(SpanComponent);
}

void OffsetComponentNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    // The mode can only be read from a cache; without one this node's rows are left out and the
    // base class still adds its own.
    if (cache) {
        if (cache->integerValue(SubdivideModeParameter) == Fixed)
            addIdsGroup(cache, layout, IdType,
                        {DistanceParameter, CloneParameter, JoinParameter, SubdivideModeParameter,
                         SubdivisionsParameter});
        else
            addIdsGroup(cache, layout, IdType,
                        {DistanceParameter, CloneParameter, JoinParameter, SubdivideModeParameter});
    }
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

void OffsetComponentNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                          GraphicMask& output, const EvaluationContext&) const
{
    const double d = cache->doubleValue(DistanceParameter);
    // A zero distance leaves graphic and output untouched, even with Clone on. The modifier relies
    // on this when it resets the distance at a press.
    if (d == 0.0)
        return;
    const bool clone = cache->boolValue(CloneParameter);
    const bool join = cache->boolValue(JoinParameter);
    Graphic& g = *graphic;
    // The work copy is taken before anything is removed, so the selection's
    // indices mean the same spans in both.
    const GraphicMask selection = input;
    Graphic work(g);
    GraphicOffsetter offsetter(work);
    const GraphicMask selected = selection.converted(g, SpanComponent);
    offsetter.setSubdivideMode(cache->integerValue(SubdivideModeParameter) == Adaptive
                                   ? GraphicOffsetter::AdaptiveSubdivision
                                   : GraphicOffsetter::FixedSubdivision);
    offsetter.setSubdivisions(cache->integerValue(SubdivisionsParameter));
    // The mask was converted against g but is valid for the work copy too, because neither has
    // changed yet. It has to be set before offset() runs.
    offsetter.setMask(selected);
    offsetter.offset(d);
    const GraphicMask produced = offsetter.outputMask();

    std::vector<SpanIndexData> offsetSpans;
    std::vector<GraphicPoints> ends;
    if (join) {
        // Records the produced spans now, while the output mask still matches the work copy's
        // indices.
        forEachWalkedSpanEntry(produced, work, [&](Graphic& w, const ComponentMask& entry) {
            SpanIndexData data;
            data.id = w.graphicId();
            const std::uint64_t count = w.spanCount;
            for (const ComponentMask::MaskBlock& b : entry.blocks) {
                // Blocks are taken to be in ascending order, so the first one beyond the end
                // finishes the entry.
                if (b.first >= count)
                    break;
                // A block may reach past the last span, so its inclusive end is clamped: with 8
                // spans, a block from 6 to 20 yields 6 and 7.
                const std::uint64_t last = std::min<std::uint64_t>(b.last, count - 1);
                for (std::uint64_t i = b.first; i <= last; ++i)
                    data.spans.push_back(w.spanAtIndex(unsigned(i)));
            }
            offsetSpans.push_back(std::move(data));
        });
        // The source run ends are read before the selected spans are removed from g.
        forEachWalkedSpanEntry(selected, g, [&](Graphic& source, const ComponentMask& entry) {
            GraphicPoints points;
            points.id = source.graphicId();
            points.before = offsetRunEnds(source, entry);
            ends.push_back(std::move(points));
        });
        // Pairs graphics by their place in the walk, not by id: the nth graphic visited in the
        // work copy supplies the new ends for the nth source graphic. Both masks must therefore
        // list their graphics in the same order.
        std::size_t k = 0;
        forEachWalkedSpanEntry(produced, work, [&](Graphic& w, const ComponentMask& entry) {
            if (k < ends.size())
                ends[k].after = offsetRunEnds(w, entry);
            ++k;
        });
    }

    if (!clone)
        removeSelectedSpans(g, selected, true);

    // The work copy still holds the unselected geometry, which g has as well. Removing everything
    // but the produced spans keeps the merge from duplicating it.
    GraphicMask others = produced.converted(work, SpanComponent);
    others.invert(&work);
    output.clear();
    removeSelectedSpans(work, others, true);

    // Merged spans follow the existing ones, so without Join the new selection starts at this
    // count: 4 spans before and 7 after select 4 to 6. If the merge adds nothing, that branch is
    // skipped, as the range would end before it starts.
    const std::uint64_t c0 = g.spanCount;
    // The default transform is the identity, which fits because the work copy shares g's
    // coordinates.
    g.mergeGraphic(work, trans_affine());

    if (join) {
        for (const GraphicPoints& entry : ends) {
            Graphic* target = nullptr;
            if (!Graphic::graphicForGraphicId(entry.id, g, &target) || !target) {
                qCDebug(lcNodes) << "Could not find";
                continue;
            }
            GraphicBuilder builder(target);
            for (std::size_t k = 0; k < entry.before.size() && k < entry.after.size(); ++k) {
                // Both ends are looked up in the merged graphic, because point indices from before
                // the removal and merge no longer apply. If either has no point within reach, that
                // pair gets no joining span.
                const std::uint32_t i = firstPointNear(*target, entry.before[k]);
                const std::uint32_t j = firstPointNear(*target, entry.after[k]);
                if (i == NoIndex || j == NoIndex)
                    continue;
                // The joining line reuses the two existing points by index, so it is connected to
                // the source and the offset instead of lying on top of them.
                builder.moveToIndex(i);
                builder.lineToIndex(j, 1);
            }
            // The builder is finished before the segments are optimized and derived data
            // recalculated, so both steps see the joining spans.
            builder.endGraphic();
            target->optimizeSegments();
            target->recalculate();
            target->setActivePointIndex(NoIndex);
        }
        // Runs after all joins, since these may renumber spans and make a simple index range
        // unusable. The joining spans were not recorded, so the output aims at the offset spans
        // alone.
        for (const SpanIndexData& entry : offsetSpans) {
            Graphic* target = nullptr;
            if (!Graphic::graphicForGraphicId(entry.id, g, &target) || !target) {
                qCDebug(lcNodes) << "Could not find";
                continue;
            }
            selectMatchingSpans(*target, entry.spans, output);
        }
    } else if (g.spanCount > c0) {
        // Only the spans the merge added: the range's end is inclusive.
        output.maskForGraphic(g).setRange(unsigned(c0), unsigned(g.spanCount - 1), true);
    }
}

// ---- OffsetModifier ----

OffsetModifier::OffsetModifier(NodeTool* tool, Node* node) : NodeToolModifier(tool), m_node(node) {}

// Dragging sets the distance only in the tool's step 0; without a tool the modifier behaves as if
// in that step.
bool OffsetModifier::laterStep() const
{
    return tool() && tool()->currentStep() != 0;
}

int OffsetModifier::mousePressEvent(const ToolContext& context)
{
    if (laterStep())
        return 1;
    // Starts each drag from the shape without an offset.
    if (m_node)
        m_node->setParameterValue(OffsetComponentNode::DistanceParameter, 0.0);
    if (context.info.graphic) {
        const point_d n = context.info.normal;
        // This is the normal's direction turned back by a quarter turn, so the sine in
        // mouseMoveEvent measures movement along the normal. Without a picked graphic the previous
        // angle stays.
        m_angle = std::atan2(-n.x, n.y);
    }
    return 1;
}

void OffsetModifier::mouseMoveEvent(const ToolContext& context)
{
    if (laterStep() || !m_node)
        return;
    const point_d t(context.scenePosition.x - context.pressScenePosition.x,
                    context.scenePosition.y - context.pressScenePosition.y);
    // The part of the drag that runs along the normal, negative when dragging against it. With a
    // normal of (0, 1) the angle is 0, and a drag of (3, 4) gives 5 * sin(53.13 degrees) = 4;
    // sideways movement has no effect.
    double e = std::hypot(t.x, t.y) * std::sin(std::atan2(t.y, t.x) - m_angle);
    if (context.modifiers & Qt::ShiftModifier)
        e = SnapManager::constrain(e, 5.0);
    m_node->setParameterValue(OffsetComponentNode::DistanceParameter, e);
    KrelCore* core = KrelCore::instance();
    // The text shows the distance after the Shift constraint, the same value the node has just
    // received.
    if (core && core->gui())
        CreateToolFeedback(QStringList {QStringLiteral("Offset:")}, QStringList {feedbackNumber(e)});
}

int OffsetModifier::mouseReleaseEvent(const ToolContext&)
{
    // The node keeps the distance from the last move; only the on-screen text is removed.
    clearFeedback();
    return 2;
}

} // namespace krel::shapes
