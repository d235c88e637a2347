#include "plugins/standard/plugin/krel_plugins.h"

#include "plugins/standard/plugin/registration_table.h"

namespace krel::standard {

KrelPlugins::~KrelPlugins() = default;

bool KrelPlugins::initialize(const PluginContext& context)
{
    Q_UNUSED(context)
    registerStandardResources();
    registerStandardRows(*this);
    return true;
}

QVersionNumber KrelPlugins::version()
{
    return QVersionNumber(1, 0, 0);
}

QVersionNumber KrelPlugins::minimumHostVersion()
{
    return QVersionNumber(1, 0, 0);
}

QString KrelPlugins::name()
{
    return QStringLiteral("Core Plugins");
}

QString KrelPlugins::description()
{
    return QStringLiteral("Adds the core functionality of the application to Brevancor.");
}

QString KrelPlugins::id()
{
    return QStringLiteral("krel.core.plugins");
}

QHash<QString, QString> KrelPlugins::licenses() const
{
    return {{QStringLiteral("Fast Noise"), QStringLiteral("license/fastnoise-license.txt")}};
}

} // namespace krel::standard
