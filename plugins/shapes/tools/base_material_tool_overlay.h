#pragma once
// The gizmo layer shared by the gradient and pattern tools. It tracks one
// target (a layer, a set-material node or a material fill node, chosen
// again on every node-selection change), reads and writes the target's
// material fill and its placement for the tool's mode, turns a press and
// drag on empty canvas into a new placement, and in path mode appends a
// material fill node for the clicked paths. The derived overlays add their
// handles and lay them out from the placement.
//
// A placement whose seven fields are all zero is unset: it reads as the
// default placement over the target's output (the fill's default
// transform over a graphic's bounds, or a raster's left-to-right middle
// line).
//
// Ownership: the tool's caller owns the overlay; the overlay owns nothing
// but its gizmos. It listens to the tracked cache and forgets it when the
// cache goes.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/base_material_tool.h"

#include "studio/document/selection_manager.h"
#include "studio/parameters/layer_transform.h"
#include "studio/viewport/gizmo_layer.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/paint/material.h"

#include <QPointer>

namespace krel {
class Node;
class NodeCache;
class UberSelectionLayer;
} // namespace krel

namespace krel::shapes {

class BaseMaterialToolOverlay : public GizmoLayer
{
    Q_OBJECT
public:
    BaseMaterialToolOverlay(BaseMaterialTool::MaterialMode mode, FillType fillType);
    ~BaseMaterialToolOverlay() override;

    // Shows and lays out the handles for a new target; a gradient's layout
    // then hides what its shape has no use for.
    void updateNode();
    // Hides the handles when there is no target.
    void clearNode();

    void updateSelection();
    void setNode(Node* node);

    MaterialFill getMaterialFill() const;
    void setMaterialFill(const MaterialFill& fill);
    LayerTransform getTransform() const;
    void setTransform(const LayerTransform& transform);

    NodeCache* nodeCache() const;
    Node* node() const;
    BaseMaterialTool::MaterialMode mode() const;
    FillType fillType() const;
    bool isPressed() const;

    // Lays the handles out from the placement, once there is a target.
    void layoutGizmos() override;
    bounds_i bounds() const override;
    bool contains(const point_i& point) const override;
    int mousePressAfterSelectionEvent(ViewportMouseEvent* event) override;
    int mouseMoveEvent(ViewportMouseEvent* event) override;
    int mouseReleaseEvent(ViewportMouseEvent* event) override;
    void interactionBegan(ToolGizmo* gizmo) override;
    void interactionFinished() override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void addedToViewport(ViewportController* controller) override;
    void removedFromViewport(ViewportController* controller) override;

public slots:
    void modeChanged(krel::shapes::BaseMaterialTool::MaterialMode mode);
    void resetTransform();
    void selectionChanged(krel::SelectionManager::SelectionData data);

protected:
    // The tracked cache's global transform, as taken at the last press or
    // now when no press took it.
    trans_affine cacheTransform() const;

    // The placement followed by the cache's transform, broken down: where
    // its origin lands, its scale along its two axes and its turn in radians.
    struct PlacedFrame
    {
        point_d origin;
        point_d scale;
        double rotation = 0.0;
    };
    PlacedFrame placedFrame() const;
    // The derived overlay's handles, placed by `frame`. Not pure: the layer
    // may lay out while the derived part is not there yet or any more.
    virtual void layoutHandles(const PlacedFrame&) {}
    // Writes the placement with its origin at `origin`, scaled by `scale`
    // and turned by `radians`, about no pivot.
    void setPlacement(const point_d& origin, const point_d& scale, double radians);

private:
    // Shows or hides every handle the overlay added.
    void setHandlesVisible(bool visible);
    void stopTracking();
    // The placement parameter of the target for the current mode, 0 for none.
    unsigned int placementParameter() const;
    bool canWritePlacement() const;
    LayerTransform defaultPlacement() const;
    // Finds m_node's cache in its graph's cache, or waits for it.
    void findCache();
    void stopAwaiting();

    point_d m_pressPoint;
    bool m_pressed = false;
    BaseMaterialTool::MaterialMode m_mode = BaseMaterialTool::LayerFillMode;
    FillType m_fillType = GradientFill;
    GraphicMask m_pathMask {PathComponent};
    trans_affine m_cachedTransform;
    Node* m_node = nullptr;
    NodeCache* m_cache = nullptr;
    // The cache of m_node's graph while a pass holds back its taking the
    // node in: m_cache is taken when the graph cache adds it.
    NodeCache* m_awaited = nullptr;
    // The selection layer this overlay listens to, while it lives.
    QPointer<UberSelectionLayer> m_selectionLayer;
};

} // namespace krel::shapes
