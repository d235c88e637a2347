#include "plugins/calc/nodes/color_variant_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"

#include <QRandomGenerator>

#include <algorithm>
#include <limits>

namespace krel {
namespace calc {

const QByteArray ColorVariantNode::IdType = QByteArrayLiteral("krel.plugin.node.color_variant");

ColorVariantNode::ColorVariantNode() : ParameterNode(IdType, 0) {}

NodeInformation ColorVariantNode::info()
{
    return calc::nodeInfo(IdType, [] { return new ColorVariantNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Color},
                          NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu);
}

QVariant ColorVariantNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id >= 2 && id <= 8) {
        switch (role) {
        case Parameter::NameRole:
            switch (id) {
            case 2: return QStringLiteral("Seed");
            case 3: return QStringLiteral("Input Color");
            case 4: return QStringLiteral("Hue");
            case 5: return QStringLiteral("Saturation");
            case 6: return QStringLiteral("Lightness");
            case 7: return QStringLiteral("Alpha");
            default: return QStringLiteral("Output");
            }
        case Parameter::ReadOnlyRole: return id == 8;
        case Parameter::UnitMaskRole:
            if (id == 4)
                return calc::kAngleUnits;
            if (id >= 5 && id <= 7)
                return calc::kPercentUnits;
            break;
        default: break;
        }
    }
    return ParameterNode::parameterData(id, role);
}

void ColorVariantNode::init()
{
    ParameterNode::init();
    constexpr qint32 lowest = std::numeric_limits<qint32>::min();
    constexpr qint32 highest = std::numeric_limits<qint32>::max();
    addExposedParameter(IntegerParameter::createBounded(2, QVariant(0), lowest, highest, calc::kDirty));
    addExposedParameter(new ColorParameter(3, calc::opaqueRed(), calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(4, QVariant(20.0), 0.0, 360.0, calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(5, QVariant(20.0), 0.0, 100.0, calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(6, QVariant(20.0), 0.0, 100.0, calc::kDirty));
    addExposedParameter(DoubleParameter::createBounded(7, QVariant(0.0), 0.0, 100.0, calc::kDirty));
    // Its driven role gives it an output port only.
    addExposedParameter(new ColorParameter(8, calc::opaqueRed(), calc::kDirty));
}

void ColorVariantNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {2, 3, 4, 5, 6, 7, 8});
    ParameterNode::layoutParameters(cache, layout);
}

double ColorVariantNode::offset(qint32 seed, int channel, double width)
{
    // The seed words wrap as unsigned 32-bit numbers; a generator of the
    // call's own, so evaluations on other threads share nothing.
    const quint32 word = quint32(seed) + quint32(channel);
    QRandomGenerator generator(&word, 1);
    const double u = generator.generateDouble();
    return u * 2.0 * width - width;
}

void ColorVariantNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    const qint32 seed = cache->integerValue(2);
    const double widths[4] = {cache->doubleValue(4) / 360.0, cache->doubleValue(5) / 100.0,
                              cache->doubleValue(6) / 100.0, cache->doubleValue(7) / 100.0};
    Color color = cache->colorValue(3);
    if (color.format != Color::HSL)
        color = color.convertedTo(Color::HSL);
    double values[4] = {color.channels[0], color.channels[1], color.channels[2], color.alpha()};
    for (int k = 0; k < 4; ++k)
        if (widths[k] > 0.0)
            values[k] += offset(seed, k, widths[k]);
    if (values[0] > 1.0)
        values[0] -= 1.0;
    else if (values[0] < 0.0)
        values[0] += 1.0;
    values[3] = std::clamp(values[3], 0.0, 1.0);
    color.setHue(values[0]);
    color.setSaturation(values[1]);
    color.setLightness(values[2]);
    color.setAlpha(values[3]);
    cache->setValue(8, QVariant::fromValue(color.convertedTo(Color::RGB)));
}

} // namespace calc
} // namespace krel
