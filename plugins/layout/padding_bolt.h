#pragma once
// Gives its layer margins, which a linear layout on the parent respects.

#include "studio/graph/bolt.h"
#include "studio/parameters/parameter_rows.h"

namespace krel {
namespace layout {

class PaddingBolt : public WithParameterRows<Bolt>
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

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateAfterLayerChildren(BoltCache* cache) const override;
};

} // namespace layout
} // namespace krel
