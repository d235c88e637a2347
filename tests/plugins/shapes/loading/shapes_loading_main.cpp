// The vector plug-in's program tests run inside the real application
// object, started on a copy of the program folder whose extensions folder
// holds the built vector module and the stand-in viewport module, as a
// user installs them.

#include "studio/widgets/widget_fixture.h"
#include "support/child_process.h"

#include <QFileInfo>

namespace krel::test {
namespace shapes_loading_main {

bool install(const QString& programDir, const QString& name, const QString& from)
{
    const QString target = programDir + QStringLiteral("/extensions/") + name;
    if (QFileInfo::exists(target + QLatin1Char('/') + name + QStringLiteral(".so")))
        return true;
    return copyTree(from, target);
}

} // namespace shapes_loading_main
} // namespace krel::test

int krelRunTests(int& argc, char** argv)
{
    using krel::test::shapes_loading_main::install;
    if (!qEnvironmentVariableIsEmpty(krel::test::widgetChildVariable())) {
        const QString dir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
        if (!install(dir, QStringLiteral("libkrel-shapes"), QStringLiteral(KREL_SHAPES_PLUGIN_DIR))
            || !install(dir, QStringLiteral("libkrel-viewport"), QStringLiteral(KREL_VIEWPORT_PLUGIN_DIR))) {
            std::fprintf(stderr, "the modules could not be installed\n");
            return 2;
        }
    }
    return krel::test::runWidgetTests(argc, argv);
}
