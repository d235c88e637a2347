// The viewport tests run inside the real application object, started on a
// copy of the program folder whose extensions folder holds the built
// viewport module and the vector module (the demo project's kinds), as a
// user installs them. The program's default layout docks the viewport
// panel, so the main window shows one from the start.

#include "studio/widgets/widget_fixture.h"
#include "support/child_process.h"

#include <QDir>
#include <QFileInfo>

namespace krel::test {
namespace viewport_main {

bool installModule(const QString& programDir, const QString& name, const QString& from)
{
    const QString target = programDir + QStringLiteral("/extensions/") + name;
    // A run started from inside the tests finds the module in place.
    if (QFileInfo::exists(target + QLatin1Char('/') + name + QStringLiteral(".so")))
        return true;
    return copyTree(from, target);
}

bool installModules(const QString& programDir)
{
    return installModule(programDir, QStringLiteral("libkrel-viewport"), QStringLiteral(KREL_VIEWPORT_PLUGIN_DIR))
           && installModule(programDir, QStringLiteral("libkrel-shapes"), QStringLiteral(KREL_SHAPES_PLUGIN_DIR));
}

} // namespace viewport_main
} // namespace krel::test

int krelRunTests(int& argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty(krel::test::widgetChildVariable())
        && !krel::test::viewport_main::installModules(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath())) {
        std::fprintf(stderr, "the modules could not be installed\n");
        return 2;
    }
    return krel::test::runWidgetTests(argc, argv);
}
