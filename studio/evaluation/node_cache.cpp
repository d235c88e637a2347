#include "studio/evaluation/node_cache.h"

#include "studio/core/logging.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/parameters/event_code.h"
#include "studio/graph/node.h"

namespace krel {

NodeCache::NodeCache(Node* node, NodeCache* parent) : m_node(node), m_parent(parent)
{
    if (parent && parent->node() && (parent->node()->attributes() & Node::GraphAttribute))
        m_graphCache = static_cast<GraphCache*>(parent);
    if (!node)
        return;
    for (auto it = node->constBegin(); it != node->constEnd(); ++it)
        m_values.insert(it.key(), it.value()->value());
    m_enabled = node->isEnabled();
    node->addEventListener(this, QByteArrayLiteral("Node Cache ") + node->nodeType());
}

NodeCache::~NodeCache()
{
    if (m_node)
        m_node->removeEventListener(this);
}

Parameter* NodeCache::parameter(const unsigned int& id) const
{
    return m_node ? m_node->parameter(id) : nullptr;
}

QVariant NodeCache::parameterValue(const unsigned int& id) const
{
    return value(id);
}

bool NodeCache::setParameterValue(const unsigned int& id, const QVariant& value)
{
    return m_node ? m_node->setParameterValue(id, value) : false;
}

QVariant NodeCache::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::ValueRole)
        return parameterValue(id);
    return m_node ? m_node->parameterData(id, role) : QVariant();
}

void NodeCache::setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value)
{
    if (m_node)
        m_node->setParameterData(id, role, value);
}

GraphAddress NodeCache::address() const
{
    GraphAddress a;
    if (m_parent)
        a = m_parent->address();
    a.append(GraphAddress::AddressNode{m_node ? m_node->uniqueId() : QUuid(), GraphAddress::NodeType});
    return a;
}

void NodeCache::destroy()
{
    if (!m_node)
        return;
    m_node->removeEventListener(this);
    AbstractParameterModel::destroy();
    m_node = nullptr;
}

void NodeCache::init() {}

void NodeCache::setData(unsigned int port, void* data, bool owned, unsigned int index)
{
    Q_UNUSED(owned)
    QVector<void*>& list = m_data[port];
    if (index > unsigned(list.size())) {
        qCWarning(lcEvaluation) << "Cache data index out of range:" << index;
        return;
    }
    if (index == unsigned(list.size()))
        list.append(data);
    else
        list[int(index)] = data;
    m_empty = false;
    m_washing |= DirtyAny | DirtyEvaluate;
}

void* NodeCache::data(unsigned int port, unsigned int index, unsigned int unused) const
{
    Q_UNUSED(unused)
    auto it = m_data.constFind(port);
    if (it == m_data.constEnd() || index >= unsigned(it->size()))
        return nullptr;
    return it->at(int(index));
}

NodeCache* NodeCache::cacheForNode(Node* node, bool create) const
{
    Q_UNUSED(create)
    return node && node == m_node ? const_cast<NodeCache*>(this) : nullptr;
}

void NodeCache::markDirty(int bits)
{
    m_dirty |= unsigned(bits);
}

void NodeCache::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(b)
    if (sender != m_node || !m_node)
        return;
    switch (code) {
    case ModelWillBeDestroyed:
        destroy();
        break;
    case ModelDeleted:
        // The node is going away without having been destroyed first: the
        // cache must not reach it again.
        m_node = nullptr;
        break;
    case ParameterValueChanged: {
        auto* p = static_cast<Parameter*>(a);
        if (p && p->dirty() != 0) {
            // Until passes refresh the table before evaluating, the value
            // is taken at once so views on the cache stay current.
            m_values.insert(p->id(), p->value());
            markDirty(int(p->dirty()) | DirtyEvaluate);
        }
        break;
    }
    case NodeDirty:
        markDirty(DirtyEvaluate);
        break;
    default:
        break;
    }
}

void NodeCache::markWashing()
{
    m_washing = m_dirty;
    m_dirty = 0;
}

QVariant NodeCache::value(const unsigned int& id) const
{
    return m_values.value(id);
}

bool NodeCache::hasValue(const unsigned int& id) const
{
    return m_values.contains(id);
}

void NodeCache::setValue(const unsigned int& id, const QVariant& value)
{
    m_values.insert(id, value);
}

void NodeCache::setDirtyValue(const unsigned int& id, const QVariant& value)
{
    m_values.insert(id, value);
    if (id == Node::EnabledParameter)
        m_enabled = value.toBool();
    m_washing |= DirtyParameters | DirtyEvaluate;
}

} // namespace krel
