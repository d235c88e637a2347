#include "core_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace krel::test {

CoreSandbox::CoreSandbox()
    : ProgramSandbox(QStringLiteral(KREL_PROGRAM_DIR), QFileInfo(executablePath()).fileName(),
                     QString::fromLocal8Bit(qgetenv("KREL_TEST_HOME_ROOT")))
{
    appData = home + QStringLiteral("/.local/share/BrevancorSystems/Brevancor");
    config = home + QStringLiteral("/.config/BrevancorSystems/Brevancor.conf");
    // The program folder of the build holds the program itself; the child
    // is this test executable instead.
    QFile::remove(program + QStringLiteral("/Brevancor"));
    // The plug-ins the build ships are no part of the scenarios: each test
    // installs the ones it loads.
    QDir(program + QStringLiteral("/extensions")).removeRecursively();
    QDir().mkpath(program + QStringLiteral("/extensions"));
}

ScenarioResult runScenario(const CoreSandbox& sandbox, const QString& name, const QStringList& arguments)
{
    ScenarioResult result;
    if (!sandbox.valid) {
        result.output = QStringLiteral("sandbox could not be prepared");
        return result;
    }
    QProcess process;
    process.setProcessEnvironment(sandbox.environment(QStringLiteral("KREL_CORE_SCENARIO"), name));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(sandbox.root);
    process.start(sandbox.executable, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.output = QString::fromLocal8Bit(process.readAll()) + QStringLiteral("\n(timed out)");
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return result;
}

} // namespace krel::test

// ---- child side ------------------------------------------------------------

#include "core_scenarios.h"
#include "plugin_scenarios.h"

namespace {

struct ScenarioEntry {
    const char* name;
    krel::test::ScenarioFunction function;
};

#define KREL_SCENARIO_ENTRY(name) {#name, &krel::test::scenario_##name},
constexpr ScenarioEntry kScenarios[] = {KREL_CORE_SCENARIOS(KREL_SCENARIO_ENTRY)
                                            KREL_PLUGIN_SCENARIOS(KREL_SCENARIO_ENTRY)};
#undef KREL_SCENARIO_ENTRY

// Runs the scenario that the environment names, in place of the tests, and
// ends the process with its result. This happens while the program's static
// objects are being made, before main() creates the tests' own
// application object.
int runChildScenario()
{
    const char* name = std::getenv("KREL_CORE_SCENARIO");
    if (!name || !*name)
        return 0;
    std::vector<char*>& argv = krel::test::childArguments();
    int argc = int(argv.size()) - 1;

    int code = 100;
    for (const ScenarioEntry& entry : kScenarios) {
        if (std::strcmp(entry.name, name) == 0) {
            code = entry.function(argc, argv.data());
            break;
        }
    }
    if (code == 100)
        std::fprintf(stderr, "unknown scenario %s\n", name);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

const int childScenarioRan = runChildScenario();

} // namespace
