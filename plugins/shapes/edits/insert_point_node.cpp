/*
 * Turns one percentage into a cut on the selected spans and hands the new points on as the
 * selection. The node divides the stored percentage by 100 and takes one of two paths: a single
 * span is cut directly, while several are gathered graphic by graphic and cut in one call for each
 * graphic. Both paths correct the active point index, because new points shift the numbers of
 * later ones. The modifier supplies the percentage: the press fixes the span, the transform and a
 * copy of the graphic, moves measure against that copy, and the release drops it.
 */
#include "plugins/shapes/edits/insert_point_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/unit_manager.h"
#include "studio/tools/tool_context.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <vector>

namespace krel::shapes {

const QByteArray InsertPointNode::IdType = QByteArrayLiteral("krel.plugin.node.insert_point");

namespace {

constexpr ParameterRow InsertPointSheet[] = {
    {InsertPointNode::PercentageParameter, kindKey(".percentage"), RatioUnits},
};

} // namespace

InsertPointNode::InsertPointNode() : SheetModifierNode(IdType, InsertPointSheet) {}

void InsertPointNode::addOwnParameters()
{
    // A percentage of 0 inserts nothing in evaluateGraphic, so a fresh node leaves the graphic
    // unchanged until a value is set.
    auto* percentage = DoubleParameter::createBounded(PercentageParameter, 0.0, 0.0, 100.0, ValueDirtyFlags);
    percentage->setUnit(Percent);
    addParameter(percentage);
}

void InsertPointNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                      GraphicMask& output, const EvaluationContext&) const
{
    const double v = cache->doubleValue(PercentageParameter);
    // Both ends of the span (and anything that is no number) insert
    // nothing: the selection passes on as it came.
    if (!(v > 0.0 && v < 100.0))
        return;
    const double t = v / 100.0;
    // From here on the incoming selection is replaced, so the returns below that insert nothing
    // hand on an empty point selection, unlike the return above.
    output.clear();
    output.component = PointComponent;
    const GraphicMask spans = input.converted(*graphic, SpanComponent);

    unsigned int first = NoIndex;
    GraphicId firstId;
    Graphic* holder = nullptr;
    if (!spans.firstSelected(&first, &firstId) || !Graphic::graphicForGraphicId(firstId, *graphic, &holder)
        || !holder)
        return;

    if (!spans.moreThanOne()) {
        if (first >= holder->spanCount)
            return;
        // The active index is read before the cut, since the insertion renumbers the points.
        const std::uint32_t a = holder->activePointIndex();
        const std::uint32_t n = holder->segmentForSpanIndex(first).insertPoint(holder->spanAtIndex(first), t);
        // A new point numbered at or below the active one pushes it up by one: with the active
        // point 5, a new point 3 makes it 6, while a new point 6 leaves it at 5. NoIndex on either
        // side means there is nothing to shift.
        holder->setActivePointIndex(a != NoIndex && n != NoIndex && a >= n ? a + 1 : a);
        holder->recalculate();
        // A cut in a child also changes what the top graphic holds, so the top is recalculated and
        // its bounds rebuilt after the child.
        if (holder != graphic) {
            graphic->recalculate();
            graphic->rebuildBounds(true);
        }
        if (n != NoIndex)
            output.maskForGraphicId(holder->graphicId()).setIndex(n, true);
        return;
    }

    std::vector<std::uint32_t> selected;
    walkSelection<SpanComponent>(
        spans, *graphic, [&selected](Graphic&, std::uint32_t i) { selected.push_back(i); },
        [&](Graphic& g) {
            // Cutting from the highest span down keeps the numbers of the
            // spans still to be cut; the graphic numbers the new points once.
            std::vector<Graphic::SpanCut> cuts;
            cuts.reserve(selected.size());
            for (auto it = selected.rbegin(); it != selected.rend(); ++it)
                cuts.push_back({*it, t});
            // The vector is shared by the whole walk; without emptying it here, the next graphic
            // would be cut at this graphic's span numbers too.
            selected.clear();
            std::uint32_t a = g.activePointIndex();
            std::vector<std::uint32_t> added = g.insertPointsInSpans(cuts);
            // NoIndex entries stand for no point and would otherwise be set in the output mask.
            // The sort is needed by the loop below, which stops at the first number beyond the
            // active point.
            added.erase(std::remove(added.begin(), added.end(), NoIndex), added.end());
            std::sort(added.begin(), added.end());
            // The active point moves up by the new points that end before it.
            if (a != NoIndex) {
                // The comparison uses the already shifted index, because the new numbers are final
                // ones. With the active point 4 and new points 2, 5 and 7, it becomes 5, then 6,
                // and stops at 7.
                for (std::uint32_t n : added) {
                    if (n > a)
                        break;
                    ++a;
                }
            }
            g.recalculate();
            ComponentMask& mask = output.maskForGraphicId(g.graphicId());
            for (std::uint32_t n : added)
                mask.setIndex(n, true);
            g.setActivePointIndex(a);
        });
    graphic->rebuildBounds(true);
}

// ---- InsertPointModifier ----

InsertPointModifier::InsertPointModifier(Node* node) : DrawingModifier(node) {}

// Defined here, where graphic.h is included, because destroying the unique_ptr member needs the
// complete Graphic type.
InsertPointModifier::~InsertPointModifier() = default;

// Needs a copied graphic and a valid span index, which both callers ensure first. The pointer is
// mapped into the copy's space and the span reports the parameter of its closest point through
// `t`, a fraction that the callers multiply by 100.
double InsertPointModifier::parameterAt(const ToolContext& context) const
{
    double t = 0.0;
    m_graphicCopy->spanAtIndex(m_spanIndex).closestPoint(m_toLocal.map(context.scenePosition), &t);
    return t;
}

int InsertPointModifier::mousePressEvent(const ToolContext& context)
{
    const qint32 hit = context.info.spanIndex;
    m_spanIndex = hit < 0 ? NoIndex : std::uint32_t(hit);
    const Graphic* g = context.info.graphic;
    // A press that misses resets the index, so that later moves do nothing, and answers 0.
    if (m_spanIndex == NoIndex || !g || m_spanIndex >= g->spanCount) {
        m_spanIndex = NoIndex;
        return 0;
    }
    if (dynamic_cast<SceneNodeCache*>(context.info.cache))
        m_toLocal = sceneToPickedGraphic(context);
    // The copy has to exist before parameterAt is called, since that reads the span from it.
    m_graphicCopy = std::make_unique<Graphic>(*g);
    if (editedNode())
        editedNode()->setParameterValue(InsertPointNode::PercentageParameter, parameterAt(context) * 100.0);
    return 1;
}

void InsertPointModifier::mouseMoveEvent(const ToolContext& context)
{
    if (m_spanIndex == NoIndex || !m_graphicCopy || !editedNode())
        return;
    const double t = parameterAt(context);
    editedNode()->setParameterValue(InsertPointNode::PercentageParameter, t * 100.0);
    const double length = m_graphicCopy->spanAtIndex(m_spanIndex).length;
    // Lengths are labelled in the viewport's units when there is one, and as plain numbers
    // otherwise.
    auto label = [&context](double l) {
        return context.viewport ? context.viewport->convertAndLabel(l) : feedbackNumber(l);
    };
    if (KrelCore::instance() && KrelCore::instance()->gui())
        CreateToolFeedback(QStringList {QStringLiteral("Insert at: "), QStringLiteral("Length Before:"),
                                        QStringLiteral("Length After:")},
                           QStringList {feedbackNumber(t * 100.0) + QStringLiteral(" %"), label(length * t),
                                        label((1.0 - t) * length)});
}

int InsertPointModifier::mouseReleaseEvent(const ToolContext& context)
{
    // Only the copy is dropped and the span index stays; the null copy is what makes a later move
    // return early.
    m_graphicCopy.reset();
    return DrawingModifier::mouseReleaseEvent(context);
}

} // namespace krel::shapes
