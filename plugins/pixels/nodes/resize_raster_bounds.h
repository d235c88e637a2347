#pragma once
// Grows or shrinks a raster's canvas by whole pixels on each side; the
// pixels stay where they are.

#include "studio/nodes/scene_node.h"
#include "studio/parameters/parameter_rows.h"

namespace krel::pixels {

class ResizeRasterBounds : public WithParameterRows<SceneNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputPort = 0, OutputPort = 1 };
    enum : unsigned int {
        AmountParameter = 2,
        TopParameter = 3,
        LeftParameter = 4,
        BottomParameter = 5,
        RightParameter = 6,
        LinkedParameter = 7,
    };

    ResizeRasterBounds();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace krel::pixels
