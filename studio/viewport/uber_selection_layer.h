#pragma once
// The component selection layer every viewport has. It hit-tests what lies
// under the pointer (points, spans, segments, paths, graphics, whole
// layers) on every hover move and press, selects it on a click with the
// modifiers deciding between replace, add, toggle and remove, applies the
// finished marquee, lasso, ellipse and paint gestures of its base, keeps
// the layers that hold selected nodes and the selection bounds, and offers
// snap targets. What it does is steered by the active tool's feature bits
// (`setFeatures`). It has no meta-object of its own: connect to it by
// pointer to member.
//
// Threading: GUI thread only.

#include "studio/evaluation/snap_source.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/viewport_selection_layer.h"

#include <QList>

#include <cstdint>
#include <memory>

namespace krel {

class Layer;
class LayerCache;

// Which layers a click selects (while feature 0x800000 is set).
enum LayerSelectionMode : int {
    SelectHitLayer = 0,
    SelectParentLayer = 1,
    SelectTopLevelLayer = 2,
};

class UberSelectionLayer : public ViewportSelectionLayer, public SnapSource
{
public:
    static const QByteArray ViewportLayerId;

    explicit UberSelectionLayer(QObject* parent = nullptr);
    ~UberSelectionLayer() override;

    QByteArray layerId() const override;
    bounds_i bounds() const override;
    bool contains(const point_i& point) const override;
    bool keyPressEvent(QKeyEvent* event) override;
    int mousePressEvent(ViewportMouseEvent* event) override;
    int mouseDoubleClickEvent(ViewportMouseEvent* event) override;
    int mouseMoveEvent(ViewportMouseEvent* event) override;
    int mouseReleaseEvent(ViewportMouseEvent* event) override;
    int hoverEnterEvent(ViewportMouseEvent* event) override;
    int hoverMoveEvent(ViewportMouseEvent* event) override;
    int hoverLeaveEvent(ViewportMouseEvent* event) override;
    void leaveEvent() override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;
    void removedFromViewport(ViewportController* controller) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void addedToViewport(ViewportController* controller) override;
    void viewportSceneWillChange(Scene* scene, SceneCache* cache) override;
    void nodeSelectionAdded(SceneNodeCache* cache, const GraphicMask& mask) override;
    void nodeSelectionRemoved(SceneNodeCache* cache) override;
    void selectionDidChange() override;
    void componentSelectionModified(SceneNodeCache* cache, const GraphicMask& mask) override;
    void nodesModified() override;
    bounds_d selectionBounds() const override;
    bool makeRectSelect(const rect_d& rect, const Qt::KeyboardModifiers& modifiers, bool tolerant) override;
    bool makeEllipseSelect(const rect_d& rect, const Qt::KeyboardModifiers& modifiers, bool tolerant) override;
    bool makePolygonSelect(const QPolygonF& polygon, const Qt::KeyboardModifiers& modifiers, bool tolerant) override;
    bool commitPaintSelect(const Qt::KeyboardModifiers& modifiers) override;
    bool makePaintPreview(const QPointF& point, unsigned int radius, const Qt::KeyboardModifiers& modifiers) override;

    // First the anchor's lines, then the shown scene's own targets.
    void snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller) override;

    // Rebuilds the bounds caches, announces 149 and redraws.
    void setFeatures(std::uint32_t features);
    std::uint32_t features() const;
    void lockSelection();
    void unlockSelection();
    bool isLocked() const;
    void setPixelLayerSelection(bool on);
    bool pixelLayerSelection() const;
    void setLayerSelectionMode(int mode);
    int layerSelectionMode() const;
    void channelChanged(const unsigned int& channel);
    unsigned int channel() const;

    bounds_d selectionLayerBounds() const;
    // In the order of the shown scene's layers, so commands that work through
    // them (align, distribute) give the same result every time.
    QList<Layer*> selectedLayers() const;
    QList<LayerCache*> selectedLayerCaches() const;

    // What the last hit test found, and the Q-key anchor.
    ViewportMouseEvent::SceneInfo hover() const;
    bool isSnapAnchorActive() const;
    point_d snapAnchor() const;

    struct Impl;

private:
    Impl* m_impl;
};

} // namespace krel
