#pragma once
// The node of material library items: builds a material from fill and
// stroke parameters and offers it on its output parameter. It also keeps a
// stored material of its own, written with its record, which evaluation
// does not read.

#include "studio/graph/parameter_node.h"

#include "kernel/paint/material.h"

namespace krel {

class MaterialNode : public ParameterNode
{
public:
    static const QByteArray IdType;

    enum : unsigned int {
        FillColorParameter = 2,
        FillGradientParameter = 3,
        FillPatternParameter = 4,
        FillTypeParameter = 5,
        StrokeColorParameter = 6,
        StrokeGradientParameter = 7,
        StrokePatternParameter = 8,
        StrokeTypeParameter = 9,
        ThicknessParameter = 10,
        InnerJoinParameter = 11,
        OuterJoinParameter = 12,
        OffsetParameter = 13,
        EndCapParameter = 14,
        MiterLimitParameter = 15,
        OutputParameter = 16,
        CloseFillParameter = 17,
    };

    MaterialNode();
    ~MaterialNode() override;

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    // Builds the material from the cached parameter values into the cache's
    // value of the output parameter.
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;

    Material material() const;
    // Stores a copy and announces it (event 44).
    void setMaterial(const Material& material);

private:
    std::unique_ptr<Material> m_material;
};

} // namespace krel
