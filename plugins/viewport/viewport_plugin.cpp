// The viewport plug-in's main object. The canvas needs no registration of
// its own yet: the panel that places it in the GUI comes later.

#include "studio/plugins/iplugin.h"

#include <QObject>

namespace krel {

class ViewportPlugin : public QObject, public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    bool initialize(const PluginContext&) override { return true; }
    QVersionNumber version() override { return QVersionNumber(1, 0, 0); }
    QString name() override { return QStringLiteral("Viewport"); }
    QString description() override { return QStringLiteral("The canvas that shows a viewport"); }
    QString id() override { return QStringLiteral("krel.viewport"); }
};

} // namespace krel

#include "viewport_plugin.moc"
