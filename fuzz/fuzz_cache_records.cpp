// Feeds arbitrary bytes to the cache record readers; the first byte picks
// the reader (its low three bits: 0 a data slot, 1 a port's stored data,
// 2 a cached parameter value, 3 a node cache without data, 4 with data,
// 5 to 7 a graph cache with two members) and, in its high bits, the
// version of the program that wrote a cache (1.0.6, 1.1.2, 1.1.6, 1.2.25). What reads cleanly must
// write and read back.

#include "fuzz/fuzz_support.h"
#include "studio/evaluation/cache_data.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include <QDataStream>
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
}

void readGraphCache(const QByteArray& bytes, int version)
{
    Graph graph(QByteArrayLiteral("krel.fuzz.graph"), 0);
    Node* a = cacheRecordNode();
    Node* b = cacheRecordNode();
    graph.insertNode(a);
    graph.insertNode(b);
    std::unique_ptr<NodeCache> cache(graph.createCache(nullptr));
    NodeCache::ReadInfo info;
    info.version = kCacheVersions[version % 4];
    QDataStream in(bytes);
    cache->readFromStream(in, info);
    cache->destroy();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (size < 1)
        return 0;
    const QByteArray bytes = krel::fuzz::payloadAfterSelector(data, size);
    const std::uint8_t selector = data[0];
    switch (selector % 8) {
    case 0: {
        CacheData slot;
        QDataStream in(bytes);
        in >> slot;
        if (in.status() == QDataStream::Ok)
            krel::fuzz::requireReadsBack(slot);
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
