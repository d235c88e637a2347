#pragma once
// A scene opened for editing in the real application and the main window's
// viewport panel showing it, as the program-level fixtures of the plug-ins
// and the command tests set them up.

#include "studio/widgets/widget_fixture.h"

#include "studio/document/scene.h"
#include "studio/gui/panel.h"
#include "studio/viewport/viewport_controller.h"
#include "studio/viewport/viewport_layer.h"

#include "kernel/geometry/trans_affine.h"

#include <QPoint>

#include <cmath>

namespace krel::test {

// Opens a project whose one item, the scene `make` answers (owned by the
// project) made `width` by `height`, is the active graph.
template <class Make>
auto openSceneItem(Make make, double width, double height) -> decltype(make())
{
    registerValueTypes();
    auto* project = new Project(false);
    KrelCore::instance()->openProject(project);
    auto* scene = make();
    scene->initGraph(width, height, RGBA8);
    scene->setName(QStringLiteral("Scene"));
    auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QString());
    project->library()->addItem(item, project->library()->rootFolder());
    item->edit();
    project->setModifiedSinceSave(false);
    return scene;
}

// Shows the scene at `scale` with its origin on canvas pixel `origin`. The
// canvas derives its view from the controller's scale and offset each time
// it is laid out or the scene's bounds change, so the view is set through
// those two: a transform set on the controller directly would be replaced
// by the next relayout. A relayout still moves the scene with the canvas's
// centre; where a point shows at a given moment is `canvasPoint`.
inline void setViewOrigin(ViewportController* c, const QPoint& origin, double scale = 1.0)
{
    c->setScale(scale);
    // The canvas maps a scene point P to s * (P + offset - scene centre) +
    // viewport centre.
    const double s = c->scale();
    const point_i centre = c->center();
    const point_d sceneCentre = c->sceneCenter();
    c->setOffset(point_d((origin.x() - centre.x) / s + sceneCentre.x, (origin.y() - centre.y) / s + sceneCentre.y));
}

// The canvas pixel where the scene point shows now, through the view the
// canvas has at this moment (and the hierarchy of the scenes above it).
inline QPoint canvasPoint(const ViewportController* c, const point_d& p)
{
    const point_d v = (c->hierarchyTransform() * c->transform()).map(p);
    return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
}

// Whether the canvas shows the scene at scale 1 with its origin at `origin`.
inline bool showsOriginAt(const ViewportController* c, const QPoint& origin)
{
    const trans_affine t = c->hierarchyTransform() * c->transform();
    return t.sx == 1.0 && t.sy == 1.0 && t.shx == 0.0 && t.shy == 0.0 && t.tx == origin.x() && t.ty == origin.y();
}

// The main window's viewport panel (inserted when missing) and the
// controller of its canvas, at scale 1 with the scene origin at `origin`
// (until the canvas is laid out anew) and snapping off; null without one.
// `canvas` is the panel's widget once there is a panel.
inline ViewportController* showViewportPanel(const QPoint& origin, QWidget*& canvas)
{
    GuiManager* gui = KrelCore::instance()->gui();
    const QByteArray id = QByteArrayLiteral("krel.panel.viewport");
    Panel* panel = gui->findPanel(id);
    if (!panel)
        panel = gui->insertPanel(id, 0);
    settle();
    if (!panel)
        return nullptr;
    canvas = panel->panelWidget();
    for (ViewportController* c : gui->viewports())
        if (c->widget() == canvas) {
            c->setIsSnapEnabled(false);
            c->setPixelSnapEnabled(false);
            setViewOrigin(c, origin);
            return c;
        }
    return nullptr;
}

} // namespace krel::test
