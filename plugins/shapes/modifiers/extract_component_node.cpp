/*
 * Splits the selected components of a graphic off into a second graphic with its own output port.
 * evaluateGraphic copies the input, optionally deletes the selection from the original, and
 * deletes everything but the selection from the copy. Both deletions go through removeComponents,
 * so they share one mapping from kind to component. initialConnect chooses the starting kind from
 * the selection mode in force when the node is connected.
 */
#include "plugins/shapes/modifiers/extract_component_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/transform_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/editing/graphic_deleter.h"
#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray ExtractComponentNode::IdType = QByteArrayLiteral("krel.plugin.node.extract_component");

namespace {

constexpr ParameterRow ExtractComponentSheet[] = {
    {ExtractComponentNode::KindParameter, common(CommonMode)},
    {ExtractComponentNode::TransformParameterId, plain("Transform")},
    {ExtractComponentNode::DeleteOriginalParameter, plain("Delete Original")},
};

} // namespace

ExtractComponentNode::ExtractComponentNode()
    : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, ExtractComponentSheet)
{
}

// An unlisted kind gives Component(0), which removeComponents and evaluateGraphic both take to
// mean that nothing is to be deleted.
Component ExtractComponentNode::componentOfKind(int kind)
{
    switch (kind) {
    case PointKind: return PointComponent;
    case SpanKind: return SpanComponent;
    case SegmentKind: return SegmentComponent;
    case PathKind: return PathComponent;
    case ChildKind: return GraphicComponent;
    default: return Component(0);
    }
}

// The mask is converted to the kind's component first, so a selection made in points can still
// delete spans or paths. The conversion yields a new mask and leaves the caller's unchanged.
void ExtractComponentNode::removeComponents(Graphic& graphic, const GraphicMask& mask, int kind)
{
    const Component component = componentOfKind(kind);
    if (component == Component(0))
        return;
    GraphicDeleter::deleteComponent(graphic, mask.converted(graphic, component));
}

void ExtractComponentNode::addOwnParameters()
{
    // The chosen index is used directly as the kind number, so the names must stay in the order of
    // the kind constants.
    addParameter(new OptionParameter(KindParameter,
                                     {QStringLiteral("Point"), QStringLiteral("Span"), QStringLiteral("Segment"),
                                      QStringLiteral("Path"), QStringLiteral("Child Vector")},
                                     PointKind, ValueDirtyFlags));
    addParameter(new TransformParameter(TransformParameterId, LayerTransform(), ValueDirtyFlags));
    addParameter(new BoolParameter(DeleteOriginalParameter, true, ValueDirtyFlags));
    addDataPort(portWithEmptyData(DataGraphic, ExtractedPort, QStringLiteral("Extracted Graphic"), OutputDirection));
}

void ExtractComponentNode::initialConnect(Port* port)
{
    // A node that already holds a hand-set selection (one put back by a
    // redone creation) keeps it: the selection of the moment is not the one
    // the node was made for.
    MaskParameter* held = maskParameter();
    const GraphicMask current = variantAs(parameterValue(MaskParameterId), GraphicMask());
    // All three conditions are needed: a custom mask that selects nothing still goes through the
    // masked connection. Calling SceneNode directly bypasses the step of the masked base class.
    if (held && held->maskMode() == MaskParameter::Custom && current.hasSelection())
        SceneNode::initialConnect(port);
    else
        MaskedVirudiModifierNode::initialConnect(port);
    SelectionManager* manager = nodeSelectionManager();
    // Without a selection manager the node starts out with points. Spans, segments and paths are
    // mapped below, and every other mode also leaves the kind at points.
    const Component mode = manager ? manager->selectionMode() : PointComponent;
    int kind = PointKind;
    if (mode == SpanComponent)
        kind = SpanKind;
    else if (mode == SegmentComponent)
        kind = SegmentKind;
    else if (mode == PathComponent)
        kind = PathKind;
    setParameterValue(KindParameter, kind);
}

void ExtractComponentNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache && layout) {
        auto* group = new ParameterViewGroup(cache, name());
        group->addParameter(KindParameter);
        group->addParameter(DeleteOriginalParameter);
        layout->addWidget(group);
    }
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

void ExtractComponentNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                           GraphicMask& output, const EvaluationContext&) const
{
    const GraphicId ownId(cache->nodeUniqueId());
    // With no mask entries or an empty graphic, the incoming graphic passes through unchanged.
    if (input.masks.empty() || graphic->isEmpty()) {
        // Nothing is extracted this time: the port shows that, rather than
        // what an earlier evaluation left there.
        cache->setData(ExtractedPort, new Graphic(ownId), true, 0);
        return;
    }
    // The copy has to be taken before the deletion below, or the extracted graphic would lack the
    // very components it is meant to hold. It gets an id derived from this node, distinct from the
    // source graphic's.
    auto* extracted = new Graphic(*graphic);
    extracted->id = ownId;
    const int kind = cache->integerValue(KindParameter);
    const Component component = componentOfKind(kind);
    // Deleting from the original cannot disturb the extraction, because the copy keeps the
    // numbering that the input mask refers to.
    if (cache->boolValue(DeleteOriginalParameter))
        removeComponents(*graphic, input, kind);
    output.clear();
    // For an unlisted kind the copy is published whole.
    if (component != Component(0)) {
        GraphicMask rest = input;
        // Mask entries are tied to graphic ids, and the copy has just received a new one. Without
        // this step the selection would not be found for the copy.
        rest.replaceGraphicId(graphic->graphicId(), extracted->graphicId());
        // Conversion must precede inversion, so that the complement is counted in the units to be
        // deleted. With four spans and span 1 selected, the inverted mask holds 0, 2 and 3, and
        // deleting those leaves span 1.
        rest.convert(*extracted, component);
        // Children are inverted against the number of direct children, the other kinds against the
        // graphic itself.
        if (kind == ChildKind)
            rest.invert(unsigned(extracted->children.size()));
        else
            rest.invert(extracted);
        removeComponents(*extracted, rest, kind);
    }
    cache->setData(ExtractedPort, extracted, true, 0);
}

} // namespace krel::shapes
