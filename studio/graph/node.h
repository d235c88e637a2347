#pragma once
// The base of every node kind: a typed element of a graph with a unique id,
// a name, a colour, attribute flags, ports, numbered parameters with
// keyframe tracks and variables. Every change is announced through the
// model's event dispatcher.
//
// Threading: every operation that changes a node runs on the GUI thread.
// Evaluation jobs only call the const evaluation hooks from worker threads.

#include "kernel/paint/color.h"
#include "studio/graph/event_dispatcher.h"
#include "studio/parameters/abstract_parameter_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

namespace krel {

class Node : public AbstractParameterModel, public IEventListener
{
public:
    // Attribute bits. They are written into node records, so the numbers
    // never change.
    enum Attribute : int {
        Container = 0x1,
        Typed = 0x2,
        TimeDependent = 0x4,
        InteractiveEdit = 0x10,
        NotNestable = 0x20,
        GraphAttribute = 0x40,
        SceneAttribute = 0x80,
        SceneNodeAttribute = 0x100,
        LayerAttribute = 0x200,
        Renderable = 0x400,
        RasterInput = 0x800,
        VectorInput = 0x1000,
        TakesMaterial = 0x2000,
        MaskedVectorModifier = 0x4000,
        ParameterNodeAttribute = 0x8000,
        BoltAttribute = 0x20000,
        BeingInserted = 0x40000,
        AcceptsRasterMask = 0x100000,
        ReducedQuality = 0x200000,
        ProtectedNode = 0x800000,
        NoNodeGroup = 0x2000000,
        HasGraphOutputs = 0x4000000,
    };

    Node();
    Node(const QByteArray& type, int attributes);
    ~Node() override;

    Parameter* parameter(const unsigned int& id) const override;
    QVariant parameterValue(const unsigned int& id) const override;

    virtual void init();
    virtual void setParent(Node* parent);
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    QByteArray nodeType() const;
    unsigned int version() const;
    void setVersion(unsigned int version);

    QString name() const;
    void setName(const QString& name);
    Color color() const;
    void setColor(const Color& color);
    int attributes() const;
    void setAttributes(int attributes, bool on);

    QDateTime lastModified() const;
    void markModified();
    Node* parent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
