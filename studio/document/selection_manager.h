#pragma once
// What is selected in the graph the user works in: the nodes (in the order
// they were selected) and, for nodes with vector content, the components
// selected inside them. Keeps the set of every graph that was active
// before, so switching back restores it, and each node's component
// selection per kind, so selecting a node again brings it back. GUI thread
// only.

#include "kernel/geometry/component.h"
#include "kernel/graphic/graphic_mask.h"
#include "studio/graph/selection_set.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <memory>

namespace krel {

class Graph;
class GraphSessionManager;
class Node;

using NodePtr = Node*;
using GraphPtr = Graph*;

// How a request combines with the current selection. For components, 0, 2
// and 3 merge (add, remove, toggle); anything else replaces.
enum SelectionMode : int { SelectionAdd = 0, SelectionReplace = 1, SelectionRemove = 2, SelectionToggle = 3 };

class SelectionManager : public QObject
{
    Q_OBJECT
public:
    // Flags: 1 keeps the component selection of nodes leaving the
    // selection from being stored.
    enum SelectionOption : int { NoOptions = 0, DoNotStoreComponents = 1 };
    using SelectionOptions = int;

    struct SelectionData {
        QList<Node*> added;
        QList<Node*> unchanged;
        QList<Node*> removed;
    };

    explicit SelectionManager(QObject* parent = nullptr);
    ~SelectionManager() override;

    // Follows the active graph of `sessions` (may be null).
    void init(GraphSessionManager* sessions = nullptr);

    const SelectionSet& currentSelection() const;
    const QList<Node*>& currentNodeSelection() const;
    // Whether currentNodeSelection() lists `node`, without a search of the
    // list: asked once per cache as a large selection's caches are made.
    bool listsNode(Node* node) const;
    Node* firstNode() const;
    Component selectionMode() const;
    Graph* activeGraph() const;
    // Valid until the manager next changes. Kind 0 means the selection mode.
    const GraphicMask& retrieveComponentSelection(Node* node, Component kind);

    void setSelection(const QList<Node*>& nodes, SelectionMode mode, SelectionOptions options = 0);
    void setSelection(Node* node, SelectionMode mode, SelectionOptions options = 0);
    void setSelection(const QList<QUuid>& ids, SelectionMode mode, SelectionOptions options = 0);
    void setSelectionMode(Component mode);
    void setComponentSelection(const SelectionSet& set, SelectionMode mode);
    void clearComponentSelection();
    // Keeps what a node produced as the component selection of its render
    // node (and of the selection when the node is selected); a node storing
    // the mask it stored last changes nothing.
    void storeComponentSelection(Node* node, const GraphicMask& mask);

    // A component selection in force until ended or cancelled; used by
    // mask views to pick components in the viewport.
    void beginTemporarySelection(const SelectionSet& set);
    SelectionSet endTemporarySelection();
    void cancelTemporarySelection();
    bool temporarySelectionActive() const;

public slots:
    void clearSelection();
    void activeGraphChanged(krel::GraphPtr graph, krel::GraphPtr previous);

signals:
    void selectionChanged();
    void rasterSelectionChanged();
    void selectionCleared();
    void selectionModeChanged(krel::Component mode);
    void componentStored(krel::NodePtr node, krel::Component kind);
    void componentSelectionChanged(krel::Component kind);
    void nodeSelectionChanged(krel::SelectionManager::SelectionData data);
    void temporarySelectionWillBegin();
    void temporarySelectionDidBegin();
    void temporarySelectionDidEnd();
    void temporarySelectionDidCancel();

private:
    struct Impl;
    friend struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel

Q_DECLARE_METATYPE(krel::SelectionManager::SelectionData)
