#pragma once
// The raster plug-in's main object: it registers the plug-in's node kinds
// with the framework's registries and holds no state of its own.

#include "studio/plugins/described_plugin.h"

namespace krel::pixels {

class KrelPluginRaster : public DescribedPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    KrelPluginRaster();
    bool initialize(const PluginContext& context) override;
};

} // namespace krel::pixels
