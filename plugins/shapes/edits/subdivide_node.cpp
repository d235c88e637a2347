#include "plugins/shapes/edits/subdivide_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/graphic/graphic.h"

#include <cmath>
#include <utility>
#include <vector>

namespace krel::shapes {

const QByteArray SubdivideNode::IdType = QByteArrayLiteral("krel.plugin.node.subdivide");

namespace {

constexpr ParameterRow SubdivideSheet[] = {
    {SubdivideNode::ModeParameter, common(CommonMode)},
    {SubdivideNode::CountParameter, common(CommonSubdivisions)},
    {SubdivideNode::MaximumLengthParameter, kindKey(".maximum_length")},
};

} // namespace

SubdivideNode::SubdivideNode() : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, SubdivideSheet) {}

void SubdivideNode::addOwnParameters()
{
    addParameter(new OptionParameter(
        ModeParameter,
        translatedOptions(IdType + ".modes", {QStringLiteral("Count"), QStringLiteral("Maximum Length")}), ByCount,
        LayoutDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 1, 1, ValueDirtyFlags));
    addParameter(DoubleParameter::createBoundedMin(MaximumLengthParameter, 10.0, 0.0, ValueDirtyFlags));
}

void SubdivideNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache)
        addIdsGroup(cache, layout, IdType,
                    {ModeParameter,
                     cache->integerValue(ModeParameter) != ByCount ? MaximumLengthParameter : CountParameter});
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

unsigned int SubdivideNode::cutsForLength(double length, double maximum)
{
    // Compared while still a double: a tiny maximum or a huge length would
    // give a count no integer holds, and such a span stays whole anyway.
    const double n = std::ceil(length / maximum) - 1.0;
    if (!(n >= 1.0 && n <= double(MaximumCuts)))
        return 0;
    return unsigned(n);
}

void SubdivideNode::cutSpans(Graphic& g, const std::vector<Cut>& cuts, bool oneByOne)
{
    if (cuts.empty())
        return;
    const std::uint64_t P0 = g.points.size();
    std::uint64_t added = 0;
    for (const Cut& c : cuts)
        added += c.count;
    // The single pass relies on a well-formed graphic: consecutive span
    // numbers, segments owned here, spans naming existing points.
    bool plain = oneByOne || P0 + added >= std::uint64_t(NoIndex);
    std::uint64_t total = 0;
    for (const Segment& s : g.segments) {
        if (plain)
            break;
        if (s.startIndex() != total || s.graphic != &g)
            plain = true;
        for (const Span& span : s.spans)
            if (span.startPoint >= P0 || span.endPoint >= P0)
                plain = true;
        total += s.spans.size();
    }
    for (std::size_t i = 0; i < cuts.size() && !plain; ++i)
        if (cuts[i].span >= total || (i > 0 && cuts[i].span >= cuts[i - 1].span))
            plain = true;
    if (plain) {
        for (const Cut& c : cuts) {
            if (c.span >= g.spanCount)
                continue;
            Segment& segment = g.segmentForSpanIndex(c.span);
            segment.insertSpans(g.spanAtIndex(c.span).subdivide(g, c.count));
            g.reindexSpans();
        }
        return;
    }

    // Each cut on its own, into a scratch graphic: the pieces and the new
    // points as the cut makes them, numbered from the span's own start.
    struct Made
    {
        Span first;
        std::vector<Span> pieces;
        std::vector<point_d> points;
    };
    std::vector<Made> made(cuts.size());
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        Graphic scratch;
        made[i].first = g.spanAtIndex(cuts[i].span);
        made[i].pieces = made[i].first.subdivide(scratch, cuts[i].count);
        made[i].points = scratch.points;
    }

    // Cut one at a time from the highest span down, the points of a cut go
    // in right after its start point, ahead of those of higher spans with
    // the same start: an old point moves up by the points of every cut
    // starting below it.
    std::vector<std::uint64_t> insertedAfter(P0, 0);
    for (const Cut& c : cuts)
        insertedAfter[g.spanAtIndex(c.span).startPoint] += c.count;
    std::vector<std::uint32_t> moved(P0 + 1);
    std::uint64_t shift = 0;
    for (std::uint64_t q = 0; q <= P0; ++q) {
        moved[q] = std::uint32_t(q + shift);
        if (q < P0)
            shift += insertedAfter[q];
    }
    auto newIndex = [&moved](std::uint32_t q) { return moved[q]; };

    // Where each cut's first new point lands: after its start point and the
    // points of lower spans with the same start (they were cut later).
    std::vector<std::uint32_t> firstNew(cuts.size());
    {
        std::vector<std::uint64_t> used(P0, 0);
        for (std::size_t i = cuts.size(); i-- > 0;) {
            const std::uint32_t sp = made[i].first.startPoint;
            firstNew[i] = std::uint32_t(moved[sp] + 1 + used[sp]);
            used[sp] += cuts[i].count;
        }
    }

    // The new point list.
    std::vector<point_d> points(P0 + added);
    for (std::uint64_t q = 0; q < P0; ++q)
        points[moved[q]] = g.points[q];
    for (std::size_t i = 0; i < cuts.size(); ++i)
        for (std::size_t k = 0; k < made[i].points.size(); ++k)
            points[firstNew[i] + k] = made[i].points[k];

    // Spans renumbered, each cut span followed by its pieces.
    std::size_t next = cuts.size();
    std::uint32_t number = 0;
    for (Segment& s : g.segments) {
        bool cutHere = false;
        std::vector<Span> spans;
        for (std::uint32_t k = 0; k < s.spans.size(); ++k, ++number) {
            Span span = s.spans[k];
            span.startPoint = newIndex(span.startPoint);
            span.endPoint = newIndex(span.endPoint);
            if (next > 0 && cuts[next - 1].span == number) {
                --next;
                cutHere = true;
                const Made& m = made[next];
                const std::uint32_t oldEnd = newIndex(s.spans[k].endPoint);
                const std::uint32_t base = firstNew[next];
                span = m.first;
                span.startPoint = newIndex(m.first.startPoint);
                span.endPoint = base;
                spans.push_back(span);
                for (std::size_t j = 0; j < m.pieces.size(); ++j) {
                    Span piece = m.pieces[j];
                    piece.startPoint = base + std::uint32_t(j);
                    piece.endPoint = j + 1 < m.pieces.size() ? base + std::uint32_t(j) + 1 : oldEnd;
                    spans.push_back(piece);
                }
                continue;
            }
            spans.push_back(span);
        }
        for (std::size_t k = 0; k < spans.size(); ++k)
            spans[k].index = std::uint32_t(k);
        s.spans = std::move(spans);
        if (cutHere) {
            s.findLimits();
        } else {
            // The limits move as the points they name.
            auto limit = [&](std::uint32_t q) {
                return q <= P0 ? newIndex(q) : std::uint32_t(std::uint64_t(q) + added);
            };
            if (s.lowestPoint != NoIndex)
                s.lowestPoint = limit(s.lowestPoint);
            s.highestPoint = limit(s.highestPoint);
        }
    }
    g.points = std::move(points);
    g.temporaryHandles().clear();
    g.setActivePointIndex(NoIndex);
    g.reindexSpans();
}

void SubdivideNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                    GraphicMask& output, const EvaluationContext&) const
{
    output.clear();
    output.component = SpanComponent;
    const GraphicMask spans = input.converted(*graphic, SpanComponent);
    const bool byLength = cache->integerValue(ModeParameter) == ByLength;
    const double maximum = cache->doubleValue(MaximumLengthParameter);
    if (byLength && maximum == 0.0)
        return;
    const int count = cache->integerValue(CountParameter);

    std::vector<std::uint32_t> selected;
    walkSelection<SpanComponent>(
        spans, *graphic, [&selected](Graphic&, std::uint32_t i) { selected.push_back(i); },
        [&](Graphic& g) {
            // From the highest span down, so the numbers of the spans still
            // to be cut stay where they are.
            std::vector<Cut> cuts;
            for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
                unsigned int n = 0;
                if (byLength)
                    n = cutsForLength(g.spanAtIndex(*it).length, maximum);
                else if (count >= 1 && unsigned(count) <= MaximumCuts)
                    n = unsigned(count);
                if (n != 0)
                    cuts.push_back({*it, n});
            }
            selected.clear();
            cutSpans(g, cuts);
            g.recalculate();
            // Each cut span's pieces, numbered after all cuts: its old
            // number plus the pieces the cuts of lower spans added.
            ComponentMask& mask = output.maskForGraphicId(g.graphicId());
            std::uint64_t added = 0;
            for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
                const std::uint64_t first = it->span + added;
                mask.setRange(std::uint32_t(first), std::uint32_t(first + it->count), true);
                added += it->count;
            }
        });
    graphic->rebuildBounds(true);
}

} // namespace krel::shapes
