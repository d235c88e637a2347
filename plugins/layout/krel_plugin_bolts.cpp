// The layout plug-in's main object: it registers the layout bolts.

#include "plugins/layout/layout_bolt_kinds.h"

#include "studio/gui/krel_core.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/plugin_factory.h"

#include <QObject>

namespace krel {
namespace layout {

class KrelPluginBolts : public QObject, public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    bool initialize(const PluginContext&) override
    {
        PluginFactory* registry = PluginFactory::current();
        if (registry)
            registerLayoutBolts(*registry);
        return true;
    }
    QVersionNumber version() override { return QVersionNumber(1, 0, 0); }
    QVersionNumber minimumHostVersion() override { return QVersionNumber(1, 0, 0); }
    QString name() override { return QStringLiteral("Layer Bolts"); }
    QString description() override { return QStringLiteral("Adds various bolts."); }
    QString id() override { return QStringLiteral("krel.core.bolts"); }
};

} // namespace layout
} // namespace krel

#include "krel_plugin_bolts.moc"
