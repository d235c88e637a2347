#pragma once
// One render channel of a scene: a name shown to the user, the pixel format
// its pictures are rendered in and a one-bit id. A set of channels is the
// bitwise or of their ids: 1 is the base channel, further channels take 2,
// 4 and 8 in the order they are added.

#include "kernel/raster/pixel_format.h"

#include <QColor>
#include <QDataStream>
#include <QString>

namespace krel {

class SceneChannel
{
public:
    // The base channel and the largest set of channel ids a scene can have.
    static constexpr unsigned int BaseChannel = 1;
    static constexpr unsigned int AllChannels = 0xF;

    // Only the name is set (empty); a reader fills in format and id.
    SceneChannel() = default;
    SceneChannel(const QString& name, PixelFormat format, unsigned int id);

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    PixelFormat format() const { return m_format; }
    void setFormat(PixelFormat format) { m_format = format; }
    unsigned int id() const { return m_id; }
    // Files written for this channel carry its name.
    QString fileSuffix() const { return m_name; }
    // Green, yellow, red and blue for the ids 1, 2, 4 and 8; gray otherwise.
    QColor color() const;
    unsigned int memoryUsage() const;

    friend bool operator==(const SceneChannel& a, const SceneChannel& b)
    {
        return a.m_name == b.m_name && a.m_format == b.m_format && a.m_id == b.m_id;
    }
    friend bool operator!=(const SceneChannel& a, const SceneChannel& b) { return !(a == b); }

private:
    friend QDataStream& operator>>(QDataStream& stream, SceneChannel& channel);

    QString m_name;
    PixelFormat m_format = RGBA8;
    unsigned int m_id = 0;
};

// Application version, name, format (qint32) and id (qint32). The reader
// skips the version.
QDataStream& operator<<(QDataStream& stream, const SceneChannel& channel);
QDataStream& operator>>(QDataStream& stream, SceneChannel& channel);

} // namespace krel
