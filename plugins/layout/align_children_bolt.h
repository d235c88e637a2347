#pragma once
// Lines the layer's direct children up horizontally inside the layer's own
// bounds, each child on its own, after the children were evaluated.

#include "plugins/layout/layout_bolt_support.h"

#include "studio/graph/bolt.h"

namespace krel {
namespace layout {

class AlignChildrenBolt : public GroupedRowsBolt
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        AlignmentModeParameter = 2,
        PaddingParameter = 3,
    };

    AlignChildrenBolt();

    void addOwnParameters() override;
    void evaluateAfterLayerChildren(BoltCache* cache) const override;
};

} // namespace layout
} // namespace krel
