#pragma once
// The plug-in registry. Scaffolding: loading and registration come with the
// plug-in loader; for now the application starts without plug-ins.

#include <QDir>
#include <QObject>
#include <QStringList>

namespace krel {

class PluginFactory : public QObject
{
    Q_OBJECT
public:
    explicit PluginFactory(QObject* parent = nullptr) : QObject(parent) {}

    void loadPluginsFromFolder(const QDir& folder) { Q_UNUSED(folder) }
    void init() {}

    // File suffixes that input plug-ins registered (lower case).
    QStringList rasterInputExtensions() const { return {}; }
    QStringList graphicInputExtensions() const { return {}; }
};

} // namespace krel
