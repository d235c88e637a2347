#pragma once
// The base of everything drawn into, or taking input in, one viewport: the
// background, scene pictures, grid, guides, selection, tool feedback,
// gizmos and plug-in overlays. A viewport controller owns an ordered stack
// of layers, hands each its scene-to-view transform and offers input to
// the interactive ones. The layer keeps the rectangles that must be
// repainted and announces them to its listeners (event 138); the host
// widget listens to every layer and repaints. Its settings are ordinary
// parameters, so parameter views can edit them.
//
// Threading: GUI thread only, like the controller that drives it.

#include "studio/core/event_dispatcher.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/tools/cursor_style.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/raster/color.h"
#include "kernel/raster/raster.h"

#include <QByteArray>
#include <QCursor>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class QColorSpace;
class QKeyEvent;
class QPainter;
class QWidget;

namespace krel {

class NodeCache;
class ParameterLayout;
class Scene;
class SceneCache;
class ViewportController;
class ViewportMouseEvent;


// Nothing but a constructor; kept with the layers that convert to AGG.
class AggConversion
{
public:
    AggConversion() {}
};

class ViewportLayer : public QObject, public AbstractParameterModel, public IEventListener
{
    Q_OBJECT
public:
    enum CoordinateSpace : int {
        // Rectangles and bounds in scene units.
        SceneSpace = 0,
        // Rectangles in viewport pixels, clipped to the viewport.
        ViewportSpace = 1,
    };
    enum TransformSpace : int {
        // The controller's view transform alone.
        ViewTransformSpace = 0,
        // The hierarchy transform followed by the view transform.
        HierarchyTransformSpace = 1,
    };
    // Answers of the mouse hooks.
    enum MouseResult : int {
        NotTaken = 0,
        Taken = 1,
        ReleaseMouse = 2,
    };

    ViewportLayer(const QByteArray& layerId, QObject* parent = nullptr);
    // Dispatches 136 to the listeners first.
    ~ViewportLayer() override;

    virtual void init();
    virtual QByteArray layerId() const;
    virtual void requestRedraw(const bounds_i& rect);
    virtual bounds_i bounds() const;
    virtual bool contains(const point_i& point) const;
    virtual void becameEnabled();
    virtual bool isInteractive() const;
    virtual int category() const;
    // The layer must be in a viewport.
    virtual void setCursor(const QCursor& cursor);
    virtual QCursor cursor(CursorStyle style) const;
    virtual Color fillColor() const;
    virtual bool keyPressEvent(QKeyEvent* event);
    virtual bool keyReleaseEvent(QKeyEvent* event);
    // 0: not taken. A press answering 1 holds the mouse; a release
    // answering 2 gives it back.
    virtual int mousePressEvent(ViewportMouseEvent* event);
    virtual int mouseDoubleClickEvent(ViewportMouseEvent* event);
    virtual int mouseMoveEvent(ViewportMouseEvent* event);
    virtual int mouseReleaseEvent(ViewportMouseEvent* event);
    virtual int hoverEnterEvent(ViewportMouseEvent* event);
    virtual int hoverMoveEvent(ViewportMouseEvent* event);
    virtual int hoverLeaveEvent(ViewportMouseEvent* event);
    virtual void leaveEvent();
    virtual void enterEvent(ViewportMouseEvent* event);
    virtual void resize(size_i size);
    virtual void viewportSceneWillChange(Scene* scene, SceneCache* cache);
    virtual void viewportSceneDidChange(Scene* scene, SceneCache* cache);
    virtual void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
                       const bounds_d& rect);
    virtual void viewportWasOffset();
    virtual void viewportWasZoomed();
    virtual void viewportWasResized();
    virtual void colorspaceDidChange(const QColorSpace& colorSpace);

    QVariant parameterValue(const unsigned int& id) const override;
    QHash<unsigned int, QVariant> parameterValues() const override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    Parameter* parameter(const unsigned int& id) const override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;

    // Lays the parameters out into `parent` (defined with the parameter
    // panels, which this floor cannot include).
    virtual void buildInterface(QWidget* parent, NodeCache* cache);
    virtual void layoutParameters(AbstractParameterModel* model, ParameterLayout* layout);
    virtual void removedFromViewport(ViewportController* controller);
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    virtual void parameterUpdated(unsigned int id, const QVariant& value);
    virtual void sceneBoundsDidChange(const bounds_d& bounds);
    virtual void sceneTransformUpdated(const trans_affine& transform);
    virtual void addedToViewport(ViewportController* controller);

    ViewportController* viewport() const;
    // Stores the controller, then `addedToViewport`.
    void setViewport(ViewportController* controller);
    trans_affine sceneTransform() const;
    double scale() const;
    // Stores both, then `sceneTransformUpdated`.
    void updateSceneTransform(const trans_affine& transform, double scale);
    // The layer must be in a viewport.
    Scene* scene() const;
    Scene* rootScene() const;
    SceneCache* cache() const;
    bounds_d sceneBounds() const;
    bounds_d rootSceneBounds() const;
    bounds_i viewportBounds() const;
    bounds_i visibleBounds() const;
    bounds_i boundsInViewport() const;

    bool isEnabled() const;
    void setIsHidden(bool hidden);
    bool isHidden() const;
    void setIsRenderable(bool renderable);
    bool isRenderable() const;
    void setCoordinateSpace(CoordinateSpace space);
    CoordinateSpace coordinateSpace() const;
    void setTransformSpace(TransformSpace space);
    TransformSpace transformSpace() const;

    // Called by the host after it painted the layer.
    void markClean();
    void clearLayer();
    void surrenderControl();
    // Takes ownership unless a parameter with the same id is registered.
    void addParameter(Parameter* parameter);
    QString toString() const;

    // What the layer last painted and what waits to be painted.
    bounds_i paintedRect() const;
    bounds_i pendingRect() const;

public slots:
    void setEnabled(bool value);

signals:
    void enableChanged(krel::ViewportLayer* layer);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
