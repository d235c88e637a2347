// One step of a colour drag in the fill pop-over against the 16 ms of a
// frame at 60 Hz: the pop-over writes the default material and sets it on
// two selected layers, and every tool bar swatch re-renders (the fill and
// stroke swatches of the tool bar and the pop-over's own copy). Rows report
// milliseconds per step.

#include "bench_application.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/widgets/color_popover_widget.h"
#include "studio/widgets/toolbar_swatch.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace bench_color_popover {

void BM_FillPopoverColourStep(benchmark::State& state)
{
    krel::bench::ensureApplication();
    static krel::Settings* settingsSlot = nullptr;
    auto settings = std::make_unique<krel::Settings>();
    settingsSlot = settings.get();
    krel::core::installServices(&settingsSlot, nullptr, nullptr);
    {
        krel::Graph graph(QByteArrayLiteral("krel.bench.popover_graph"), krel::Node::GraphAttribute);
        krel::SelectionManager selection;
        selection.activeGraphChanged(&graph, nullptr);
        krel::UndoManager undo;
        undo.init(nullptr, settings.get(), &selection);
        krel::Layer* first = krel::Layer::create();
        krel::Layer* second = krel::Layer::create();
        first->init();
        second->init();
        graph.insertNode(first);
        graph.insertNode(second);
        selection.setSelection(QList<krel::Node*>{first, second}, krel::SelectionReplace);

        krel::ToolbarSwatch fill(krel::ToolbarSwatch::Fill);
        krel::ToolbarSwatch stroke(krel::ToolbarSwatch::Stroke);
        fill.resize(28, 28);
        stroke.resize(28, 28);
        fill.show();
        stroke.show();
        auto* popover = new krel::ColorPopoverWidget(&fill, nullptr);
        popover->show();
        QCoreApplication::processEvents();

        double red = 0.0;
        for (auto _ : state) {
            red = red >= 1.0 ? 0.0 : red + 0.01;
            popover->fillColorUpdated(krel::Color(red, 0.5, 0.25, 0.0, 1.0));
            benchmark::DoNotOptimize(fill.swatchImage().constBits());
        }
        const krel::Material applied =
            first->parameterValue(krel::Layer::MaterialParameterId).value<krel::Material>();
        if (!(applied.fillColor() == krel::Color(red, 0.5, 0.25, 0.0, 1.0)))
            state.SkipWithError("the colour did not reach the selected layers");
        delete popover;
        selection.clearSelection();
        selection.activeGraphChanged(nullptr, &graph);
    }
    krel::core::installServices(nullptr, nullptr, nullptr);
}
BENCHMARK(BM_FillPopoverColourStep)->Unit(benchmark::kMillisecond);

} // namespace bench_color_popover
