#pragma once
// The interface every plug-in's main object implements, and what its
// `initialize` receives.
//
// A plug-in's main class derives from QObject and from krel::IPlugin,
// declares Q_INTERFACES(krel::IPlugin) and is exported with
// Q_PLUGIN_METADATA(IID IPlugin_iid). The registry loads it from
// <extensions>/<folder>/<folder>.so (see PluginFactory::loadPluginsFromFolder).

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVersionNumber>
#include <QtPlugin>

namespace krel {

struct NodeInformation;
struct ToolInformation;

struct PluginContext {
    // The plug-in's folder, as the registry found it.
    QString folderPath;
};

class IPlugin
{
public:
    virtual ~IPlugin();

    // Registers everything the plug-in offers; true on success.
    virtual bool initialize(const PluginContext& context) = 0;
    virtual QVersionNumber version() = 0;
    // The oldest application version the plug-in accepts.
    virtual QVersionNumber minimumHostVersion();
    virtual QString name() = 0;
    virtual QString description() = 0;
    // Dotted lower-case words beginning "krel.".
    virtual QString id() = 0;
    // Display name of a licence to its text file, relative to the folder.
    virtual QHash<QString, QString> licenses() const;
    virtual QVariant credits();

    // Register a record with the application's registry, stamped with
    // this plug-in's id.
    void registerNode(const NodeInformation& info);
    void registerTool(const ToolInformation& info);

    // The plug-in's folder; empty until the plug-in initialised
    // successfully.
    QString folderPath() const { return m_folderPath; }
    void setFolderPath(const QString& path) { m_folderPath = path; }

private:
    QString m_folderPath;
};

} // namespace krel

#define IPlugin_iid "krel.krel-desktop.IPlugin"
Q_DECLARE_INTERFACE(krel::IPlugin, IPlugin_iid)
