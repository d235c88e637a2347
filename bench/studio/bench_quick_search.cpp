// The quick search with 2,000 registered node kinds: one keystroke's text
// searched and its rows built and laid out in the shown overlay, for a
// two-letter text (many rows) and a five-letter one (few); and the node
// library's tree built from 2,000 parameter kinds.

#include "bench_application.h"

#include "studio/gui/gui_kinds.h"
#include "studio/gui/node_library_widget.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/quick_search.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace krel {

namespace bench_quick_search {

// A registry of `kinds` kinds with names made of syllables, as a plug-in
// set's names are, spread over a few parameter categories; made once.
PluginFactory* registry(int kinds)
{
    static PluginFactory* made = nullptr;
    if (made)
        return made;
    made = new PluginFactory;
    registerGuiKinds(*made, KindStage::BeforePlugins);
    const char* const syllables[] = {"ra", "ster", "blur", "noi", "se", "grad", "ient", "mask",
                                     "col", "or", "path", "off", "set", "wa", "ve", "tile"};
    const QByteArray categories[] = {NodeInformation::NodeCategoryIds::Brush, NodeInformation::NodeCategoryIds::Math,
                                     NodeInformation::NodeCategoryIds::Color, NodeInformation::NodeCategoryIds::Query};
    for (int i = 0; i < kinds; ++i) {
        QString title;
        for (int s = 0, k = i * 2654435761u % 65536; s < 3; ++s, k /= 16)
            title += QString::fromLatin1(syllables[k % 16]);
        title[0] = title[0].toUpper();
        title += QStringLiteral(" %1").arg(i);
        NodeInformation info([] { return nullptr; });
        info.id = "krel.bench.quick." + QByteArray::number(i);
        info.title = title;
        info.attributes = NodeInformation::CreateNodeMenus | NodeInformation::NodeLibraryMenu;
        info.categories = {NodeInformation::NodeCategoryIds::Parameter, categories[i % 4]};
        made->registerPluginNode(info);
    }
    return made;
}

// Installs the benchmark's registry for one benchmark and puts back the
// one installed before, so the other benchmarks of the run see theirs.
struct InstalledRegistry {
    InstalledRegistry() : previous(PluginFactory::installed()) { PluginFactory::install(registry(2000)); }
    ~InstalledRegistry() { PluginFactory::install(previous); }
    InstalledRegistry(const InstalledRegistry&) = delete;
    InstalledRegistry& operator=(const InstalledRegistry&) = delete;
    PluginFactory* previous;
};

void BM_QuickSearchKeystroke(benchmark::State& state, const char* text)
{
    bench::ensureApplication();
    InstalledRegistry installed;
    auto* search = new QuickSearch;
    search->show();
    QCoreApplication::processEvents();
    const QString typed = QString::fromLatin1(text);
    qint64 rows = 0;
    for (auto _ : state) {
        search->textEdited(typed);
        // The rows are laid out and painted before the next key.
        QCoreApplication::processEvents();
        rows = search->results().size();
        state.PauseTiming();
        search->textEdited(QString());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (rows == 0)
        state.SkipWithError("the text matched nothing");
    state.counters["rows"] = double(rows);
    delete search;
}
BENCHMARK_CAPTURE(BM_QuickSearchKeystroke, two_letters, "se")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QuickSearchKeystroke, five_letters, "blurn")->Unit(benchmark::kMillisecond);

void BM_QuickSearchMatchesOnly(benchmark::State& state, const char* text)
{
    bench::ensureApplication();
    InstalledRegistry installed;
    const QString typed = QString::fromLatin1(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(QuickSearch::matches(typed).size());
}
BENCHMARK_CAPTURE(BM_QuickSearchMatchesOnly, two_letters, "se")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_QuickSearchMatchesOnly, five_letters, "blurn")->Unit(benchmark::kMicrosecond);

void BM_NodeLibraryModelBuild(benchmark::State& state)
{
    bench::ensureApplication();
    InstalledRegistry installed;
    for (auto _ : state) {
        NodeLibraryModel model;
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_NodeLibraryModelBuild)->Unit(benchmark::kMillisecond);

} // namespace bench_quick_search

} // namespace krel
