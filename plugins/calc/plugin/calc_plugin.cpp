// The parameter-node plug-in: node kinds that compute numbers, truth
// values and texts from other values, so that connections can drive other
// nodes' parameters.

#include "plugins/calc/plugin/calc_nodes.h"
#include "studio/plugins/described_plugin.h"
#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class KrelPluginParameterNodes : public DescribedPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    KrelPluginParameterNodes()
        : DescribedPlugin({QStringLiteral("Parameter Nodes"), QStringLiteral("Adds various parameter nodes."),
                           QStringLiteral("krel.core.parameter-nodes")})
    {
    }

    bool initialize(const PluginContext& context) override
    {
        Q_UNUSED(context)
        for (const NodeInformation& info : calcNodeInfos())
            registerNode(info);
        return true;
    }
};

} // namespace calc
} // namespace krel

#include "calc_plugin.moc"
