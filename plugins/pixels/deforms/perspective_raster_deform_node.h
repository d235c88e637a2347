#pragma once
// Maps a rectangle of a raster onto any four-cornered quad with a
// projective transform, drawn anti-aliased with bilinear sampling, the
// whole raster or only as far as a mask allows. The user edits either the
// source rectangle (nothing is drawn then) or the target quad, on the
// canvas through the node's gizmo layer or in the parameter view.

#include "studio/nodes/raster_modifier_node.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

namespace agg {
class trans_perspective;
template <class T, unsigned BlockShift, unsigned BlockPool>
class vertex_block_storage;
template <class VertexContainer>
class path_base;
} // namespace agg

namespace krel::pixels {

using perspective_path = agg::path_base<agg::vertex_block_storage<double, 8, 256>>;

// Renders the quad `path` of dst (raster-local coordinates) by sampling
// src, premultiplied and of dst's size and format, at T(pixel centre).
// Without a mask dst is cleared first; with one only the part under the
// mask is cleared and each pixel moves as far as the mask's grey allows.
// Formats other than RGBA8 and RGBA16 draw nothing.
void evalPerspectiveColor(Raster* dst, const Raster* src, const Raster* mask, perspective_path& path,
                          const agg::trans_perspective& T);

class PerspectiveRasterDeformNode : public WithParameterRows<RasterModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        SourceAParameter = 2,
        SourceBParameter = 3,
        TargetAParameter = 4,
        TargetBParameter = 5,
        TargetCParameter = 6,
        TargetDParameter = 7,
        OverlayModeParameter = 8,
        FitToBoundsParameter = 9,
        ResetParameter = 10,
    };
    enum OverlayMode : int { EditSource = 0, EditTarget = 1 };

    PerspectiveRasterDeformNode();
    // Registered with its own append command under the node's id.
    static NodeInformation info();

    void addOwnParameters() override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    // The input grown to include the target quad; null (no output) when a
    // corner is not finite or the result would pass the raster size limit.
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;

    // Sets the six points from a box: source a and b at its corners, the
    // target quad on its outline.
    void seedFromBounds(const bounds_d& b);
};

} // namespace krel::pixels
