/*
 * Supplies the defaults of a node attached to a layer: the evaluation and layer hooks do nothing
 * or hand back what they were given, for derived types to override. What it adds is the link made
 * by setLayer, through which setParameterValue marks the layer dirty and address puts the layer's
 * address before its own step.
 */
#include "studio/graph/bolt.h"

#include "studio/core/core.h"
#include "studio/graph/layer.h"

namespace krel {

Bolt::Bolt()
{
    m_impl.owner = this;
}

Bolt::Bolt(const QByteArray& type, int attributes) : Node(type, attributes | BoltAttribute)
{
    m_impl.owner = this;
}

Bolt::~Bolt() = default;

bool Bolt::setParameterValue(const unsigned int& id, const QVariant& value)
{
    const bool changed = Node::setParameterValue(id, value);
    // Only a change the base class reports dirties the layer; a detached bolt has none to mark.
    if (changed && m_impl.layer)
        m_impl.layer->markDirty();
    return changed;
}

GraphAddress Bolt::address() const
{
    if (!m_impl.layer)
        return GraphAddress(this);
    GraphAddress a = m_impl.layer->address();
    a.append(GraphAddress::AddressNode{uniqueId(), GraphAddress::BoltType});
    return a;
}

unsigned int Bolt::memoryUsage() const
{
    return Node::memoryUsage() + unsigned(sizeof(Impl));
}

void Bolt::receiveEvent(int code, void* sender, void* a, void* b)
{
    Node::receiveEvent(code, sender, a, b);
}

void Bolt::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    Node::readFromStream(stream, info);
}

void Bolt::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    Node::writeToStream(stream, info);
}

bounds_d Bolt::layoutBounds(BoltCache* cache, const bounds_d& bounds) const
{
    Q_UNUSED(cache)
    return bounds;
}

// The caller tells an answer by the flag, which may be null, and not by the empty QVariant
// returned here.
QVariant Bolt::layerParameterData(unsigned int id, Parameter::ParameterRole role, bool* handled) const
{
    Q_UNUSED(id)
    Q_UNUSED(role)
    if (handled)
        *handled = false;
    return QVariant();
}

bool Bolt::setLayerParameterValue(unsigned int id, const QVariant& value)
{
    Q_UNUSED(id)
    Q_UNUSED(value)
    return false;
}

void Bolt::evaluateBeforeLayer(BoltCache* cache) const { Q_UNUSED(cache) }
void Bolt::evaluateAfterLayer(BoltCache* cache) const { Q_UNUSED(cache) }
void Bolt::evaluateAfterLayerChildren(BoltCache* cache) const { Q_UNUSED(cache) }

QPixmap Bolt::drawIcon(const QSize& size)
{
    return createPixmapIcon(nodeType(), size);
}

void Bolt::addedToLayer(Layer* layer) { Q_UNUSED(layer) }
void Bolt::removedFromLayer(Layer* layer) { Q_UNUSED(layer) }

void Bolt::setLayer(Layer* layer)
{
    // Parent and layer pointer change together. The addedToLayer and removedFromLayer hooks are
    // not called from here. A null layer leaves the bolt detached for address and
    // setParameterValue.
    setParent(layer);
    m_impl.layer = layer;
}

} // namespace krel
