#pragma once
// A layer that follows the node and component selection for the scene the
// viewport shows. It keeps the caches of the selected scene nodes and turns
// every selection change into a fixed sequence of hooks, in this order:
// selectionWillChange, nodeSelectionRemoved (each), nodeSelectionAdded
// (each), nodeSelectionModified (each), nodesModified, selectionDidChange.
// Plug-in overlays derive from this class and rely on that order. A node
// selected before the scene made its cache (one inserted while the scene
// evaluates) is taken up with the same hooks when its cache comes. A tracked
// cache marked clean runs nodeModified and then nodesModified; while the
// shown scene's pass is ending, each cleaned cache runs nodeModified and the
// batch ends with one nodesModified when the scene itself is clean, so a
// pass over thousands of selected nodes does not rebuild per node.
//
// Threading: GUI thread only.

#include "kernel/geometry/component.h"
#include "kernel/graphic/graphic_mask.h"
#include "studio/document/selection_manager.h"
#include "studio/viewport/viewport_layer.h"

#include <QList>

#include <memory>

namespace krel {

class NodeCache;
class SceneCache;
class SceneNodeCache;

class SelectedNodesLayer : public ViewportLayer
{
    Q_OBJECT
public:
    // Connects to the selection manager the viewport controllers follow.
    explicit SelectedNodesLayer(const QByteArray& layerId, QObject* parent = nullptr);
    // Leaves every tracked cache quietly: no hook runs.
    ~SelectedNodesLayer() override;

    virtual void selectionWillChange();
    virtual void nodeSelectionAdded(SceneNodeCache* cache, const GraphicMask& mask);
    virtual void nodeSelectionRemoved(SceneNodeCache* cache);
    virtual void nodeSelectionModified(SceneNodeCache* cache, const GraphicMask& mask);
    virtual void componentSelectionModified(SceneNodeCache* cache, const GraphicMask& mask);
    virtual void nodeModified(SceneNodeCache* cache);
    virtual void selectionDidChange();
    virtual void nodesModified();

    void becameEnabled() override;
    bool isInteractive() const override;
    int category() const override;
    void viewportSceneWillChange(Scene* scene, SceneCache* cache) override;
    void viewportSceneDidChange(Scene* scene, SceneCache* cache) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    // In the order they were added.
    QList<SceneNodeCache*> nodes() const;
    bool isTracked(const SceneNodeCache* cache) const;
    // Callers making several changes in a row save the flag, clear it,
    // select, and restore it.
    void setRedrawAfterSelection(bool redraw);
    bool isSetRedrawAfterSelection() const;
    void initializeSelection();

public slots:
    void selectionChanged(krel::SelectionManager::SelectionData data);
    void componentSelectionChanged(krel::Component kind);

private:
    void listenToScene(SceneCache* sceneCache);
    // Takes up a selected node whose cache the scene made after the node
    // was selected.
    void sceneCacheAdded(NodeCache* added);
    void track(SceneNodeCache* cache);
    void untrack(SceneNodeCache* cache);
    // Ends a batch of caches cleaned in the scene's pass.
    void finishCleanedNodes();

    struct Impl;
    std::unique_ptr<Impl> m_d;
};

} // namespace krel
