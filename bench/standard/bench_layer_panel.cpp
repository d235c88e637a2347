// The layer panel's model and tree: showing a scene of many layers nested
// three deep (with the rows' expansion restored), a drop that reorders every
// root layer with its undo record, and one scroll step of a tree with four
// preview columns, beside a QStandardItemModel of the same rows shown in a
// plain QTreeView (the least a Qt tree of that size costs).

#include "bench/studio/bench_application.h"

#include "plugins/standard/panels/layer_model.h"
#include "plugins/standard/panels/layer_rows.h"
#include "studio/commands/layer_order_undo.h"
#include "studio/graph/layer.h"
#include "studio/graph/node_drag.h"
#include "studio/nodes/graphic_scene.h"

#include <QMimeData>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace krel {
using namespace krel::standard;
namespace bench_layer_panel {

// The smoke run stops at 1,000 layers: the large rows take long under the
// sanitizers.
int layerCount(const benchmark::State& state)
{
    return bench::isSmokeRun() ? std::min(int(state.range(0)), 1000) : int(state.range(0));
}

// `count` layers as count / 3 chains of a root, its child and its
// grandchild, every row expanded.
std::unique_ptr<GraphicScene> nestedScene(int count, int channels = 1)
{
    std::unique_ptr<GraphicScene> scene(new GraphicScene());
    scene->initGraph(200, 100, RGBA8);
    for (int c = 1; c < channels; ++c)
        scene->addChannel(SceneChannel(QStringLiteral("C%1").arg(c), RGBA8, 1u << unsigned(c)));
    for (int i = 0; i < count / 3; ++i) {
        Layer* parent = nullptr;
        for (int depth = 0; depth < 3; ++depth) {
            Layer* layer = scene->createLayer(nullptr);
            layer->setName(QStringLiteral("L%1.%2").arg(i).arg(depth));
            if (parent)
                layer->setParentLayer(parent, 0);
            parent = layer;
        }
    }
    return scene;
}

std::unique_ptr<QStandardItemModel> nestedItems(int count)
{
    std::unique_ptr<QStandardItemModel> model(new QStandardItemModel());
    for (int i = 0; i < count / 3; ++i) {
        QStandardItem* parent = nullptr;
        for (int depth = 0; depth < 3; ++depth) {
            auto* item = new QStandardItem(QStringLiteral("L%1.%2").arg(i).arg(depth));
            if (parent)
                parent->appendRow(item);
            else
                model->appendRow(item);
            parent = item;
        }
    }
    return model;
}

void BM_LayerModelSetScene(benchmark::State& state)
{
    bench::ensureApplication();
    std::unique_ptr<GraphicScene> scene = nestedScene(layerCount(state));
    LayerModel model;
    for (auto _ : state) {
        model.setSceneGraph(scene.get());
        benchmark::DoNotOptimize(model.rowCount());
        model.setSceneGraph(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * layerCount(state));
}
BENCHMARK(BM_LayerModelSetScene)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A reset of the model under its tree, which expands every stored row
// again.
void BM_LayerTreeResetWithExpansion(benchmark::State& state)
{
    bench::ensureApplication();
    std::unique_ptr<GraphicScene> scene = nestedScene(layerCount(state));
    LayerModel model;
    LayerTreeView tree;
    tree.setLayerModel(&model);
    model.setSceneGraph(scene.get());
    tree.setSceneGraph(scene.get());
    for (auto _ : state) {
        model.setSceneGraph(scene.get());
        benchmark::DoNotOptimize(tree.isExpanded(model.index(0, 0)));
    }
    tree.setSceneGraph(nullptr);
    model.setSceneGraph(nullptr);
    state.SetItemsProcessed(state.iterations() * layerCount(state));
}
BENCHMARK(BM_LayerTreeResetWithExpansion)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The peer: the same rows in a QStandardItemModel, reset and fully expanded
// in a QTreeView.
void BM_PlainTreeResetWithExpansion(benchmark::State& state)
{
    bench::ensureApplication();
    std::unique_ptr<QStandardItemModel> items = nestedItems(layerCount(state));
    QTreeView tree;
    for (auto _ : state) {
        tree.setModel(nullptr);
        tree.setModel(items.get());
        tree.expandAll();
        benchmark::DoNotOptimize(tree.isExpanded(items->index(0, 0)));
    }
    tree.setModel(nullptr);
    state.SetItemsProcessed(state.iterations() * layerCount(state));
}
BENCHMARK(BM_PlainTreeResetWithExpansion)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every root layer dropped at the end, reversing the root order, with the
// undo record the drop captures (made and closed here, as the undo
// manager does around the drop).
void BM_LayerDropReorder(benchmark::State& state)
{
    bench::ensureApplication();
    const int count = int(state.range(0));
    std::unique_ptr<GraphicScene> scene(new GraphicScene());
    scene->initGraph(200, 100, RGBA8);
    for (int i = 0; i < count; ++i)
        scene->createLayer(nullptr)->setName(QStringLiteral("L%1").arg(i));
    LayerModel model;
    model.setSceneGraph(scene.get());
    for (auto _ : state) {
        QList<Node*> nodes;
        QList<Layer*> layers;
        for (Layer* layer : scene->rootLayers()) {
            nodes.append(layer);
            layers.append(layer);
        }
        QMimeData data;
        data.setData(QString::fromLatin1(Node::NodeMime), NodeDrag::encode(nodes));
        LayerOrderUndo undo(layers);
        model.dropMimeData(&data, Qt::MoveAction, count, 0, QModelIndex());
        undo.endCapture();
        benchmark::DoNotOptimize(undo.isEmpty());
    }
    model.setSceneGraph(nullptr);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LayerDropReorder)->Arg(500)->Unit(benchmark::kMillisecond);

// One scroll step of 1,000 expanded rows with four preview columns, painted.
void BM_LayerTreeScrollFrame(benchmark::State& state)
{
    bench::ensureApplication();
    std::unique_ptr<GraphicScene> scene = nestedScene(999, 4);
    LayerModel model;
    LayerTreeView tree;
    tree.setLayerModel(&model);
    model.setSceneGraph(scene.get());
    tree.setSceneGraph(scene.get());
    tree.resize(400, 600);
    QPixmap frame(tree.viewport()->size());
    int step = 0;
    for (auto _ : state) {
        tree.verticalScrollBar()->setValue((++step) % std::max(1, tree.verticalScrollBar()->maximum()));
        tree.viewport()->render(&frame);
    }
    tree.setSceneGraph(nullptr);
    model.setSceneGraph(nullptr);
}
BENCHMARK(BM_LayerTreeScrollFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainTreeScrollFrame(benchmark::State& state)
{
    bench::ensureApplication();
    std::unique_ptr<QStandardItemModel> items = nestedItems(999);
    items->setColumnCount(8);
    QTreeView tree;
    tree.setModel(items.get());
    tree.expandAll();
    tree.resize(400, 600);
    QPixmap frame(tree.viewport()->size());
    int step = 0;
    for (auto _ : state) {
        tree.verticalScrollBar()->setValue((++step) % std::max(1, tree.verticalScrollBar()->maximum()));
        tree.viewport()->render(&frame);
    }
}
BENCHMARK(BM_PlainTreeScrollFrame)->Unit(benchmark::kMicrosecond);

} // namespace bench_layer_panel
} // namespace krel
