// Showing a sheet group of one node's 50 integer, bool and option
// parameters through its cache: every expansion makes each row's view from
// the factory, shows the value and metadata, and lays the group out; the
// collapse between runs is not timed.

#include "bench_application.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLayout>

#include <memory>

namespace bench_parameter_views {

// Holds one node, its cache and the group showing it. Each is built from a raw pointer to the one
// before, so the members are declared in that order and torn down in reverse.
struct SheetSetup {
    SheetSetup()
    {
        krel::bench::ensureApplication();
        node = std::make_unique<krel::Node>("krel.bench.views_node", 0);
        node->init();
        const QStringList options{QStringLiteral("Soft"), QStringLiteral("Medium"), QStringLiteral("Hard")};
        // Ids 2 to 51 make 50 parameters: 17 integer, 16 bool and 17 option ones.
        for (unsigned int id = 2; id < 52; ++id) {
            switch (id % 3) {
            case 0: node->addParameter(new krel::IntegerParameter(id, QVariant(double(id)), 0x82)); break;
            case 1: node->addParameter(new krel::BoolParameter(id, id % 2 == 0, 0x82)); break;
            // The remainder is 2 in this branch, so every option parameter is given 2, the index
            // of "Hard".
            default: node->addParameter(new krel::OptionParameter(id, options, int(id % 3), 0x82)); break;
            }
        }
        cache = std::make_unique<krel::NodeCache>(node.get(), nullptr);
        group = std::make_unique<krel::ParameterViewGroup>(cache.get(), QStringLiteral("Fifty"));
        for (unsigned int id = 2; id < 52; ++id)
            group->addParameter(id);
        group->resize(400, 1600);
        group->show();
        // Handles the events queued by showing the group here, so the first timed expansion
        // doesn't pay for them.
        QCoreApplication::processEvents();
    }
    ~SheetSetup()
    {
        group.reset();
        cache.reset();
        node.reset();
    }
    std::unique_ptr<krel::Node> node;
    std::unique_ptr<krel::NodeCache> cache;
    std::unique_ptr<krel::ParameterViewGroup> group;
};

void BM_ShowSheetOfFiftyScalarRows(benchmark::State& state)
{
    SheetSetup setup;
    for (auto _ : state) {
        setup.group->expandGroup(false);
        // Forces the layout at once, inside the timed part, instead of waiting for a posted layout
        // request.
        setup.group->layout()->activate();
        QCoreApplication::processEvents();
        state.PauseTiming();
        setup.group->contractGroup(false);
        // Drains the collapse's events while the clock is stopped; otherwise they would count
        // towards the next expansion.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // The 50 must match the number of ids added in SheetSetup, or the items per second will be
    // wrong.
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_ShowSheetOfFiftyScalarRows)->Unit(benchmark::kMillisecond);

} // namespace bench_parameter_views
