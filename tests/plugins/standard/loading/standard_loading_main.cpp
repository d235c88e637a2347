// The loading tests run inside the real application object, started on a
// copy of the program folder whose extensions folder holds the built
// standard module, as a user installs it.

#include "studio/widgets/widget_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace krel::test {
namespace standard_loading_main {

bool installModule(const QString& programDir)
{
    const QString source = QStringLiteral(KREL_STANDARD_PLUGIN_DIR);
    const QString target = programDir + QStringLiteral("/extensions/libkrel-standard");
    if (!QDir().mkpath(target + QStringLiteral("/lang")) || !QDir().mkpath(target + QStringLiteral("/license")))
        return false;
    for (const char* name : {"libkrel-standard.so", "lang/en.json", "license/fastnoise-license.txt",
                             "settings.json"}) {
        const QString to = target + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(to);
        if (!QFile::copy(source + QLatin1Char('/') + QLatin1String(name), to))
            return false;
    }
    return true;
}

} // namespace standard_loading_main
} // namespace krel::test

int krelRunTests(int& argc, char** argv)
{
    // The child runs in the program copy, whose extensions folder the
    // parent emptied: the module goes in before the application starts.
    if (!qEnvironmentVariableIsEmpty(krel::test::widgetChildVariable())
        && !krel::test::standard_loading_main::installModule(
            QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath())) {
        std::fprintf(stderr, "the module could not be installed\n");
        return 2;
    }
    return krel::test::runWidgetTests(argc, argv);
}
