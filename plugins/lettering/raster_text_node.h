#pragma once
// The raster text node: a text drawn by the platform's text renderer into a
// new raster that covers a rectangle of the scene.

#include "studio/graph/scene_node.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

#include "kernel/geometry/primitives.h"

namespace krel {

class Raster;

namespace lettering {

class RasterTextNode : public WithParameterRows<SceneNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        OutputPort = 0,
        TextParameter = 2,
        BoundsParameter = 3,
        FontParameter = 4,
        FontSizeParameter = 5,
        LeadingParameter = 6,
        SpacingParameter = 7,
        VerticalAlignmentParameter = 9,
        HorizontalAlignmentParameter = 10,
        WrapTextParameter = 11,
        FillColorParameter = 12,
    };

    RasterTextNode();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    NodeCache* createCache(NodeCache* parent) override;
};

// The raster a "Bounds" rectangle (x, y, width, height) covers: whole pixels
// from the floor of its top-left to the ceiling of its bottom-right, at most
// Raster::MaxDimension on a side. A width or height that is zero, negative
// or not finite, or a corner beyond the integer range, covers nothing:
// `valid` is false.
struct RasterTextArea
{
    bool valid = false;
    int left = 0;
    int top = 0;
    unsigned int width = 0;
    unsigned int height = 0;
};
RasterTextArea rasterTextArea(const rect_d& bounds);

} // namespace lettering
} // namespace krel
