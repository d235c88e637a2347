/*
 * Builds a scene channel, picks its display colour from its id, estimates its memory and streams
 * it. The two stream operators mirror each other, so a field added to one needs the same place in
 * the other.
 */
#include "studio/graph/scene_channel.h"

#include "studio/core/program_version.h"
#include "studio/core/version_header.h"

#include <QVersionNumber>

namespace krel {

SceneChannel::SceneChannel(const QString& name, PixelFormat format, unsigned int id)
    : m_name(name), m_format(format), m_id(id)
{
}

QColor SceneChannel::color() const
{
    switch (m_id) {
    case 1: return QColor(Qt::green);
    case 2: return QColor(Qt::yellow);
    case 4: return QColor(Qt::red);
    case 8: return QColor(Qt::blue);
    default: return QColor(Qt::gray);
    }
}

unsigned int SceneChannel::memoryUsage() const
{
    // Counts two bytes for each UTF-16 unit of the name: a six-letter name adds 12 to the size of
    // the object.
    return unsigned(2 * m_name.size()) + unsigned(sizeof(SceneChannel));
}

QDataStream& operator<<(QDataStream& stream, const SceneChannel& channel)
{
    // Before the application object is initialised its version is unset.
    const QVersionNumber running = runningVersion();
    return stream << (running.isNull() ? programVersion() : running) << channel.name()
                  << qint32(channel.format()) << qint32(channel.id());
}

QDataStream& operator>>(QDataStream& stream, SceneChannel& channel)
{
    // The version stands ahead of the name, so it has to be read for the later fields to line up.
    QVersionNumber version;
    readVersionNumber(stream, version);
    qint32 format = 0;
    qint32 id = 0;
    stream >> channel.m_name >> format >> id;
    channel.m_format = PixelFormat(format);
    channel.m_id = quint32(id);
    return stream;
}

} // namespace krel
