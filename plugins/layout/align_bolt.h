#pragma once
// Moves its layer so that the layer's family box lines up with the parent
// layer's layout bounds or the scene's, after the layer's own content was
// evaluated.

#include "plugins/layout/layout_bolt_support.h"

#include "studio/graph/bolt.h"

namespace krel {
namespace layout {

class AlignBolt : public GroupedRowsBolt
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        HorizontalAlignmentParameter = 2,
        VerticalAlignmentParameter = 3,
        AlignToParameter = 4,
        PaddingParameter = 5,
    };

    AlignBolt();

    void addOwnParameters() override;
    void evaluateAfterLayer(BoltCache* cache) const override;
};

} // namespace layout
} // namespace krel
