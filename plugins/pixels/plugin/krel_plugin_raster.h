#pragma once
// The raster plug-in's main object: it registers the plug-in's node kinds
// with the framework's registries and holds no state of its own.

#include "studio/plugins/iplugin.h"

#include <QObject>

namespace krel::pixels {

class KrelPluginRaster : public QObject, public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    bool initialize(const PluginContext& context) override;
    QVersionNumber version() override;
    QVersionNumber minimumHostVersion() override;
    QString name() override;
    QString description() override;
    QString id() override;
};

} // namespace krel::pixels
