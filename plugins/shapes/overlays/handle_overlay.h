#pragma once
// The viewport layer that shows the Bezier handles of the selected vector
// components: the in- and out-controls of selected curve spans and the
// pending (temporary) handle of a graphic's active point, with a ring
// around each selected node's active point. A press on a handle marks the
// viewport event (selection type 2, 3 or 4 with a hit record) so that the
// point edit mode drags that handle; the overlay itself edits nothing.
//
// Each layer shows the handles of one selected node, the one selected last.
// Records keep the sub-graphic they were read from through one shared copy
// of the node's selection graphic, taken once per rebuild; a press holds
// that copy until the pointer is free again, so a node evaluated during the
// drag that follows never frees the graphic the press handed out.
//
// Threading: GUI thread only.

#include "studio/viewport/viewport_selection_layer.h"

#include "kernel/geometry/graphic_id.h"
#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic_mask.h"

#include <QHash>
#include <QPixmap>
#include <QVector>

#include <cstdint>
#include <memory>
#include <utility>

namespace krel {
class Graphic;
class NodeCache;
class SceneNodeCache;
} // namespace krel

namespace krel::shapes {

// One shown handle.
struct HandleSelectionData
{
    enum HandleDirection : int { ControlIn = 0, ControlOut = 1, Temporary = 2 };

    HandleSelectionData() = default;
    // Shares the graphic; the overlay hands in the sub-graphic of its one
    // copy of the node's graphic.
    HandleSelectionData(HandleDirection direction, SceneNodeCache* cache, std::shared_ptr<Graphic> graphic,
                        const GraphicId& id, std::uint32_t pointIndex, const bounds_i& rectangle,
                        const point_d& anchor);
    // Lets go of the graphic.
    void destroy() { graphic.reset(); }

    std::shared_ptr<Graphic> graphic;
    GraphicId graphicId;
    SceneNodeCache* cache = nullptr;
    std::uint32_t spanIndex = 0;
    std::uint32_t pointIndex = 0;
    point_d anchor {0.0, 0.0};
    bounds_i rectangle;
    HandleDirection direction = ControlIn;
    std::int32_t index = 0;
};

class HandleOverlay : public ViewportSelectionLayer
{
    Q_OBJECT
public:
    static const QByteArray ViewportLayerId;
    enum HandleDrawStyle : int { Normal = 0, Hovered = 1 };
    // A ring entry of a node without an active point.
    static constexpr double NoRing = 9999999.0;
    static constexpr int HandleRadius = 5;
    static constexpr int RingRadius = 12;

    explicit HandleOverlay(QObject* parent = nullptr);
    ~HandleOverlay() override;

    QByteArray layerId() const override;
    bounds_i bounds() const override;
    bool contains(const point_i& point) const override;
    int category() const override;
    bool isInteractive() const override;
    Color fillColor() const override;
    int mousePressEvent(ViewportMouseEvent* event) override;
    int mouseDoubleClickEvent(ViewportMouseEvent* event) override;
    int mouseMoveEvent(ViewportMouseEvent* event) override;
    int mouseReleaseEvent(ViewportMouseEvent* event) override;
    int hoverEnterEvent(ViewportMouseEvent* event) override;
    int hoverMoveEvent(ViewportMouseEvent* event) override;
    int hoverLeaveEvent(ViewportMouseEvent* event) override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;
    void sceneTransformUpdated(const trans_affine& transform) override;
    void nodeSelectionAdded(SceneNodeCache* cache, const GraphicMask& mask) override;
    void nodeSelectionRemoved(SceneNodeCache* cache) override;
    void componentSelectionModified(SceneNodeCache* cache, const GraphicMask& mask) override;
    void nodeModified(SceneNodeCache* cache) override;
    void nodesModified() override;

    void rebuildBounds();
    void updateActivePoints();
    void paintHandle(QPainter* painter, const QPoint& anchor, const QPoint& topLeft, int style) const;

    // Rebuilds the node's records from its selection graphic `g` and the
    // selection as handed in, with the node's global transform `nodeToScene`
    // (the part of componentSelectionModified after the graphic is read).
    void buildHandles(SceneNodeCache* cache, const Graphic& g, const GraphicMask& mask,
                      const trans_affine& nodeToScene);

    // For tests and the point edit mode.
    QVector<HandleSelectionData> handles(SceneNodeCache* cache) const { return m_handles.value(cache); }
    bool hasNode(SceneNodeCache* cache) const { return m_handles.contains(cache); }
    point_d ring(SceneNodeCache* cache) const { return m_rings.value(cache, point_d(NoRing, NoRing)); }
    std::pair<int, SceneNodeCache*> hoveredHandle() const { return m_hovered; }
    const GraphicMask& componentMask() const { return m_componentMask; }
    // The graphic the last press handed out, held until the pointer is
    // free again.
    const Graphic* pressedGraphic() const { return m_pressedGraphic.get(); }

private:
    // The scene transform after the node's and the sub-graphic's.
    trans_affine screenTransform(SceneNodeCache* cache, const Graphic& sub) const;
    // Drops the node's records and ring, freeing what only they held.
    void dropNode(SceneNodeCache* cache);
    void requestBoundsRedraw();
    void showHint();

    QHash<SceneNodeCache*, QVector<HandleSelectionData>> m_handles;
    QHash<SceneNodeCache*, point_d> m_rings;
    QHash<NodeCache*, SceneNodeCache*> m_layers;
    trans_affine m_sceneTransform;
    // Set by the hit scan of `contains`.
    mutable std::pair<int, SceneNodeCache*> m_hovered {-1, nullptr};
    std::pair<int, SceneNodeCache*> m_lastRedrawn {-1, nullptr};
    bounds_i m_bounds;
    GraphicMask m_componentMask;
    std::shared_ptr<Graphic> m_pressedGraphic;
    QPixmap m_normalPixmap;
    QPixmap m_hoveredPixmap;
    QPixmap m_ringPixmap;
};

} // namespace krel::shapes
