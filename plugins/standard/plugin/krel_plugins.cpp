/*
 * Gives the plug-in its name, description and id, and on initialize registers the resources, then
 * the rows, on itself. The context is not used, and initialize reports success in every case.
 */
#include "plugins/standard/plugin/krel_plugins.h"

#include "plugins/standard/plugin/registration_table.h"

namespace krel::standard {

KrelPlugins::KrelPlugins()
    : DescribedPlugin({QStringLiteral("Core Plugins"),
                       QStringLiteral("Adds the core functionality of the application to Brevancor."),
                       QStringLiteral("krel.core.plugins")})
{
}

KrelPlugins::~KrelPlugins() = default;

bool KrelPlugins::initialize(const PluginContext& context)
{
    Q_UNUSED(context)
    registerStandardResources();
    registerStandardRows(*this);
    return true;
}

QHash<QString, QString> KrelPlugins::licenses() const
{
    // Maps a component's name to the relative path of its licence text.
    return {{QStringLiteral("Fast Noise"), QStringLiteral("license/fastnoise-license.txt")}};
}

} // namespace krel::standard
