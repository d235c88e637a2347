// Expanding and collapsing a parameter group of one node's 50 decimal
// parameters through its cache: every expansion builds each row (label,
// keyframe button, menu button, view) anew and lays the group out; every
// collapse deletes them all again.

#include "bench_application.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/double_parameter_view.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/parameter_factory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLayout>

#include <memory>

namespace bench_parameter_group {

// The decimal view, as the application registers it.
void registerDecimalView()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    krel::ParameterFactory::current()->registerParameterView(
        krel::DataDecimal,
        [](krel::AbstractParameterModel* model, krel::Parameter* parameter, int flags) -> krel::ParameterView* {
            auto* decimal = dynamic_cast<krel::DoubleParameter*>(parameter);
            return decimal ? new krel::DoubleParameterView(model, decimal, flags, 0) : nullptr;
        });
}

struct GroupSetup {
    GroupSetup()
    {
        krel::bench::ensureApplication();
        registerDecimalView();
        node = std::make_unique<krel::Node>("krel.bench.group_node", 0);
        node->init();
        for (unsigned int id = 2; id < 52; ++id)
            node->addParameter(new krel::DoubleParameter(id, QVariant(double(id)), 0x82));
        cache = std::make_unique<krel::NodeCache>(node.get(), nullptr);
        group = std::make_unique<krel::ParameterViewGroup>(cache.get(), QStringLiteral("Fifty"));
        for (unsigned int id = 2; id < 52; ++id)
            group->addParameter(id);
        group->resize(400, 1600);
        group->show();
        QCoreApplication::processEvents();
    }
    ~GroupSetup()
    {
        group.reset();
        cache.reset();
        node.reset();
    }
    std::unique_ptr<krel::Node> node;
    std::unique_ptr<krel::NodeCache> cache;
    std::unique_ptr<krel::ParameterViewGroup> group;
};

void BM_ExpandGroupOfFifty(benchmark::State& state)
{
    GroupSetup setup;
    for (auto _ : state) {
        setup.group->expandGroup(false);
        // The rows are laid out before they count as shown.
        setup.group->layout()->activate();
        QCoreApplication::processEvents();
        state.PauseTiming();
        setup.group->contractGroup(false);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExpandGroupOfFifty)->Unit(benchmark::kMillisecond);

void BM_CollapseGroupOfFifty(benchmark::State& state)
{
    GroupSetup setup;
    for (auto _ : state) {
        state.PauseTiming();
        setup.group->expandGroup(false);
        setup.group->layout()->activate();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        setup.group->contractGroup(false);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CollapseGroupOfFifty)->Unit(benchmark::kMillisecond);

} // namespace bench_parameter_group
