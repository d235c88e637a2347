/*
 * Gives the selected paths a fill of their own and a placement matrix for it. fillMaterialOf and
 * fillPlacementOf turn the parameters into one value each, and evaluateGraphic writes these to two
 * per-path variables in two passes. The two are independent: the placement is written whatever the
 * mode or the inherit switch says. Choosing the pattern mode also has a side effect at editing
 * time, when setParameterValue supplies a starting pattern.
 */
#include "plugins/shapes/variables/fill_material_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/transform_parameter.h"
#include "studio/parameters/value_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/mask_component_graphic_iterator.h"
#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"

#include <QColor>
#include <QImage>

namespace krel::shapes {

namespace {

// Shared by fillMaterialOf and by the default in evaluateGraphic, so both start from the same
// colour.
Color standardRedColor()
{
    Color red;
    red.fromQColor(QColor(Qt::red));
    return red;
}

// The fill a path gets when the node writes it: every part at its start
// value, then what the mode or the inherit switch asks for.
MaterialFill fillMaterialOf(NodeCache* cache)
{
    MaterialFill fill;
    fill.color = standardRedColor();
    fill.type = ColorFill;
    fill.inherit = false;
    // The switch wins over the mode, which is not read in this case. The result has the same
    // colour, type and inherit flag as the default that evaluateGraphic gives to paths outside the
    // mask.
    if (cache->boolValue(FillMaterialNode::InheritParameter)) {
        fill.inherit = true;
        return fill;
    }
    switch (cache->integerValue(FillMaterialNode::ModeParameter)) {
    case FillMaterialNode::ColorMode:
        fill.color = cache->colorValue(FillMaterialNode::ColorParameterId);
        break;
    case FillMaterialNode::GradientMode: {
        fill.type = GradientFill;
        // A value of another type gives a default gradient rather than a failure; the pattern
        // below is treated in the same way.
        const QVariant v = cache->value(FillMaterialNode::GradientParameterId);
        fill.gradient = v.canConvert<Gradient>() ? v.value<Gradient>() : Gradient();
        break;
    }
    case FillMaterialNode::PatternMode: {
        fill.type = PatternFill;
        const QVariant v = cache->value(FillMaterialNode::PatternParameterId);
        fill.pattern = v.canConvert<Pattern>() ? v.value<Pattern>() : Pattern();
        break;
    }
    case FillMaterialNode::NoneMode: fill.type = NoFill; break;
    // A mode outside the known ones, for example from a connection, leaves the start values in
    // force: a plain red colour fill.
    default: break;
    }
    return fill;
}

// The placement matrix; all zero (no placement of its own) when the
// transforms are reset or the placement is unset.
trans_affine fillPlacementOf(NodeCache* cache)
{
    // The reset is tested first and overrides any stored placement.
    if (cache->boolValue(FillMaterialNode::ResetTransformsParameter))
        return trans_affine(0, 0, 0, 0, 0, 0);
    const QVariant v = cache->value(FillMaterialNode::TransformParameterId);
    const LayerTransform placement = v.canConvert<LayerTransform>() ? v.value<LayerTransform>() : LayerTransform();
    return placement.matrix();
}

} // namespace

const QByteArray FillMaterialNode::IdType = QByteArrayLiteral("krel.plugin.node.fill_material");

namespace {

constexpr ParameterRow FillMaterialSheet[] = {
    {FillMaterialNode::ColorParameterId, key("krel.plugin.node.fill_color.color")},
    {FillMaterialNode::GradientParameterId, plain("Gradient")},
    {FillMaterialNode::PatternParameterId, plain("Pattern")},
    {FillMaterialNode::ModeParameter, plain("Mode")},
    {FillMaterialNode::TransformParameterId, plain("Transform")},
    {FillMaterialNode::ResetTransformsParameter, plain("Reset Transforms")},
    {FillMaterialNode::InheritParameter, plain("Inherit from Vector")},
};

} // namespace

FillMaterialNode::FillMaterialNode() : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, FillMaterialSheet) {}

void FillMaterialNode::addOwnParameters()
{
    // The index of each text is compared with the mode constants, so the two orders have to agree.
    // Mode and the inherit switch carry layout flags because layoutModifierParameters picks its
    // rows by them.
    addParameter(new OptionParameter(ModeParameter,
                                     {QStringLiteral("Color"), QStringLiteral("Gradient"), QStringLiteral("Pattern"),
                                      QStringLiteral("None")},
                                     ColorMode, LayoutDirtyFlags));
    addParameter(new ColorParameter(ColorParameterId, Color(1.0, 0.0, 0.0, 0.0, 1.0, Color::RGB, false),
                                    ValueDirtyFlags));
    addParameter(new GradientParameter(GradientParameterId, Gradient(), ValueDirtyFlags));
    addParameter(new PatternParameter(PatternParameterId, Pattern(), ValueDirtyFlags));
    // Zero scale marks the placement as unset. A new node thus yields the same all-zero matrix as
    // a reset, until a real scale is stored.
    LayerTransform unset;
    unset.sx = 0.0;
    unset.sy = 0.0;
    addParameter(new TransformParameter(TransformParameterId, unset, ValueDirtyFlags));
    addParameter(new BoolParameter(InheritParameter, false, LayoutDirtyFlags));
    addParameter(new BoolParameter(ResetTransformsParameter, false, ValueDirtyFlags));
}

// Stores the value first, then, when the mode becomes Pattern, makes sure there is a pattern to
// show. The result returned is that of the caller's own change; whether the pattern could be
// supplied does not affect it.
bool FillMaterialNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    const bool result = MaskedVirudiModifierNode::setParameterValue(id, value);
    if (id != ModeParameter || value.toInt() != PatternMode)
        return result;
    const QVariant current = parameterValue(PatternParameterId);
    // A pattern that already has an image is kept, so switching modes back and forth does not
    // replace the user's choice.
    if (current.canConvert<Pattern>() && !current.value<Pattern>().raster().isNull())
        return result;
    // If the resource cannot be loaded, the mode change stands and the pattern stays empty.
    const QImage image(QStringLiteral(":/resources/default-pattern.png"));
    if (image.isNull())
        return result;
    Pattern pattern;
    pattern.setRaster(Raster(image, true));
    // This calls the same method again, but with an id other than ModeParameter, so the inner call
    // returns at the first test and goes no deeper.
    setParameterValue(PatternParameterId, QVariant::fromValue(pattern));
    return result;
}

void FillMaterialNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (layout) {
        auto* group = new ParameterViewGroup(cache, translateString(IdType));
        group->addParameter(InheritParameter);
        // While the fill is inherited the mode has no effect, so its rows are hidden. Without a
        // cache the switch counts as off and the mode as Color.
        if (!(cache && cache->boolValue(InheritParameter))) {
            group->addParameter(ModeParameter);
            switch (cache ? cache->integerValue(ModeParameter) : ColorMode) {
            case ColorMode: group->addParameter(ColorParameterId); break;
            case GradientMode: group->addParameter(GradientParameterId); break;
            case PatternMode: group->addParameter(PatternParameterId); break;
            default: break;
            }
        }
        // Shown even when the fill is inherited, because the placement is still written then.
        group->addParameter(ResetTransformsParameter);
        layout->addGroup(group);
    }
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

void FillMaterialNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask&,
                                       const EvaluationContext&) const
{
    const GraphicMask paths = input.converted(*graphic, PathComponent);
    const MaterialFill fill = fillMaterialOf(cache);
    // The default for paths that the mask leaves out. Its inherit flag makes them defer to the
    // vector's fill; the red is only a start value.
    MaterialFill inherited;
    inherited.color = standardRedColor();
    inherited.type = ColorFill;
    inherited.inherit = true;
    for (MaskComponentGraphicIterator<PathComponent> it(paths, *graphic); it.graphicValid; it.nextGraphic()) {
        MaterialFillVariable* fills = it.graphic->variable<MaterialFill>("fill", PathComponent, inherited);
        for (; it.componentValid; it.nextComponent()) {
            if (it.index >= fills->items.size())
                break;
            fills->items[it.index] = fill;
        }
    }
    // The placement gets its own variable and a fresh iterator, as the first has been used up. The
    // default is the all-zero matrix, so paths outside the mask have no placement of their own,
    // just like selected paths after a reset.
    const trans_affine placement = fillPlacementOf(cache);
    for (MaskComponentGraphicIterator<PathComponent> it(paths, *graphic); it.graphicValid; it.nextGraphic()) {
        TransformVariable* transforms =
            it.graphic->variable<trans_affine>("transform", PathComponent, trans_affine(0, 0, 0, 0, 0, 0));
        for (; it.componentValid; it.nextComponent())
            if (it.index < transforms->items.size())
                transforms->items[it.index] = placement;
    }
}

} // namespace krel::shapes
