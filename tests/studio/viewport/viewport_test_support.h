/*
 * Lets a test drive a ViewportController in place of its host and see what reaches the layers. A
 * test gives the controller a ShownScene's cache, connects followViewTransform so that offset,
 * scale and bounds changes recompute the transform, and sets the viewport's size with
 * resizeViewport. Recording layers append to one QStringList that several layers can share, so the
 * log shows the order of calls across layers and not just within one. LayerEventRecorder collects
 * dispatched events instead, and mouseAt builds the input. The log is not owned by the layers and
 * has to outlive them.
 */
#pragma once
// Shared pieces of the viewport tests: a concrete raster scene with its
// cache, a layer that records what the controller hands it and answers as
// told, a recorder of layer events, and the view transform a host keeps.

#include "studio/core/event_dispatcher.h"
#include "studio/document/raster_scene.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/gizmo_layer.h"
#include "studio/viewport/viewport_controller.h"
#include "studio/viewport/viewport_layer.h"

#include <QResizeEvent>
#include <QStringList>

#include <memory>
#include <vector>

namespace krel::test {

class ViewportScene : public RasterScene
{
public:
    // The graph is set up during construction, so ShownScene can create a cache from the scene
    // right away.
    explicit ViewportScene(double width = 1000, double height = 500) { initGraph(width, height, RGBA8); }
};

// A scene with the cache the viewport shows.
struct ShownScene
{
    explicit ShownScene(double width = 1000, double height = 500) : scene(width, height)
    {
        cacheOwner.reset(scene.createCache(nullptr));
    }
    // Gives null if the scene made a cache of another type.
    SceneCache* cache() const { return dynamic_cast<SceneCache*>(cacheOwner.get()); }

    // Declared before the cache: it is built first and destroyed last, so the cache never outlives
    // the scene it was made from.
    ViewportScene scene;
    std::unique_ptr<NodeCache> cacheOwner;
};

// Keeps the controller's view transform as a host does:
// P -> scale * (P + offset - scene centre) + viewport centre.
inline void updateViewTransform(ViewportController& c)
{
    const point_d sc = c.sceneCenter();
    const point_i vc = c.center();
    const double s = c.scale();
    // With scale 2, offset (10, 0), scene centre (500, 250) and viewport centre (400, 300) the
    // translation is (-580, -200). The scene centre then lands at (420, 300), which is the offset
    // of 10 times the scale to the right of the viewport's centre.
    c.setTransform(trans_affine(s, 0, 0, s, s * (c.offset().x - sc.x) + vc.x, s * (c.offset().y - sc.y) + vc.y));
}

inline void followViewTransform(ViewportController& c)
{
    // The slots ignore the signal's argument and recompute from the controller's current state.
    // The controller is the sender, so the connections end with it and the captured reference is
    // not used afterwards.
    QObject::connect(&c, &ViewportController::offsetWasSet, [&c](point_d) { updateViewTransform(c); });
    QObject::connect(&c, &ViewportController::scaleWasSet, [&c](double) { updateViewTransform(c); });
    QObject::connect(&c, &ViewportController::sceneBoundsChanged, [&c](bounds_d) { updateViewTransform(c); });
}

inline void resizeViewport(ViewportController& c, int width, int height)
{
    QResizeEvent event(QSize(width, height), QSize());
    c.resizeEvent(&event);
    // The transform contains the viewport's centre, which moves with the size, so it is refreshed
    // here even for a controller that followViewTransform was not called on.
    updateViewTransform(c);
}

// Records "<name>:<hook>" into a shared log and answers as configured.
template <class Base>
class Recording : public Base
{
public:
    // Arguments after the first four go on to the base layer's constructor, such as a layer id.
    template <class... Args>
    Recording(QStringList* log, const QString& name, int category, bool interactive, Args&&... args)
        : Base(std::forward<Args>(args)...), m_log(log), m_name(name), m_category(category), m_interactive(interactive)
    {
    }
    bool isInteractive() const override { return m_interactive; }
    int category() const override { return m_category; }
    // The input hooks log and answer without calling the base class, so a recording layer has no
    // behaviour of its own. Press, release and key answers can be set per test, while move, double
    // click and hover answer 0.
    int mousePressEvent(ViewportMouseEvent*) override { return note("press", pressAnswer); }
    int mouseMoveEvent(ViewportMouseEvent*) override { return note("move", 0); }
    int mouseReleaseEvent(ViewportMouseEvent*) override { return note("release", releaseAnswer); }
    int mouseDoubleClickEvent(ViewportMouseEvent*) override { return note("double", 0); }
    int hoverEnterEvent(ViewportMouseEvent*) override { return note("enter", 0); }
    int hoverMoveEvent(ViewportMouseEvent*) override { return note("hover", 0); }
    int hoverLeaveEvent(ViewportMouseEvent*) override { return note("leave", 0); }
    bool keyPressEvent(QKeyEvent*) override { return note("key", keyAnswer ? 1 : 0) != 0; }
    // While hitArea is not valid the layer counts as hit at each point. Setting a valid area
    // limits it.
    bool contains(const point_i& p) const override { return hitArea.isValid() ? hitArea.contains(p) : true; }
    // Counted and kept out of the log, so that transform updates do not appear between the input
    // entries a test compares.
    void sceneTransformUpdated(const trans_affine&) override { ++transformUpdates; }
    void viewportSceneDidChange(Scene* scene, SceneCache* cache) override
    {
        // The base class runs first, so its own handling of the new scene is done when the entry
        // is logged.
        Base::viewportSceneDidChange(scene, cache);
        m_log->append(m_name + QStringLiteral(":didChange"));
    }

    int pressAnswer = 0;
    int releaseAnswer = 0;
    bool keyAnswer = false;
    bounds_i hitArea;
    int transformUpdates = 0;

protected:
    int note(const char* hook, int answer)
    {
        m_log->append(m_name + QLatin1Char(':') + QLatin1String(hook));
        return answer;
    }

private:
    QStringList* m_log;
    QString m_name;
    int m_category;
    bool m_interactive;
};

using RecordingLayer = Recording<ViewportLayer>;

class RecordingGizmo : public Recording<GizmoLayer>
{
public:
    RecordingGizmo(QStringList* log, const QString& name) : Recording<GizmoLayer>(log, name, 8, true) {}
    int mousePressAfterSelectionEvent(ViewportMouseEvent*) override { return note("afterSelection", afterSelectionAnswer); }
    // A stand-in for a layer with a handle under the pointer anywhere: a
    // real gizmo layer's area is that of its gizmos.
    bounds_i bounds() const override { return ViewportLayer::bounds(); }
    int afterSelectionAnswer = 0;
};

struct LayerEvent
{
    int code;
    bounds_i rect;
    quint64 packed;
};

class LayerEventRecorder : public IEventListener
{
public:
    void receiveEvent(int code, void*, void* a, void*) override
    {
        LayerEvent e{code, bounds_i(), 0};
        // Code 138 passes a pointer to the bounds, which are copied during the call. Code 139
        // carries its value in the pointer's own bits, so it is converted and not dereferenced.
        // For other codes, or a null pointer with 138, rect and packed keep their starting values.
        if (code == 138 && a)
            e.rect = *static_cast<bounds_i*>(a);
        if (code == 139)
            e.packed = quint64(quintptr(a));
        events.push_back(e);
    }
    std::vector<LayerEvent> events;
};

inline ViewportMouseEvent mouseAt(QEvent::Type type, int x, int y, Qt::MouseButtons buttons = Qt::NoButton)
{
    // Qt reports no single button for a move. A drag is therefore told by the held buttons:
    // mouseAt(QEvent::MouseMove, 5, 5, Qt::LeftButton).
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    return ViewportMouseEvent(type, point_i(x, y), button, buttons, Qt::NoModifier);
}

} // namespace krel::test
