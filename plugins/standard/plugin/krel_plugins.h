#pragma once
// The standard plug-in's root object: it identifies the plug-in to the host
// and registers the application's own tools, panels, node kinds, commands
// and handlers.

#include "studio/plugins/iplugin.h"

#include <QObject>

namespace krel::standard {

class KrelPlugins : public QObject, public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    KrelPlugins() = default;
    ~KrelPlugins() override;

    bool initialize(const PluginContext& context) override;
    QVersionNumber version() override;
    QVersionNumber minimumHostVersion() override;
    QString name() override;
    QString description() override;
    QString id() override;
    QHash<QString, QString> licenses() const override;
};

} // namespace krel::standard
