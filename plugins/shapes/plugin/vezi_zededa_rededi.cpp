/*
 * Registers the module's shapes with the installed plug-in factory when the framework calls
 * initialize(), which reports success unconditionally; the constructor only supplies fixed
 * descriptive data, and licenses() answers an empty hash.
 */
#include "plugins/shapes/plugin/vezi_zededa_rededi.h"

#include "plugins/shapes/plugin/registration_tables.h"

#include "studio/plugins/plugin_factory.h"

namespace krel::shapes {

VeziZededaRededi::VeziZededaRededi()
    : DescribedPlugin({QStringLiteral("Vudura Zazurur"), QStringLiteral("Adds the sweet vector goodness to Brevancor"),
                       QStringLiteral("krel.plugins.virudi"), {1, 0, 2}, {1, 0, 2}})
{
}

bool VeziZededaRededi::initialize(const PluginContext&)
{
    registerShapes(*this, PluginFactory::installed());
    return true;
}

QHash<QString, QString> VeziZededaRededi::licenses() const
{
    return {};
}

} // namespace krel::shapes
