#pragma once
// Lines the layer's direct children up horizontally inside the layer's own
// bounds, each child on its own, after the children were evaluated.

#include "studio/graph/bolt.h"
#include "studio/parameters/parameter_rows.h"

namespace krel {
namespace layout {

class AlignChildrenBolt : public WithParameterRows<Bolt>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        AlignmentModeParameter = 2,
        PaddingParameter = 3,
    };

    AlignChildrenBolt();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateAfterLayerChildren(BoltCache* cache) const override;
};

} // namespace layout
} // namespace krel
