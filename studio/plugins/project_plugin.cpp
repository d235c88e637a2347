/*
 * Streams a plug-in's project data as a version, an id and a free-form body. Reading uses the id
 * to have the registry make the object, which then reads its own body with the writer's version at
 * hand.
 */
#include "studio/plugins/project_plugin.h"

#include "studio/core/program_version.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/core/version_header.h"

namespace krel {

void ProjectPlugin::readFromStream(QDataStream& stream, const QVersionNumber& version)
{
    Q_UNUSED(stream)
    Q_UNUSED(version)
}

void ProjectPlugin::writeToStream(QDataStream& stream)
{
    Q_UNUSED(stream)
}

QDataStream& operator<<(QDataStream& stream, ProjectPlugin* plugin)
{
    stream << runningVersion();
    stream << (plugin ? plugin->id() : QByteArray());
    if (plugin)
        plugin->writeToStream(stream);
    return stream;
}

QDataStream& operator>>(QDataStream& stream, ProjectPlugin*& plugin)
{
    // Cleared first so that the early returns below hand back null.
    plugin = nullptr;
    QVersionNumber version;
    QByteArray id;
    readVersionNumber(stream, version);
    stream >> id;
    if (stream.status() != QDataStream::Ok)
        return stream;
    PluginFactory* registry = PluginFactory::installed();
    ProjectPlugin* made = registry ? registry->createProjectPlugin(id) : nullptr;
    if (!made) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    // The id is set before the body is read, so an override of readFromStream can already rely on
    // id().
    made->setId(id);
    made->readFromStream(stream, version);
    plugin = made;
    return stream;
}

} // namespace krel
