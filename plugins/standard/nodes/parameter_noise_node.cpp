/*
 * Turns a stored sample location into a single noise number. An init override adds the shared
 * noise settings, a location parameter of its own type and the output. At evaluation the location
 * is read from the cache and passed to the shared sampling step, which builds a generator from
 * cached settings and writes the result back to the cache. Evaluation is const and works on the
 * cache, not on the node's own parameters.
 */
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

NodeInformation parameterNoiseInfo(const QByteArray& id, std::function<Node*()> factory)
{
    NodeInformation info(std::move(factory));
    info.id = id;
    info.categories = {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Math};
    info.attributes = NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu;
    return info;
}

// Read by parameterData through rowData. The noise settings are not listed here because
// NoiseNodeFeatures answers for them first.
const ParameterRow ParameterNoiseRows[] = {
    {ParameterNoiseNodeBase::OutputParameter, rows::plain("Output"), 0, rows::ReadOnly},
    {ParameterNoiseNodeBase::SampleLocationParameter, rows::plain("Sample Location")},
};

} // namespace

ParameterNoiseNodeBase::ParameterNoiseNodeBase(const QByteArray& type) : ParameterNode(type, 0) {}

// The features are set up before Maximum and Minimum are written, because those two ids belong to
// the settings block that starts at NoiseBase. The caller creates `location` with the id
// SampleLocationParameter, which layoutParameters and evaluate rely on.
void ParameterNoiseNodeBase::initNoise(Parameter* location)
{
    NoiseNodeFeatures::init(NoiseBase, this);
    // With amount 1 the output runs from 0 to 100.
    setParameterValue(NoiseBase + NoiseNodeFeatures::Maximum, QVariant(100));
    setParameterValue(NoiseBase + NoiseNodeFeatures::Minimum, QVariant(0));
    addExposedParameter(location);
    addOutputParameter(new DoubleParameter(OutputParameter, QVariant(0.0), 0x82, 1, DataDecimal));
}

// Asks three sources in turn: the noise settings, the row table, then the base class.
QVariant ParameterNoiseNodeBase::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    bool known = false;
    // `known` is separate from the value's validity, so an invalid variant for a noise setting is
    // still a final answer and does not fall through to the table.
    const QVariant shared = NoiseNodeFeatures::parameterData(NoiseBase, id, role, &known);
    if (known)
        return shared;
    const QVariant answer = rowData(ParameterNoiseRows, id, role);
    return answer.isValid() ? answer : ParameterNode::parameterData(id, role);
}

void ParameterNoiseNodeBase::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (!layout)
        return;
    NoiseNodeFeatures::layoutParameters(NoiseBase, cache, layout);
    auto* group = new ParameterViewGroup(cache, translateString(nodeType()));
    group->addParameter(SampleLocationParameter);
    group->addParameter(OutputParameter);
    layout->addGroup(group);
}

void ParameterNoiseNodeBase::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    // The base class reads first. readData is given the node and the read info but not the stream,
    // so it works on what has already been read.
    ParameterNode::readFromStream(stream, info);
    NoiseNodeFeatures::readData(NoiseBase, this, info);
}

// Dereferences the cache without a test, so both evaluate overrides check it before calling.
void ParameterNoiseNodeBase::sample(NodeCache* cache, const point_d& location)
{
    NoiseGenerator generator(NoiseGenerator::NodeMode);
    NoiseNodeFeatures::initGenerator(NoiseBase, cache, &generator);
    cache->setValue(OutputParameter, QVariant(generator.noise1D(location)));
}

ParameterNoiseNode1D::ParameterNoiseNode1D() : ParameterNoiseNodeBase(IdType) {}

NodeInformation ParameterNoiseNode1D::info()
{
    return parameterNoiseInfo(IdType, [] { return new ParameterNoiseNode1D(); });
}

void ParameterNoiseNode1D::init()
{
    ParameterNode::init();
    initNoise(new DoubleParameter(SampleLocationParameter, QVariant(0.0), 0x82, 1, DataDecimal));
}

void ParameterNoiseNode1D::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    // The number becomes the x coordinate and y stays 0, so a location of 2.5 samples the noise at
    // (2.5, 0).
    Q_UNUSED(context)
    if (cache)
        sample(cache, point_d(cache->doubleValue(SampleLocationParameter), 0.0));
}

ParameterNoiseNode2D::ParameterNoiseNode2D() : ParameterNoiseNodeBase(IdType) {}

NodeInformation ParameterNoiseNode2D::info()
{
    return parameterNoiseInfo(IdType, [] { return new ParameterNoiseNode2D(); });
}

void ParameterNoiseNode2D::init()
{
    ParameterNode::init();
    initNoise(new PointDParameter(SampleLocationParameter, point_d(0, 0), 0x82));
}

void ParameterNoiseNode2D::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (cache)
        sample(cache, cache->pointValue(SampleLocationParameter));
}

} // namespace krel::standard
