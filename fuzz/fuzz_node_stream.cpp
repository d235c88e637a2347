// Feeds arbitrary bytes to the node stream reader, the payload that the
// node clipboard carries ("application/x-krelserializednode"). The first
// byte picks the target (modulo 4): 0 a scene without a layer argument, 1
// a scene with one, 2 a plain graph, 3 a scene with the bytes written over
// a real stream of linked nodes in a layer (the next two bytes give the
// offset). What loads must be members of the target with links only from
// outputs to inputs between members, and must write and read back.

#include "fuzz/fuzz_application.h"
#include "fuzz/fuzz_support.h"
#include "studio/document/raster_scene.h"
#include "studio/graph/bolt.h"
#include "studio/graph/graph.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/value_types.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// FuzzSceneNode passes this id to its base and registerKinds registers its maker under the same
// id. The two must stay equal, or a stream of these nodes could not be read back as the same kind.
const QByteArray kSceneNodeKind = QByteArrayLiteral("krel.fuzz.scene_node");
const QByteArray kBoltKind = QByteArrayLiteral("krel.fuzz.bolt");

// The port indexes matter: realStream links dataPort(1), the output, of one node to dataPort(0),
// the input, of the next.
class FuzzSceneNode : public krel::SceneNode
{
public:
    FuzzSceneNode() : krel::SceneNode(kSceneNodeKind, 0)
    {
        addDataPort(new krel::Port(nullptr, krel::DataRaster, 0, QStringLiteral("In"), krel::InputDirection));
        addDataPort(new krel::Port(nullptr, krel::DataRaster, 1, QStringLiteral("Out"), krel::OutputDirection));
    }
};

class FuzzScene : public krel::RasterScene
{
public:
    // Layer processing does nothing here, because the checks look at nodes and links, never at
    // pixels.
    void processLayers(krel::SceneCache*, const krel::EvaluationContext&) const override {}
};

void registerKinds(krel::KrelCore& core)
{
    krel::fuzz::registerNodeAndGraph(core);
    krel::registerValueTypes();
    auto add = [&core](const QByteArray& id, std::function<krel::Node*()> make) {
        krel::NodeInformation info(std::move(make));
        info.id = id;
        krel::PluginFactory::installed()->registerPluginNode(info);
    };
    add(krel::Layer::TypeName, [] { return krel::Layer::create(); });
    add(kSceneNodeKind, [] { return new FuzzSceneNode; });
    add(kBoltKind, [] { return new krel::Bolt(kBoltKind, 0); });
}

// Traps when a loaded node is not in the graph or a link is malformed. The second loop walks every
// member rather than just the loaded ones, so it also covers nodes that were there before the
// load, such as the layer of mode 1. Each link must be known at both ends, join an input to an
// output, and stay inside the graph.
void check(krel::Graph& graph, const QList<krel::Node*>& loaded)
{
    const QList<krel::Node*> members = graph.nodes();
    for (krel::Node* n : loaded)
        if (!members.contains(n))
            __builtin_trap();
    for (krel::Node* n : members)
        for (krel::Port* p : n->dataPorts() + n->parameterPorts())
            for (krel::Port* far : p->connections())
                if (!far || !far->node() || far->isInput() == p->isInput() || !far->connections().contains(p)
                    || !members.contains(far->node()))
                    __builtin_trap();
}

// Builds a layer and three nodes in the given scene and returns their serialized form. The nodes
// stay in the scene, so the mode 3 load that follows brings its nodes into a scene already holding
// the originals.
QByteArray realStream(krel::Scene& scene)
{
    krel::Layer* layer = scene.createLayer(nullptr);
    QList<krel::Node*> nodes{layer};
    krel::Node* previous = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto* node = new FuzzSceneNode;
        scene.insertNode(node);
        node->setLayer(layer);
        // The first node has no predecessor, so three nodes get two links: first to second, second
        // to third.
        if (previous)
            scene.connectPorts(previous->dataPort(1), node->dataPort(0));
        previous = node;
        nodes.append(node);
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    krel::GraphUtils::saveNodesToStream(nodes, out);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    krel::fuzz::application(registerKinds);
    QByteArray bytes = krel::fuzz::payloadAfterSelector(data, size);
    // Taken from the first byte, for example 7 % 4 = 3, which selects the patched real stream. The
    // size test above guarantees that this byte exists.
    const int mode = data[0] % 4;

    FuzzScene scene;
    scene.initGraph(16, 16, krel::RGBA8);
    krel::Graph plain("krel.fuzz.graph", krel::Node::GraphAttribute);
    krel::Graph* target = mode == 2 ? static_cast<krel::Graph*>(&plain) : &scene;
    krel::Layer* layer = mode == 1 ? scene.createLayer(nullptr) : nullptr;
    if (mode == 3) {
        QByteArray real = realStream(scene);
        // The two bytes form a big-endian number, reduced so that the offset runs from 0 to
        // real.size() inclusive. Bytes 0x01 0x2C give 300, and with a 200-byte stream 300 % 201 =
        // 99. An offset equal to the size appends. With fewer than two bytes the patch is empty
        // and the real stream loads unchanged.
        const int offset = bytes.size() >= 2 ? ((uchar(bytes.at(0)) << 8) | uchar(bytes.at(1))) % (real.size() + 1) : 0;
        const QByteArray patch = bytes.mid(2);
        // Overwrites as many bytes as the patch holds; a patch that runs past the end makes the
        // stream longer.
        real.replace(offset, patch.size(), patch);
        bytes = real;
    }

    QList<krel::Node*> loaded;
    {
        QDataStream in(bytes);
        loaded = krel::GraphUtils::loadNodesFromStream(in, target, nullptr, layer);
    }
    check(*target, loaded);

    // What loaded writes and reads back whole.
    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        krel::GraphUtils::saveNodesToStream(loaded, out);
    }
    // A fresh scene receives the second load in all modes, so nodes loaded into the plain graph of
    // mode 2 must load into a scene too.
    FuzzScene copy;
    copy.initGraph(16, 16, krel::RGBA8);
    {
        QDataStream in(again);
        // The count at the head of the written stream is the yardstick for the second load. It is
        // read through its own QDataStream, so that the one below still starts at the first byte.
        qint32 count = 0;
        in >> count;
        QDataStream whole(again);
        const QList<krel::Node*> back = krel::GraphUtils::loadNodesFromStream(whole, &copy, nullptr, nullptr);
        if (whole.status() != QDataStream::Ok || back.size() != count)
            __builtin_trap();
        check(copy, back);
    }
    return 0;
}
