// The loading tests run inside the real application object, started on a
// copy of the program folder whose extensions folder holds the built
// standard module, as a user installs it.

#include "studio/widgets/widget_fixture.h"
#include "support/child_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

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
    // The module's pictures come with it (the layer and palette editors' icons).
    return copyTree(source + QStringLiteral("/icons"), target + QStringLiteral("/icons"));
}

// A module the tests need beside the standard one, copied as built.
bool installBeside(const QString& programDir, const QString& name, const QString& from)
{
    const QString target = programDir + QStringLiteral("/extensions/") + name;
    if (QFileInfo::exists(target + QLatin1Char('/') + name + QStringLiteral(".so")))
        return true;
    return copyTree(from, target);
}

bool installModules(const QString& programDir)
{
    if (!installModule(programDir))
        return false;
#ifdef KREL_VIEWPORT_PLUGIN_DIR
    if (!installBeside(programDir, QStringLiteral("libkrel-viewport"), QStringLiteral(KREL_VIEWPORT_PLUGIN_DIR)))
        return false;
#endif
#ifdef KREL_SHAPES_PLUGIN_DIR
    if (!installBeside(programDir, QStringLiteral("libkrel-shapes"), QStringLiteral(KREL_SHAPES_PLUGIN_DIR)))
        return false;
#endif
#ifdef KREL_PIXELS_PLUGIN_DIR
    if (!installBeside(programDir, QStringLiteral("libkrel-pixels"), QStringLiteral(KREL_PIXELS_PLUGIN_DIR)))
        return false;
#endif
    return true;
}

QStringList& messages()
{
    static QStringList logged;
    return logged;
}

QtMessageHandler& passOn()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

// Keeps every message of the run, start-up included, and prints it as
// before.
void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    messages().append(text);
    if (passOn())
        passOn()(type, context, text);
}

// What the program logged so far, from before the plug-ins loaded.
const QStringList& loggedMessages()
{
    return messages();
}

} // namespace standard_loading_main
} // namespace krel::test

int krelRunTests(int& argc, char** argv)
{
    // The child runs in the program copy, whose extensions folder the
    // parent emptied: the module goes in before the application starts.
    if (!qEnvironmentVariableIsEmpty(krel::test::widgetChildVariable())
        && !krel::test::standard_loading_main::installModules(
            QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath())) {
        std::fprintf(stderr, "the module could not be installed\n");
        return 2;
    }
    krel::test::standard_loading_main::passOn() =
        qInstallMessageHandler(&krel::test::standard_loading_main::keepMessage);
    return krel::test::runWidgetTests(argc, argv);
}
