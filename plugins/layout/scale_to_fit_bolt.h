#pragma once
// Scales and moves its layer so that it fills its parent layer, or the
// scene for a root layer, on the fitted axes.

#include "studio/graph/bolt.h"

namespace krel {
namespace layout {

class ScaleToFitBolt : public Bolt
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        FitVerticalParameter = 2,
        FitHorizontalParameter = 3,
        PaddingParameter = 4,
        KeepProportionsParameter = 5,
    };

    ScaleToFitBolt();

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateAfterLayer(BoltCache* cache) const override;
};

} // namespace layout
} // namespace krel
