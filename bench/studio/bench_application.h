#pragma once
// The widget application the framework's benchmarks need: the registry holds
// menus and the library paints swatches. Made once, offscreen, and kept for
// the life of the process like the registry.

#include <QApplication>
#include <QtGlobal>

namespace krel::bench {

inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

// CTest's smoke run of a benchmark executable (KREL_BENCH_SMOKE set)
// measures smaller inputs, so that it stays quick under the sanitizers.
inline bool isSmokeRun()
{
    return qEnvironmentVariableIsSet("KREL_BENCH_SMOKE");
}

} // namespace krel::bench
