/*
 * Turns the selection it receives into one of another component kind, changing the mask in place.
 * The chosen option's number is mapped to a kind, and the mask does the conversion itself, with
 * the graphic supplied for reference to its components.
 */
#include "plugins/shapes/masks/convert_mask_node.h"

#include "plugins/shapes/masks/mask_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray ConvertMaskNode::IdType = QByteArrayLiteral("krel.plugin.node.mask_convert");

namespace {

constexpr ParameterRow ConvertMaskSheet[] = {
    {ConvertMaskNode::TargetKindParameter, common(KindText)},
};

} // namespace

ConvertMaskNode::ConvertMaskNode() : SheetMaskNode<VirudiMaskModifierNode>(IdType, ConvertMaskSheet) {}

// The position in this list is the value stored and later mapped to a kind in evaluateGraphic, so
// reordering the words would change what existing values select. The default 0 is Point.
void ConvertMaskNode::addOwnParameters()
{
    // The kinds' own words, as the other component lists show them.
    addParameter(new OptionParameter(TargetKindParameter,
                                     {QStringLiteral("Point"), QStringLiteral("Span"), QStringLiteral("Segment"),
                                      QStringLiteral("Path"), QStringLiteral("Graphic")},
                                     0, ValueDirtyFlags));
}

void ConvertMaskNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                                      const EvaluationContext& context) const
{
    Q_UNUSED(context)
    mask.convert(*graphic, componentOfOption(cache->integerValue(TargetKindParameter), Component(0)));
}

} // namespace krel::shapes
