#pragma once
// The perspective deform node maps the selected points or spans of its
// input with the projective transform that takes a source rectangle (two
// opposite corners) onto a target quad (four corners). While the user
// places the source rectangle the input passes through; while shaping the
// quad it deforms. Two buttons fit the source to the graphic's bounds and
// reset the quad to the source. PerspectiveGraphicLayer shows either the
// source rectangle with its two corners, or the quad with its corners and
// the middles of its edges.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"
#include "studio/viewport/node_gizmo_layer.h"

namespace krel::shapes {

// The nine coefficients (m0..m8, row by row) of the projective transform
// that maps (lo.x, lo.y), (hi.x, lo.y), (hi.x, hi.y), (lo.x, hi.y) onto
// quad[0..3]; false, leaving `m` alone, when that mapping is singular (a
// rectangle without area, three corners of the quad on one line).
bool perspectiveRectToQuad(const point_d& lo, const point_d& hi, const point_d quad[4], double m[9]);

class PerspectiveVirudiDeformNode : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        SourceAParameter = 4,
        SourceBParameter = 5,
        TargetAParameter = 6,
        TargetBParameter = 7,
        TargetCParameter = 8,
        TargetDParameter = 9,
        OverlayModeParameter = 10,
        FitToBoundsParameter = 11,
        ResetParameter = 12,
        DeformModeParameter = 13,
    };
    enum OverlayMode : int { PlaceSource = 0, ShapeTarget = 1 };
    enum DeformMode : int { DeformPoints = 0, DeformSpans = 1 };

    PerspectiveVirudiDeformNode();

    void addOwnParameters() override;
    // The two buttons act here and store nothing.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    // Source and target both the upstream graphic's bounds: the identity.
    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
};

} // namespace krel::shapes
