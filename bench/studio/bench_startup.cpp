// Start-up to the first shown main window, offscreen.
//
// Each iteration starts a fresh process in a private copy of the program
// folder (this benchmark's executable, linked there, plays the program):
// it creates the application object, initialises it with the program's
// style sheets, launches the interface and reports on stdout once the main
// window is shown. The time runs from starting the process to that report,
// so it includes loading the libraries, as a user's start does. The first,
// untimed run seeds the application-data folder; timed runs are later
// starts.

#include "studio/gui/krel_core.h"
#include "studio/core/resource_manager.h"
#include "studio/gui/gui_manager.h"
#include "tests/support/child_process.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

namespace bench_startup {

QString sourceDir()
{
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..");
}

// The child: runs before main() when asked to, and never returns.
int childMain()
{
    const char* flag = std::getenv("KREL_BENCH_STARTUP_CHILD");
    if (!flag || !*flag)
        return 0;
    static char name[] = "Brevancor";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    int code = 1;
    {
        krel::KrelCore core(argc, argv);
        krel::ResourceManager resources;
        resources.addResource(sourceDir() + QStringLiteral("/resources/app/styles.css"), krel::Resource::StyleSheet);
        resources.addResource(sourceDir() + QStringLiteral("/resources/app/mac-styles.css"), krel::Resource::StyleSheet);
        core.init(resources);
        if (core.launchGui()) {
            QCoreApplication::processEvents();
            QMainWindow* window = core.gui()->mainWindow();
            if (window && window->isVisible()) {
                std::printf("shown\n");
                std::fflush(stdout);
                code = 0;
            }
        }
    }
    std::_Exit(code);
}

const int childRan = childMain();

const QString kChildVariable = QStringLiteral("KREL_BENCH_STARTUP_CHILD");

QString programDir()
{
    return QFileInfo(krel::test::executablePath()).absolutePath() + QStringLiteral("/../stage/bin");
}

// Seconds from starting the child to its report; negative on failure.
double runChild(const krel::test::ProgramSandbox& sandbox)
{
    QProcess process;
    process.setProcessEnvironment(sandbox.environment(kChildVariable, QStringLiteral("1")));
    QElapsedTimer timer;
    timer.start();
    process.start(sandbox.executable, QStringList());
    if (!process.waitForStarted(10000))
        return -1;
    QByteArray output;
    while (!output.contains("shown\n")) {
        if (!process.waitForReadyRead(30000))
            break;
        output += process.readAllStandardOutput();
    }
    const double seconds = timer.nsecsElapsed() * 1e-9;
    process.waitForFinished(30000);
    return output.contains("shown\n") ? seconds : -1;
}

void BM_StartupToFirstWindow(benchmark::State& state)
{
    krel::test::ProgramSandbox sandbox(programDir(), QStringLiteral("bench-startup"));
    if (!sandbox.valid || runChild(sandbox) < 0) {
        state.SkipWithError("the start-up child could not run");
        return;
    }
    for (auto _ : state) {
        const double seconds = runChild(sandbox);
        if (seconds < 0) {
            state.SkipWithError("the start-up child failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

BENCHMARK(BM_StartupToFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace bench_startup
