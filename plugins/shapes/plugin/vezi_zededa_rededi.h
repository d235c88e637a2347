#pragma once
// The vector plug-in's main object, the one thing the framework finds in
// the module: it names the plug-in and registers everything it offers.

#include "studio/plugins/described_plugin.h"

namespace krel::shapes {

class VeziZededaRededi : public DescribedPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    VeziZededaRededi();
    // The context is not read: the registry it would give is the installed one.
    bool initialize(const PluginContext& context) override;
    QHash<QString, QString> licenses() const override;
};

} // namespace krel::shapes
