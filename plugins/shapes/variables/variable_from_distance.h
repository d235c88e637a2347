#pragma once
// The variable from distance node: a per-component number that follows how
// far each component lies from the centre of a target graphic, the distance
// mapped through a falloff curve between two distances onto two values.
//
// Also the component positions the sampling variable nodes share: a point
// is where it is; a span, a segment and a path stand at the centre of their
// bounds.

#include "studio/nodes/variable_generator_node.h"
#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

#include "kernel/geometry/component.h"
#include "kernel/geometry/primitives.h"

#include <cstdint>
#include <vector>

namespace krel {
class Graphic;
} // namespace krel

namespace krel::shapes {

// The position of every component of the kind in index order (spans in the
// order of `Graphic::spans`); any kind but spans, segments and paths means
// points.
std::vector<point_d> componentPositions(const Graphic& graphic, Component component);
// The position of one component; the index must name one.
point_d componentPosition(const Graphic& graphic, Component component, std::uint32_t index);

class VariableFromDistance : public ParameterSheetNode<MaskedVirudiModifierNode>, public IVirudiVariableGeneratorNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        TargetInputPort = 2,
        ComponentParameter = 4,
        MinDistanceParameter = 5,
        MaxDistanceParameter = 6,
        MinValueParameter = 7,
        MaxValueParameter = 8,
        CurveParameterId = 9,
        NameParameter = 10,
    };

    VariableFromDistance();

    void init() override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;

    // The node always writes doubles; the type is not used.
    void createVariable(const GraphicMask& mask, const QString& name, Component component,
                        VariableType type) override;
};

} // namespace krel::shapes
