#pragma once
// A layer painted into the viewport. Scaffolding: a layer has its id and
// draws nothing; painting and input come with the viewport.

#include <QByteArray>
#include <QObject>

namespace krel {

class ViewportLayer : public QObject
{
    Q_OBJECT
public:
    explicit ViewportLayer(const QByteArray& id, QObject* parent = nullptr) : QObject(parent), m_layerId(id) {}
    QByteArray layerId() const { return m_layerId; }

private:
    QByteArray m_layerId;
};

} // namespace krel
