/*
 * Writes stroke overrides into variables of the graphics that the input mask selects. The cap and
 * join options are packed into one word, which goes to the selected points together with a width;
 * the dash mode goes to segments in a separate, conditional pass. Elements that were not selected
 * rely on the default handed over when each variable is requested, so those defaults have to mean
 * that the material's setting stays.
 */
#include "plugins/shapes/variables/customize_stroke_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/mask_component_graphic_iterator.h"
#include "kernel/paint/stroke.h"

#include <algorithm>

namespace krel::shapes {

namespace {

// One field of the decoration word. Only the low four bits are the field's,
// so an option index that came through a connection out of range cannot
// spill into its neighbours.
unsigned strokeDecorationField(NodeCache* cache, unsigned int id)
{
    // An index of 18, binary 10010, is cut down to 2, and -1 becomes 15; neither reaches the bits
    // of another field.
    return unsigned(cache->integerValue(id)) & 0xFu;
}

} // namespace

const QByteArray CustomizeStrokeNode::IdType = QByteArrayLiteral("krel.plugin.node.customize_stroke");

namespace {

constexpr ParameterRow CustomizeStrokeSheet[] = {
    {CustomizeStrokeNode::CapParameter, plain("Cap")},
    {CustomizeStrokeNode::InnerJoinParameter, plain("Inner Join")},
    {CustomizeStrokeNode::OuterJoinParameter, plain("Outer Join")},
    {CustomizeStrokeNode::ThicknessParameter, plain("Thickness")},
    {CustomizeStrokeNode::OffsetParameter, plain("Offset")},
    {CustomizeStrokeNode::DashModeParameter, plain("Dash Mode")},
};

} // namespace

CustomizeStrokeNode::CustomizeStrokeNode()
    : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, CustomizeStrokeSheet)
{
}

void CustomizeStrokeNode::addOwnParameters()
{
    const QString defaultText = QStringLiteral("Default");
    // The option index is cast straight to the stroke's cap type, so the order of the texts is
    // part of the data: moving one would change what existing nodes draw. The last entry has to
    // stay at index 3 to match DefaultOption.
    addParameter(new OptionParameter(CapParameter,
                                     {QStringLiteral("Butt"), QStringLiteral("Square"), QStringLiteral("Round"),
                                      defaultText},
                                     DefaultOption, ValueDirtyFlags));
    // One list serves both joins, and the same rule of order applies to it.
    const QStringList joins {QStringLiteral("Miter"), QStringLiteral("Bevel"), QStringLiteral("Round"), defaultText};
    addParameter(new OptionParameter(InnerJoinParameter, joins, DefaultOption, ValueDirtyFlags));
    addParameter(new OptionParameter(OuterJoinParameter, joins, DefaultOption, ValueDirtyFlags));
    // The lower bound does not cover every source of a value, so evaluateGraphic clamps again with
    // std::max(0.0, x). The order of those arguments matters: a comparison with NaN is false, and
    // std::max then returns its first argument, the zero.
    addParameter(DoubleParameter::createBoundedMin(ThicknessParameter, 4.0, 0.0, ValueDirtyFlags));
    addParameter(new DoubleParameter(OffsetParameter, 0.0, ValueDirtyFlags, 1, DataDecimal));
    addParameter(new OptionParameter(DashModeParameter,
                                     {QStringLiteral("None"), QStringLiteral("Absolute"), QStringLiteral("Relative"),
                                      defaultText},
                                     DefaultOption, ValueDirtyFlags));
}

// The node's own rows come first and the base's rows follow.
void CustomizeStrokeNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    addIdsGroup(cache, layout, IdType,
                {CapParameter, InnerJoinParameter, OuterJoinParameter, ThicknessParameter, OffsetParameter,
                 DashModeParameter});
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

void CustomizeStrokeNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask&,
                                          const EvaluationContext&) const
{
    // A mask of segments or paths is turned into one of points, because the word and the width are
    // stored per point. The original mask is still needed for the dash test below.
    const GraphicMask points = input.converted(*graphic, PointComponent);

    // A word with all three fields set to keep. It is the default of the decoration variable, so
    // points outside the mask stay with the material.
    Stroke keep;
    keep.setCap(Stroke::StrokeCapType(Stroke::KeepField));
    keep.setInnerJoin(Stroke::StrokeInnerJoinType(Stroke::KeepField));
    keep.setOuterJoin(Stroke::StrokeOuterJoinType(Stroke::KeepField));
    const int inheritWord = int(keep.decorations());

    const int dashMode = cache->integerValue(DashModeParameter);
    // A width below zero means nothing to the stroker; NaN counts as none.
    const double thickness = std::max(0.0, cache->doubleValue(ThicknessParameter));

    // Built once, since the options are the same for all selected points. With Cap at Round (2)
    // and both joins at Default (3), the word overrides the cap alone.
    Stroke own;
    own.setCap(Stroke::StrokeCapType(strokeDecorationField(cache, CapParameter)));
    own.setInnerJoin(Stroke::StrokeInnerJoinType(strokeDecorationField(cache, InnerJoinParameter)));
    own.setOuterJoin(Stroke::StrokeOuterJoinType(strokeDecorationField(cache, OuterJoinParameter)));
    const int word = int(own.decorations());

    // The size test guards against a variable whose item count differs from the graphic's point
    // count.
    for (MaskComponentGraphicIterator<PointComponent> it(points, *graphic); it.graphicValid; it.nextGraphic()) {
        IntVariable* decoration = it.graphic->variable<int>("decoration", PointComponent, inheritWord);
        for (; it.componentValid; it.nextComponent())
            if (it.index < decoration->items.size())
                decoration->items[it.index] = word;
    }
    // A new iterator is needed because the first has run to its end. Width has no Default option,
    // so selected points receive it even when all the other choices are left at Default.
    for (MaskComponentGraphicIterator<PointComponent> it(points, *graphic); it.graphicValid; it.nextGraphic()) {
        DoubleVariable* widths = it.graphic->variable<double>("thickness", PointComponent, 1.0);
        for (; it.componentValid; it.nextComponent())
            if (it.index < widths->items.size())
                widths->items[it.index] = thickness;
    }

    // Dashes are written only for a mask made of segments; a selection of points or paths is not
    // converted. Returning here also means that the dash variable is not even requested when the
    // choice is Default.
    if (dashMode == DefaultOption || input.component != SegmentComponent)
        return;
    for (MaskComponentGraphicIterator<SegmentComponent> it(input, *graphic); it.graphicValid; it.nextGraphic()) {
        // Read inside the loop because each graphic has its own material. Its mode is the default,
        // so segments outside the mask keep the dashes they would have had.
        const int materialMode = int(it.graphic->material.stroke().dashMode());
        IntVariable* dashes = it.graphic->variable<int>("dash", SegmentComponent, materialMode);
        for (; it.componentValid; it.nextComponent())
            if (it.index < dashes->items.size())
                dashes->items[it.index] = dashMode;
    }
}

} // namespace krel::shapes
