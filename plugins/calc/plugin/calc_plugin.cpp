// The parameter-node plug-in: node kinds that compute numbers, truth
// values and texts from other values, so that connections can drive other
// nodes' parameters.

#include "plugins/calc/plugin/calc_nodes.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/node_information.h"

#include <QObject>

namespace krel {
namespace calc {

class KrelPluginParameterNodes : public QObject, public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    bool initialize(const PluginContext& context) override
    {
        Q_UNUSED(context)
        for (const NodeInformation& info : calcNodeInfos())
            registerNode(info);
        return true;
    }
    QVersionNumber version() override { return QVersionNumber(1, 0, 0); }
    QVersionNumber minimumHostVersion() override { return QVersionNumber(1, 0, 0); }
    QString name() override { return QStringLiteral("Parameter Nodes"); }
    QString description() override { return QStringLiteral("Adds various parameter nodes."); }
    QString id() override { return QStringLiteral("krel.core.parameter-nodes"); }
};

} // namespace calc
} // namespace krel

#include "calc_plugin.moc"
