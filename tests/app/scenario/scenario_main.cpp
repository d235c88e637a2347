// The whole job runs in sessions of the program. Started by CTest, the
// executable is the conductor: it starts a virtual X server, prepares a copy
// of the program folder with every built plug-in and a home folder, and runs
// itself once per session of the program as a child. A child restores the
// shared home folder (the test main gives every process a fresh one),
// starts the application as the program's own main does and runs its
// session's test inside the running event loop, so that quitting is the
// program's own quit.

#include "app/scenario/scenario_session.h"

#include "studio/gui/krel_core.h"
#include "studio/core/resource_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/tools/tool_manager.h"

#include "kernel/geometry/component.h"
#include "studio/core/core.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QTimer>

int qInitResources_resources();

namespace krel::test {
namespace scenario_main {

// The application as the program's main makes it, then the session's test
// while its event loop runs.
int runSession(int& argc, char** argv)
{
    qInitResources_resources();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    int code = 1;
    {
        KrelCore core(argc, argv);
        ResourceManager resources;
        resources.addResource(QStringLiteral(":/resources/styles.css"), Resource::StyleSheet);
        resources.addResource(QStringLiteral(":/resources/mac-styles.css"), Resource::StyleSheet);
        QFontDatabase::addApplicationFont(QStringLiteral(":/resources/fonts/Raleway-Medium.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/resources/fonts/Raleway-Bold.ttf"));
        core.init(resources);
        if (!core.launchGui())
            return 5;
        core::selection()->setSelectionMode(LayerComponent);
        core::tools()->activateTool("krel.plugin.tool.layer");
        QTimer::singleShot(0, &core, [&code] {
            code = RUN_ALL_TESTS();
            // A session that ended before its own quit (a failed check)
            // still ends the program.
            QCoreApplication::quit();
        });
        core.exec();
    }
    return code;
}

} // namespace scenario_main
} // namespace krel::test

int krelRunTests(int& argc, char** argv)
{
    if (krel::test::scenario::session() == 0) {
        QCoreApplication conductor(argc, argv);
        return RUN_ALL_TESTS();
    }
    if (!krel::test::scenario::restoreSharedHome()) {
        std::fprintf(stderr, "the shared home folder is not given\n");
        return 2;
    }
    return krel::test::scenario_main::runSession(argc, argv);
}
