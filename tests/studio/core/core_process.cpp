#include "core_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

namespace krel::test {

namespace {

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

QString executablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

CoreSandbox::CoreSandbox()
{
    QByteArray base = qgetenv("KREL_TEST_HOME_ROOT");
    const QString parent = base.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(base);
    QDir().mkpath(parent);
    QTemporaryDir folder(parent + QStringLiteral("/core-XXXXXX"));
    if (!folder.isValid())
        return;
    folder.setAutoRemove(false);
    root = folder.path();
    program = root + QStringLiteral("/program");
    home = root + QStringLiteral("/home");
    appData = home + QStringLiteral("/.local/share/BrevancorSystems/Brevancor");
    config = home + QStringLiteral("/.config/BrevancorSystems/Brevancor.conf");
    QDir().mkpath(home + QStringLiteral("/.config"));
    QDir().mkpath(home + QStringLiteral("/.local/share"));
    QDir().mkpath(home + QStringLiteral("/.cache"));
    QDir().mkpath(home + QStringLiteral("/.runtime"));
    QFile::setPermissions(home + QStringLiteral("/.runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!copyTree(QStringLiteral(KREL_PROGRAM_DIR), program))
        return;
    QDir().mkpath(program + QStringLiteral("/extensions"));
    // The program folder of the build holds the program itself; the child
    // is this test executable instead.
    QFile::remove(program + QStringLiteral("/Brevancor"));
    const QString exe = executablePath();
    const QString target = program + QLatin1Char('/') + QFileInfo(exe).fileName();
    if (::link(QFile::encodeName(exe).constData(), QFile::encodeName(target).constData()) != 0
        && !QFile::copy(exe, target))
        return;
    valid = true;
}

CoreSandbox::~CoreSandbox()
{
    if (!root.isEmpty())
        QDir(root).removeRecursively();
}

ScenarioResult runScenario(const CoreSandbox& sandbox, const QString& name, const QStringList& arguments)
{
    ScenarioResult result;
    if (!sandbox.valid) {
        result.output = QStringLiteral("sandbox could not be prepared");
        return result;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KREL_CORE_SCENARIO"), name);
    env.insert(QStringLiteral("HOME"), sandbox.home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), sandbox.home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), sandbox.home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), sandbox.home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sandbox.home + QStringLiteral("/.runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString libs = QFileInfo(QStringLiteral(KREL_PROGRAM_DIR "/../lib")).absoluteFilePath();
    const QString previous = env.value(QStringLiteral("LD_LIBRARY_PATH"));
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), previous.isEmpty() ? libs : libs + QLatin1Char(':') + previous);

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(sandbox.root);
    const QString exe = sandbox.program + QLatin1Char('/') + QFileInfo(executablePath()).fileName();
    process.start(exe, arguments);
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

namespace {

struct ScenarioEntry {
    const char* name;
    krel::test::ScenarioFunction function;
};

#define KREL_SCENARIO_ENTRY(name) {#name, &krel::test::scenario_##name},
constexpr ScenarioEntry kScenarios[] = {KREL_CORE_SCENARIOS(KREL_SCENARIO_ENTRY)};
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
    static std::string cmdline;
    {
        FILE* file = std::fopen("/proc/self/cmdline", "rb");
        if (file) {
            char buffer[4096];
            size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                cmdline.append(buffer, n);
            std::fclose(file);
        }
    }
    static std::vector<char*> argv;
    for (size_t at = 0; at < cmdline.size();) {
        argv.push_back(&cmdline[at]);
        at = cmdline.find('\0', at);
        if (at == std::string::npos)
            break;
        ++at;
    }
    if (argv.empty())
        argv.push_back(const_cast<char*>("core"));
    int argc = int(argv.size());
    argv.push_back(nullptr);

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
