// Node records: writing and reading 1000 nodes of 20 decimal parameters,
// each parameter with a keyframe track of three keys, as a graph body holds
// them. Throughput in bytes of record per second.

#include "bench/studio/bench_application.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/parameters/double_parameter.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/graph/serialized_node.h"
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

// Reading the links of a graph body: a chain of N members listed against
// its order (the last first), as a hand-made or damaged file may list
// them, with every link recorded from the input's side. The reader makes
// the links head last, so a loop test of each link on its own walks the
// whole chain made so far. The time is the whole body's.
QByteArray chainBodyAgainstOrder(int count)
{
    std::vector<std::unique_ptr<krel::Node>> chain;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<krel::Node> node(krel::PluginFactory::current()->createNode(Kind, false));
        node->addDataPort(new krel::Port(nullptr, krel::DataGraphic, 0, QStringLiteral("Input"), krel::InputDirection));
        node->addDataPort(new krel::Port(nullptr, krel::DataGraphic, 1, QStringLiteral("Output"), krel::OutputDirection));
        chain.push_back(std::move(node));
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    krel::Graph body(QByteArrayLiteral("krel.bench.graph"), 0);
    body.krel::Node::writeToStream(out, krel::Node::WriteInfo());
    out << qint32(count);
    for (int i = count; i-- > 0;)
        out << chain[std::size_t(i)].get();
    out << qint32(count - 1);
    for (int i = count; i-- > 1;) {
        krel::SerializedConnection c;
        c.outputNode = chain[std::size_t(i - 1)]->uniqueId();
        c.outputPort = chain[std::size_t(i - 1)]->defaultOutputPort()->uniqueId();
        c.inputNode = chain[std::size_t(i)]->uniqueId();
        c.inputPort = chain[std::size_t(i)]->defaultInputPort()->uniqueId();
        c.recordedFromInput = true;
        out << c;
    }
    return bytes;
}

void BM_ReadGraphChainAgainstOrder(benchmark::State& state)
{
    prepare();
    const int count = int(state.range(0));
    const QByteArray bytes = chainBodyAgainstOrder(count);
    for (auto _ : state) {
        auto graph = std::make_unique<krel::Graph>(QByteArrayLiteral("krel.bench.graph"), 0);
        QDataStream in(bytes);
        graph->readFromStream(in, krel::Node::ReadInfo());
        state.PauseTiming();
        if (graph->nodeCount() != count || !graph->nodeAtIndex(0)->defaultOutputPort()->isConnected())
            state.SkipWithError("the chain did not read back");
        graph.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReadGraphChainAgainstOrder)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace bench_node_records
