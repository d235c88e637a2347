// The loading and program tests run inside the real application object,
// started on a copy of the program folder whose extensions folder holds the
// built text module and the stand-in viewport module, as a user installs
// them.

#include "studio/widgets/widget_fixture.h"
#include "support/child_process.h"

#include <QFileInfo>

namespace krel::test {
namespace lettering_loading_main {

bool install(const QString& programDir, const QString& name, const QString& from)
{
    const QString target = programDir + QStringLiteral("/extensions/") + name;
    if (QFileInfo::exists(target + QLatin1Char('/') + name + QStringLiteral(".so")))
        return true;
    return copyTree(from, target);
}

} // namespace lettering_loading_main
} // namespace krel::test

int krelRunTests(int& argc, char** argv)
{
    using krel::test::lettering_loading_main::install;
    // The child runs in the program copy, whose extensions folder the
    // parent emptied: the modules go in before the application starts.
    if (!qEnvironmentVariableIsEmpty(krel::test::widgetChildVariable())) {
        const QString dir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
        if (!install(dir, QStringLiteral("libkrel-lettering"), QStringLiteral(KREL_LETTERING_PLUGIN_DIR))
            || !install(dir, QStringLiteral("libkrel-viewport"), QStringLiteral(KREL_VIEWPORT_PLUGIN_DIR))) {
            std::fprintf(stderr, "the modules could not be installed\n");
            return 2;
        }
    }
    return krel::test::runWidgetTests(argc, argv);
}
