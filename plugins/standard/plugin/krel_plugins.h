#pragma once
// The standard plug-in's root object: it identifies the plug-in to the host
// and registers the application's own tools, panels, node kinds, commands
// and handlers.

#include "studio/plugins/described_plugin.h"

namespace krel::standard {

class KrelPlugins : public DescribedPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    KrelPlugins();
    ~KrelPlugins() override;

    bool initialize(const PluginContext& context) override;
    QHash<QString, QString> licenses() const override;
};

} // namespace krel::standard
