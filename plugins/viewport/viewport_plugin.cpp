// The viewport plug-in's main object: it registers the viewport panel and
// the dope sheet and curve editor panels.

#include "plugins/viewport/curve_editor_panel.h"
#include "plugins/viewport/dope_sheet_panel.h"
#include "plugins/viewport/viewport_panel.h"

#include "studio/core/krel_core.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/plugin_factory.h"

#include <QObject>

namespace krel {

class ViewportPlugin : public QObject, public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    bool initialize(const PluginContext& context) override
    {
        PluginFactory* registry = context.application ? context.application->plugins() : PluginFactory::current();
        if (!registry)
            return false;
        registry->registerPluginPanel(ViewportPanel::PanelId, [] { return new ViewportPanel(); });
        // The parameter menu opens these two in windows of their own.
        registry->registerPluginPanel(DopeSheetPanel::PanelId, [] { return new DopeSheetPanel(); });
        registry->registerPluginPanel(CurveEditorPanel::PanelId, [] { return new CurveEditorPanel(); });
        return true;
    }
    QVersionNumber version() override { return QVersionNumber(1, 0, 0); }
    QString name() override { return QStringLiteral("Viewport"); }
    QString description() override { return QStringLiteral("The panel that shows a viewport"); }
    QString id() override { return QStringLiteral("krel.viewport"); }
};

} // namespace krel

#include "viewport_plugin.moc"
