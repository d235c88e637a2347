#pragma once
// Kinds registered in the process-wide registry for the scene tests: layers,
// a raster scene, a scene node with one input and one output port, and a
// bolt that counts its hooks and can take over layer parameters.

#include "tests/support/node_kinds.h"
#include "studio/document/raster_scene.h"
#include "studio/graph/bolt.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/plugins/plugin_factory.h"

#include <QVector>

#include <algorithm>

namespace krel::test {

inline const QByteArray DrawKind = QByteArrayLiteral("krel.test.scene.draw");
inline const QByteArray BoltKind = QByteArrayLiteral("krel.test.scene.bolt");

// A raster scene node: input 0, output 1.
class DrawNode : public SceneNode
{
public:
    DrawNode() : SceneNode(DrawKind, 0)
    {
        addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("In"), InputDirection));
        addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Out"), OutputDirection));
    }
};

class CountingBolt : public Bolt
{
public:
    CountingBolt() : Bolt(BoltKind, 0) {}
    void init() override
    {
        Bolt::init();
        addParameter(new DoubleParameter(5, 1.0, 0x2, 1, DataDecimal));
    }
    void addedToLayer(Layer* layer) override { added.append(layer); }
    void removedFromLayer(Layer* layer) override { removed.append(layer); }
    QVariant layerParameterData(unsigned int id, Parameter::ParameterRole role, bool* handled) const override
    {
        *handled = id == takenId && role == Parameter::NameRole;
        return *handled ? QVariant(QStringLiteral("Taken")) : QVariant();
    }
    bool setLayerParameterValue(unsigned int id, const QVariant& value) override
    {
        Q_UNUSED(value)
        return id == takenId;
    }
    QVector<Layer*> added;
    QVector<Layer*> removed;
    unsigned int takenId = 9999;
};

// Leaves every member concrete for tests that only need the common parts.
class TestScene : public RasterScene
{
public:
    void processLayers(SceneCache*, const EvaluationContext&) const override { ++processed; }
    mutable int processed = 0;
};

inline void registerSceneKinds()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerNodeKind(Layer::TypeName, [] { return Layer::create(); });
    registerNodeKind(RasterScene::TypeName, [] { return new RasterScene(); });
    registerNodeKind(DrawKind, [] { return new DrawNode; });
    registerNodeKind(BoltKind, [] { return new CountingBolt; });
}

template <class T>
T* made(const QByteArray& kind)
{
    return dynamic_cast<T*>(PluginFactory::current()->createNode(kind, true));
}

} // namespace krel::test
