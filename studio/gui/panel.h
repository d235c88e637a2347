#pragma once
// The base of dockable panels. Scaffolding: a panel has its id; docking,
// menus, activation and reloading come with the GUI shell.

#include <QByteArray>
#include <QWidget>

namespace krel {

class Panel : public QWidget
{
    Q_OBJECT
public:
    explicit Panel(const QByteArray& id, QWidget* parent = nullptr) : QWidget(parent), m_id(id) {}
    QByteArray id() const { return m_id; }

private:
    QByteArray m_id;
};

} // namespace krel
