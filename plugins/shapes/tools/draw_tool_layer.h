#pragma once
// The draw tool's gizmo layer: two small check buttons on the canvas, "Lock
// Pen" and "End Pen", that show and switch the active mode of the draw-span
// or join-span node the drawing currently extends. The lock button sits at
// the point the drawing continues from (the active point of the graphic
// coming into the node), the end button at the node's first selected point.
// The layer follows the node selection and listens to the tracked node's
// cache, so the buttons follow each evaluation; a selected node whose cache
// the scene has not made yet (it was appended while the scene evaluated) is
// taken up when the cache comes.
//
// Ownership: the tool layer that asked the tool for it owns the layer; the
// layer owns its buttons.
//
// Threading: GUI thread only.

#include "studio/document/selection_manager.h"
#include "studio/viewport/gizmo_layer.h"

#include <QList>

namespace krel {
class IconGizmo;
class Node;
class NodeCache;
class SceneCache;
} // namespace krel

namespace krel::shapes {

class DrawTool;

class DrawToolLayer : public GizmoLayer
{
    Q_OBJECT
public:
    explicit DrawToolLayer(DrawTool* tool);
    ~DrawToolLayer() override;

    void addedToViewport(ViewportController* controller) override;
    void removedFromViewport(ViewportController* controller) override;
    void layoutGizmos() override;
    void gizmoPressed(ToolGizmo* gizmo, GizmoMouseEvent* event) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    void addFromNodeList(const QList<Node*>& nodes);
    void clearCurrentNode();
    void nodeModified(NodeCache* cache);

    IconGizmo* lockGizmo() const { return m_lock; }
    IconGizmo* endGizmo() const { return m_end; }
    Node* trackedNode() const { return m_node; }
    NodeCache* trackedCache() const { return m_cache; }
    unsigned int modeParameterId() const { return m_modeId; }

public slots:
    void selectionChanged(krel::SelectionManager::SelectionData data);

private:
    void forgetTracked();
    void redrawWhole();
    // Hears the shown scene's cache for caches it makes late, or stops.
    void listenForLateCaches(bool listen);

    DrawTool* m_tool;
    IconGizmo* m_lock = nullptr;
    IconGizmo* m_end = nullptr;
    Node* m_node = nullptr;
    NodeCache* m_cache = nullptr;
    SceneCache* m_lateScene = nullptr;
    unsigned int m_modeId = 7;
};

} // namespace krel::shapes
