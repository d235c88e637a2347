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

PaddingBolt::PaddingBolt() : Bolt(IdType, BoltKindAttributes) {}

QVariant PaddingBolt::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id == 2 && role == Parameter::NameRole)
        return translate(9);
    const QVariant name = nameFrom({{3, "Use Seperate Values"}, {6, "Top"}, {7, "Bottom"}, {4, "Left"}, {5, "Right"}},
                                   id, role);
    return name.isValid() ? name : Node::parameterData(id, role);
}

void PaddingBolt::init()
{
    Node::init();
    addParameter(new DoubleParameter(2, 0.0, BoltParameterDirty, 1));
    addParameter(new BoolParameter(3, false, BoltParameterDirty, 1));
    addParameter(new DoubleParameter(6, 0.0, BoltParameterDirty, 1));
    addParameter(new DoubleParameter(7, 0.0, BoltParameterDirty, 1));
    addParameter(new DoubleParameter(4, 0.0, BoltParameterDirty, 1));
    addParameter(new DoubleParameter(5, 0.0, BoltParameterDirty, 1));
}

void PaddingBolt::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    addBoltGroup(cache, layout, IdType, {2, 3, 4, 5, 6, 7});
    Node::layoutParameters(cache, layout);
}

void PaddingBolt::evaluateAfterLayerChildren(BoltCache* cache) const
{
    LayerCache* layer = layerOf(cache);
    if (!layer)
        return;
    if (cache->boolValue(3))
        layer->setPadding(LayoutOffset(cache->doubleValue(6), cache->doubleValue(7), cache->doubleValue(4),
                                       cache->doubleValue(5)));
    else
        layer->setPadding(cache->doubleValue(2));
}

} // namespace layout
} // namespace krel
