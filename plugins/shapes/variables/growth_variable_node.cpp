/*
 * Walks a graphic's segments outward from selected points and writes a per-point variable that is
 * highest where the walk starts and falls towards its ends. evaluate() copies the input graphic,
 * wraps the segments in SegmentData records, activates those with a selected end point and lets
 * grow() link further records below them. setStartLength() then turns the links into distances, so
 * it has to run after grow() and before the longest distance is taken. walkPoints() and
 * positionAlong() turn the distances into positions between 1 and 0, which end up as numbers or
 * gradient colours. The other methods declare, lay out, preset and load the parameters.
 */
#include "plugins/shapes/variables/growth_variable_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/string_parameter.h"
#include "studio/parameters/value_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/graphic/graphic.h"
#include "kernel/paint/gradient.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace krel::shapes {

// ---- SegmentData ----

SegmentData::SegmentData(const Segment& s) : segment(s)
{
    // A segment without spans has no end points; NoIndex is never selected
    // and never an exit point, so such a record takes no part in the walk.
    firstPoint = segment.isEmpty() ? NoIndex : segment.firstPointIndex();
    lastPoint = segment.isEmpty() ? NoIndex : segment.lastPointIndex();
}

// Entering at the first point walks the segment forwards; entering at another point walks it
// backwards, so the exit is the opposite end. With end points 4 and 9, entry at 9 sets reversed
// and makes 4 the exit. A closed segment has equal ends, so it is walked forwards and left where
// it was entered. Only addresses are linked, so neither record may move afterwards.
void SegmentData::setParent(SegmentData* parent, std::uint32_t point)
{
    if (parent) {
        parent->children.push_back(this);
        parents.push_back(parent);
    }
    entryPoint = point;
    reversed = point != firstPoint;
    exitPoint = reversed ? firstPoint : lastPoint;
}

// Walks the children depth first over an explicit stack. The links must hold no cycle or the loop
// would not end; grow() ensures this by giving a parent only to records that were not yet active.
// A chain of lengths 10, 5 and 2 started at 0 gets the end lengths 10, 15 and 17.
void SegmentData::setStartLength(double length)
{
    std::vector<std::pair<SegmentData*, double>> pending {{this, length}};
    while (!pending.empty()) {
        // Copied out before the pop, because the pushes below may reuse or move the stack's
        // storage.
        auto [record, start] = pending.back();
        pending.pop_back();
        record->startLength = start;
        record->endLength = start + record->segment.length;
        // Pushed in reverse so that the first child is the first to be popped.
        for (auto it = record->children.rbegin(); it != record->children.rend(); ++it)
            pending.emplace_back(*it, record->endLength);
    }
}

// ---- GrowthVariableNode ----

const QByteArray GrowthVariableNode::IdType = QByteArrayLiteral("krel.plugin.node.growth_variable");

namespace {

constexpr ParameterRow GrowthVariableSheet[] = {
    {GrowthVariableNode::StartingPointsParameter, plain("Starting Points")},
    {GrowthVariableNode::MinParameter, plain("Min")},
    {GrowthVariableNode::MaxParameter, plain("Max")},
    {GrowthVariableNode::NormalizeParameter, plain("Normalize")},
    {GrowthVariableNode::NameParameter, common(36)},
    {GrowthVariableNode::TypeParameter, common(44), 0, 0, IconButtons},
    {GrowthVariableNode::GradientParameterId, plain("Gradient")},
    {GrowthVariableNode::InvertParameter, plain("Invert")},
};

} // namespace

GrowthVariableNode::GrowthVariableNode() : ParameterSheetNode<SceneNode>(IdType, GrowthVariableSheet, VectorInput)
{
    // readFromStream() relies on this number: records of version 1 or lower may lack "Invert".
    setVersion(2);
}

void GrowthVariableNode::init()
{
    SceneNode::init();
    addParameter(new MaskParameter(StartingPointsParameter, InputPort, PointComponent, ValueDirtyFlags));
    addParameter(DoubleParameter::createBoundedMin(MinParameter, 0.0, 0.0, ValueDirtyFlags));
    addParameter(DoubleParameter::createBoundedMin(MaxParameter, 1.0, 0.0, ValueDirtyFlags));
    addParameter(new BoolParameter(NormalizeParameter, true, ValueDirtyFlags));
    addParameter(new StringParameter(NameParameter, QStringLiteral("growth"), ValueDirtyFlags));
    // The rest of the node tests the index of the chosen entry: 0 for Double, 1 for Integer, 2 for
    // Color. Reordering the entries means changing createVariable(), layoutParameters() and
    // evaluate() with them.
    addParameter(new OptionParameter(
        TypeParameter,
        translatedOptions("krel.plugin.node.create_variable.variable_types",
                          {QStringLiteral("Double"), QStringLiteral("Integer"), QStringLiteral("Color")}),
        0, 0x40002, 1, DataOption));
    addParameter(new GradientParameter(GradientParameterId, Gradient(), ValueDirtyFlags));
    addParameter(new BoolParameter(InvertParameter, false, ValueDirtyFlags));
    addDataPort(portWithEmptyData(DataGraphic, InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
}

void GrowthVariableNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (!cache)
        return;
    // Index 2 is Color, which takes its result from the gradient, so Min and Max give way to it in
    // the group.
    if (parameterValue(TypeParameter).toInt() == 2)
        addIdsGroup(cache, layout, IdType,
                    {StartingPointsParameter, TypeParameter, NameParameter, GradientParameterId, InvertParameter,
                     NormalizeParameter});
    else
        addIdsGroup(cache, layout, IdType,
                    {StartingPointsParameter, TypeParameter, NameParameter, MinParameter, MaxParameter,
                     InvertParameter, NormalizeParameter});
}

// Gives a newly connected node a usable start by selecting the first point of the first segment.
// The pointer is cast unchecked, so the caller must pass a Graphic or null. A graphic without
// segments, or whose first segment has no spans, leaves the parameter as it was.
void GrowthVariableNode::initDefaultConnection(void* upstream, NodeCache* cache)
{
    Q_UNUSED(cache)
    const auto* graphic = static_cast<const Graphic*>(upstream);
    if (!graphic || graphic->segments.empty() || graphic->segments.front().isEmpty())
        return;
    GraphicMask mask(PointComponent);
    // evaluate() initialises a mask in any other mode afresh, so this mode is what keeps the
    // single selected point.
    mask.maskMode = GraphicMask::CustomMask;
    mask.maskForGraphic(*graphic).setIndex(graphic->segments.front().firstPointIndex(), true);
    setParameterValue(StartingPointsParameter, QVariant::fromValue(mask));
}

void GrowthVariableNode::createVariable(const GraphicMask& mask, const QString& name, Component component,
                                        VariableType type)
{
    Q_UNUSED(mask)
    Q_UNUSED(component)
    setParameterValue(NameParameter, name);
    switch (type) {
    case VariableDouble: setParameterValue(TypeParameter, 0); break;
    case VariableInt: setParameterValue(TypeParameter, 1); break;
    case VariableColor: setParameterValue(TypeParameter, 2); break;
    default: break; // the type option offers no point or vector entry
    }
}

void GrowthVariableNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    // The base class reads first, so that the test below sees the parameters as the stream left
    // them.
    SceneNode::readFromStream(stream, info);
    // Records of the first version were written before "Invert" existed.
    if (info.nodeVersion <= 1 && !parameter(InvertParameter))
        addParameter(new BoolParameter(InvertParameter, false, ValueDirtyFlags));
}

namespace {

// The records touching each end point, found without rescanning the list:
// (point, record) pairs sorted by point and then by list position.
class EndPointIndex
{
public:
    explicit EndPointIndex(const std::vector<SegmentData>& records)
    {
        // A record adds at most two entries, one for each end.
        m_entries.reserve(records.size() * 2);
        for (std::uint32_t i = 0; i < records.size(); ++i) {
            const SegmentData& r = records[i];
            if (r.firstPoint == NoIndex)
                continue;
            // A closed segment is entered once, so a visit does not meet the same record twice at
            // one point.
            m_entries.emplace_back(r.firstPoint, i);
            if (r.lastPoint != r.firstPoint)
                m_entries.emplace_back(r.lastPoint, i);
        }
        std::sort(m_entries.begin(), m_entries.end());
        m_spent.assign(m_entries.size(), false);
    }

    // Calls visit(record) for the records touching `point`, in list order,
    // the first time the point is asked for. Processing a record claims
    // every record at its exit point, so a point asked for again can only
    // hold active records and is skipped.
    template <class Visit>
    void claim(std::uint32_t point, Visit&& visit)
    {
        // The pair with record 0 sorts before or level with every entry of the point, so the
        // search lands on the first of its run.
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), std::make_pair(point, std::uint32_t(0)));
        const std::size_t at = std::size_t(it - m_entries.begin());
        if (it == m_entries.end() || it->first != point || m_spent[at])
            return;
        // One flag serves the whole run and sits at its first entry; the flags of the later
        // entries stay unused.
        m_spent[at] = true;
        for (; it != m_entries.end() && it->first == point; ++it)
            visit(it->second);
    }

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_entries;
    std::vector<bool> m_spent;
};

using IndexHeap = std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<std::uint32_t>>;

// The passes over the list: records are processed in list order within a
// pass; a record activated by one standing before it waits for the next
// pass. The heaps hold exactly the records a scan of the list would find
// active and unprocessed, in the order it would find them.
void grow(std::vector<SegmentData>& records, IndexHeap current)
{
    EndPointIndex index(records);
    while (!current.empty()) {
        IndexHeap next;
        // One pass. If record 2 is processed and its exit point also touches records 0 and 5,
        // record 5 joins this pass while record 0 waits for the next one.
        while (!current.empty()) {
            const std::uint32_t i = current.top();
            current.pop();
            SegmentData& record = records[i];
            if (record.processed)
                continue;
            record.processed = true;
            const std::uint32_t exit = record.exitPoint;
            index.claim(exit, [&](std::uint32_t j) {
                SegmentData& other = records[j];
                // A record that is already active keeps the parent it has, or none if it is a
                // starting record. This gives each record at most one parent and keeps the links a
                // forest, even where the segments form a loop.
                if (j == i || other.active)
                    return;
                other.active = true;
                other.setParent(&record, exit);
                if (j > i)
                    current.push(j);
                else
                    next.push(j);
            });
        }
        current = std::move(next);
    }
}

// Calls visit(point, distance) for the record's points in walking order.
template <class Visit>
void walkPoints(const SegmentData& record, Visit&& visit)
{
    const Segment::SpanList& spans = record.segment.spans;
    if (spans.empty())
        return;
    // Distance from the entry point. Spans of lengths 3 and 4 give 0, 3, 7 when walked forwards
    // and 0, 4, 7 when walked backwards, with each span's far point visited after its length is
    // added.
    double d = 0.0;
    if (!record.reversed) {
        visit(spans.front().startPoint, 0.0);
        for (const Span& span : spans) {
            d += span.length;
            visit(span.endPoint, d);
        }
    } else {
        visit(spans.back().endPoint, 0.0);
        for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
            d += it->length;
            visit(it->startPoint, d);
        }
    }
}

// A walk of total length 0 gives every point it reaches position 1, and a
// quotient that is not finite never reaches the variable.
double positionAlong(double distance, double total)
{
    // Written as a negated comparison so that a NaN total is caught as well. Otherwise a distance
    // of 5 in a total of 20 gives 0.75, the start gives 1 and the full length gives 0.
    if (!(total > 0.0))
        return 1.0;
    const double position = 1.0 - distance / total;
    return std::isfinite(position) ? position : 1.0;
}

} // namespace

// Works on a copy, so the input graphic stays untouched; without an input the result is an empty
// graphic with an id of its own. If no starting point is selected, the copy is passed on without
// the variable being requested.
void GrowthVariableNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    const auto* input = static_cast<const Graphic*>(cache->data(InputPort, 0));
    auto* output = input ? new Graphic(*input) : new Graphic(GraphicId(QUuid::createUuid()));
    GraphicMask mask = variantAs(cache->value(StartingPointsParameter), GraphicMask());
    // Only a custom mask carries its own selection; the other modes are resolved against this
    // graphic first. The conversion to points follows, since the walk looks the selection up by
    // point index.
    if (mask.maskMode != GraphicMask::CustomMask)
        mask.initialize(output);
    if (mask.component != PointComponent)
        mask.convert(*output, PointComponent);
    if (!mask.hasSelection()) {
        cache->setData(OutputPort, output, true, 0);
        return;
    }

    const double min = cache->doubleValue(MinParameter);
    const double max = cache->doubleValue(MaxParameter);
    const double range = max - min;
    // The entry of the graphic itself; an entry filed under the empty id
    // stands for the top graphic, as masks made before the graphic's id is
    // known are.
    ComponentMask seeds;
    if (mask.filled)
        seeds = mask.maskForGraphic(*output);
    else if (!mask.hasMaskForGraphicId(output->graphicId(), &seeds))
        mask.hasMaskForGraphicId(GraphicId(), &seeds);

    // The parent and child links will point into this vector, so nothing may be added to or
    // removed from it once grow() has run.
    std::vector<SegmentData> records;
    records.reserve(output->segments.size());
    for (const Segment& segment : output->segments)
        records.emplace_back(segment);

    IndexHeap first;
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        SegmentData& r = records[i];
        if (r.firstPoint == NoIndex)
            continue;
        // Only the end points of segments can start the walk; a selected point inside a segment
        // activates nothing. If both ends are selected the first one wins and the segment is
        // walked forwards.
        if (seeds[r.firstPoint]) {
            r.active = true;
            r.entryPoint = r.firstPoint;
            r.exitPoint = r.lastPoint;
        } else if (seeds[r.lastPoint]) {
            r.active = true;
            r.reversed = true;
            r.entryPoint = r.lastPoint;
            r.exitPoint = r.firstPoint;
        }
        if (r.active)
            first.push(i);
    }
    grow(records, std::move(first));

    // Active records without a parent are the starting ones. Each passes distances down its own
    // branch, so every active record has its lengths set before the longest is sought.
    for (SegmentData& r : records)
        if (r.active && r.parents.empty())
            r.setStartLength(0.0);
    double longest = 0.0;
    for (const SegmentData& r : records)
        if (r.active)
            longest = std::max(longest, r.endLength);

    const bool normalize = cache->boolValue(NormalizeParameter);
    const bool invert = cache->boolValue(InvertParameter);
    const int type = cache->integerValue(TypeParameter);
    const std::string name = cache->stringValue(NameParameter).toStdString();

    // Calls visit(point, position) for every point the walk reaches.
    auto visitReached = [&](auto&& visit) {
        for (const SegmentData& r : records) {
            if (!r.active)
                continue;
            // Normalising makes each branch end at position 0. Take a segment of length 10 leading
            // to branches of length 10 and 30, so that the longest walk is 40. The short branch
            // ends at 20: normalised its tip gets 1 - 20/20 = 0, otherwise 1 - 20/40 = 0.5.
            // Segments with children are measured against the longest walk either way.
            const double total = normalize && r.children.empty() ? r.endLength : longest;
            walkPoints(r, [&](std::uint32_t point, double d) {
                visit(point, positionAlong(r.startLength + d, total));
            });
        }
    };

    if (type == 2) {
        auto* variable = output->variable<Color, VariableColor>(name, PointComponent, Color(false));
        auto gradient = variantAs(cache->value(GradientParameterId), Gradient());
        if (invert)
            gradient.flip();
        // Colours have no order to compare by, so where segments share a point the record later in
        // the list overwrites the earlier one.
        visitReached([&](std::uint32_t point, double position) {
            if (point < variable->items.size())
                variable->items[point] = gradient.colorAtPosition(position);
        });
    } else {
        auto* variable = output->variable<double, VariableDouble>(name, PointComponent, min);
        std::vector<double> largest;
        // Starting from minus infinity lets the first value written to a point count, whatever its
        // size.
        if (invert)
            largest.assign(variable->items.size(), -std::numeric_limits<double>::infinity());
        visitReached([&](std::uint32_t point, double position) {
            if (point >= variable->items.size())
                return;
            // Position 1 yields Max and position 0 yields Min: with Min 2 and Max 6, position 0.75
            // gives 0.75 * 4 + 2 = 5.
            const double v = position * range + min;
            double& entry = variable->items[point];
            if (!invert) {
                // A point shared by several segments is visited once for each of them, possibly
                // with different totals; the largest value stays, so the result does not depend on
                // the visiting order.
                entry = std::max(v, entry);
                return;
            }
            // Of several writes the largest plain value wins, as without
            // "Invert", and only then is it inverted.
            largest[point] = std::max(largest[point], v);
            entry = max - largest[point];
        });
    }
    cache->setData(OutputPort, output, true, 0);
}

} // namespace krel::shapes
