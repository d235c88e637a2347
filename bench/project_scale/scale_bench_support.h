#pragma once
// What the big-document benchmarks share: a home of their own for
// settings, scratch files and the application's data, and the table that
// gives each timed step at every size with its growth.

#include "studio/commands/graph_builder.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/nodes/node_library_item.h"

#include "kernel/geometry/primitives.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>

namespace bench_scale_support {

// The kinds of the big documents' layers, one after another.
inline const QByteArray Kinds[] = {QByteArrayLiteral("krel.plugin.node.rectangle"),
                                   QByteArrayLiteral("krel.plugin.node.ellipse"),
                                   QByteArrayLiteral("krel.plugin.node.star")};

// The values a person would give the i-th shape (of kind `Kinds[i % 3]`):
// placed on a grid of 100 columns, each kind at its own size.
inline krel::GraphBuilder::Values valuesFor(int i)
{
    const auto at = [](double x, double y) { return QVariant::fromValue(krel::point_d(x, y)); };
    const double x = 20.0 + 40.0 * (i % 100);
    const double y = 20.0 + 40.0 * (i / 100);
    switch (i % 3) {
    case 0: return {{6, at(x, y)}, {7, 30.0}, {8, 20.0}};
    case 1: return {{5, at(x, y)}, {7, 15.0}, {8, 10.0}};
    default: return {{5, at(x, y)}, {6, 8.0}, {7, 16.0}, {8, 5}};
    }
}

// Points HOME and the XDG folders into `home` and draws offscreen.
// KREL_BENCH_KEEP_FILES leaves the folder (and the saved projects) in
// place, for a look at them in the program.
inline void useTemporaryHome(QTemporaryDir& home)
{
    if (qEnvironmentVariableIsSet("KREL_BENCH_KEEP_FILES")) {
        home.setAutoRemove(false);
        std::fprintf(stderr, "files are kept in %s\n", qPrintable(home.path()));
    }
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The open project's first library item holding a scene of kind `S`.
template <class S>
krel::NodeLibraryItem* firstSceneItem()
{
    krel::Project* project = krel::Project::current();
    if (!project)
        return nullptr;
    for (krel::LibraryItem* item : project->library()->items())
        if (auto* nodeItem = dynamic_cast<krel::NodeLibraryItem*>(item))
            if (dynamic_cast<S*>(nodeItem->node()))
                return nodeItem;
    return nullptr;
}

// That item's scene.
template <class S>
S* firstScene()
{
    krel::NodeLibraryItem* item = firstSceneItem<S>();
    return item ? static_cast<S*>(item->node()) : nullptr;
}

// Seconds of each step, by step name and then by size.
using StepTimes = std::map<std::string, std::map<int, double>>;

// Each step at every size in milliseconds, with the exponent of its growth
// between the two largest sizes (1 is linear; n log n from 3,000 to 10,000
// is about 1.15).
inline void printStepTable(const char* heading, int nameWidth, int decimals, const StepTimes& steps)
{
    if (steps.empty())
        return;
    std::fprintf(stdout, "\n%-*s size: ms ..., exponent between the two largest\n", nameWidth, heading);
    for (const auto& [step, times] : steps) {
        std::fprintf(stdout, "%-*s", nameWidth, step.c_str());
        for (const auto& [n, seconds] : times)
            std::fprintf(stdout, " %6d:%9.*f", n, decimals, seconds * 1000.0);
        if (times.size() >= 2) {
            auto last = std::prev(times.end());
            auto previous = std::prev(last);
            if (previous->second > 0.0 && last->second > 0.0)
                std::fprintf(stdout, " %9.2f", std::log(last->second / previous->second)
                                                    / std::log(double(last->first) / double(previous->first)));
        }
        std::fprintf(stdout, "\n");
    }
}

} // namespace bench_scale_support
