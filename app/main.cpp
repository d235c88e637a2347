// Brevancor: starts the application object, its interface and the event loop.

#include "app/message_log.h"
#include "app/termination_signals.h"

#include "studio/core/auto_updater.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/core/resource_manager.h"
#include "studio/tools/tool_manager.h"

#include <QFontDatabase>
#include <QSurfaceFormat>

int qInitResources_resources();

int main(int argc, char** argv)
{
    qSetMessagePattern(QStringLiteral("%{function} [%{line}] %{message}"));
    qInitResources_resources();

    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);

    [[maybe_unused]] CocoaInitializer initializer;
    SparkleAutoUpdater updater(SparkleAutoUpdater::defaultFeedUrl());
    if (updater.isAutomaticCheckForUpdates())
        updater.backgroundCheckForUpdates();

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    // Nothing in the program draws with OpenGL: windows are plain raster
    // surfaces, so neither a share context nor an OpenGL visual is made and
    // no OpenGL driver is loaded at start-up.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);

    int exitCode = 0;
    {
        krel::KrelCore core(argc, argv);
        // From here on a termination signal waits for the event loop and
        // then quits the normal way.
        TerminationSignals terminationSignals;
        const QStringList arguments = QCoreApplication::arguments();
        if (argumentsRequestLog(arguments))
            qInstallMessageHandler(messageHander);

        krel::ResourceManager resources;
        resources.addResource(QStringLiteral(":/resources/styles.css"), krel::Resource::StyleSheet);
        resources.addResource(QStringLiteral(":/resources/mac-styles.css"), krel::Resource::StyleSheet);

        QFontDatabase::addApplicationFont(QStringLiteral(":/resources/fonts/Raleway-Medium.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/resources/fonts/Raleway-Bold.ttf"));

        core.init(resources);
        if (!core.launchGui()) {
            QCoreApplication::quit();
        } else {
            krel::core::selection()->setSelectionMode(krel::LayerComponent);
            krel::core::tools()->activateTool("krel.plugin.tool.layer");
            core.loadFromArguments(arguments);
            exitCode = core.exec();
        }
    }
    return exitCode;
}
