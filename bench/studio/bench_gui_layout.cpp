// Restoring a window layout of 10 panels in 2 windows: reading the file,
// building both windows with their docks and applying the saved states,
// as the start of the program does with "startup.layout".

#include "bench/studio/bench_application.h"
#include "studio/gui/default_panel.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/main_window.h"
#include "studio/plugins/plugin_factory.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace bench_gui_layout {

// Saves a layout from one GuiManager and times a second one restoring it from the file. The first
// manager lives in an inner scope and is gone before the second is made, so the file is all that
// passes between them. The same manager restores in every iteration, so later rounds start from
// the windows left by the round before.
void RestoreTenPanelsInTwoWindows(benchmark::State& state)
{
    krel::bench::ensureApplication();
    // Static, so the installed pointer stays valid after the function returns.
    static krel::PluginFactory registry;
    krel::PluginFactory::install(&registry);
    registry.setFallbackPanel([](const QByteArray& id) { return new krel::DefaultPanel(id); });
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("startup.layout"));
    {
        krel::GuiManager gui;
        for (int i = 0; i < 2; ++i) {
            auto* window = new krel::Window(nullptr, nullptr);
            gui.addWindow(window);
        }
        const Qt::DockWidgetArea areas[] = {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea,
                                            Qt::BottomDockWidgetArea, Qt::RightDockWidgetArea};
        for (int i = 0; i < 10; ++i) {
            krel::Panel* panel = gui.createPanel("krel.bench.panel." + QByteArray::number(i));
            // Panels 0 to 4 go to window 0 and 5 to 9 to window 1; panel 7, for example, docks at
            // the top of window 1.
            gui.windowAtIndex(unsigned(i / 5))->addPanel(panel, areas[i % 5]);
        }
        if (!gui.saveLayout(path)) {
            state.SkipWithError("the layout could not be written");
            return;
        }
    }
    krel::GuiManager gui;
    for (auto _ : state) {
        if (!gui.restoreLayout(path)) {
            state.SkipWithError("the layout did not read back");
            break;
        }
        // Events posted by the restore are handled inside the timed loop, so their cost counts.
        QCoreApplication::processEvents();
    }
    gui.destroyInterface();
    krel::PluginFactory::install(nullptr);
}
BENCHMARK(RestoreTenPanelsInTwoWindows)->Unit(benchmark::kMillisecond);

} // namespace bench_gui_layout
