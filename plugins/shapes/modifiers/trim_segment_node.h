#pragma once
// The trim node shortens the selected segments to the part between a start
// and an end percentage of their length, optionally mapped per point
// through a "growth" variable; with start and end equal the segments go.
// Records of the first format lack the variable parameter, which reading
// adds.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class TrimSegmentNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { StartParameter = 4, EndParameter = 5, GrowthVariableParameter = 6 };
    static constexpr unsigned int FormatVersion = 2;

    TrimSegmentNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
};

} // namespace krel::shapes
