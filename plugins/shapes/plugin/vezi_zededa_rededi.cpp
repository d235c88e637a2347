#include "plugins/shapes/plugin/vezi_zededa_rededi.h"

#include "plugins/shapes/plugin/registration_tables.h"

#include "studio/plugins/plugin_factory.h"

namespace krel::shapes {

bool VeziZededaRededi::initialize(const PluginContext&)
{
    registerShapes(*this, PluginFactory::installed());
    return true;
}

QVersionNumber VeziZededaRededi::version()
{
    return QVersionNumber(1, 0, 2);
}

QVersionNumber VeziZededaRededi::minimumHostVersion()
{
    return QVersionNumber(1, 0, 2);
}

QString VeziZededaRededi::name()
{
    return QStringLiteral("Vudura Zazurur");
}

QString VeziZededaRededi::description()
{
    return QStringLiteral("Adds the sweet vector goodness to Brevancor");
}

QString VeziZededaRededi::id()
{
    return QStringLiteral("krel.plugins.virudi");
}

QHash<QString, QString> VeziZededaRededi::licenses() const
{
    return {};
}

} // namespace krel::shapes
