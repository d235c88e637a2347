#pragma once
// A layout constraint attached to a layer. A bolt stands in no node graph:
// it sits in its layer's bolt list, and the layer's evaluation calls its
// hooks at fixed points so that it can change the layer cache's transform,
// padding, layout bounds or rendered result. Plug-ins derive their
// constraints from it; the base does nothing in any hook.
//
// Threading: attaching, detaching and parameter changes on the GUI thread;
// the evaluation hooks run in the job that evaluates the layer's cache.

#include "studio/graph/node.h"

#include "kernel/geometry/primitives.h"

#include <QPixmap>
#include <QSize>

namespace krel {

class BoltCache;

class Bolt : public Node
{
public:
    struct Impl
    {
        Layer* layer = nullptr;
        qint32 index = 0;
        Bolt* owner = nullptr;
    };

    Bolt();
    // The given attributes with the bolt bit.
    Bolt(const QByteArray& type, int attributes);
    ~Bolt() override;

    // A changed value of an attached bolt marks its layer dirty, so that
    // the layer is evaluated again.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    // The layer's address with one bolt step, or the bolt alone.
    GraphAddress address() const override;
    // A new BoltCache under the layer cache, not initialised, from the
    // maker the evaluation installs (cache_maker.h).
    NodeCache* createCache(NodeCache* parent) override;
    unsigned int memoryUsage() const override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;

    // The layout bounds the bolt makes of the given bounds.
    virtual bounds_d layoutBounds(BoltCache* cache, const bounds_d& bounds) const;
    // Lets the bolt answer a parameter-data request made to its layer; sets
    // `handled` when it did.
    virtual QVariant layerParameterData(unsigned int id, Parameter::ParameterRole role, bool* handled) const;
    // Lets the bolt take a value set on its layer; true when it did.
    virtual bool setLayerParameterValue(unsigned int id, const QVariant& value);
    virtual void evaluateBeforeLayer(BoltCache* cache) const;
    virtual void evaluateAfterLayer(BoltCache* cache) const;
    virtual void evaluateAfterLayerChildren(BoltCache* cache) const;
    // The icon registered under the bolt's type id.
    virtual QPixmap drawIcon(const QSize& size);
    virtual void addedToLayer(Layer* layer);
    virtual void removedFromLayer(Layer* layer);

    // Makes the layer the bolt's parent and stores it.
    void setLayer(Layer* layer);
    Layer* layer() const { return m_impl.layer; }
    int index() const { return m_impl.index; }
    // Written by the layer, which keeps the indices equal to the positions.
    void setIndex(int index) { m_impl.index = index; }

private:
    Impl m_impl;
};

} // namespace krel
