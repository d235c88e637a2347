#pragma once
// The stroke node turns the strokes of a graphic into geometry: every path
// is stroked with the stroke settings of a material parameter (width,
// dashes, caps, joins, and variable width from the graphic's own
// "thickness" and "offset" variables), and the outline replaces the
// graphic's content. Children are neither stroked nor kept.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/scene_node.h"

namespace krel::shapes {

class StrokeVirudiNode : public ParameterSheetNode<SceneNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputPort = 0, OutputPort = 1 };
    enum : unsigned int { MaterialParameterId = 4 };

    StrokeVirudiNode();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    // Starts from the material of the layer the node belongs to.
    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
};

} // namespace krel::shapes
