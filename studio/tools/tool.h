#pragma once
// A tool that receives viewport input. Scaffolding: the base exists so that
// tool kinds can be registered; input handling comes with the tools
// framework.

#include <QByteArray>
#include <QObject>

namespace krel {

class Tool : public QObject
{
    Q_OBJECT
public:
    explicit Tool(const QByteArray& id, QObject* parent = nullptr) : QObject(parent), m_toolId(id) {}
    QByteArray toolId() const { return m_toolId; }

private:
    QByteArray m_toolId;
};

} // namespace krel
