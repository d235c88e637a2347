/*
 * Weighs clone sources against the point budget, reads sources and masks from a node's cache, and
 * builds an output graphic from transformed copies of one source. CloneComposer is driven by its
 * constructor, then add for each copy, then finish. Without merging, add puts each copy straight
 * into the output as a child. With merging, copies gather either in one growing graphic with
 * recorded offsets or on a stack of partial merges, and finish moves the result into the output.
 * The composer keeps references to source and output, so both must outlive it.
 */
#include "plugins/shapes/clones/clone_support.h"

#include "plugins/shapes/generators/generator_budget.h"

#include "studio/core/logging.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/nodes/prepared_node_cache.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/spare_lists.h"

namespace krel::shapes {

namespace {

// Recurses through the children: a graphic with 4 points and two childless children of 3 points
// each counts 10.
std::uint64_t hierarchyPoints(const Graphic& graphic)
{
    std::uint64_t count = graphic.points.size();
    for (const Graphic& child : graphic.children)
        count += hierarchyPoints(child);
    return count;
}

// The function-local static is built on first use and lives on, so the reference stays valid after
// the return. It is shared by all callers and therefore const.
const Graphic& emptyCloneSource()
{
    static const Graphic none;
    return none;
}

} // namespace

std::uint64_t clonePointWeight(const Graphic& source)
{
    // The floor of 1 also makes the weight usable as a divisor in the budget checks.
    return std::max<std::uint64_t>(1, hierarchyPoints(source));
}

// The division rounds down, which gives the same answer as comparing the product. With a budget of
// 100 and a weight of 30 the quotient is 3: three copies (90 points) pass, four (120) do not. A
// weight of 0 answers before the division is reached.
bool withinCloneBudget(std::uint64_t copies, std::uint64_t weight, const QByteArray& typeId)
{
    // Compared by division, so that no product can wrap.
    if (weight == 0 || copies <= GeneratorPointBudget / weight)
        return true;
    qCWarning(lcNodes).noquote() << "Clone output exceeds the point budget:" << QString::fromLatin1(typeId)
                                 << copies << "copies of" << weight << "points";
    return false;
}

// Rounds down as withinCloneBudget does, so for the same weight the limit itself passes that check
// and one copy more fails it.
std::uint64_t cloneCopyLimit(std::uint64_t weight)
{
    return GeneratorPointBudget / std::max<std::uint64_t>(1, weight);
}

// The cast is unchecked, so `upstream` must really point to a Graphic. The answer points into that
// graphic and must not be kept longer than it lives.
const bounds_d* connectedCloneBounds(const void* upstream)
{
    const auto* graphic = static_cast<const Graphic*>(upstream);
    return graphic && graphic->bounds.isValid() ? &graphic->bounds : nullptr;
}

point_d cloneCentre(const bounds_d& b)
{
    return point_d(b.x1 + b.width() * 0.5, b.y1 + b.height() * 0.5);
}

// Null is an ordinary answer here, on which collectClones falls back to its curve.
DoubleVariable* clonePointVariable(const Graphic& graphic, const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    return graphic.variableIfExists<double, VariableDouble>(name.toStdString(), PointComponent);
}

// The reference leads either into the cache's data or to the shared empty graphic, so a caller
// that needs to change the graphic must copy it first.
const Graphic& cloneSourceOf(const NodeCache* cache, unsigned int port)
{
    const auto* source = cache ? static_cast<const Graphic*>(cache->data(port, 0)) : nullptr;
    return source ? *source : emptyCloneSource();
}

Graphic* newCloneOutput(const Node* node)
{
    return new Graphic(GraphicId(node->uniqueId()));
}

GraphicMask resolveCloneMask(const IPreparingNode* node, NodeCache* cache, unsigned int maskId, Graphic& graphic,
                             Component component)
{
    const GraphicMask stored = variantAs(cache->value(maskId), GraphicMask(component));
    const auto state = preparedState<PreparedMaskState>(cache, node);
    // The pass copy resolves the stored mask against the graphic; without a prepared state, or
    // with a state that holds no mask, the stored mask is used as it is.
    const GraphicMask resolved = state && state->mask ? state->mask->initializeMask(stored, &graphic) : stored;
    // Written before the conversion, so the cache keeps the mask as it was resolved and only the
    // caller receives the converted one.
    cache->setValue(maskId, QVariant::fromValue(resolved));
    return resolved.converted(graphic, component);
}

// A parameter that is absent or not a mask reaches copyMaskParameter as null. resolveCloneMask
// later reads this state instead of the node's live parameter.
std::shared_ptr<const PreparedState> prepareCloneMask(const Node* node, unsigned int maskId)
{
    auto state = std::make_shared<PreparedMaskState>();
    state->mask = copyMaskParameter(dynamic_cast<const MaskParameter*>(node->parameter(maskId)));
    return state;
}

void adoptCloneMask(Node* node, Port* port, unsigned int maskId, Component component, bool forceComponent)
{
    SelectionManager* selection = nodeSelectionManager();
    Port* far = port ? port->firstConnection() : nullptr;
    // This mask stands when there is no selection manager or no node at the other end.
    GraphicMask mask(component);
    if (selection && far && far->node())
        mask = selection->retrieveComponentSelection(far->node(), component);
    // The null test on `selection` comes before selectionMode is called on it, and the order must
    // stay so.
    if (!mask.hasSelection() || !selection || selection->selectionMode() != component) {
        if (forceComponent)
            mask.component = component;
        mask.maskMode = GraphicMask::AllMask;
    } else if (mask.maskMode != GraphicMask::AllMask) {
        mask.maskMode = GraphicMask::CustomMask;
    }
    // The qualified call bypasses virtual dispatch. This function is itself called from an
    // initialConnect override, so a virtual call would come straight back here without end.
    node->Node::initialConnect(port);
    // The parameter and the node's value receive the same mask, and after the base connection, so
    // the adopted mask has the last word.
    if (auto* parameter = dynamic_cast<MaskParameter*>(node->parameter(maskId)))
        parameter->initializeParameter(mask);
    node->setParameterValue(maskId, QVariant::fromValue(mask));
}

// A partial merge and the number of copies in it; the count decides which neighbours on the stack
// are joined. The stack holds these by pointer, so its growth does not move the graphics.
struct CloneComposer::Pending
{
    Graphic graphic;
    std::uint64_t copies = 0;
};

CloneComposer::CloneComposer(const Graphic& source, Graphic& output, bool merge)
    : m_source(source), m_output(output), m_merge(merge)
{
    // Children are merged by id and a span naming a point past the source's
    // own would reach into a neighbour's points once merged: both are left
    // to the merge itself.
    m_append = merge && source.children.empty();
    // One such span is enough to send all copies through the pairwise merge. In a source of 4
    // points the valid numbers are 0 to 3, so a span that ends at 4 turns appending off.
    for (const Segment& segment : source.segments)
        for (const Span& span : segment.spans)
            if (span.startPoint >= source.points.size() || span.endPoint >= source.points.size())
                m_append = false;
}

// Defined here because destroying the stack's pointers needs Pending to be a complete type, which
// it is not in the header.
CloneComposer::~CloneComposer() = default;

// Use the returned child before the next add, since the list it sits in grows.
Graphic* CloneComposer::add(const trans_affine& transform)
{
    if (!m_merge) {
        // As Graphic::addChild places it, without relinking every earlier
        // child on each add (which makes a large count quadratic); the
        // bounds are rebuilt once by `finish`.
        m_output.children.emplace_back(m_source);
        Graphic& child = m_output.children.back();
        child.parent = &m_output;
        child.childIndex = std::uint32_t(m_output.children.size() - 1);
        // This replaces the transform copied from the source, so `transform` must already contain
        // the source's own if that is to count.
        child.m_transform = transform;
        return &child;
    }
    auto copy = std::make_unique<Pending>();
    copy->graphic.mergeGraphic(m_source, transform);
    copy->copies = 1;
    // Read before the copy is moved from below, one entry for each merged add.
    m_pathsPerCopy.push_back(std::uint32_t(copy->graphic.paths.size()));
    if (m_append) {
        append(std::move(copy->graphic));
        return nullptr;
    }
    // The copy counts on the stack after successive adds run 1; 2; 2 1; 4; 4 1; 4 2; 4 2 1. They
    // fall from bottom to top, and the later part always merges into the earlier, which keeps the
    // copies in order.
    m_stack.push_back(std::move(copy));
    // Two neighbours of the same size become one: each copy is measured
    // again only once per doubling.
    while (m_stack.size() >= 2 && m_stack[m_stack.size() - 2]->copies == m_stack.back()->copies) {
        Pending& earlier = *m_stack[m_stack.size() - 2];
        earlier.graphic.mergeMeasuredGraphic(m_stack.back()->graphic);
        earlier.copies += m_stack.back()->copies;
        m_stack.pop_back();
    }
    return nullptr;
}

// Moves a copy's numbers past what is already there. With a source of 4 points and one segment,
// the second copy begins at point 4 and segment 1, and its span from 0 to 1 becomes 4 to 5.
void CloneComposer::append(Graphic&& copy)
{
    if (!m_appended) {
        m_appended = std::make_unique<Graphic>(std::move(copy));
        // The first copy is the output itself, so its offsets are zero and its numbers stay as
        // they are.
        m_copies.push_back(Appended());
        return;
    }
    Graphic& out = *m_appended;
    Appended placed;
    // Both offsets must be taken before the insertions below, or they would count the copy's own
    // points and segments.
    placed.firstPoint = std::uint32_t(out.points.size());
    placed.firstSegment = std::uint32_t(out.segments.size());
    m_copies.push_back(placed);
    out.points.insert(out.points.end(), copy.points.begin(), copy.points.end());
    // Numbers, owners and measures are set again by the one recalculation
    // at the end; only the point numbers move here.
    for (Segment& segment : copy.segments) {
        segment.lowestPoint += placed.firstPoint;
        segment.highestPoint += placed.firstPoint;
        for (Span& span : segment.spans) {
            span.startPoint += placed.firstPoint;
            span.endPoint += placed.firstPoint;
        }
        // The output keeps the spans at their own size; the copy's larger
        // list goes back to be filled by the next copy while still in cache
        // (the output is the bulk of the memory all this writes).
        std::vector<Span> exact(segment.spans.begin(), segment.spans.end());
        spare_lists::give(segment.spans);
        segment.spans = std::move(exact);
        out.segments.push_back(std::move(segment));
    }
    out.flags |= copy.flags;
}

// Gives each appended copy the rounding it would have met in pairwise merging, then measures the
// whole once. A single copy would have met no merge and passes through unchanged.
void CloneComposer::finishAppended()
{
    Graphic& out = *m_appended;
    const std::size_t count = m_copies.size();
    if (count >= 2) {
        // How often each copy is the later part of a pairwise merge: each
        // such merge maps its points and spans by the identity (which can
        // round control vectors and zero signs) and, for spans whose ends
        // and bounds still agree with the points, takes the ends from the
        // points again, else measures the span anew.
        std::vector<std::uint32_t> depth(count, 0);
        std::vector<std::pair<std::size_t, std::size_t>> runs; // first copy, copies
        // Joins the last two runs. Each copy of the later run gains one pass, while the earlier
        // run only grows in length. For four copies the depths come out as 0, 1, 1 and 2.
        const auto mergeTop = [&] {
            const auto later = runs.back();
            runs.pop_back();
            for (std::size_t k = later.first; k < later.first + later.second; ++k)
                ++depth[k];
            runs.back().second += later.second;
        };
        for (std::size_t k = 0; k < count; ++k) {
            runs.emplace_back(k, 1);
            while (runs.size() >= 2 && runs[runs.size() - 2].second == runs.back().second)
                mergeTop();
        }
        // The runs left over are joined from the end, as finish does with its stack.
        while (runs.size() >= 2)
            mergeTop();

        const trans_affine identity;
        for (std::size_t k = 0; k < count; ++k) {
            // A copy ends where the next one begins, and the last ends with the list.
            const std::size_t pointEnd = k + 1 < count ? m_copies[k + 1].firstPoint : out.points.size();
            const std::size_t segmentEnd = k + 1 < count ? m_copies[k + 1].firstSegment : out.segments.size();
            for (std::uint32_t pass = 0; pass < depth[k]; ++pass) {
                // The points go first in each pass, because the spans below are compared with
                // them.
                for (std::size_t i = m_copies[k].firstPoint; i < pointEnd; ++i)
                    out.points[i] = identity.map(out.points[i]);
                for (std::size_t i = m_copies[k].firstSegment; i < segmentEnd; ++i) {
                    for (Span& span : out.segments[i].spans) {
                        span.transform(identity);
                        span.startPosition = identity.map(span.startPosition);
                        span.endPosition = identity.map(span.endPosition);
                        span.bounds = identity.mapBounds(span.bounds);
                        const bool known = span.startPosition == out.points[span.startPoint]
                                           && span.endPosition == out.points[span.endPoint]
                                           && span.bounds.contains(span.startPosition)
                                           && span.bounds.contains(span.endPosition);
                        if (known) {
                            // Not idle although the positions compared equal: -0.0 equals 0.0, so
                            // the sign of a zero can still change.
                            span.startPosition = out.points[span.startPoint];
                            span.endPosition = out.points[span.endPoint];
                        } else {
                            span.updatePoints(out);
                        }
                    }
                }
            }
        }
        // One flag for each span, in segment order and then span order. The number tests come
        // first, so that the point list is not read out of range.
        std::vector<bool> known;
        for (const Segment& segment : out.segments)
            for (const Span& span : segment.spans)
                known.push_back(span.startPoint < out.points.size() && span.endPoint < out.points.size()
                                && span.startPosition == out.points[span.startPoint]
                                && span.endPosition == out.points[span.endPoint]
                                && span.bounds.contains(span.startPosition) && span.bounds.contains(span.endPosition));
        out.recalculate(known);
        out.rebuildBounds(true);
    }
    // Nothing else is on the stack when copies were appended, so finish finds one entry, just as
    // after a completed pairwise merge.
    auto last = std::make_unique<Pending>();
    last->graphic = std::move(out);
    last->copies = count;
    m_appended.reset();
    m_stack.push_back(std::move(last));
}

// Call it after the last add: a second call returns at once, so merged copies added later would
// not reach the output.
void CloneComposer::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_appended)
        finishAppended();
    // Seven copies leave 4, 2 and 1 on the stack; folding from the top gives 4 and 3, then 7.
    while (m_stack.size() >= 2) {
        Pending& earlier = *m_stack[m_stack.size() - 2];
        earlier.graphic.mergeMeasuredGraphic(m_stack.back()->graphic);
        earlier.copies += m_stack.back()->copies;
        m_stack.pop_back();
    }
    if (!m_stack.empty()) {
        Graphic& merged = m_stack.front()->graphic;
        // The assignment below replaces the whole output, so it is taken only when there is no
        // geometry, child, variable or transform to lose.
        if (m_output.points.empty() && m_output.segments.empty() && m_output.children.empty()
            && m_output.variables.empty() && m_output.m_transform.is_identity()) {
            // Merging into an empty output would only copy: take the
            // geometry over and keep the output's own name.
            const GraphicId id = m_output.id;
            const std::string name = m_output.name;
            m_output = std::move(merged);
            m_output.id = id;
            m_output.name = name;
        } else {
            m_output.mergeMeasuredGraphic(merged);
        }
        m_stack.clear();
    }
    m_output.rebuildBounds(true);
}

} // namespace krel::shapes
