#pragma once
// What the layout bolts share: reading the layer cache behind a bolt
// cache, the bounds vocabulary (empty, grown), moving and scaling a layer
// cache, the alignment options and their offsets, and the parameter panel
// and names every bolt builds the same way.

#include "studio/graph/bolt.h"
#include "studio/parameters/parameter.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/parameter_rows.h"

#include "kernel/geometry/primitives.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <utility>

namespace krel {

class BoltCache;
class LayerCache;
class OptionParameter;

namespace layout {

// Every bolt here describes its parameters with a row table.
using namespace krel::rows;

// The attribute word every bolt kind is made with.
constexpr int BoltKindAttributes = 0x20000;
// Dirty bits of every bolt parameter: a change evaluates again.
constexpr unsigned int BoltParameterDirty = 0x82;

// The layer cache the bolt acts on, or null.
LayerCache* layerOf(BoltCache* cache);

// No extent in either direction.
bool isEmpty(const bounds_d& b);
// Grown by p on every side when valid; invalid bounds come back unchanged.
bounds_d grown(const bounds_d& b, double p);
// The target that matches nothing.
bounds_d emptyTarget();

// The bounds of the scene the layer's scene cache shows; the empty target
// without a scene cache.
bounds_d sceneBounds(LayerCache* layer);

// Adds an offset given in the layer's parent space to its position and
// rebuilds its transform.
void moveLayer(LayerCache* layer, const point_d& offset);
// Maps an offset measured in scene space into the layer's parent space
// (the inverse of the parent's global linear part) and moves the layer by
// it. A parent whose linear part cannot be inverted leaves the layer where
// it is.
void moveLayerBySceneOffset(LayerCache* layer, const point_d& offset);

// The alignment options the align and linear layout bolts share, by
// index: none, left (top), centre, right (bottom).
OptionParameter* horizontalAlignmentParameter(unsigned int id, int defaultIndex);
OptionParameter* verticalAlignmentParameter(unsigned int id, int defaultIndex);
// Along one axis, the offset that puts the span low..high where the
// alignment option (above) places it in targetLow..targetHigh; none, and
// any value no option has, leave it where it is.
double alignmentOffset(int alignment, double targetLow, double targetHigh, double low, double high);

// A bolt that adds its own parameters after those of `Base`.
template <typename Base>
class OwnParametersBolt : public Base
{
public:
    void init() override
    {
        Base::init();
        addOwnParameters();
    }

protected:
    using Base::Base;

    virtual void addOwnParameters() = 0;
};

// A bolt whose panel group shows the parameters of its row table in the
// table's order, ahead of the node's own rows.
using GroupedRowsBolt = OwnParametersBolt<WithRowsGroup<Bolt>>;

} // namespace layout
} // namespace krel
