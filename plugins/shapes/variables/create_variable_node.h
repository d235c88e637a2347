#pragma once
// The create-variable node writes one named per-component variable onto the
// graphics its mask touches: a constant, values shaped by a curve along each
// segment or over all points, or colours from a gradient in the same two
// ways. The base finds or makes the variable; this node only fills it.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/variable_generator_node.h"

namespace krel::shapes {

class CreateVariableNode : public ParameterSheetNode<VirudiVariableGeneratorNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        ValueParameter = 8,
        UseCurveParameter = 11,
        CurveParameterId = 12,
        Bound1Parameter = 13,
        Bound2Parameter = 14,
        GradientParameterId = 15,
        InterpolationParameter = 17,
    };
    enum Interpolation : int { SegmentLength = 0, TotalPoints = 1 };
    static constexpr unsigned int FormatVersion = 2;

    CreateVariableNode();

    void addOwnParameters() override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;

    void evaluateDouble(Variable<double, VariableDouble>* variable, Component component, Graphic* graphic,
                        const GraphicMask& mask, NodeCache* cache) const override;
    void evaluateInteger(Variable<int, VariableInt>* variable, Component component, Graphic* graphic,
                         const GraphicMask& mask, NodeCache* cache) const override;
    void evaluateColor(Variable<Color, VariableColor>* variable, Component component, Graphic* graphic,
                       const GraphicMask& mask, NodeCache* cache) const override;

private:
    void addInterpolationParameter();
};

} // namespace krel::shapes
