/*
 * Keeps parameter values in a hash by id and untyped data pointers in a list indexed by data port.
 * Construction only stores the node and the frame; loadFromNode() copies the values and sizes the
 * slots, so setData() refuses each index until that has happened. The node given at construction
 * is asked again when a slot is replaced, because its port tells whether the old pointer is a
 * raster.
 */
#include "studio/graph/node_data.h"

#include "studio/core/logging.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include "kernel/raster/raster.h"

#include <QHash>
#include <QVector>

namespace krel {

struct NodeData::Impl
{
    QHash<unsigned int, QVariant> values;
    Node* node = nullptr;
    double frame = 0.0;
    QVector<void*> data;
};

NodeData::NodeData(Node* node, double frame) : d(new Impl)
{
    d->node = node;
    d->frame = frame;
}

NodeData::~NodeData() = default;

void NodeData::loadFromNode(Node* node)
{
    if (!node)
        return;
    // Values go in over what is stored: a second load replaces matching ids and leaves other ids
    // in place.
    for (Parameter* p : node->parameters())
        if (p)
            d->values.insert(p->id(), p->value());
    d->data.resize(std::max(0, node->dataPortCount()));
}

void NodeData::setParameterValue(unsigned int id, const QVariant& value)
{
    d->values.insert(id, value);
}

QVariant NodeData::parameter(unsigned int id) const
{
    return d->values.value(id);
}

double NodeData::doubleValue(unsigned int id) const
{
    bool ok = false;
    // Text that reads as a number converts too: "2.5" gives 2.5, while "abc" clears ok and gives
    // 0.0.
    const double v = d->values.value(id).toDouble(&ok);
    return ok ? v : 0.0;
}

void NodeData::setData(int index, void* data)
{
    if (index < 0 || index >= d->data.size()) {
        qCWarning(lcGraph) << "Node data slot out of range:" << index;
        return;
    }
    void*& slot = d->data[index];
    // Storing the same pointer again must not delete it, or the slot would keep pointing at freed
    // memory.
    if (slot && slot != data && d->node) {
        // Only rasters are owned by the snapshot's slots; other data
        // belongs to whoever put it there.
        Port* port = d->node->dataPort(unsigned(index));
        if (port && port->dataType() == DataRaster)
            delete static_cast<Raster*>(slot);
    }
    slot = data;
}

void* NodeData::data(int index) const
{
    if (index < 0 || index >= d->data.size())
        return nullptr;
    return d->data[index];
}

void* NodeData::data(Node* node, int index) const
{
    Q_UNUSED(node)
    Q_UNUSED(index)
    return nullptr;
}

} // namespace krel
