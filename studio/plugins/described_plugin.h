#pragma once
// A plug-in main object whose identity is data: its name, description, id
// and versions are given once to the constructor, and the main class
// implements only what it registers. The main class still declares
// Q_OBJECT, Q_PLUGIN_METADATA(IID IPlugin_iid) and
// Q_INTERFACES(krel::IPlugin) itself, as moc wants them on the exported
// class.

#include "studio/plugins/iplugin.h"

#include <QObject>

namespace krel {

struct PluginIdentity
{
    QString name;
    QString description;
    QString id;
    QVersionNumber version {1, 0, 0};
    // The oldest application version the plug-in accepts.
    QVersionNumber minimumHostVersion {1, 0, 0};
};

class DescribedPlugin : public QObject, public IPlugin
{
public:
    QVersionNumber version() override;
    QVersionNumber minimumHostVersion() override;
    QString name() override;
    QString description() override;
    QString id() override;

protected:
    explicit DescribedPlugin(PluginIdentity identity);

private:
    const PluginIdentity m_identity;
};

} // namespace krel
