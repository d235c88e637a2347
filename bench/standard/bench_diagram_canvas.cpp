// The diagram canvas's export: `Diagram::toImage` of a 700 x 700 picture
// over graphs of 50 and 2,000 blocks, beside `QGraphicsScene::render` of
// the same number of plain rectangle items into the same picture.

#include "bench/studio/bench_application.h"

#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/diagram.h"
#include "plugins/standard/diagram/diagram_scene.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace krel {
using namespace krel::standard;
namespace bench_diagram_canvas {

// Times exporting a 700 x 700 picture of a diagram against rendering plain rectangles from a bare
// QGraphicsScene. Both rows take their item count through sized, which caps it at 20 in a smoke
// run, and place items with gridPlace. chainGraph builds the linked nodes that a Diagram loads
// once before timing, so its loop measures toImage alone. The application must exist before either
// row creates its Qt objects.
int sized(int full, int smoke)
{
    return krel::bench::isSmokeRun() ? qMin(full, smoke) : full;
}

// Twenty columns per row, filled left to right: i = 45 lands in column 5, row 2, at (850, 120).
QPoint gridPlace(int i) { return QPoint((i % 20) * 170, (i / 20) * 60); }

std::unique_ptr<Graph> chainGraph(int count)
{
    std::unique_ptr<Graph> graph(new Graph(QByteArrayLiteral("krel.bench.canvas_graph"), Node::GraphAttribute));
    Node* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* node = new Node(QByteArrayLiteral("krel.bench.canvas_node"), 0);
        node->setName(QStringLiteral("N%1").arg(i));
        node->addDataPort(new Port(nullptr, DataGraphic, 0u, QStringLiteral("In"), InputDirection));
        node->addDataPort(new Port(nullptr, DataGraphic, 100u, QStringLiteral("Out"), OutputDirection));
        node->setVariable(Block::NodePosition, gridPlace(i));
        graph->insertNode(node);
        // The first node has nothing to link to, so count nodes get count - 1 connections. Both
        // ends are already in the graph when they are joined.
        if (previous)
            graph->connectPorts(previous->dataOutputPorts().first(), node->dataInputPorts().first());
        previous = node;
    }
    return graph;
}

void BM_DiagramToImage(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const int count = sized(int(state.range(0)), 20);
    std::unique_ptr<Graph> graph = chainGraph(count);
    auto diagram = std::make_unique<Diagram>();
    diagram->loadGraph(graph.get());
    QImage image;
    for (auto _ : state) {
        image = diagram->toImage(QRectF(0, -100, 700, 700));
        benchmark::DoNotOptimize(image.constBits());
    }
    // Read while the graph is still loaded, since the next line takes it out of the diagram.
    state.counters["blocks"] = diagram->scene()->blocks().size();
    // The diagram lets go of the graph before it is destroyed; the graph itself lives until the
    // function returns.
    diagram->loadGraph(nullptr);
    diagram.reset();
}
BENCHMARK(BM_DiagramToImage)->Arg(50)->Arg(2000)->Unit(benchmark::kMillisecond);

// The floor: plain rectangles of the blocks' size rendered the same way.
void BM_DiagramToImageRectFloor(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const int count = sized(int(state.range(0)), 20);
    QGraphicsScene scene;
    for (int i = 0; i < count; ++i) {
        auto* item = new QGraphicsRectItem(0, 0, 150, 40);
        item->setPos(gridPlace(i));
        // The scene takes ownership of the item, so nothing here deletes it.
        scene.addItem(item);
    }
    for (auto _ : state) {
        QImage image(700, 700, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, so it is cleared before painting.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Computed inside the loop, so its walk over all the items is part of the measured time.
        const QRectF bounds = scene.itemsBoundingRect();
        // Source and target are both 700 x 700, so the scale is 1. The view starts 100 units above
        // and left of the items and reaches about 600, which takes in four columns and ten rows:
        // some 40 of 2,000 rectangles.
        scene.render(&painter, QRectF(image.rect()), QRectF(bounds.topLeft() - QPointF(100, 100), QSizeF(700, 700)),
                     Qt::KeepAspectRatio);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["items"] = count;
}
BENCHMARK(BM_DiagramToImageRectFloor)->Arg(50)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace bench_diagram_canvas
} // namespace krel
