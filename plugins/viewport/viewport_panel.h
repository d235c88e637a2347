#pragma once
// The panel that places a viewport in the GUI: it holds the canvas, with
// a ruler along its top and left edges from which guides are pulled, makes
// the controller through it, registers the controller with the GUI manager
// and makes it the active viewport whenever the panel is activated,
// pressed or focused. Above the rulers, across the panel, sits the active
// tool's options bar, filled by the tool whenever the tool manager makes
// another tool current and refilled when the tool's rows change. It shows
// the scene of the active graph session (the nearest scene cache above the
// session's cache), none once the project is about to close, and takes its
// keys through the panel's key hooks. Its tool bar offers the viewport's
// switches that nothing else calls.
//
// Threading: GUI thread only.

#include "plugins/viewport/viewport_canvas.h"

#include "studio/gui/panel.h"

#include <memory>

namespace krel {

class ParameterToolbar;
class SceneCache;
class Tool;
class ViewportController;

namespace viewport {

class ViewportRuler;

class ViewportPanel : public Panel
{
    Q_OBJECT
public:
    static const QByteArray PanelId;

    // `makeController` as for the canvas: empty makes a plain controller.
    explicit ViewportPanel(QWidget* parent = nullptr,
                           const ViewportCanvas::ControllerMaker& makeController = ViewportCanvas::ControllerMaker());
    ~ViewportPanel() override;

    ViewportCanvas* canvas() const;
    // The rulers along the canvas's top and left edges.
    ViewportRuler* topRuler() const;
    ViewportRuler* leftRuler() const;
    // The active tool's options; empty while no tool is current.
    ParameterToolbar* toolOptionsBar() const;
    ViewportController* controller() const;
    SceneCache* shownScene() const;

    void init() override;
    void projectWillClose(Project* project) override;
    void activeAddressChanged(const GraphAddress& address, const GraphAddress& previous) override;
    bool panelKeyPress(QKeyEvent* event) override;
    bool panelKeyRelease(QKeyEvent* event) override;
    void didActivate() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showActiveScene();
    void makeActiveViewport();
    void buildToolbar();
    void showToolOptions(Tool* tool);
    void scheduleToolOptionsCheck();
    void checkToolOptions();
    void fillOptions(Tool* tool, ParameterToolbar* bar);
    bool forwardKey(QKeyEvent* event, bool press);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace viewport
} // namespace krel
