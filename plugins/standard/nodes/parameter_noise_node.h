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

namespace krel::standard {

class ParameterNoiseNode1D : public ParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { SampleLocationParameter = 2, OutputParameter = 3, NoiseBase = 4 };

    ParameterNoiseNode1D();
    static NodeInformation info();

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
};

class ParameterNoiseNode2D : public ParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { SampleLocationParameter = 2, OutputParameter = 3, NoiseBase = 4 };

    ParameterNoiseNode2D();
    static NodeInformation info();

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
};

} // namespace krel::standard
