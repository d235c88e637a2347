#pragma once
// Moves, scales and rotates the selected components of a vector graphic
// about a pivot frame of its own: in the frame whose origin is the pivot,
// whose axes are turned by the pivot rotation and whose unit is divided by
// the pivot scale, the points are scaled, rotated and moved. A mask of
// spans, segments or paths acts on their points; curve handles follow.

#include "studio/nodes/vector_node_bases.h"

#include "kernel/geometry/trans_affine.h"

namespace krel {

class TransformPointsNode : public MaskedVirudiModifierNode
{
public:
    static const QByteArray IdType;

    enum : unsigned int {
        TranslateParameter = 4,
        PivotParameter = 5,
        PivotRotationParameter = 6,
        ScaleParameter = 7,
        RotateParameter = 8,
        PivotScaleParameter = 9,
    };

    TransformPointsNode();

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    // Records of node version 1 lack the pivot scale; it is added at 100 %.
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;

    // The matrix the parameters describe (scale and pivot scale in
    // percent, angles in degrees).
    static trans_affine transformFor(const point_d& translate, const point_d& pivot, const point_d& scale,
                                     const point_d& pivotScale, double rotate, double pivotRotation);
    // Applies `m` to the points the mask selects (converted to points) in
    // every graphic it touches, with their curve handles, and rebuilds the
    // root's bounds.
    static void transformSelected(Graphic& root, const GraphicMask& mask, const trans_affine& m);
};

} // namespace krel
