#pragma once
// Gives its layer margins, which a linear layout on the parent respects.

#include "plugins/layout/layout_bolt_support.h"

#include "studio/graph/bolt.h"

namespace krel {
namespace layout {

class PaddingBolt : public GroupedRowsBolt
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        PaddingParameter = 2,
        SeparateValuesParameter = 3,
        LeftParameter = 4,
        RightParameter = 5,
        TopParameter = 6,
        BottomParameter = 7,
    };

    PaddingBolt();

    void addOwnParameters() override;
    void evaluateAfterLayerChildren(BoltCache* cache) const override;
};

} // namespace layout
} // namespace krel
