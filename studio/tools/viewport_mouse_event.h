#pragma once
// Pointer input on its way through the viewport's layers. The host widget
// makes one from a Qt mouse or tablet event; a layer that finds something
// under the pointer writes its hit into the event so that the layers and
// the tool asked later see it.
//
// Threading: GUI thread only.

#include "kernel/geometry/graphic_id.h"
#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

#include <QEvent>
#include <Qt>

#include <functional>
#include <memory>

class QMouseEvent;
class QTabletEvent;

namespace krel {

class Graphic;
class LayerCache;
class NodeCache;
class ViewportController;

class ViewportMouseEvent
{
public:
    enum ViewportSelectionType : int {
        NoSelection = 0,
        PointSelection = 1,
        HandleSelection1 = 2,
        HandleSelection2 = 3,
        HandleSelection3 = 4,
        SpanSelection = 5,
        SegmentSelection = 6,
        PathSelection = 7,
        GraphicSelection = 8,
        LayerSelection = 9,
        MarqueeSelection = 10,
        PolygonSelection = 11,
        EllipseSelection = 12,
        PaintSelection = 13,
    };

    // The hit record; indices are -1 for none.
    struct SceneInfo
    {
        LayerCache* layerCache = nullptr;
        NodeCache* cache = nullptr;
        Graphic* rootGraphic = nullptr;
        Graphic* graphic = nullptr;
        qint32 pointIndex = -1;
        qint32 spanIndex = -1;
        qint32 segmentIndex = -1;
        qint32 pathIndex = -1;
        GraphicId graphicId;
        GraphicId targetGraphicId;
        point_d normal;
        double spanParameter = 0.0;
        bool reselect = false;
    };

    // The scene position is the pixel position.
    explicit ViewportMouseEvent(QMouseEvent* event);
    // The scene position is viewPoint taken back through the controller's
    // hierarchy and view transforms, into the shown scene's coordinates.
    ViewportMouseEvent(QMouseEvent* event, ViewportController* controller, const point_d& viewPoint);
    explicit ViewportMouseEvent(QTabletEvent* event);
    ViewportMouseEvent(QTabletEvent* event, const point_d& scenePoint);
    ViewportMouseEvent(QEvent::Type type, const point_i& pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                       Qt::KeyboardModifiers modifiers);
    ~ViewportMouseEvent();
    // A controller's transform from its shown scene to view pixels (its
    // hierarchy transform, then its view transform); the viewport installs
    // it when the library loads.
    using ViewTransform = std::function<trans_affine(const ViewportController*)>;
    static void installViewTransform(ViewTransform transform);
    ViewportMouseEvent(const ViewportMouseEvent& other);
    ViewportMouseEvent& operator=(const ViewportMouseEvent& other);

    int type() const;
    Qt::MouseButton button() const;
    Qt::MouseButtons buttons() const;
    Qt::KeyboardModifiers modifiers() const;
    point_i pos() const;
    point_d scenePosition() const;
    point_d tilt() const;
    double rotation() const;
    double pressure() const;

    void clearButtons();
    int selectionType() const;
    // Any type but 0 counts as a selection made.
    void setSelectionType(int type);
    void setSelectionType(int type, const SceneInfo& info);
    void markReselect();
    bool madeSelection() const;
    void setMadeSelection(bool made);
    SceneInfo info() const;

private:
    void initMouse(QMouseEvent* event);
    void initTablet(QTabletEvent* event);
    void setScenePosition(const point_d& position);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
