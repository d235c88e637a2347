#pragma once
// The base of panels that show one thing at a time: the evaluation cache of
// one node or one library item. It follows the node selection, offers
// itself to the library as an editor of items, and keeps a browsing history
// of graph addresses with back, forward and up, shown in an address field
// on the panel's tool bar. The base accepts nothing; subclasses decide what
// they accept and show through the virtual hooks.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/document/library.h"
#include "studio/document/selection_manager.h"
#include "studio/gui/panel.h"
#include "studio/parameters/graph_address.h"

#include <QUuid>
#include <QVector>

#include <memory>

class QComboBox;

namespace krel {

class LibraryItem;
class Node;
class NodeCache;

class GraphBrowserPanel : public Panel, public IEventListener, public LibraryEditListener
{
    Q_OBJECT
public:
    explicit GraphBrowserPanel(const QByteArray& id);
    ~GraphBrowserPanel() override;

    void init() override;
    void projectDidOpen(krel::Project* project) override;
    void projectWillClose(krel::Project* project) override;
    void activeGraphChanged(krel::Graph* graph, krel::Graph* previous) override;

    void receiveEvent(int code, void* sender, void* a, void* b) override;
    virtual bool acceptCache(NodeCache* cache);
    virtual bool acceptItem(LibraryItem* item);
    virtual void cacheSelected(NodeCache* cache);
    virtual void itemSelected(LibraryItem* item);
    virtual void addressUpdated();
    virtual void addressCleared();
    virtual void noneSelected();

    // Shows the cache or library item the address names; an empty or
    // unresolved address does nothing.
    void setAddress(const GraphAddress& address);
    void clearAddress();
    GraphAddress currentAddress() const;
    QVector<GraphAddress> addressHistory() const;
    int currentHistoryIndex() const;
    // The history's capacity (at least 1).
    int historySize() const;
    LibraryItem* item() const;
    NodeCache* cache() const;
    Node* node() const;
    bool canGoBack() const;
    bool canGoForward() const;
    bool canGoUp() const;
    void setLockedToAddress(bool locked);
    bool isLockedToAddress() const;

    QComboBox* addressField() const;
    QAction* backAction() const;
    QAction* forwardAction() const;
    QAction* upAction() const;
    QAction* lockAction() const;

public slots:
    void toggleAddressBar();
    void toggleLockedToAddress();
    void backPress();
    void upPress();
    void forwardPress();
    void nodeSelectionChanged(krel::SelectionManager::SelectionData data);
    bool editLibraryItem(krel::LibraryItem* item) override;
    void addressFieldEdited();
    void indexSelected(int index);
    void temporarySelectionWillBegin();
    void temporarySelectionDidEnd();
    void temporarySelectionDidCancel();

private:
    friend struct GraphBrowserPendingCache;
    friend struct GraphBrowserRemovals;
    // The cache of the selected node `id`, made after it was selected:
    // `added` is the cache the root has just made, which is, or holds, the
    // node's cache when it is the one awaited.
    void pendingCacheAdded(const QUuid& id, NodeCache* added);
    // A member of the active graph is being taken out: the history lets go
    // of every entry that passes through it.
    void nodeWillBeRemoved(const QUuid& id);
    void showCache(NodeCache* cache);
    void showItem(LibraryItem* item);
    void updateButtons();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
