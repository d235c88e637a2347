/*
 * Builds a mask by giving each component of the chosen kind its own random draw and selecting it
 * when the draw falls below the probability. evaluateGraphic reads kind, percentage and seed from
 * the cache, seeds the generator and hands it down the hierarchy through drawRandomSelection. The
 * generator is passed by reference, so the draws a child gets depend on how many components were
 * visited before it.
 */
#include "plugins/shapes/masks/mask_random_node.h"

#include "plugins/shapes/masks/mask_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"

#include "kernel/graphic/graphic.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>

namespace krel::shapes {

const QByteArray MaskRandomNode::IdType = QByteArrayLiteral("krel.plugin.node.mask_random");

namespace {

constexpr ParameterRow MaskRandomSheet[] = {
    {MaskRandomNode::ComponentTypeParameter, kindKey(".comp_type")},
    {MaskRandomNode::ProbabilityParameter, kindKey(".probablity"), RatioUnits},
    {MaskRandomNode::SeedParameter, kindKey(".seed")},
};

} // namespace

MaskRandomNode::MaskRandomNode() : SheetMaskNode<VirudiMaskGeneratorNode>(IdType, MaskRandomSheet) {}

void MaskRandomNode::addOwnParameters()
{
    addParameter(componentOption(ComponentTypeParameter, IdType, true));
    addParameter(DoubleParameter::createBounded(ProbabilityParameter, 50, 0.0, 100.0, ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(SeedParameter, 0, 0, ValueDirtyFlags));
}

namespace {

// PointComponent has no case of its own: it falls to the default, as does a kind outside the list.
std::uint64_t ownComponentCount(const Graphic& g, Component kind)
{
    switch (kind) {
    case SpanComponent: return g.spanCount;
    case SegmentComponent: return g.segments.size();
    case PathComponent: return g.paths.size();
    case GraphicComponent: return g.children.size();
    default: return g.points.size();
    }
}

// The graphic itself, then each child's hierarchy in the children's order.
void drawRandomSelection(Graphic& g, Component kind, double p, QRandomGenerator& generator, GraphicMask& mask)
{
    ComponentMask& selected = mask.maskForGraphic(g);
    // Counts past the index range cannot be selected anyway.
    const std::uint64_t count = std::min<std::uint64_t>(ownComponentCount(g, kind), 0xFFFFFFFFu);
    // One draw is spent per component whether or not it is selected, so for a fixed graphic, kind
    // and seed a higher probability only adds to the selection.
    for (std::uint64_t i = 0; i < count; ++i) {
        // 53 random bits scaled into [0, 1).
        const double d = double(generator.generate64() >> 11) * (1.0 / 9007199254740992.0);
        // The comparison is strict and d stays below 1, so p = 1 selects everything, while p =
        // 0.25 takes a draw of 0.2 but not one of exactly 0.25.
        if (p > d)
            selected.setIndex(unsigned(i), true);
    }
    for (Graphic& child : g.children)
        drawRandomSelection(child, kind, p, generator, mask);
}

} // namespace

void MaskRandomNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                                     const EvaluationContext& context) const
{
    Q_UNUSED(context)
    QRandomGenerator generator(quint32(cache->integerValue(SeedParameter)));
    mask.component = componentOfOption(cache->integerValue(ComponentTypeParameter), Component(0));
    const double p = cache->doubleValue(ProbabilityParameter) / 100.0;
    // Written as a negation so that a NaN leaves here too. The mask already has its component kind
    // by now.
    if (!(p > 0.0))
        return;
    drawRandomSelection(*graphic, mask.component, p, generator, mask);
}

} // namespace krel::shapes
