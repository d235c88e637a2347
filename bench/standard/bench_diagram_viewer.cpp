// The node-graph editor's view: a frame after a pan step and after an
// Alt-wheel notch with 2,000 blocks and 2,500 wires, beside the same number
// of plain rectangle items in a QGraphicsView; a band selection over 5,000
// blocks; one move event while 200 selected blocks are dragged.

#include "bench/studio/bench_application.h"

#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/diagram_scene.h"
#include "plugins/standard/diagram/diagram_tool.h"
#include "plugins/standard/diagram/diagram_viewer.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace krel {
using namespace krel::standard;
namespace bench_diagram_viewer {

int sized(int full, int smoke)
{
    return krel::bench::isSmokeRun() ? qMin(full, smoke) : full;
}

QPoint gridPlace(int i) { return QPoint((i % 40) * 170, (i / 40) * 60); }

// `count` nodes with two inputs in one chain through the first inputs;
// the first `extra` nodes also feed the node 40 further on through its
// second input, so there are count - 1 + extra wires.
std::unique_ptr<Graph> wiredGraph(int count, int extra)
{
    std::unique_ptr<Graph> graph(new Graph(QByteArrayLiteral("krel.bench.viewer_graph"), Node::GraphAttribute));
    QList<Node*> nodes;
    for (int i = 0; i < count; ++i) {
        auto* node = new Node(QByteArrayLiteral("krel.bench.viewer_node"), 0);
        node->setName(QStringLiteral("N%1").arg(i));
        node->addDataPort(new Port(nullptr, DataGraphic, 0u, QStringLiteral("In"), InputDirection));
        node->addDataPort(new Port(nullptr, DataGraphic, 1u, QStringLiteral("Side"), InputDirection));
        node->addDataPort(new Port(nullptr, DataGraphic, 100u, QStringLiteral("Out"), OutputDirection));
        node->setVariable(Block::NodePosition, gridPlace(i));
        graph->insertNode(node);
        if (!nodes.isEmpty())
            graph->connectPorts(nodes.last()->dataOutputPorts().first(), node->dataInputPorts().first());
        nodes.append(node);
    }
    for (int i = 0; i < extra && i + 40 < count; ++i)
        graph->connectPorts(nodes.at(i)->dataOutputPorts().first(), nodes.at(i + 40)->dataInputPorts().at(1));
    return graph;
}

struct ShownDiagram
{
    std::unique_ptr<Graph> graph;
    std::unique_ptr<DiagramScene> scene;
    std::unique_ptr<DiagramViewer> viewer;
};

void showDiagram(ShownDiagram& shown, int count, int extra, double zoom)
{
    shown.graph = wiredGraph(count, extra);
    shown.scene.reset(new DiagramScene);
    shown.viewer.reset(new DiagramViewer);
    shown.viewer->setDiagramScene(shown.scene.get());
    shown.scene->setGraph(shown.graph.get());
    shown.viewer->resize(1200, 800);
    shown.viewer->show();
    shown.viewer->zoom(zoom);
    shown.viewer->centerOn(QPointF(gridPlace(count / 2)));
    QApplication::processEvents();
}

void endDiagram(ShownDiagram& shown)
{
    shown.viewer->setDiagramScene(nullptr);
    shown.viewer.reset();
    shown.scene->setGraph(nullptr);
    shown.scene.reset();
    shown.graph.reset();
}

int visibleBlocks(DiagramViewer* viewer, DiagramScene* scene)
{
    const QRectF visible = viewer->mapToScene(viewer->viewport()->rect()).boundingRect();
    int count = 0;
    for (Block* block : scene->blocks())
        if (block->sceneBoundingRect().intersects(visible))
            ++count;
    return count;
}

// Arguments: zoom in hundredths, 0 for a pan step, 1 for a wheel notch.
void BM_DiagramViewerFrame(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const double zoom = double(state.range(0)) / 100.0;
    const bool wheel = state.range(1) == 1;
    ShownDiagram shown;
    showDiagram(shown, sized(2000, 40), sized(501, 10), zoom);
    DiagramViewer* viewer = shown.viewer.get();
    const QPoint at(600, 400);
    int step = 0;
    for (auto _ : state) {
        const int sign = (step++ % 2) ? -1 : 1;
        if (wheel) {
            QWheelEvent event(QPointF(at), QPointF(viewer->viewport()->mapToGlobal(at)), QPoint(),
                              QPoint(sign * (zoom > 3.0 ? -120 : 120), 0), Qt::NoButton, Qt::AltModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewer->viewport(), &event);
        } else {
            viewer->translateViewport(QPoint(sign * 17, sign * 11));
        }
        viewer->viewport()->repaint();
    }
    state.counters["visible_blocks"] = visibleBlocks(viewer, shown.scene.get());
    state.counters["wires"] = shown.scene->wires().size();
    endDiagram(shown);
}
BENCHMARK(BM_DiagramViewerFrame)
    ->Args({25, 0})->Args({100, 0})->Args({325, 0})->Args({25, 1})->Args({100, 1})->Args({325, 1})
    ->Unit(benchmark::kMillisecond);

// The floor: as many plain rectangles as blocks and wires, panned in a
// plain view at the same zoom.
void BM_DiagramViewerRectFloor(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const double zoom = double(state.range(0)) / 100.0;
    const int blocks = sized(2000, 40);
    const int wires = sized(2500, 49);
    QGraphicsScene scene;
    for (int i = 0; i < blocks; ++i) {
        auto* item = new QGraphicsRectItem(0, 0, 150, 40);
        item->setPos(gridPlace(i));
        scene.addItem(item);
    }
    for (int i = 0; i < wires; ++i) {
        const QPoint p = gridPlace(i % blocks);
        scene.addItem(new QGraphicsRectItem(p.x() + 70, p.y() + 40, 2, 20));
    }
    QGraphicsView view(&scene);
    view.setRenderHint(QPainter::Antialiasing, true);
    view.setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    view.setSceneRect(-5000, -5000, 20000, 20000);
    view.resize(1200, 800);
    view.show();
    view.setTransform(QTransform::fromScale(zoom, zoom));
    view.centerOn(QPointF(gridPlace(blocks / 2)));
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        const int sign = (step++ % 2) ? -1 : 1;
        view.translate(sign * 17, sign * 11);
        view.viewport()->repaint();
    }
    state.counters["items"] = blocks + wires;
}
BENCHMARK(BM_DiagramViewerRectFloor)->Arg(25)->Arg(100)->Arg(325)->Unit(benchmark::kMillisecond);

// Straight to the tool: the scene's own pointer tracking shows status
// hints, which need the application's services this program does not make.
void sendMouse(DiagramViewer* viewer, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), QPointF(viewer->viewport()->mapToGlobal(at)), button, held, Qt::NoModifier);
    if (type == QEvent::MouseButtonPress)
        viewer->tool()->mouseDown(&event);
    else if (type == QEvent::MouseMove)
        viewer->tool()->mouseMove(&event);
    else
        viewer->tool()->mouseUp(&event);
}

// A band from an empty corner over every block: press, one move, release.
void BM_DiagramViewerBandSelect(benchmark::State& state)
{
    krel::bench::ensureApplication();
    ShownDiagram shown;
    const int count = sized(5000, 60);
    showDiagram(shown, count, 0, 0.25);
    DiagramViewer* viewer = shown.viewer.get();
    viewer->centerOn(QPointF(0, 0));
    const QPoint from = viewer->mapFromScene(QPointF(-200, -200));
    // The band's far corner lies beyond the view; the tool maps it all the
    // same.
    QRectF all;
    for (Block* block : shown.scene->blocks())
        all |= block->sceneBoundingRect();
    const QPoint to = viewer->mapFromScene(all.bottomRight() + QPointF(20, 20));
    int selected = 0;
    QObject::connect(viewer, &DiagramViewer::nodesWereSelected,
                     [&selected](const QList<Node*>& nodes, SelectionMode) { selected = nodes.size(); });
    for (auto _ : state) {
        sendMouse(viewer, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        sendMouse(viewer, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        sendMouse(viewer, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    if (selected != count)
        state.SkipWithError("the band did not select every block");
    state.counters["blocks"] = count;
    endDiagram(shown);
}
BENCHMARK(BM_DiagramViewerBandSelect)->Unit(benchmark::kMillisecond);

// One move event of a drag holding 200 selected blocks.
void BM_DiagramViewerDragSelected(benchmark::State& state)
{
    krel::bench::ensureApplication();
    ShownDiagram shown;
    const int count = sized(200, 20);
    showDiagram(shown, count, 0, 1.0);
    DiagramViewer* viewer = shown.viewer.get();
    for (Node* node : shown.graph->nodes())
        node->setIsSelected(true);
    Block* first = shown.scene->blocks().first();
    viewer->centerOn(first->sceneBoundingRect().center());
    const QPoint start = viewer->mapFromScene(first->mapToScene(first->cellRect().center() + QPointF(0, 8)));
    sendMouse(viewer, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        const QPoint at = start + QPoint(20 + (step++ % 2) * 7, 12);
        sendMouse(viewer, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }
    sendMouse(viewer, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    if (!first->useCustomPosition())
        state.SkipWithError("the drag did not move the blocks");
    state.counters["blocks"] = count;
    endDiagram(shown);
}
BENCHMARK(BM_DiagramViewerDragSelected)->Unit(benchmark::kMicrosecond);

} // namespace bench_diagram_viewer
} // namespace krel
