#pragma once
// Lays a raster along the segments of a vector graphic as a repeating
// line pattern, scaled so that the pattern spans each segment. The kind is
// built with the plug-in but not registered.

#include "studio/nodes/raster_modifier_node.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

#include "kernel/geometry/trans_affine.h"

namespace krel::pixels {

class PathRasterDeformNode : public WithParameterRows<RasterModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        PathPort = 3,
        SideOffsetParameter = 2,
        StartParameter = 3,
        AxisParameter = 4,
        ScaleParameter = 5,
        FlipXParameter = 6,
        FlipYParameter = 7,
        GapParameter = 8,
        MaskParameterId = 9,
    };
    enum Axis : int { AxisX = 0, AxisY = 1 };

    PathRasterDeformNode();

    void addOwnParameters() override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void initialConnect(Port* port) override;
    // The graphic's bounds grown by 0.6 x the input's height; an empty
    // raster without a graphic.
    Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const override;
    void evaluateRaster(NodeCache* cache, Raster* source, const bounds_base<int>& sourceRegion, Raster* destination,
                        const bounds_base<int>& destinationRegion, const EvaluationContext& context) const override;

    // The pattern's pixel matrix: mirrors first, then the quarter turn of
    // the Y axis (clockwise as displayed).
    static trans_affine patternMatrix(bool flipX, bool flipY, bool alongY);
    // The premultiplied pattern of `input` (owned by the caller): the input
    // turned by patternMatrix, with `gap` transparent columns on the right.
    static Raster* patternRaster(const Raster& input, bool flipX, bool flipY, bool alongY, double gap);
};

} // namespace krel::pixels
