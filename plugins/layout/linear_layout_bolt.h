#pragma once
// Stacks the layer's direct children in a column or a row inside the
// layer's own content box, with a fixed gap or one that fills the box.

#include "plugins/layout/layout_bolt_support.h"

#include "studio/graph/bolt.h"
#include "studio/parameters/parameter_rows.h"

namespace krel {
namespace layout {

class LinearLayoutBolt : public OwnParametersBolt<WithParameterRows<Bolt>>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        DirectionParameter = 2,
        SpacingParameter = 3,
        PaddingParameter = 4,
        AutospacingParameter = 5,
        HorizontalAlignmentParameter = 6,
        VerticalAlignmentParameter = 7,
        PixelPerfectParameter = 8,
    };

    LinearLayoutBolt();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateAfterLayerChildren(BoltCache* cache) const override;
    // Sets the value as every bolt does (a change marks the layer dirty, so
    // the children are laid out again at the next evaluation); a new
    // direction or autospacing also lays the views out again, since the
    // shown set depends on them.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
};

} // namespace layout
} // namespace krel
