// The layout plug-in's main object: it registers the layout bolts.

#include "plugins/layout/layout_bolt_kinds.h"

#include "studio/gui/krel_core.h"
#include "studio/plugins/described_plugin.h"
#include "studio/plugins/plugin_factory.h"

namespace krel {
namespace layout {

// Construction only hands descriptive strings to the base class; the bolts are registered in
// initialize.
class KrelPluginBolts : public DescribedPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    KrelPluginBolts()
        : DescribedPlugin({QStringLiteral("Layer Bolts"), QStringLiteral("Adds various bolts."),
                           QStringLiteral("krel.core.bolts")})
    {
    }

    // The context is not used: the registry is taken from the factory that is current at the time
    // of the call.
    bool initialize(const PluginContext&) override
    {
        PluginFactory* registry = PluginFactory::current();
        if (registry)
            registerLayoutBolts(*registry);
        // Success is reported even when there is no current factory; in that case no bolt has been
        // registered.
        return true;
    }
};

} // namespace layout
} // namespace krel

#include "krel_plugin_bolts.moc"
