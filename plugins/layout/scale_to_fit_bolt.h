#pragma once
// Scales and moves its layer so that it fills its parent layer, or the
// scene for a root layer, on the fitted axes.

#include "plugins/layout/layout_bolt_support.h"

#include "studio/graph/bolt.h"

namespace krel {
namespace layout {

class ScaleToFitBolt : public GroupedRowsBolt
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

    void addOwnParameters() override;
    void evaluateAfterLayer(BoltCache* cache) const override;
};

} // namespace layout
} // namespace krel
