#pragma once
// What every node kind of the raster plug-in shares: its registration
// record and its parameter group.

#include "studio/nodes/raster_modifier_node.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/plugins/node_information.h"

#include <QByteArray>

#include <initializer_list>

namespace krel {

class Node;
class NodeCache;
class ParameterLayout;
class Raster;
class Scene;

} // namespace krel

namespace krel::pixels {

// A record of a raster kind: Raster first, then `category` when not empty;
// input and output data types as given.
NodeInformation rasterNodeInfo(const QByteArray& id, std::function<Node*()> factory, const QByteArray& category,
                               qint32 inputType = 1, qint32 outputType = 1);

// The record most raster kinds have: made by the kind's default
// constructor, raster in and raster out.
template <class Kind>
NodeInformation rasterKindInfo(const QByteArray& category)
{
    return rasterNodeInfo(Kind::IdType, nodeFactory<Kind>(), category);
}

// A kind whose group, after what its base lays out, shows the parameters
// of its row table in the table's order.
template <class Base>
class GroupedRowsNode : public WithRowsGroup<Base, RowsGroupPlace::AfterBase>
{
protected:
    using WithRowsGroup<Base, RowsGroupPlace::AfterBase>::WithRowsGroup;
};

// A kind whose eight-bit colour and grey passes are one and the same:
// `Kind` has `template <class View> void evaluateView(NodeCache* cache,
// View& source, View& destination) const`, which both call with the whole
// views (the regions and the context say nothing such a pass needs).
template <class Kind, class Base>
class EightBitViewsNode : public Base
{
public:
    void evaluateBGRA8(NodeCache* cache, boost::gil::bgra8_view_t& source, const bounds_base<int>&,
                       boost::gil::bgra8_view_t& destination, const bounds_base<int>&,
                       const EvaluationContext&) const override
    {
        static_cast<const Kind*>(this)->evaluateView(cache, source, destination);
    }
    void evaluateGRAY8(NodeCache* cache, boost::gil::gray8_view_t& source, const bounds_base<int>&,
                       boost::gil::gray8_view_t& destination, const bounds_base<int>&,
                       const EvaluationContext&) const override
    {
        static_cast<const Kind*>(this)->evaluateView(cache, source, destination);
    }

protected:
    using Base::Base;
};

// A black grey raster to draw a pixel selection or mask into, 16-bit when
// the scene is (8-bit without a scene), its sides truncated to whole pixels
// within the raster limit; a side that is not positive is 0. The caller
// owns the raster.
Raster* blankSelectionRaster(const Scene* scene, double width, double height);

} // namespace krel::pixels
