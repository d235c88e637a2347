// The parameter-node plug-in: node kinds that compute numbers, truth
// values and texts from other values, so that connections can drive other
// nodes' parameters.

#include "plugins/calc/calc_nodes.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/node_information.h"

#include <QObject>

class KrelPluginParameterNodes : public QObject, public krel::IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    bool initialize(const krel::PluginContext& context) override
    {
        Q_UNUSED(context)
        for (const krel::NodeInformation& info : krel::calcNodeInfos())
            registerNode(info);
        return true;
    }
    QVersionNumber version() override { return QVersionNumber(1, 0, 0); }
    QVersionNumber minimumHostVersion() override { return QVersionNumber(1, 0, 0); }
    QString name() override { return QStringLiteral("Parameter Nodes"); }
    QString description() override { return QStringLiteral("Adds various parameter nodes."); }
    QString id() override { return QStringLiteral("krel.core.parameter-nodes"); }
};

#include "calc_plugin.moc"
