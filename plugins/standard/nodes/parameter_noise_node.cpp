#include "plugins/standard/nodes/parameter_noise_node.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/nodes/noise_node_features.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/point_d_parameter.h"

#include "kernel/noise/noise_generator.h"

namespace krel::standard {

const QByteArray ParameterNoiseNode1D::IdType = QByteArrayLiteral("krel.plugin.node.parameter.noise_1d");
const QByteArray ParameterNoiseNode2D::IdType = QByteArrayLiteral("krel.plugin.node.parameter.noise_2d");

namespace {

constexpr unsigned int ParameterNoiseBase = 4;
constexpr unsigned int ParameterNoiseLocation = 2;
constexpr unsigned int ParameterNoiseOutput = 3;

NodeInformation parameterNoiseInfo(const QByteArray& id, std::function<Node*()> factory)
{
    NodeInformation info(std::move(factory));
    info.id = id;
    info.categories = {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Math};
    info.attributes = NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu;
    return info;
}

// Everything after the location parameter is the same for both kinds.
void initParameterNoise(ParameterNode* node, Parameter* location)
{
    NoiseNodeFeatures::init(ParameterNoiseBase, node);
    // With amount 1 the output runs from 0 to 100.
    node->setParameterValue(ParameterNoiseBase + NoiseNodeFeatures::Maximum, QVariant(100));
    node->setParameterValue(ParameterNoiseBase + NoiseNodeFeatures::Minimum, QVariant(0));
    node->addExposedParameter(location);
    node->addOutputParameter(new DoubleParameter(ParameterNoiseOutput, QVariant(0.0), 0x82, 1, DataDecimal));
}

// `handled` false: the caller's base answers.
QVariant parameterNoiseData(const unsigned int& id, Parameter::ParameterRole role, bool* handled)
{
    bool known = false;
    const QVariant shared = NoiseNodeFeatures::parameterData(ParameterNoiseBase, id, role, &known);
    *handled = true;
    if (known)
        return shared;
    using namespace krel::rows;
    static const ParameterRow rows[] = {
        {ParameterNoiseOutput, plain("Output"), 0, ReadOnly},
        {ParameterNoiseLocation, plain("Sample Location")},
    };
    const QVariant answer = rowData(rows, id, role);
    *handled = answer.isValid();
    return answer;
}

void layoutParameterNoise(const QByteArray& id, NodeCache* cache, ParameterLayout* layout)
{
    if (!layout)
        return;
    NoiseNodeFeatures::layoutParameters(ParameterNoiseBase, cache, layout);
    auto* group = new ParameterViewGroup(cache, translateString(id));
    group->addParameter(ParameterNoiseLocation);
    group->addParameter(ParameterNoiseOutput);
    layout->addGroup(group);
}

void evaluateParameterNoise(NodeCache* cache, const point_d& location)
{
    NoiseGenerator generator(NoiseGenerator::NodeMode);
    NoiseNodeFeatures::initGenerator(ParameterNoiseBase, cache, &generator);
    cache->setValue(ParameterNoiseOutput, QVariant(generator.noise1D(location)));
}

} // namespace

ParameterNoiseNode1D::ParameterNoiseNode1D() : ParameterNode(IdType, 0) {}

NodeInformation ParameterNoiseNode1D::info()
{
    return parameterNoiseInfo(IdType, [] { return new ParameterNoiseNode1D(); });
}

void ParameterNoiseNode1D::init()
{
    ParameterNode::init();
    initParameterNoise(this, new DoubleParameter(SampleLocationParameter, QVariant(0.0), 0x82, 1, DataDecimal));
}

QVariant ParameterNoiseNode1D::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    bool handled = false;
    const QVariant answer = parameterNoiseData(id, role, &handled);
    return handled ? answer : ParameterNode::parameterData(id, role);
}

void ParameterNoiseNode1D::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    layoutParameterNoise(IdType, cache, layout);
}

void ParameterNoiseNode1D::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (cache)
        evaluateParameterNoise(cache, point_d(cache->doubleValue(SampleLocationParameter), 0.0));
}

void ParameterNoiseNode1D::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    ParameterNode::readFromStream(stream, info);
    NoiseNodeFeatures::readData(NoiseBase, this, info);
}

ParameterNoiseNode2D::ParameterNoiseNode2D() : ParameterNode(IdType, 0) {}

NodeInformation ParameterNoiseNode2D::info()
{
    return parameterNoiseInfo(IdType, [] { return new ParameterNoiseNode2D(); });
}

void ParameterNoiseNode2D::init()
{
    ParameterNode::init();
    initParameterNoise(this, new PointDParameter(SampleLocationParameter, point_d(0, 0), 0x82));
}

QVariant ParameterNoiseNode2D::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    bool handled = false;
    const QVariant answer = parameterNoiseData(id, role, &handled);
    return handled ? answer : ParameterNode::parameterData(id, role);
}

void ParameterNoiseNode2D::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    layoutParameterNoise(IdType, cache, layout);
}

void ParameterNoiseNode2D::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (cache)
        evaluateParameterNoise(cache, cache->pointValue(SampleLocationParameter));
}

void ParameterNoiseNode2D::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    ParameterNode::readFromStream(stream, info);
    NoiseNodeFeatures::readData(NoiseBase, this, info);
}

} // namespace krel::standard
