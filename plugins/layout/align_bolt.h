#pragma once
// Moves its layer so that the layer's family box lines up with the parent
// layer's layout bounds or the scene's, after the layer's own content was
// evaluated.

#include "studio/graph/bolt.h"
#include "studio/parameters/parameter_rows.h"

namespace krel {
namespace layout {

class AlignBolt : public WithParameterRows<Bolt>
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

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateAfterLayer(BoltCache* cache) const override;
};

} // namespace layout
} // namespace krel
