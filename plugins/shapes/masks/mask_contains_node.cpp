/*
 * Tests the points or spans of a graphic against a second graphic and selects those found inside.
 * The chosen kind decides which components are walked, and for spans the intersection mode decides
 * what is tested. Both walks cover the whole graphic hierarchy and write to a separate mask for
 * each graphic, indexed by that graphic's own points or spans.
 */
#include "plugins/shapes/masks/mask_contains_node.h"

#include "plugins/shapes/masks/mask_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "kernel/graphic/graphics_utilities.h"

namespace krel::shapes {

const QByteArray MaskContainsNode::IdType = QByteArrayLiteral("krel.plugin.node.mask_contains");

namespace {

constexpr ParameterRow MaskContainsSheet[] = {
    {MaskContainsNode::ComponentTypeParameter, common(KindText)},
    {MaskContainsNode::IntersectionModeParameter, kindKey(".intersection")},
};

} // namespace

MaskContainsNode::MaskContainsNode() : SheetMaskNode<VirudiMaskGeneratorNode>(IdType, MaskContainsSheet) {}

// The order of the mode labels must match the IntersectionMode values, because the option's
// position is what evaluation compares with them: 0 is WholeSpan, 1 is SpanBounds and 2 is
// BoundsCentre.
void MaskContainsNode::addOwnParameters()
{
    addDataPort(portWithEmptyData(DataGraphic, IntersectorPort, translateString(IdType + ".intersector"),
                                  InputDirection, Port::Optional));
    addParameter(componentOption(ComponentTypeParameter, IdType, true));
    const QStringList modes = translatedOptions(
        IdType + ".intersection_modes",
        {QStringLiteral("Whole Span"), QStringLiteral("Span Bounds"), QStringLiteral("Centre of Bounds")});
    addParameter(new OptionParameter(IntersectionModeParameter, modes, 0, ValueDirtyFlags));
}

// With nothing connected the mask is left untouched, its kind included. With a connection that
// delivers no graphic, the kind is set but nothing is selected.
void MaskContainsNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                                       const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache->isDataInputConnected(IntersectorPort))
        return;
    const auto* intersector = static_cast<const Graphic*>(cache->data(IntersectorPort, 0));
    const int type = cache->integerValue(ComponentTypeParameter);
    const int mode = cache->integerValue(IntersectionModeParameter);
    mask.component = componentOfOption(type, Component(0));
    if (!intersector)
        return;
    // Applies to the point tests, which include the centre of a span's bounds. The whole-span and
    // bounds tests take no tolerance.
    constexpr double tolerance = 2.0;
    if (mask.component == PointComponent) {
        for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(graphic)) {
            const Graphic& g = *entry.graphic;
            ComponentMask& selected = mask.maskForGraphic(g);
            for (std::size_t i = 0; i < g.points.size(); ++i)
                if (GraphicsUtilities::graphicContainsPoint(intersector, g.points[i], tolerance, false))
                    selected.setIndex(unsigned(i), true);
        }
    } else if (mask.component == SpanComponent) {
        for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(graphic)) {
            const Graphic& g = *entry.graphic;
            ComponentMask& selected = mask.maskForGraphic(g);
            // The mask index of a span is its place in this list, so the loop has to count through
            // it in order.
            const std::vector<Span> spans = g.spans();
            for (std::size_t i = 0; i < spans.size(); ++i) {
                const Span& span = spans[i];
                // Starts false, so a mode outside the three known values selects nothing.
                bool inside = false;
                if (mode == WholeSpan) {
                    inside = GraphicsUtilities::graphicContainsSpan(intersector, span);
                } else if (mode == SpanBounds) {
                    inside = GraphicsUtilities::graphicContainsBounds(intersector, span.bounds);
                } else if (mode == BoundsCentre) {
                    const bounds_d& b = span.bounds;
                    // Midpoint of the box: x1 = 10 and x2 = 30 give 20. A span can pass this test
                    // with its ends outside the intersector, or fail it with its ends inside.
                    const point_d centre(b.x1 + (b.x2 - b.x1) * 0.5, b.y1 + (b.y2 - b.y1) * 0.5);
                    inside = GraphicsUtilities::graphicContainsPoint(intersector, centre, tolerance, false);
                }
                if (inside)
                    selected.setIndex(unsigned(i), true);
            }
        }
    }
    // Segments, paths and graphics are named as the kind and left empty.
}

} // namespace krel::shapes
