#pragma once
// Per-project data that a plug-in keeps inside the project, and the record
// it travels in: the writer's application version, the id, then whatever
// the plug-in writes (not length-prefixed).

#include <QByteArray>
#include <QDataStream>
#include <QVersionNumber>

namespace krel {

class ProjectPlugin
{
public:
    explicit ProjectPlugin(const QByteArray& id = QByteArray()) : m_id(id) {}
    virtual ~ProjectPlugin() = default;

    QByteArray id() const { return m_id; }
    void setId(const QByteArray& id) { m_id = id; }

    virtual void readFromStream(QDataStream& stream, const QVersionNumber& version);
    virtual void writeToStream(QDataStream& stream);

private:
    QByteArray m_id;
};

QDataStream& operator<<(QDataStream& stream, ProjectPlugin* plugin);
// Hands back a new plug-in made by the registry for the recorded id, or
// null with the stream marked corrupt when the id is unknown or the
// record is cut short: the data part has no length, so nothing after it
// can be trusted.
QDataStream& operator>>(QDataStream& stream, ProjectPlugin*& plugin);

} // namespace krel
