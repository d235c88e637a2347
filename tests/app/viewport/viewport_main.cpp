// The viewport tests run inside the real application object, started on a
// copy of the program folder whose extensions folder holds the built
// viewport module, as a user installs it. The program's default layout
// docks the viewport panel, so the main window shows one from the start.

#include "studio/widgets/widget_fixture.h"
#include "support/child_process.h"

#include <QDir>
#include <QFileInfo>

namespace krel::test {
namespace viewport_main {

bool installModule(const QString& programDir)
{
    const QString target = programDir + QStringLiteral("/extensions/libkrel-viewport");
    // A run started from inside the tests finds the module in place.
    if (QFileInfo::exists(target + QStringLiteral("/libkrel-viewport.so")))
        return true;
    return copyTree(QStringLiteral(KREL_VIEWPORT_PLUGIN_DIR), target);
}

} // namespace viewport_main
} // namespace krel::test

int krelRunTests(int& argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty(krel::test::widgetChildVariable())
        && !krel::test::viewport_main::installModule(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath())) {
        std::fprintf(stderr, "the module could not be installed\n");
        return 2;
    }
    return krel::test::runWidgetTests(argc, argv);
}
