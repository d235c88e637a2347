#pragma once
// Typed resource files (style sheets, settings, menus, icon tables and
// language files) and the registry that announces them to their readers.

#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace krel {

class Resource
{
public:
    enum ResourceType {
        StyleSheet = 0,
        SettingsJson = 1,
        MenusJson = 2,
        IconsJson = 3,
        LanguageJson = 4,
    };

    Resource() = default;
    Resource(const QString& path, ResourceType type);

    // The whole file as text ("" with a warning when it cannot be opened).
    QString loadToString() const;
    // The file parsed as JSON; a null document when unreadable or invalid.
    QJsonDocument loadToJson() const;

    QString path;
    ResourceType type = StyleSheet;
    // Absolute folder of the file; relative names inside the file resolve
    // against it.
    QString directory;
};

class ResourceManager : public QObject
{
    Q_OBJECT
public:
    ResourceManager();
    ~ResourceManager() override;

    void addResource(const QString& path, Resource::ResourceType type);
    void addResource(const Resource& resource);
    void mergeResources(const ResourceManager& other);

    // Most recently added first; empty when there is none.
    QList<Resource> resourcesForType(Resource::ResourceType type) const;

    // `error` (may be null) becomes true when the file cannot be opened.
    static QString loadToString(const Resource& resource, bool* error);
    static QJsonDocument loadToJson(const Resource& resource, bool* error);

signals:
    void resourceAdded(krel::Resource resource);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel

Q_DECLARE_METATYPE(krel::Resource)
