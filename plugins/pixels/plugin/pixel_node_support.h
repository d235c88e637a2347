#pragma once
// What every node kind of the raster plug-in shares: its registration
// record and its parameter group.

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

// A kind whose group, after what its base lays out, shows the parameters
// of its row table in the table's order.
template <class Base>
class GroupedRowsNode : public WithRowsGroup<Base, RowsGroupPlace::AfterBase>
{
protected:
    using WithRowsGroup<Base, RowsGroupPlace::AfterBase>::WithRowsGroup;
};

// A black grey raster to draw a pixel selection or mask into, 16-bit when
// the scene is (8-bit without a scene), its sides truncated to whole pixels
// within the raster limit; a side that is not positive is 0. The caller
// owns the raster.
Raster* blankSelectionRaster(const Scene* scene, double width, double height);

} // namespace krel::pixels
