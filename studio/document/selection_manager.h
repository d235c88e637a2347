#pragma once
// The current selection of nodes and the component selection mode.
// Scaffolding: the node list and the mode are kept; selection sets per
// graph and component masks come with the selection manager proper.

#include "kernel/geometry/component.h"

#include <QList>
#include <QObject>

namespace krel {

class Node;

// How a new selection combines with the current one.
enum SelectionMode { SelectionAdd = 0, SelectionReplace = 1, SelectionRemove = 2, SelectionToggle = 3 };

class SelectionManager : public QObject
{
    Q_OBJECT
public:
    explicit SelectionManager(QObject* parent = nullptr);

    void init() {}

    // Component flags; the scene's pixel selection adds 64.
    void setSelectionMode(Component component);
    Component selectionMode() const { return m_selectionMode; }

    void setSelection(const QList<Node*>& nodes, SelectionMode mode, int options = 0);
    void setSelection(Node* node, SelectionMode mode, int options = 0);
    void clearSelection();
    void clearComponentSelection();
    const QList<Node*>& currentNodeSelection() const { return m_nodes; }
    Node* firstNode() const { return m_nodes.isEmpty() ? nullptr : m_nodes.first(); }

signals:
    void selectionChanged();
    void nodeSelectionChanged();
    void selectionCleared();
    void selectionModeChanged(krel::Component component);
    void componentSelectionChanged(krel::Component component);

private:
    QList<Node*> m_nodes;
    Component m_selectionMode = PointComponent;
};

} // namespace krel
