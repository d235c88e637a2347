#pragma once
// The rows-and-columns overlay and the overlay manager in the real
// application: a 300 by 300 vector scene is the active graph and shows on
// the stand-in canvas, which is the program's active viewport. The overlay
// and the panel are registered through their rows of the plug-in's table,
// so the registry makes them as the program does.

#include "plugins/standard/overlays/rows_and_columns_overlay.h"
#include "plugins/standard/panels/overlay_manager.h"
#include "plugins/standard/plugin/krel_plugins.h"
#include "plugins/standard/plugin/registration_table.h"
#include "plugins/viewport/viewport_canvas.h"

#include "studio/command_manager/program_scene_support.h"
#include "studio/widgets/widget_fixture.h"

#include "studio/evaluation/scene_cache.h"
#include "studio/gui/gui_manager.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/viewport/viewport_controller.h"
#include "studio/viewport/viewport_layer.h"

#include <QTest>

#include <memory>

namespace krel::test {
using namespace krel::standard;

class OverlayTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        static bool registered = false;
        if (!registered) {
            registered = true;
            KrelPlugins plugin;
            for (const StandardRow& row : standardRows()) {
                const QByteArray id(row.id);
                if (row.registerRow
                    && (id == "krel.plugin.overlay.rows_and_columns" || id == "krel.panel.overlay_manager"))
                    row.registerRow(plugin);
            }
        }
        m_scene = openSceneItem([] { return new GraphicScene(); }, 300, 300);
    }

    void TearDown() override
    {
        if (core().gui())
            core().gui()->setActiveViewport(nullptr);
        canvases.clear();
        settle();
        WidgetTest::TearDown();
    }

    // A canvas showing the scene at `scale` with the scene origin at
    // `origin`, snapping on and pixel snapping off; the program's active
    // viewport unless `activate` is false.
    ViewportController* showCanvas(double scale = 1.0, const QPoint& origin = QPoint(40, 30), bool activate = true)
    {
        auto canvas = std::make_unique<viewport::ViewportCanvas>();
        canvas->resize(500, 400);
        canvas->show();
        if (!QTest::qWaitForWindowExposed(canvas.get()))
            return nullptr;
        canvas->showScene(dynamic_cast<SceneCache*>(core().cache()), GraphAddress());
        ViewportController* c = canvas->controller();
        c->setIsSnapEnabled(true);
        c->setPixelSnapEnabled(false);
        setViewOrigin(c, origin, scale);
        canvases.push_back(std::move(canvas));
        if (activate && core().gui())
            core().gui()->setActiveViewport(c);
        settle();
        return c;
    }

    // The overlay as the registry makes it, initialised.
    RowsAndColumnsOverlay* makeOverlay()
    {
        ViewportLayer* layer = PluginFactory::current()->createViewportLayer(RowsAndColumnsOverlay::TypeName);
        auto* overlay = qobject_cast<RowsAndColumnsOverlay*>(layer);
        if (!overlay) {
            delete layer;
            return nullptr;
        }
        overlay->init();
        return overlay;
    }

    Scene* m_scene = nullptr;
    std::vector<std::unique_ptr<viewport::ViewportCanvas>> canvases;
};

} // namespace krel::test
