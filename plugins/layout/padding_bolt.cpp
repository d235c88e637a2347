/*
 * Writes a margin onto the layer the bolt sits on, either from one amount or from four separate
 * ones. The row table and the parameters meet through the shared ids: the constructor passes the
 * rows to the base, `addOwnParameters` creates the values, and evaluation reads them back from the
 * cache by id. The result goes into the `LayerCache`, not into the bolt.
 */
#include "plugins/layout/padding_bolt.h"

#include "plugins/layout/layout_bolt_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/bolt_cache.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/layout_offset.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"

namespace krel {
namespace layout {

const QByteArray PaddingBolt::IdType = QByteArrayLiteral("krel.plugin.bolt.padding");

const ParameterRow PaddingBoltRows[] = {
    {PaddingBolt::PaddingParameter, common(9)},
    {PaddingBolt::SeparateValuesParameter, plain("Use Seperate Values")},
    {PaddingBolt::LeftParameter, plain("Left")},
    {PaddingBolt::RightParameter, plain("Right")},
    {PaddingBolt::TopParameter, plain("Top")},
    {PaddingBolt::BottomParameter, plain("Bottom")},
};

PaddingBolt::PaddingBolt() : GroupedRowsBolt(PaddingBoltRows, IdType, BoltKindAttributes) {}

void PaddingBolt::addOwnParameters()
{
    addParameter(new DoubleParameter(PaddingParameter, 0.0, BoltParameterDirty, 1));
    addParameter(new BoolParameter(SeparateValuesParameter, false, BoltParameterDirty, 1));
    addParameter(new DoubleParameter(TopParameter, 0.0, BoltParameterDirty, 1));
    addParameter(new DoubleParameter(BottomParameter, 0.0, BoltParameterDirty, 1));
    addParameter(new DoubleParameter(LeftParameter, 0.0, BoltParameterDirty, 1));
    addParameter(new DoubleParameter(RightParameter, 0.0, BoltParameterDirty, 1));
}

void PaddingBolt::evaluateAfterLayerChildren(BoltCache* cache) const
{
    LayerCache* layer = layerOf(cache);
    if (!layer)
        return;
    // The two modes exclude each other: with separate values on, the single amount is ignored,
    // otherwise the four sides are. The sides go in as top, bottom, left, right, unlike the
    // left-first order of the rows.
    if (cache->boolValue(SeparateValuesParameter))
        layer->setPadding(LayoutOffset(cache->doubleValue(TopParameter), cache->doubleValue(BottomParameter),
                                       cache->doubleValue(LeftParameter), cache->doubleValue(RightParameter)));
    else
        layer->setPadding(cache->doubleValue(PaddingParameter));
}

} // namespace layout
} // namespace krel
