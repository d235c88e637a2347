#pragma once
// Parameter nodes that turn a sample location into one noise value which
// other nodes take through parameter connections: along a line from a
// number (1-D) or over the plane at a point (2-D). Both sample only the
// generator's x field and differ in nothing but the location's type.
//
// Threading: `evaluate` runs on an evaluation worker; the generator lives
// for one call, so nothing is shared between evaluations.

#include "studio/graph/parameter_node.h"
#include "studio/plugins/node_information.h"

#include "kernel/geometry/primitives.h"

namespace krel::standard {

// What both kinds are: the noise settings from parameter 4 on, the
// location and output rows, one group, and the stored noise data. A kind
// adds its location parameter and reads it when it samples.
class ParameterNoiseNodeBase : public ParameterNode
{
public:
    enum : unsigned int { SampleLocationParameter = 2, OutputParameter = 3, NoiseBase = 4 };

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;

protected:
    explicit ParameterNoiseNodeBase(const QByteArray& type);

    // Adds the noise settings, then `location`, then the output.
    void initNoise(Parameter* location);
    // The noise at `location` into the output.
    static void sample(NodeCache* cache, const point_d& location);
};

class ParameterNoiseNode1D : public ParameterNoiseNodeBase
{
public:
    static const QByteArray IdType;

    ParameterNoiseNode1D();
    static NodeInformation info();

    void init() override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

class ParameterNoiseNode2D : public ParameterNoiseNodeBase
{
public:
    static const QByteArray IdType;

    ParameterNoiseNode2D();
    static NodeInformation info();

    void init() override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace krel::standard
