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

// Sets the canvas's view as a test needs it. The canvas keeps a picture of
// every layer and redraws it only for its own view changes or a layer's
// request: each layer is drawn anew in the view set here, not left as
// painted in the view before (the canvas's own fitted one) until the next
// evaluation happens to repaint it.
inline void setViewTransform(ViewportController* c, const trans_affine& transform)
{
    c->setTransform(transform);
    for (ViewportLayer* layer : c->layers())
        layer->requestRedraw(bounds_i());
}

// The main window's viewport panel (inserted when missing) and the
// controller of its canvas, at scale 1 with the scene origin at `origin`
// and snapping off; null without one. `canvas` is the panel's widget once
// there is a panel.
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
            setViewTransform(c, trans_affine::translation(origin.x(), origin.y()));
            return c;
        }
    return nullptr;
}

} // namespace krel::test
