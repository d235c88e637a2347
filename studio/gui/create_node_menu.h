#pragma once
// A menu of node kinds by category path: one nested submenu per category,
// one action per kind (its data the kind's id), each level sorted by
// translated title with the submenus first. Choosing an entry creates
// nothing; whoever shows the menu does.

#include <QByteArray>
#include <QList>
#include <QMenu>
#include <QString>
#include <QVector>

namespace krel {

struct NodeInformation;

class CreateNodeMenu : public QMenu
{
    Q_OBJECT
public:
    // An empty title gives "Nodes". The root category is the menu's own: it
    // never becomes a submenu.
    CreateNodeMenu(const QString& title, const QByteArray& rootCategory);

    QByteArray rootCategory() const { return m_rootCategory; }

    // A new action without parent: the id's title, its icon when the icon
    // set knows it, the id as data.
    QAction* createActionForNode(const QByteArray& nodeId);

    void addNode(const QByteArray& nodeId, const QVector<QByteArray>& categories);
    void addNode(const NodeInformation& info);
    void addNodes(const QList<NodeInformation>& infos);

    // The category's submenu directly inside `menu`, made and placed in
    // order when missing.
    QMenu* findCategoryMenu(QMenu* menu, const QByteArray& category);

private:
    QByteArray m_rootCategory;
};

} // namespace krel
