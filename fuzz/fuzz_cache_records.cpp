// Feeds arbitrary bytes to the cache record readers; the first byte picks
// the reader (its low three bits: 0 a data slot, 1 a port's stored data,
// 2 a cached parameter value, 3 a node cache without data, 4 with data,
// 5 to 7 a graph cache with two members) and, in its high bits, the
// version of the program that wrote a cache (1.0.6, 1.1.2, 1.1.6, 1.2.25). What reads cleanly must
// write a record that reads back cleanly and writes the same bytes again. A first byte with its high bit set picks the layer
// and scene readers instead (low three bits: 0 a layout offset, 1 a layer
// channel record, 2 a channel list, 3 a layer cache of a raster scene, 4 to
// 7 that scene's cache; bits 3 and 4 the version as above). With the two
// high bits set it picks the instance cache reader instead (bit 5: the
// instance mirrors a node whose cache record can follow; bits 3 and 4 the
// version).

#include "fuzz/fuzz_support.h"
#include "studio/evaluation/cache_data.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/layer_cache_channel.h"
#include "studio/evaluation/layout_offset.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/document/raster_scene.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_node.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/nodes/instance_cache.h"
#include "studio/nodes/instance_node.h"
#include "studio/plugins/value_types.h"

#include <QDataStream>
#include <QUuid>
#include <QVersionNumber>

#include <cstddef>
#include <cstdint>

using namespace krel;

namespace {

Node* cacheRecordNode()
{
    auto* node = new Node(QByteArrayLiteral("krel.fuzz.cache"), 0);
    node->addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("In"), InputDirection));
    node->addDataPort(new Port(nullptr, DataGraphic, 1, QStringLiteral("Out"), OutputDirection));
    node->addDataPort(new Port(nullptr, DataDecimal, 2, QStringLiteral("Value"), OutputDirection));
    return node;
}

const QVersionNumber kCacheVersions[] = {QVersionNumber(1, 0, 6), QVersionNumber(1, 1, 2), QVersionNumber(1, 1, 6),
                                         QVersionNumber(1, 2, 25)};

void readNodeCache(const QByteArray& bytes, int version, bool withData)
{
    std::unique_ptr<Node> node(cacheRecordNode());
    NodeCache cache(node.get(), nullptr);
    NodeCache::ReadInfo info;
    info.version = kCacheVersions[version % 4];
    info.withData = withData;
    QDataStream in(bytes);
    cache.readFromStream(in, info);
    if (in.status() != QDataStream::Ok)
        return;
    QByteArray again;
    QDataStream out(&again, QIODevice::WriteOnly);
    NodeCache::WriteInfo write;
    write.withData = info.withData;
    cache.writeToStream(out, write);
    NodeCache copy(node.get(), nullptr);
    QDataStream back(again);
    info.version = kCacheVersions[3];
    copy.readFromStream(back, info);
    if (back.status() != QDataStream::Ok)
        __builtin_trap();
    QByteArray third;
    QDataStream thirdOut(&third, QIODevice::WriteOnly);
    copy.writeToStream(thirdOut, write);
    if (third != again)
        __builtin_trap();
}

void readGraphCache(const QByteArray& bytes, int version)
{
    Graph graph(QByteArrayLiteral("krel.fuzz.graph"), 0);
    Node* a = cacheRecordNode();
    Node* b = cacheRecordNode();
    // Fixed ids, which the seed records name, so that member records are
    // found and read.
    a->setUniqueId(QUuid(QStringLiteral("{30fb4c9c-04f4-4f3c-b1b0-30002acd9e02}")));
    b->setUniqueId(QUuid(QStringLiteral("{a204343a-eaba-4f66-ba65-e5c541188fd6}")));
    graph.insertNode(a);
    graph.insertNode(b);
    std::unique_ptr<NodeCache> cache(graph.createCache(nullptr));
    NodeCache::ReadInfo info;
    info.version = kCacheVersions[version % 4];
    QDataStream in(bytes);
    cache->readFromStream(in, info);
    if (in.status() == QDataStream::Ok) {
        QByteArray again;
        {
            QDataStream out(&again, QIODevice::WriteOnly);
            cache->writeToStream(out, NodeCache::WriteInfo {});
        }
        std::unique_ptr<NodeCache> copy(graph.createCache(nullptr));
        QDataStream back(again);
        info.version = kCacheVersions[3];
        copy->readFromStream(back, info);
        QByteArray third;
        {
            QDataStream out(&third, QIODevice::WriteOnly);
            copy->writeToStream(out, NodeCache::WriteInfo {});
        }
        copy->destroy();
        if (back.status() != QDataStream::Ok || third != again)
            __builtin_trap();
    }
    cache->destroy();
}

class FuzzRenderNode : public SceneNode
{
public:
    FuzzRenderNode() : SceneNode(QByteArrayLiteral("krel.fuzz.render"), 0)
    {
        addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Out"), OutputDirection));
    }
};

// A raster scene with one layer drawn by one render node; reads the layer's
// cache record or the scene cache's record, and what reads cleanly must
// write and read back.
void readSceneRecord(const QByteArray& bytes, int version, bool wholeScene)
{
    RasterScene scene;
    scene.initGraph(64, 48, RGBA8);
    Layer* layer = scene.createLayer(nullptr);
    auto* render = new FuzzRenderNode;
    scene.insertNode(render);
    layer->addNode(render);
    layer->setRenderNode(render, 1);
    std::unique_ptr<NodeCache> cache(scene.createCache(nullptr));
    auto* sceneCache = static_cast<SceneCache*>(cache.get());
    NodeCache* target = wholeScene ? cache.get() : sceneCache->cacheForLayer(layer);
    NodeCache::ReadInfo info;
    info.version = kCacheVersions[version % 4];
    QDataStream in(bytes);
    target->readFromStream(in, info);
    target->restore();
    if (in.status() == QDataStream::Ok) {
        if (auto* layerCache = sceneCache->cacheForLayer(layer))
            layerCache->regenerateThumbnails();
        QByteArray again;
        QDataStream out(&again, QIODevice::WriteOnly);
        target->writeToStream(out, NodeCache::WriteInfo{});
        QDataStream back(again);
        info.version = kCacheVersions[3];
        target->readFromStream(back, info);
        if (back.status() != QDataStream::Ok)
            __builtin_trap();
        QByteArray third;
        {
            QDataStream out(&third, QIODevice::WriteOnly);
            target->writeToStream(out, NodeCache::WriteInfo {});
        }
        if (third != again)
            __builtin_trap();
    }
    cache->destroy();
}

// An instance mirroring a plain node (or none); what reads cleanly must
// write and read back.
void readInstanceCache(const QByteArray& bytes, int version, bool withSource)
{
    InstanceNode instance;
    instance.init();
    std::unique_ptr<Node> mirrored(cacheRecordNode());
    Node* source = withSource ? mirrored.get() : nullptr;
    InstanceCache cache(&instance, nullptr, source);
    cache.init();
    NodeCache::ReadInfo info;
    info.version = kCacheVersions[version % 4];
    QDataStream in(bytes);
    cache.readFromStream(in, info);
    if (in.status() == QDataStream::Ok) {
        QByteArray again;
        QDataStream out(&again, QIODevice::WriteOnly);
        cache.writeToStream(out, NodeCache::WriteInfo{});
        InstanceCache copy(&instance, nullptr, source);
        copy.init();
        QDataStream back(again);
        info.version = kCacheVersions[3];
        copy.readFromStream(back, info);
        QByteArray third;
        {
            QDataStream thirdOut(&third, QIODevice::WriteOnly);
            copy.writeToStream(thirdOut, NodeCache::WriteInfo {});
        }
        if (back.status() != QDataStream::Ok || third != again)
            __builtin_trap();
        copy.destroy();
    }
    cache.destroy();
}

void readLayerRecords(const QByteArray& bytes, std::uint8_t selector)
{
    if (selector & 0x40) {
        readInstanceCache(bytes, (selector >> 3) & 3, selector & 0x20);
        return;
    }
    switch (selector & 7) {
    case 0: {
        LayoutOffset offset;
        QDataStream in(bytes);
        in >> offset;
        break;
    }
    case 1: {
        LayerCacheChannel channel;
        QDataStream in(bytes);
        in >> channel;
        if (in.status() == QDataStream::Ok)
            krel::fuzz::requireRoundTrip(channel);
        break;
    }
    case 2: {
        QVector<LayerCacheChannel*> channels;
        QDataStream in(bytes);
        in >> channels;
        qDeleteAll(channels);
        break;
    }
    case 3:
        readSceneRecord(bytes, (selector >> 3) & 3, false);
        break;
    default:
        readSceneRecord(bytes, (selector >> 3) & 3, true);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Cached parameter values are of the value types, which the program
    // registers (with their stream operators) before any record is read.
    static const bool registered = [] {
        registerValueTypes();
        return true;
    }();
    Q_UNUSED(registered)
    if (size < 1)
        return 0;
    const QByteArray bytes = krel::fuzz::payloadAfterSelector(data, size);
    const std::uint8_t selector = data[0];
    if (selector & 0x80) {
        readLayerRecords(bytes, selector);
        return 0;
    }
    switch (selector % 8) {
    case 0: {
        CacheData slot;
        QDataStream in(bytes);
        in >> slot;
        if (in.status() == QDataStream::Ok)
            krel::fuzz::requireRoundTrip(slot);
        break;
    }
    case 1: {
        StoredCacheData record;
        QDataStream in(bytes);
        in >> record;
        if (in.status() != QDataStream::Ok)
            break;
        record.eraseWorkingData();
        record.copyToSelection();
        record.eraseData();
        break;
    }
    case 2: {
        CachedParameter parameter;
        QDataStream in(bytes);
        in >> parameter;
        if (in.status() == QDataStream::Ok)
            krel::fuzz::requireRoundTrip(parameter);
        break;
    }
    case 3:
    case 4:
        // The version comes from the selector's high bits.
        readNodeCache(bytes, selector / 8, selector % 8 == 4);
        break;
    default:
        readGraphCache(bytes, selector / 8);
        break;
    }
    return 0;
}
