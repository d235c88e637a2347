/*
 * Samples a connected raster at the position of each point, span, segment or path and stores the
 * colour, or a number made from one of its channels, as a variable. prepareCache() records the
 * placement of the raster's node in the cache; evaluateGraphic() later combines it with this
 * node's own placement, so it depends on that step having run. Positions come from
 * componentPositions(), and scalarAtPoint() does the conversion to numbers. Both the preparation
 * and the evaluation use rasterLink() to tell whether a raster is connected.
 */
#include "plugins/shapes/variables/variable_from_pixel.h"

#include "plugins/shapes/plugin/shapes_support.h"
#include "plugins/shapes/variables/variable_from_distance.h"

#include "studio/core/core.h"
#include "studio/evaluation/cache_data.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/port.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/string_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "kernel/raster/raster.h"

#include <algorithm>

namespace krel::shapes {

namespace {

// The link of the raster input, read from the cache's copy of the ports
// (the mask parameter's port, when exposed, shares the id).
const PortCache* rasterLink(const NodeCache* cache)
{
    // Returns the port only if it has at least one connection, so callers may take the first one
    // without checking. A port that is present but unconnected gives null, the same as no port.
    for (const PortCache* port : cache->ports())
        if (port->id == VariableFromPixel::RasterInputPort && port->isInput() && !port->parameterPort)
            return port->connections.isEmpty() ? nullptr : port;
    return nullptr;
}

} // namespace

const QByteArray VariableFromPixel::IdType = QByteArrayLiteral("krel.plugin.node.variable_from_pixel");

namespace {

constexpr ParameterRow VariableFromPixelSheet[] = {
    {VariableFromPixel::TypeParameter, common(44)},
    {VariableFromPixel::ComponentParameter, common(39)},
    {VariableFromPixel::ConversionParameter, kindKey(".conversion")},
    {VariableFromPixel::NameParameter, common(36)},
    {VariableFromPixel::MinimumParameter, common(41)},
    {VariableFromPixel::MaximumParameter, common(42)},
};

} // namespace

VariableFromPixel::VariableFromPixel() : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, VariableFromPixelSheet) {}

void VariableFromPixel::init()
{
    MaskedVirudiModifierNode::init();
    // Optional: without a raster the graphic passes on unchanged.
    addDataPort(portWithEmptyData(DataRaster, RasterInputPort, QStringLiteral("Raster Input"), InputDirection,
                                  Port::Optional));
    // The index is tested as a plain number elsewhere in the node: 0 is Double and 2, the default,
    // is Color. Keep the order of the entries in step with those tests.
    addParameter(new OptionParameter(TypeParameter,
                                     translatedOptions(IdType + ".variable_types",
                                                       {QStringLiteral("Double"), QStringLiteral("Integer"),
                                                        QStringLiteral("Color")}),
                                     2, ValueDirtyFlags, 1, DataOption));
    addParameter(new OptionParameter(ComponentParameter,
                                     translatedOptions("krel.core.components_no_graphic",
                                                       {QStringLiteral("Points"), QStringLiteral("Spans"),
                                                        QStringLiteral("Segments"), QStringLiteral("Paths")}),
                                     0, ValueDirtyFlags, 1, DataOption));
    // The chosen index reaches the switch in scalarAtPoint() unchanged, so the entries must stand
    // in the order of the constants named there.
    addParameter(new OptionParameter(ConversionParameter,
                                     translatedOptions(IdType + ".conversion.options",
                                                       {QStringLiteral("Brightness"), QStringLiteral("Red"),
                                                        QStringLiteral("Green"), QStringLiteral("Blue"),
                                                        QStringLiteral("Alpha")}),
                                     Brightness, ValueDirtyFlags, 1, DataOption));
    addParameter(new StringParameter(NameParameter, QString(), ValueDirtyFlags));
    addParameter(new DoubleParameter(MinimumParameter, 0.0, ValueDirtyFlags));
    addParameter(new DoubleParameter(MaximumParameter, 1.0, ValueDirtyFlags));
}

bool VariableFromPixel::setParameterValue(const unsigned int& id, const QVariant& value)
{
    const bool changed = MaskedVirudiModifierNode::setParameterValue(id, value);
    // The type decides which rows layoutModifierParameters() shows, so the layout is refreshed
    // after the new value is in place. This happens even when the base class reports no change.
    if (id == TypeParameter)
        updateLayout();
    return changed;
}

void VariableFromPixel::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache) {
        // Conversion, Minimum and Maximum shape only numbers. With Color chosen the sampled colour
        // is stored as it is, so these rows are left out.
        if (parameterValue(TypeParameter).toInt() != 2)
            addIdsGroup(cache, layout, IdType,
                        {NameParameter, TypeParameter, ComponentParameter, ConversionParameter, MinimumParameter,
                         MaximumParameter});
        else
            addIdsGroup(cache, layout, IdType, {NameParameter, TypeParameter, ComponentParameter});
    }
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

// Presets the node for a requested variable. A component missing from the option list falls back
// to entry 0, Points. A type other than double or colour leaves the type option at its current
// value.
void VariableFromPixel::createVariable(const GraphicMask& mask, const QString& name, Component component,
                                       VariableType type)
{
    setParameterValue(NameParameter, name);
    setParameterValue(MaskParameterId, QVariant::fromValue(mask));
    const int index = VariableSnippet::componentIndex(component);
    setParameterValue(ComponentParameter, index < 0 ? 0 : index);
    if (type == VariableDouble)
        setParameterValue(TypeParameter, 0);
    else if (type == VariableColor)
        setParameterValue(TypeParameter, 2);
}

void VariableFromPixel::prepareCache(NodeCache* cache, int flags) const
{
    // The base class prepares the cache first; the transform is added to it afterwards.
    MaskedVirudiModifierNode::prepareCache(cache, flags);
    if (!cache)
        return;
    // Taken here, with the raster itself, from the cache the pass links to
    // the input: the evaluation then reads only its own cache.
    trans_affine transform;
    // The transform stays at its default when nothing is connected or the source is not a scene
    // node.
    if (const PortCache* link = rasterLink(cache)) {
        const NodeCache* far = link->connections.first();
        // The attribute is tested before the cast, so the dynamic_cast is tried only on caches
        // that declare themselves scene nodes.
        if (far && (far->nodeAttributes() & SceneNodeAttribute))
            if (const auto* scene = dynamic_cast<const SceneNodeCache*>(far))
                transform = scene->globalTransform();
    }
    // Stored on every call, also without a link, so that the transform of a raster disconnected
    // since then does not linger in the cache.
    cache->setValue(RasterTransformValue, QVariant::fromValue(transform));
}

// Scales the chosen channel linearly, so that 0 gives the minimum and 1 the maximum: 0.5 between 2
// and 6 gives 0.5 * 4 + 2 = 4. The limits are not put in order, so a minimum of 1 and a maximum of
// 0 reverse the result and 0.25 becomes 0.75. An unknown conversion gives 0 whatever the limits
// are.
double VariableFromPixel::scalarAtPoint(const Raster& raster, const point_d& point, int conversion, double minimum,
                                        double maximum) const
{
    const Color c = raster.colorAtPoint(point);
    double channel = 0.0;
    switch (conversion) {
    case Brightness: channel = c.getBrightness(); break;
    case Red: channel = c.red(); break;
    case Green: channel = c.green(); break;
    case Blue: channel = c.blue(); break;
    case Alpha: channel = c.alpha(); break;
    default: return 0.0;
    }
    return channel * (maximum - minimum) + minimum;
}

void VariableFromPixel::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                        GraphicMask& output, const EvaluationContext& context) const
{
    // The masks are not consulted here; the loops below write all components of the chosen kind.
    // The link is tested before the data because the port is declared with empty data, so a
    // pointer alone would not show that a raster is connected.
    Q_UNUSED(input)
    Q_UNUSED(output)
    Q_UNUSED(context)
    if (!rasterLink(cache))
        return;
    const auto* raster = static_cast<const Raster*>(cache->data(RasterInputPort, 0));
    if (!raster)
        return;
    const int type = cache->integerValue(TypeParameter);
    if (type != 0 && type != 2)
        return;
    const Component component = VariableSnippet::componentForIndex(cache->integerValue(ComponentParameter));
    const double minimum = cache->doubleValue(MinimumParameter);
    const double maximum = cache->doubleValue(MaximumParameter);
    const int conversion = cache->integerValue(ConversionParameter);
    const std::string name = cache->stringValue(NameParameter).toStdString();

    // Where the user sees a component: its graphic's place in the
    // hierarchy, then this node's place in the scene, then back into the
    // raster node's space. One mapping for every kind and both types, so a
    // moved raster layer or vector layer is sampled where it is shown.
    const trans_affine rasterTransform = variantAs(cache->value(RasterTransformValue), trans_affine());
    // The left factor applies first: out of this node's space into the scene, then through the
    // inverse into the raster's space. With the raster's node moved 100 to the right and this one
    // unmoved, a component at x = 130 is sampled at x = 30.
    const trans_affine toRaster = cache->globalTransform() * rasterTransform.inverted();

    for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(*graphic)) {
        Graphic* g = entry.graphic;
        // Built anew for each nested graphic, as each has its own place in the hierarchy, which
        // has to be applied before the step into the raster's space.
        const trans_affine m = entry.transform * toRaster;
        const std::vector<point_d> positions = componentPositions(*g, component);
        if (type == 0) {
            // Variables are requested per graphic, with 0 as the default for numbers and
            // Color(false) for colours. In both branches the loop stops at the shorter of
            // positions and entries, so neither list is overrun.
            auto* variable = g->variable<double, VariableDouble>(name, component, 0.0);
            const std::size_t count = std::min(positions.size(), variable->items.size());
            for (std::size_t i = 0; i < count; ++i)
                variable->items[i] = scalarAtPoint(*raster, m.map(positions[i]), conversion, minimum, maximum);
        } else {
            auto* variable = g->variable<Color, VariableColor>(name, component, Color(false));
            const std::size_t count = std::min(positions.size(), variable->items.size());
            // The colour is stored as sampled; conversion and limits have no part in this branch.
            for (std::size_t i = 0; i < count; ++i)
                variable->items[i] = raster->colorAtPoint(m.map(positions[i]));
        }
    }
}

} // namespace krel::shapes
