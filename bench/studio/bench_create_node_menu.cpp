// The create-node menu of 300 node kinds, built and shown; and a menu file
// of the program's size read, merged and built into a menu bar.

#include "bench_application.h"

#include "studio/gui/create_node_menu.h"
#include "studio/gui/menu_factory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>

namespace krel {

namespace bench_create_node_menu {

// 300 kinds over two category levels, added in an order unlike the shown
// one, as a registry adds them.
void fill(CreateNodeMenu& menu, int kinds)
{
    for (int i = 0; i < kinds; ++i) {
        const int k = (i * 7919) % kinds;
        const QByteArray domain = "domain." + QByteArray::number(k % 3);
        const QByteArray role = "role." + QByteArray::number((k / 3) % 8);
        menu.addNode("krel.bench.node." + QByteArray::number(k), {domain, role});
    }
}

void BM_CreateNodeMenuBuild(benchmark::State& state)
{
    bench::ensureApplication();
    const int kinds = int(state.range(0));
    for (auto _ : state) {
        CreateNodeMenu menu{QString(), QByteArray()};
        fill(menu, kinds);
        benchmark::DoNotOptimize(menu.actions().size());
    }
    state.SetItemsProcessed(state.iterations() * kinds);
}
BENCHMARK(BM_CreateNodeMenuBuild)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_CreateNodeMenuBuildAndShow(benchmark::State& state)
{
    bench::ensureApplication();
    const int kinds = int(state.range(0));
    for (auto _ : state) {
        CreateNodeMenu menu{QString(), QByteArray()};
        fill(menu, kinds);
        menu.popup(QPoint(10, 10));
        // Opening the first category lays out and shows a nested level too.
        QMenu* first = menu.actions().first()->menu();
        first->popup(QPoint(200, 10));
        QCoreApplication::processEvents();
        if (!menu.isVisible() || !first->isVisible())
            state.SkipWithError("the menu was not shown");
        first->hide();
        menu.hide();
    }
    state.SetItemsProcessed(state.iterations() * kinds);
}
BENCHMARK(BM_CreateNodeMenuBuildAndShow)->Arg(300)->Unit(benchmark::kMillisecond);

// A menu file with `menus` menus of 20 entries each under one menu bar,
// read twice (a second file defining the same ids merges into the first).
QJsonDocument menuDocument(int menus)
{
    QJsonArray roots;
    QJsonArray bar;
    for (int m = 0; m < menus; ++m) {
        QJsonArray entries;
        for (int e = 0; e < 20; ++e) {
            if (e % 5 == 4)
                entries.append(QJsonObject{{"type", "divider"}});
            else
                entries.append(QJsonObject{{"type", "placeholder"},
                                           {"id", QStringLiteral("krel.bench.entry.%1.%2").arg(m).arg(e)},
                                           {"text", QStringLiteral("Entry %1").arg(e)}});
        }
        bar.append(QJsonObject{{"type", "menu"}, {"id", QStringLiteral("krel.bench.menu.%1").arg(m)}, {"items", entries}});
    }
    roots.append(QJsonObject{{"type", "menubar"}, {"id", "krel.bench.root"}, {"items", bar}});
    return QJsonDocument(QJsonObject{{"menus", roots}});
}

void BM_MenuFileReadAndBuild(benchmark::State& state)
{
    bench::ensureApplication();
    const QJsonDocument document = menuDocument(int(state.range(0)));
    for (auto _ : state) {
        MenuFactory menus;
        menus.parseMenuJson(document, true);
        menus.parseMenuJson(document, true);
        QMenuBar bar;
        menus.populateMenuBar(&bar, "krel.bench.root", nullptr);
        if (bar.actions().size() != int(state.range(0)))
            state.SkipWithError("the menu bar was not built");
    }
}
BENCHMARK(BM_MenuFileReadAndBuild)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace bench_create_node_menu

} // namespace krel
