#pragma once
// The vector plug-in's main object, the one thing the framework finds in
// the module: it names the plug-in and registers everything it offers.

#include "studio/plugins/iplugin.h"

#include <QObject>

namespace krel::shapes {

class VeziZededaRededi : public QObject, public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IPlugin_iid)
    Q_INTERFACES(krel::IPlugin)

public:
    // The context is not read: the registry it would give is the installed one.
    bool initialize(const PluginContext& context) override;
    QVersionNumber version() override;
    QVersionNumber minimumHostVersion() override;
    QString name() override;
    QString description() override;
    QString id() override;
    QHash<QString, QString> licenses() const override;
};

} // namespace krel::shapes
