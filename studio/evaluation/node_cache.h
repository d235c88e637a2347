#pragma once
// The evaluation-side twin of one node: cached parameter values, the data
// of its ports and the dirty bits of what changed since the last pass.
//
// Scaffolding: the cached parameter table (seeded from the node), per-port
// data lists, the dirty and washing bits, and forwarding of the parameter
// model to the node exist. Dependants and their propagation, frames and
// tracks, port records, memory release, events 96 to 98 and the record
// come with caches proper. Until cache data records exist the cache never
// deletes the objects stored in it, whatever the ownership flag says.
//
// Threading: a cache belongs to the GUI thread; during a pass the one
// evaluation job that holds it reads and writes its values and data.

#include "studio/parameters/event_dispatcher.h"
#include "studio/parameters/abstract_parameter_model.h"

#include <QHash>
#include <QVariant>
#include <QVector>

namespace krel {

class GraphCache;
class Node;

class NodeCache : public AbstractParameterModel, public IEventListener
{
public:
    // Dirty bits a node's prepareCache reads.
    enum DirtyBit : unsigned int {
        DirtyAny = 0x1,
        DirtyParameters = 0x2,
        DirtyEvaluate = 0x80,
        DirtyTracks = 0x8000,
        DirtyUpstreamParameters = 0x80000,
    };

    NodeCache(Node* node, NodeCache* parent);
    ~NodeCache() override;

    // The parameter model forwards to the node; values come from the cache.
    Parameter* parameter(const unsigned int& id) const override;
    QVariant parameterValue(const unsigned int& id) const override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value) override;
    GraphAddress address() const override;
    void destroy() override;

    virtual void init();
    // Replaces the data stored for a port at an index (one index per
    // connection of an input). An index more than one past the end is
    // refused.
    virtual void setData(unsigned int port, void* data, bool owned, unsigned int index);
    // Null when nothing is stored there.
    virtual void* data(unsigned int port, unsigned int index, unsigned int unused = 0) const;
    // This cache for its own node; graph caches search their members.
    virtual NodeCache* cacheForNode(Node* node, bool create) const;
    virtual void markDirty(int bits);
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    Node* node() const { return m_node; }
    NodeCache* parentCache() const { return m_parent; }
    GraphCache* graphCache() const { return m_graphCache; }
    unsigned int dirtyType() const { return m_dirty; }
    unsigned int washingDirtyType() const { return m_washing; }
    bool isDirty() const { return m_dirty != 0; }
    bool isWashing() const { return m_washing != 0; }
    bool isEmpty() const { return m_empty; }
    bool isEnabled() const { return m_enabled; }
    // The pass begins: the pending bits become the washing bits.
    void markWashing();

    QVariant value(const unsigned int& id) const;
    bool hasValue(const unsigned int& id) const;
    void setValue(const unsigned int& id, const QVariant& value);
    // Stores a value that changed during a pass and makes the pass evaluate
    // the node again.
    void setDirtyValue(const unsigned int& id, const QVariant& value);

private:
    Node* m_node = nullptr;
    NodeCache* m_parent = nullptr;
    GraphCache* m_graphCache = nullptr;
    QHash<unsigned int, QVariant> m_values;
    QHash<unsigned int, QVector<void*>> m_data;
    unsigned int m_dirty = 0x8083;
    unsigned int m_washing = 0;
    bool m_empty = true;
    bool m_enabled = true;
};

} // namespace krel
