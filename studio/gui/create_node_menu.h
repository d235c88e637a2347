#pragma once
// A menu of node kinds, one sub-menu level per category, each kind an
// action whose data is its type id.

#include <QByteArray>
#include <QMenu>
#include <QString>
#include <QVector>

namespace krel {

struct NodeInformation;

class CreateNodeMenu : public QMenu
{
    Q_OBJECT
public:
    // An empty title gives "Nodes". The category is the menu's own: it is
    // never turned into a sub-menu level.
    CreateNodeMenu(const QString& title, const QByteArray& category, QWidget* parent = nullptr);

    QByteArray category() const { return m_category; }

    void addNode(const QByteArray& id, const QVector<QByteArray>& categories);
    void addNode(const NodeInformation& info);

private:
    QByteArray m_category;
};

} // namespace krel
