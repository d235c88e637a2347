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

#include "studio/core/krel_core.h"
#include "studio/editing/resource_manager.h"
#include "studio/gui/gui_manager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

QString sourceDir()
{
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..");
}

// The child: runs before main() when asked to, and never returns.
int runChild()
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

const int childRan = runChild();

bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(path, target))
            return false;
    }
    return true;
}

struct Sandbox {
    QTemporaryDir dir;
    QString program;
    QProcessEnvironment env;
    bool valid = false;

    Sandbox()
    {
        if (!dir.isValid())
            return;
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        const QString programDir = QFileInfo(exe).absolutePath() + QStringLiteral("/../stage/bin");
        program = dir.path() + QStringLiteral("/program");
        if (!copyTree(programDir, program))
            return;
        const QString target = program + QStringLiteral("/bench-startup");
        if (::link(QFile::encodeName(exe).constData(), QFile::encodeName(target).constData()) != 0
            && !QFile::copy(exe, target))
            return;
        program = target;
        const QString home = dir.path() + QStringLiteral("/home");
        QDir().mkpath(home + QStringLiteral("/.runtime"));
        QFile::setPermissions(home + QStringLiteral("/.runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KREL_BENCH_STARTUP_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString libs = QFileInfo(programDir + QStringLiteral("/../lib")).absoluteFilePath();
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), libs);
        valid = true;
    }

    // Seconds from starting the child to its report; negative on failure.
    double run() const
    {
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        process.start(program, QStringList());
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
};

void BM_StartupToFirstWindow(benchmark::State& state)
{
    Sandbox sandbox;
    if (!sandbox.valid || sandbox.run() < 0) {
        state.SkipWithError("the start-up child could not run");
        return;
    }
    for (auto _ : state) {
        const double seconds = sandbox.run();
        if (seconds < 0) {
            state.SkipWithError("the start-up child failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

BENCHMARK(BM_StartupToFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
