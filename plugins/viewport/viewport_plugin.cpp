// The viewport plug-in's main object: it registers the viewport panel and
// the dope sheet and curve editor panels.

#include "plugins/viewport/curve_editor_panel.h"
#include "plugins/viewport/dope_sheet_panel.h"
#include "plugins/viewport/viewport_panel.h"

#include "studio/commands/create_panel_command.h"
#include "studio/gui/krel_core.h"
#include "studio/plugins/described_plugin.h"
#include "studio/plugins/plugin_factory.h"

namespace krel {
namespace viewport {

class ViewportPlugin : public DescribedPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    // The host's oldest version is left open: any host may load it.
    ViewportPlugin()
        : DescribedPlugin({QStringLiteral("Viewport"), QStringLiteral("The panel that shows a viewport"),
                           QStringLiteral("krel.viewport"), {1, 0, 0}, {0, 0, 0}})
    {
    }

    bool initialize(const PluginContext&) override
    {
        PluginFactory* registry = PluginFactory::current();
        if (!registry)
            return false;
        registry->registerPluginPanel(ViewportPanel::PanelId, [] { return new ViewportPanel(); });
        // The parameter menu opens these two in windows of their own.
        registry->registerPluginPanel(DopeSheetPanel::PanelId, [] { return new DopeSheetPanel(); });
        registry->registerPluginPanel(CurveEditorPanel::PanelId, [] { return new CurveEditorPanel(); });
        // The Window menu opens them too, as it opens every other panel; a
        // viewport closed by mistake comes back from there.
        registerPanelCommand(registry, "krel.plugin.command.create_viewport_panel", ViewportPanel::PanelId);
        registerPanelCommand(registry, "krel.plugin.command.create_dope_sheet_panel", DopeSheetPanel::PanelId);
        registerPanelCommand(registry, "krel.plugin.command.create_curve_editor_panel", CurveEditorPanel::PanelId);
        return true;
    }
    static void registerPanelCommand(PluginFactory* registry, const QByteArray& id, const QByteArray& panel)
    {
        registry->registerPluginCommand(id, [id, panel](CommandContainer* container) -> Command* {
            auto* command = new CreatePanelCommand(container, id);
            command->setArguments({{QStringLiteral("panelId"), QString::fromLatin1(panel)}});
            return command;
        });
    }
};

} // namespace viewport
} // namespace krel

#include "viewport_plugin.moc"
