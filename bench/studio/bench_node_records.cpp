// Node records: writing and reading 1000 nodes of 20 decimal parameters,
// each parameter with a keyframe track of three keys, as a graph body holds
// them. Throughput in bytes of record per second.

#include "bench/studio/bench_application.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/parameters/double_parameter.h"
#include "studio/graph/node.h"
#include "studio/parameters/track.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtAlgorithms>

#include <memory>
#include <vector>

namespace bench_node_records {

const QByteArray Kind = QByteArrayLiteral("krel.bench.record");

// The registry holds a menu, so a widget application must exist.
void prepare()
{
    krel::bench::ensureApplication();
    static bool registered = false;
    if (!registered) {
        registered = true;
        krel::NodeInformation info([] { return new krel::Node(Kind, 0); });
        info.id = Kind;
        krel::PluginFactory::current()->registerPluginNode(info);
    }
}

std::vector<std::unique_ptr<krel::Node>> makeNodes()
{
    std::vector<std::unique_ptr<krel::Node>> nodes;
    for (int i = 0; i < 1000; ++i) {
        std::unique_ptr<krel::Node> node(krel::PluginFactory::current()->createNode(Kind, false));
        for (unsigned int id = 2; id < 22; ++id) {
            node->addParameter(new krel::DoubleParameter(id, double(id), 0));
            if (krel::Track* track = node->createParameterTrack(id))
                for (int k = 0; k < 3; ++k)
                    track->insertKeyAtFrame(double(k * id), double(k * 10), krel::SplinePoint::Linear);
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

QByteArray writeAll(const std::vector<std::unique_ptr<krel::Node>>& nodes)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const auto& n : nodes)
        out << n.get();
    return bytes;
}

void BM_WriteNodeRecords(benchmark::State& state)
{
    prepare();
    const auto nodes = makeNodes();
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = writeAll(nodes);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["record_bytes"] = double(size);
}
BENCHMARK(BM_WriteNodeRecords)->Unit(benchmark::kMillisecond);

void BM_ReadNodeRecords(benchmark::State& state)
{
    prepare();
    const QByteArray bytes = writeAll(makeNodes());
    for (auto _ : state) {
        QDataStream in(bytes);
        int count = 0;
        while (!in.atEnd() && in.status() == QDataStream::Ok) {
            krel::Node* node = nullptr;
            in >> node;
            count += node ? 1 : 0;
            delete node;
        }
        if (count != 1000)
            state.SkipWithError("records did not read back");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReadNodeRecords)->Unit(benchmark::kMillisecond);

// Reading alone, to set beside writing: the nodes read are deleted outside
// the timed part.
void BM_ReadNodeRecordsWithoutDeleting(benchmark::State& state)
{
    prepare();
    const QByteArray bytes = writeAll(makeNodes());
    std::vector<krel::Node*> read;
    read.reserve(1000);
    for (auto _ : state) {
        QDataStream in(bytes);
        while (!in.atEnd() && in.status() == QDataStream::Ok) {
            krel::Node* node = nullptr;
            in >> node;
            if (node)
                read.push_back(node);
        }
        state.PauseTiming();
        if (read.size() != 1000)
            state.SkipWithError("records did not read back");
        qDeleteAll(read);
        read.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReadNodeRecordsWithoutDeleting)->Unit(benchmark::kMillisecond);

} // namespace bench_node_records
