// The interface tests run inside the real application object, started on a
// copy of the program folder whose extensions folder holds every built
// plug-in, as a user installs them: what a person can reach and read is
// what all of them add together.

#include "studio/widgets/widget_fixture.h"
#include "support/child_process.h"

#include <QDir>
#include <QFileInfo>

namespace krel::test {
namespace interface_main {

bool installModules(const QString& programDir)
{
    const QDir built(QStringLiteral(KREL_EXTENSIONS_DIR));
    const QStringList modules = QStringLiteral(KREL_INTERFACE_MODULES).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (modules.isEmpty())
        return false;
    for (const QString& name : modules) {
        const QString target = programDir + QStringLiteral("/extensions/") + name;
        if (QFileInfo::exists(target + QLatin1Char('/') + name + QStringLiteral(".so")))
            continue;
        if (!copyTree(built.filePath(name), target))
            return false;
    }
    return true;
}

} // namespace interface_main
} // namespace krel::test

int krelRunTests(int& argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty(krel::test::widgetChildVariable())) {
        const QString dir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
        if (!krel::test::interface_main::installModules(dir)) {
            std::fprintf(stderr, "the modules could not be installed\n");
            return 2;
        }
    }
    return krel::test::runWidgetTests(argc, argv);
}
