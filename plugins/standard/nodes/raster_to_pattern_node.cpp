/*
 * Builds a repeating pattern from the input raster and the node's parameters and publishes it as
 * the value of the pattern parameter. init adds the pattern and the wrap mode and leaves the rest
 * to addLaterParameters, which readFromStream also calls for old records, so both get the same
 * parameters and defaults. evaluate reads the values from the cache, converts percentages to
 * fractions and degrees to radians, and writes its results back to the cache alone.
 */
#include "plugins/standard/nodes/raster_to_pattern_node.h"

#include "plugins/standard/nodes/raster_output_port.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/unit_manager.h"
#include "studio/parameters/value_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/geometry/primitives.h"
#include "kernel/paint/gradient.h"
#include "kernel/paint/pattern.h"
#include "kernel/raster/raster.h"

#include <QVersionNumber>

#include <algorithm>

namespace krel::standard {

namespace {

// Made the same way by init and by the reader of old records.
Parameter* makePatternNodeParameter(unsigned int id)
{
    using N = RasterToPatternNode;
    // Each id in PatternNodeLaterParameters needs a case here, because addLaterParameters hands
    // the result to addParameter without a null check.
    switch (id) {
    case N::ScaleModeParameter:
        return new OptionParameter(id, {QStringLiteral("Object"), QStringLiteral("Texture")}, 0, 0x82, 1,
                                   DataOption);
    case N::TranslateParameter: return new PointDParameter(id, point_d(0.0, 0.0), 0x82);
    // Scale and alpha are stored in percent and the rotation in degrees. evaluate does the
    // conversion, so defaults given here must stay in those units.
    case N::ScaleParameter: return new PointDParameter(id, point_d(100.0, 100.0), 0x82);
    case N::RotateParameter: return new DoubleParameter(id, QVariant(0.0), 0x82, 1);
    case N::AlphaParameter: return DoubleParameter::createBounded(id, QVariant(100.0), 0.0, 100.0, 0x82);
    case N::UseTintParameter: return new BoolParameter(id, false, 0x40082, 1);
    case N::TintParameter: return new GradientParameter(id, Gradient(), 0x82);
    case N::UseBackgroundParameter: return new BoolParameter(id, false, 0x40082, 1);
    case N::BackgroundParameter:
        return new krel::ColorParameter(id, Color(1.0, 0.0, 0.0, 0.0, 1.0, Color::RGB), 0x82);
    default: return nullptr;
    }
}

// The parameters after the wrap mode, in the order they are added.
constexpr unsigned int PatternNodeLaterParameters[] = {7, 4, 6, 5, 8, 9, 11, 10, 12};

} // namespace

const QByteArray RasterToPatternNode::IdType = QByteArrayLiteral("krel.plugin.node.raster_to_pattern");

using namespace krel::rows;

// The pattern row is read-only because evaluate overwrites its value on each pass that has a
// cache.
const ParameterRow RasterToPatternNodeRows[] = {
    {RasterToPatternNode::PatternParameter, plain("Pattern"), 0, ReadOnly},
    {RasterToPatternNode::WrapModeParameter, plain("Wrap Mode")},
    {RasterToPatternNode::ScaleModeParameter, plain("Scale Mode")},
    {RasterToPatternNode::TranslateParameter, plain("Translate")},
    {RasterToPatternNode::ScaleParameter, plain("Scale"), int(Percent | Decimal)},
    {RasterToPatternNode::RotateParameter, plain("Rotate"), int(Degree | Radian)},
    {RasterToPatternNode::AlphaParameter, plain("Alpha"), int(Percent | Decimal)},
    {RasterToPatternNode::UseTintParameter, plain("Use Tint")},
    {RasterToPatternNode::TintParameter, plain("Tint")},
    {RasterToPatternNode::UseBackgroundParameter, plain("Use Background")},
    {RasterToPatternNode::BackgroundParameter, plain("Background")},
};

RasterToPatternNode::RasterToPatternNode() : WithParameterRows(RasterToPatternNodeRows, IdType, 0)
{
    setVariable("krel.diagram.node.showParams", true);
}

NodeInformation RasterToPatternNode::info()
{
    using C = NodeInformation::NodeCategoryIds;
    return kindInformation<RasterToPatternNode>({C::Raster, C::Modifier}, DataRaster, DataRaster);
}

void RasterToPatternNode::init()
{
    SceneNode::init();
    addParameter(new krel::PatternParameter(PatternParameter, Pattern(), 0x82));
    addParameter(new OptionParameter(WrapModeParameter, {QStringLiteral("Repeat"), QStringLiteral("Reflect")}, 0,
                                     0x82, 1, DataOption));
    addLaterParameters();
    // Exposed by id, so the parameter has to be added before this call.
    exposeParameter(PatternParameter);
    addDataPort(emptyRasterPort(InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(emptyRasterPort(OutputPort, QStringLiteral("Output"), OutputDirection));
}

// A node with only ids 2 and 3 gets all nine, beginning with 7. A complete node gets none, so a
// repeated call changes nothing and leaves existing values alone.
void RasterToPatternNode::addLaterParameters()
{
    // Taken once before the loop adds to the node. It needs no refresh, since no id occurs twice
    // in the list of later parameters.
    const QList<Parameter*> present = parameters();
    for (unsigned int id : PatternNodeLaterParameters) {
        const bool has = std::any_of(present.begin(), present.end(),
                                     [id](const Parameter* p) { return p && p->id() == id; });
        if (!has)
            addParameter(makePatternNodeParameter(id));
    }
}

void RasterToPatternNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    // The base reads the record first, so that addLaterParameters can see which parameters are
    // there and add only the others. A record of 1.1.2 is completed this way, one of 1.1.3 is left
    // as read.
    SceneNode::readFromStream(stream, info);
    if (info.applicationVersion < QVersionNumber(1, 1, 3))
        addLaterParameters();
}

void RasterToPatternNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (!layout)
        return;
    auto* group = new ParameterViewGroup(cache, translateString(IdType));
    for (unsigned int id : {WrapModeParameter, ScaleModeParameter, TranslateParameter, ScaleParameter,
                            RotateParameter, AlphaParameter, UseTintParameter})
        group->addParameter(id);
    // The gradient row appears only while its switch is on, and the background colour below
    // follows the same rule. Without a cache the switches cannot be read, so both rows stay out.
    if (cache && cache->boolValue(UseTintParameter))
        group->addParameter(TintParameter);
    group->addParameter(UseBackgroundParameter);
    if (cache && cache->boolValue(UseBackgroundParameter))
        group->addParameter(BackgroundParameter);
    layout->addWidget(group);
}

void RasterToPatternNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    auto* input = static_cast<Raster*>(cache->data(InputPort, 0));
    // Without an input the pattern is still built and published, just with no raster set, so that
    // the result of an earlier pass does not linger in the parameter.
    Pattern pattern;
    if (input)
        pattern.setRaster(*input);
    // Stored records may hold any index; the modes are the two each offers.
    pattern.setWrapMode(cache->value(WrapModeParameter).toInt() == 1 ? Pattern::Reflect : Pattern::Repeat);
    pattern.setScaleMode(cache->value(ScaleModeParameter).toInt() == 1 ? Pattern::Texture : Pattern::Object);
    pattern.setTranslation(variantAs(cache->value(TranslateParameter), point_d(0.0, 0.0)));
    // Percent per axis becomes a factor: (50, 200) gives (0.5, 2), and the fallback (100, 100)
    // gives 1 on both axes.
    const point_d scale = variantAs(cache->value(ScaleParameter), point_d(100.0, 100.0));
    pattern.setScale(point_d(scale.x / 100.0, scale.y / 100.0));
    // Degrees become radians: 90 gives about 1.5708.
    pattern.setRotation(cache->value(RotateParameter).toDouble() * kPi / 180.0);
    pattern.setAlpha(variantAs(cache->value(AlphaParameter), 100.0) / 100.0);
    // Follows the setters for scale mode, translation, scale and rotation so that the transform is
    // built from this pass's values. A new placement setter belongs above this line.
    pattern.rebuildTransform();
    // The background and the tint are passed on only while their switches are on. Otherwise the
    // pattern keeps what its constructor gave it, whatever colour or gradient is stored.
    if (cache->boolValue(UseBackgroundParameter))
        pattern.setBackgroundColor(variantAs(cache->value(BackgroundParameter), Color()));
    if (cache->boolValue(UseTintParameter))
        pattern.setTintGradient(variantAs(cache->value(TintParameter), Gradient()));
    // The result goes into the cache, not into the node's own parameter, as evaluate is const and
    // must leave the node unchanged.
    cache->setValue(PatternParameter, QVariant::fromValue(pattern));
    // Passed on, not handed over: the input's owner keeps it.
    if (input)
        cache->setData(OutputPort, input, false, 0);
}

} // namespace krel::standard
