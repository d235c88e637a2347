/*
 * Writes noise, sampled at the positions of selected components, into a named variable of the
 * graphic. Evaluation reads the variable's type, component kind and name from the cache, sets up
 * one noise generator and hands both to a walk over the selection as a NoisePass. The walk looks
 * up the variable on each graphic it enters and writes one item per component. For colours the
 * generator's range is set to the palette's indices, so a noise value selects a gradient entry
 * computed beforehand. The parameter methods pass the ids starting at NoiseBase to
 * NoiseNodeFeatures and add the gradient themselves.
 */
#include "plugins/shapes/variables/variable_noise_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"
#include "plugins/shapes/variables/variable_from_distance.h"

#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/nodes/noise_node_features.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/value_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/graphic/graphic.h"
#include "kernel/noise/noise_generator.h"
#include "kernel/paint/gradient.h"

#include <array>
#include <cmath>
#include <limits>

namespace krel::shapes {

namespace {

// Truncated toward zero; values an int cannot hold are left out.
bool truncatedNoise(double v, int* out)
{
    // Truncating before the range test lets 2147483647.5 through as 2147483647, and -2.7 becomes
    // -2. The negated test also turns away NaN, for which both comparisons are false; out is then
    // left unwritten.
    const double t = std::trunc(v);
    if (!(t >= double(std::numeric_limits<int>::lowest()) && t <= double(std::numeric_limits<int>::max())))
        return false;
    *out = int(t);
    return true;
}

// What stays the same for a whole walk. It holds references and a pointer, so the generator,
// palette and name must outlive it.
struct NoisePass
{
    const NoiseGenerator& generator;
    const VariableNoiseNode::Palette* palette;
    VariableType type;
    const std::string& name;
};

// Visits the selected components of kind C and fills the variable of each
// graphic the mask reaches, creating it on the first component there.
template <Component C>
void fillVariables(const GraphicMask& mask, Graphic& root, const NoisePass& pass)
{
    // The variable is kept between visits and looked up again only when the walk enters another
    // graphic, not for each component.
    Graphic* current = nullptr;
    BaseVariable* variable = nullptr;
    trans_affine global;
    walkSelection<C>(mask, root, [&](Graphic& g, std::uint32_t i) {
        if (current != &g) {
            current = &g;
            switch (pass.type) {
            case VariableDouble: variable = g.variable<double, VariableDouble>(pass.name, C, 0.0); break;
            case VariableInt: variable = g.variable<int, VariableInt>(pass.name, C, 0); break;
            default:
                variable = g.variable<Color, VariableColor>(pass.name, C, Color(0, 0, 0, 0, 1.0, Color::RGB));
                break;
            }
            // Only path colours read this transform, so it is computed for no other combination
            // and once per entry into a graphic.
            if (C == PathComponent && pass.type == VariableColor)
                global = g.globalTransform();
        }
        point_d p = componentPosition(g, C, i);
        switch (pass.type) {
        case VariableDouble: {
            auto* doubles = static_cast<DoubleVariable*>(variable);
            // An index past the end of the variable's items is skipped, here and in the other two
            // cases.
            if (i < doubles->items.size())
                doubles->items[i] = pass.generator.noise1D(p);
            break;
        }
        case VariableInt: {
            auto* ints = static_cast<IntVariable*>(variable);
            int v = 0;
            // A noise value that does not fit an int leaves the item as it was. The index is
            // tested first, so no noise is sampled for a missing item.
            if (i < ints->items.size() && truncatedNoise(pass.generator.noise1D(p), &v))
                ints->items[i] = v;
            break;
        }
        default: {
            // Colours of paths follow where the path is shown; every other
            // kind, and every number, samples its own coordinates.
            if (C == PathComponent)
                p = global.map(p);
            // The static casts hold because the variable was created from the same pass.type that
            // selects this case.
            auto* colors = static_cast<ColorVariable*>(variable);
            if (i < colors->items.size()) {
                const int entry = VariableNoiseNode::paletteIndex(pass.generator.noise1D(p));
                colors->items[i] = (*pass.palette)[std::size_t(entry)];
            }
            break;
        }
        }
    });
}

} // namespace

const QByteArray VariableNoiseNode::IdType = QByteArrayLiteral("krel.plugin.node.variable_noise");

VariableNoiseNode::VariableNoiseNode() : VirudiVariableGeneratorNode(IdType, 0) {}

// Works on a copy because convertTo changes the gradient in place. Dividing by 255 puts the last
// entry exactly at position 1; entry 51, for example, is the colour at 0.2.
VariableNoiseNode::Palette VariableNoiseNode::palette(const Gradient& gradient)
{
    Gradient rgb = gradient;
    rgb.convertTo(Color::RGB);
    Palette entries;
    for (int i = 0; i < PaletteSize; ++i)
        entries[std::size_t(i)] = rgb.colorAtPosition(double(i) / double(PaletteSize - 1));
    return entries;
}

int VariableNoiseNode::paletteIndex(double noise)
{
    // Written as a negation so that NaN gives entry 0 as well as negative noise. With the upper
    // test below, 127.9 gives 127 and 300 gives 255, so the result can index the palette
    // unchecked.
    if (!(noise >= 0.0))
        return 0;
    if (noise >= double(PaletteSize - 1))
        return PaletteSize - 1;
    return int(noise);
}

void VariableNoiseNode::init()
{
    VirudiVariableGeneratorNode::init();
    // The noise parameters have to be added before the minimum among them can be set below.
    NoiseNodeFeatures::init(NoiseBase, this);
    // Noise values run from 0 to 1 unless the user asks otherwise.
    setParameterValue(NoiseBase + NoiseNodeFeatures::Minimum, 0.0);
    addParameter(new GradientParameter(GradientParameterId, Gradient(), ValueDirtyFlags));
}

QVariant VariableNoiseNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id == GradientParameterId && role == Parameter::NameRole)
        return QStringLiteral("Gradient");
    if (id >= NoiseBase && id < NoiseBase + NoiseNodeFeatures::Count) {
        // NoiseNodeFeatures reports through this flag whether it answered; an id in its range that
        // it leaves alone still reaches the base node.
        bool handled = false;
        const QVariant answer = NoiseNodeFeatures::parameterData(NoiseBase, id, role, &handled);
        if (handled)
            return answer;
    }
    return VirudiVariableGeneratorNode::parameterData(id, role);
}

bool VariableNoiseNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    return VirudiVariableGeneratorNode::setParameterValue(id, value);
}

void VariableNoiseNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    VirudiVariableGeneratorNode::layoutModifierParameters(cache, layout);
    NoiseNodeFeatures::layoutParameters(NoiseBase, cache, layout);
    // The gradient is laid out only while the type parameter reads 2, as the number types never
    // use it.
    if (cache && layout && parameterValue(VariableTypeParameter).toInt() == 2) {
        auto* group = new ParameterViewGroup(cache, QStringLiteral("Color Gradient"));
        group->addParameter(GradientParameterId);
        layout->addWidget(group);
    }
}

void VariableNoiseNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    VirudiVariableGeneratorNode::readFromStream(stream, info);
    // Runs after the base has read the stream, since it is given the node and the read info but
    // not the stream.
    NoiseNodeFeatures::readData(NoiseBase, this, info);
}

void VariableNoiseNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                        GraphicMask& output, const EvaluationContext& context) const
{
    Q_UNUSED(output)
    Q_UNUSED(context)
    auto type = VariableType(-1);
    Component component = PointComponent;
    QString name;
    VariableSnippet::populateData(VariableTypeParameter, cache, type, component, name);
    // With no name, or a type that has no index, the graphic is left untouched.
    if (name.isEmpty() || VariableSnippet::typeIndex(type) < 0)
        return;

    NoiseGenerator generator(NoiseGenerator::NodeMode);
    NoiseNodeFeatures::initGenerator(NoiseBase, cache, &generator);
    Palette colors;
    if (type == VariableColor) {
        // Built once per evaluation, so each component costs an array lookup rather than a
        // gradient evaluation. For number types the palette stays at its defaults and is not read.
        colors = palette(variantAs(cache->value(GradientParameterId), Gradient()));
        // The noise picks a palette entry: its range is the palette's,
        // whatever the minimum and maximum say.
        generator.setBounds(0.0, double(PaletteSize - 1));
    }
    const std::string key = name.toStdString();
    const NoisePass pass {generator, &colors, type, key};
    // Turns the component chosen at run time into a template argument; any kind not listed is
    // treated as points.
    switch (component) {
    case SpanComponent: fillVariables<SpanComponent>(input, *graphic, pass); break;
    case SegmentComponent: fillVariables<SegmentComponent>(input, *graphic, pass); break;
    case PathComponent: fillVariables<PathComponent>(input, *graphic, pass); break;
    default: fillVariables<PointComponent>(input, *graphic, pass); break;
    }
}

} // namespace krel::shapes
