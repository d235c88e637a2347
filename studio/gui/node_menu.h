#pragma once
// The context menu of one or more nodes: the entries of the node menu
// definition, then, when a layer is among the nodes, a "Create Bolt"
// sub-menu of every registered bolt kind. It deletes itself when closed.

#include <QList>
#include <QMenu>

namespace krel {

class Node;

class NodeMenu : public QMenu
{
    Q_OBJECT
public:
    explicit NodeMenu(QList<Node*> nodes);
    explicit NodeMenu(Node* node);

    // The "Create Bolt" sub-menu; null without a layer among the nodes.
    QMenu* boltMenu() const { return m_boltMenu; }

public slots:
    // Attaches a bolt of the action's kind (its data) to the layers of the
    // current node selection, with undo, selecting the new bolts.
    void createBolt(QAction* action);
    void deleteBolt();

private:
    void build(const QList<Node*>& nodes);

    QMenu* m_boltMenu = nullptr;
};

} // namespace krel
