/*
 * Keeps resource entries in a hash keyed by their type and reads their files on request. Every way
 * of adding ends in the addResource that takes a Resource, which stores first and signals
 * afterwards, so a directly connected receiver already finds the new entry listed. Nothing is
 * cached: each load opens the file again.
 */
#include "studio/core/resource_manager.h"

#include "studio/core/logging.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace krel {

namespace {

// Sets the flag on both paths, so the caller need not initialise it. An empty file and one that
// cannot be opened both give empty text; only the flag tells them apart.
QString readText(const QString& path, bool* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcCore).noquote() << QStringLiteral("Error opening file: ") + path;
        if (error)
            *error = true;
        return QString();
    }
    QTextStream stream(&file);
    const QString text = stream.readAll();
    if (error)
        *error = false;
    return text;
}

} // namespace

Resource::Resource(const QString& p, ResourceType t)
    : path(p), type(t), directory(QFileInfo(p).absolutePath())
{
}

QString Resource::loadToString() const
{
    return readText(path, nullptr);
}

QJsonDocument Resource::loadToJson() const
{
    return QJsonDocument::fromJson(loadToString().toUtf8());
}

struct ResourceManager::Impl {
    QMultiHash<int, Resource> table;
};

ResourceManager::ResourceManager() : d(std::make_unique<Impl>())
{
    // Queued connections look argument types up by name, so both spellings are registered.
    qRegisterMetaType<Resource>("Resource");
    qRegisterMetaType<Resource>("krel::Resource");
}

ResourceManager::~ResourceManager() = default;

void ResourceManager::addResource(const QString& path, Resource::ResourceType type)
{
    addResource(Resource(path, type));
}

void ResourceManager::addResource(const Resource& resource)
{
    // QMultiHash::insert places the new value in front of the older ones of
    // the same key, which is the listing order wanted here.
    d->table.insert(int(resource.type), resource);
    emit resourceAdded(resource);
}

void ResourceManager::mergeResources(const ResourceManager& other)
{
    // Merging with itself would enter every resource twice.
    if (&other == this)
        return;
    // Copy first: a receiver of resourceAdded must not disturb the walk.
    const QMultiHash<int, Resource> copy = other.d->table;
    for (auto it = copy.cbegin(); it != copy.cend(); ++it)
        addResource(it.value());
}

QList<Resource> ResourceManager::resourcesForType(Resource::ResourceType type) const
{
    return d->table.values(int(type));
}

QString ResourceManager::loadToString(const Resource& resource, bool* error)
{
    return readText(resource.path, error);
}

QJsonDocument ResourceManager::loadToJson(const Resource& resource, bool* error)
{
    // The flag covers opening only: a readable file with invalid JSON gives a null document and
    // false.
    return QJsonDocument::fromJson(readText(resource.path, error).toUtf8());
}

} // namespace krel
