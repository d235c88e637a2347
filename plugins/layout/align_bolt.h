#pragma once
// Moves its layer so that the layer's family box lines up with the parent
// layer's layout bounds or the scene's, after the layer's own content was
// evaluated.

#include "studio/graph/bolt.h"

namespace krel {
namespace layout {

class AlignBolt : public Bolt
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

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateAfterLayer(BoltCache* cache) const override;
};

} // namespace layout
} // namespace krel
