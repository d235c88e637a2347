#pragma once
// The path deformer lays the selected part of its input along one segment
// of a path graphic, as text is set on a curve: the input's bounds are
// placed in path coordinates (x along the arc length, y across it) and its
// extent along the chosen axis is stretched to the path's length times a
// scale. With a rail the geometry is stretched between rail and path
// instead. In pivot-deform mode the selected children are carried rigidly.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class PathDeformer : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { PathPort = 2, RailPort = 3 };
    enum : unsigned int {
        OffsetParameter = 4,
        PositionParameter = 5,
        AxisParameter = 6,
        ScaleParameter = 7,
        SegmentParameter = 8,
        FlipXParameter = 9,
        FlipYParameter = 10,
        PivotDeformParameter = 11,
        RotatePivotsParameter = 12,
    };
    enum Axis : int { AxisX = 0, AxisY = 1 };

    PathDeformer();

    void addOwnParameters() override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

} // namespace krel::shapes
