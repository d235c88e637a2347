#include "plugins/viewport/viewport_panel.h"
#include "plugins/viewport/viewport_ruler.h"
#include "studio/core/core.h"

#include "studio/gui/krel_core.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/gui/gui_manager.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/parameter_toolbar.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/event_code.h"
#include "studio/tools/tool.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/guide_layer.h"
#include "studio/viewport/viewport_controller.h"
#include "studio/widgets/flush_layout.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace krel {
namespace viewport {

const QByteArray ViewportPanel::PanelId = QByteArrayLiteral("krel.panel.viewport");

namespace {

// What a filled options bar holds, item by item, so that two fillings can be
// told apart without looking at values.
QStringList optionRows(QToolBar* bar)
{
    QStringList rows;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator()) {
            rows.append(QStringLiteral("|"));
            continue;
        }
        QWidget* widget = bar->widgetForAction(action);
        if (!widget)
            continue;
        QString row = QString::fromLatin1(widget->metaObject()->className());
        if (auto* view = qobject_cast<ParameterView*>(widget))
            row += QLatin1Char(' ') + QString::number(view->id());
        else if (auto* label = qobject_cast<QLabel*>(widget))
            row += QLatin1Char(' ') + label->text();
        else
            row += QStringLiteral(" %1-%2 %3").arg(widget->minimumWidth()).arg(widget->maximumWidth())
                       .arg(int(widget->sizePolicy().horizontalPolicy()));
        rows.append(row);
    }
    return rows;
}

} // namespace

struct ViewportPanel::Impl
{
    // Hears the shown tool's events. Tools have no request of their own to
    // refill the bar; what they do announce when their rows may change is
    // a change of their parameters (values, metadata, the set of them) or,
    // on a change of their edit mode, of their selection features.
    struct ToolListener : IEventListener
    {
        ViewportPanel* panel = nullptr;
        void receiveEvent(int code, void*, void*, void*) override
        {
            switch (code) {
            case ParameterValueChanged:
            case ParameterMetadataChanged:
            case ParameterAdded:
            case ParameterInserted:
            case ParameterRemoved:
            case ParameterErased:
            case LayoutChanged:
            case ParameterDataChanged:
            case ToolSelectionFeaturesChanged: panel->scheduleToolOptionsCheck(); break;
            default: break;
            }
        }
    };

    ViewportCanvas* canvas = nullptr;
    ViewportRuler* topRuler = nullptr;
    ViewportRuler* leftRuler = nullptr;
    QPointer<GuiManager> registeredWith;
    SceneCache* scene = nullptr;
    GraphAddress sceneAddress;
    bool closing = false;
    // A key that an ancestor's delivery offers again must not reach the
    // controller twice.
    const QKeyEvent* lastKey = nullptr;
    QEvent::Type lastKeyType = QEvent::None;
    int lastKeyCode = 0;
    ulong lastKeyTime = 0;
    ParameterToolbar* optionsBar = nullptr;
    QPointer<Tool> shownTool;
    ToolListener toolListener;
    bool optionsCheckPending = false;
    // Set while the tool fills a bar: what it announces then comes from
    // the filling itself.
    bool fillingOptions = false;
};

ViewportPanel::ViewportPanel(QWidget* parent, const ViewportCanvas::ControllerMaker& makeController)
    : Panel(PanelId, parent), d(std::make_unique<Impl>())
{
    // The canvas makes the controller, connects to it and only then calls
    // its `init`.
    d->canvas = new ViewportCanvas(this, makeController);
    // Keys arrive through the panel's key hooks only.
    d->canvas->setForwardsKeys(false);
    d->canvas->installEventFilter(this);
    // The canvas stays the panel's widget, but sits in a grid with a
    // ruler along its top and one along its left edge, and a blank corner
    // where they meet; the tool's options bar runs across the top of it all.
    setPanelWidget(d->canvas);
    layout()->removeWidget(d->canvas);
    auto* grid = flushLayout<QGridLayout>();
    auto* corner = new QWidget(this);
    corner->setFixedSize(ViewportRuler::Thickness, ViewportRuler::Thickness);
    corner->setAutoFillBackground(true);
    d->topRuler = new ViewportRuler(Qt::Horizontal, d->canvas, this);
    d->leftRuler = new ViewportRuler(Qt::Vertical, d->canvas, this);
    d->optionsBar = new ParameterToolbar(this);
    // The panel keeps the width its dock gives it: rows that do not fit go
    // behind the bar's extension button instead of widening the dock.
    d->optionsBar->setSizePolicy(QSizePolicy::Ignored, d->optionsBar->sizePolicy().verticalPolicy());
    d->toolListener.panel = this;
    grid->addWidget(d->optionsBar, 0, 0, 1, 2);
    grid->addWidget(corner, 1, 0);
    grid->addWidget(d->topRuler, 1, 1);
    grid->addWidget(d->leftRuler, 2, 0);
    grid->addWidget(d->canvas, 2, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    setPanelLayout(grid);
    setFocusProxy(d->canvas);
    if (KrelCore* core = KrelCore::instance()) {
        if (GuiManager* gui = core->gui()) {
            gui->addViewport(controller());
            d->registeredWith = gui;
            // The first viewport stands for the program until one is
            // clicked: the layer commands and nudges work on the active
            // viewport, also when the layers were picked in a panel.
            if (!gui->activeViewport())
                gui->setActiveViewport(controller());
        }
    }
    buildToolbar();
    if (ToolManager* tools = core::tools()) {
        connect(tools, &ToolManager::toolActivated, this, &ViewportPanel::showToolOptions);
        showToolOptions(tools->currentTool());
    }
}

ViewportPanel::~ViewportPanel()
{
    if (d->shownTool)
        d->shownTool->removeEventListener(&d->toolListener);
    // The bar's views go while the tool they show may still be there.
    delete d->optionsBar;
    d->optionsBar = nullptr;
    if (d->registeredWith)
        d->registeredWith->removeViewport(controller());
    // The canvas owns the controller; deleting it here frees the controller
    // before the panel's own parts go.
    delete d->canvas;
    d->canvas = nullptr;
}

ViewportCanvas* ViewportPanel::canvas() const { return d->canvas; }
ViewportRuler* ViewportPanel::topRuler() const { return d->topRuler; }
ViewportRuler* ViewportPanel::leftRuler() const { return d->leftRuler; }
ParameterToolbar* ViewportPanel::toolOptionsBar() const { return d->optionsBar; }
ViewportController* ViewportPanel::controller() const { return d->canvas ? d->canvas->controller() : nullptr; }
SceneCache* ViewportPanel::shownScene() const { return d->scene; }

void ViewportPanel::init()
{
    Panel::init();
    showActiveScene();
}

void ViewportPanel::projectWillClose(Project* project)
{
    Panel::projectWillClose(project);
    d->closing = true;
    d->scene = nullptr;
    d->sceneAddress = GraphAddress();
    if (d->canvas)
        d->canvas->showScene(nullptr, GraphAddress());
}

void ViewportPanel::activeAddressChanged(const GraphAddress& address, const GraphAddress& previous)
{
    Panel::activeAddressChanged(address, previous);
    d->closing = false;
    showActiveScene();
}

void ViewportPanel::showActiveScene()
{
    if (!d->canvas)
        return;
    GraphSessionManager* sessions = core::sessions();
    GraphSession* session = sessions ? sessions->activeSession() : nullptr;
    SceneCache* scene = nullptr;
    GraphAddress address;
    if (session && !d->closing) {
        NodeCache* cache = session->cache();
        while (cache && !dynamic_cast<SceneCache*>(cache))
            cache = cache->parentCache();
        scene = dynamic_cast<SceneCache*>(cache);
        if (scene) {
            // The session's address, cut back to where it names the scene.
            // The session hands its address out by value: keep it while
            // its nodes are read.
            const GraphAddress sessionAddress = session->address();
            const QVector<GraphAddress::AddressNode>& nodes = sessionAddress.nodes();
            for (int n = nodes.size(); n > 0 && address.isEmpty(); --n) {
                GraphAddress cut;
                for (int i = 0; i < n; ++i)
                    cut.append(nodes[i]);
                if (cut.toNode() == scene->node())
                    address = cut;
            }
            if (address.isEmpty())
                address = GraphAddress(scene->node());
        }
    }
    if (scene == d->scene && address == d->sceneAddress)
        return;
    d->scene = scene;
    d->sceneAddress = address;
    d->canvas->showScene(scene, address);
}

void ViewportPanel::showToolOptions(Tool* tool)
{
    // Called while the previous tool still exists: the manager deletes it
    // only after announcing the new one, so its views go first.
    if (d->shownTool)
        d->shownTool->removeEventListener(&d->toolListener);
    d->shownTool = tool;
    d->optionsBar->clearParameters();
    if (!tool)
        return;
    fillOptions(tool, d->optionsBar);
    tool->addEventListener(&d->toolListener, QByteArrayLiteral("ViewportPanel"));
}

void ViewportPanel::scheduleToolOptionsCheck()
{
    // Refilling from inside the tool's dispatch would delete listeners the
    // dispatch is still walking (the bar's own views), so it waits for the
    // event loop; a burst of events makes one check.
    if (d->optionsCheckPending || d->fillingOptions)
        return;
    d->optionsCheckPending = true;
    QTimer::singleShot(0, this, [this] { checkToolOptions(); });
}

void ViewportPanel::checkToolOptions()
{
    d->optionsCheckPending = false;
    Tool* tool = d->shownTool;
    if (!tool)
        return;
    // Only a change of the rows refills the bar: a value typed or dragged
    // in one of its views must not take that view away under the pointer.
    ParameterToolbar probe;
    fillOptions(tool, &probe);
    if (optionRows(&probe) == optionRows(d->optionsBar))
        return;
    d->optionsBar->clearParameters();
    fillOptions(tool, d->optionsBar);
}

void ViewportPanel::fillOptions(Tool* tool, ParameterToolbar* bar)
{
    d->fillingOptions = true;
    tool->buildToolbar(bar);
    d->fillingOptions = false;
}

void ViewportPanel::makeActiveViewport()
{
    if (d->registeredWith && controller() && d->registeredWith->activeViewport() != controller())
        d->registeredWith->setActiveViewport(controller());
}

void ViewportPanel::didActivate()
{
    Panel::didActivate();
    makeActiveViewport();
}

bool ViewportPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == d->canvas && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn))
        makeActiveViewport();
    return Panel::eventFilter(watched, event);
}

bool ViewportPanel::forwardKey(QKeyEvent* event, bool press)
{
    if (!event || !controller())
        return false;
    if (event == d->lastKey && event->type() == d->lastKeyType && event->key() == d->lastKeyCode
        && event->timestamp() == d->lastKeyTime)
        return false;
    d->lastKey = event;
    d->lastKeyType = event->type();
    d->lastKeyCode = event->key();
    d->lastKeyTime = event->timestamp();
    return press ? controller()->keyPressEvent(event) : controller()->keyReleaseEvent(event);
}

bool ViewportPanel::panelKeyPress(QKeyEvent* event)
{
    if (Panel::panelKeyPress(event))
        return true;
    return forwardKey(event, true);
}

bool ViewportPanel::panelKeyRelease(QKeyEvent* event)
{
    if (Panel::panelKeyRelease(event))
        return true;
    return forwardKey(event, false);
}

void ViewportPanel::buildToolbar()
{
    // The panel's tool bar stays hidden, as every panel's does until asked
    // for, so the same switches also fill the canvas's own viewport menu,
    // which the canvas's context menu offers: that is where a person finds
    // them.
    QToolBar* bar = toolbar();
    QMenu* menu = d->canvas->viewportMenu();
    ViewportController* c = controller();
    auto add = [&](const QString& text) {
        auto* action = new QAction(text, this);
        bar->addAction(action);
        menu->addAction(action);
        return action;
    };
    auto separate = [&] {
        bar->addSeparator();
        menu->addSeparator();
    };
    auto toggle = [&](const QString& text, bool on, const std::function<void(bool)>& set) {
        QAction* action = add(text);
        action->setCheckable(true);
        action->setChecked(on);
        connect(action, &QAction::toggled, this, set);
        return action;
    };
    auto trigger = [&](const QString& text, const std::function<void()>& run) {
        QAction* action = add(text);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    toggle(tr("Snapping"), c->isSnapEnabled(), [this](bool on) { controller()->setIsSnapEnabled(on); });
    toggle(tr("Pixel Snapping"), c->isPixelSnapEnabled(), [this](bool on) { controller()->setPixelSnapEnabled(on); });
    toggle(tr("Grid"), c->gridIsEnabled(), [this](bool on) { controller()->toggleGrid(on); });
    QAction* guides = toggle(tr("Guides"), c->guideIsEnabled(), [this](bool on) { controller()->toggleGuide(on); });
    // The guide layer is also switched without the switch: a guide pulled
    // in from a ruler turns it on, and a view left without a scene turns it
    // off. Setting the same state back through the switch changes nothing.
    connect(c, &ViewportController::layerEnableToggled, this, [guides](ViewportLayer* layer) {
        if (layer && layer->layerId() == GuideLayer::TypeName)
            guides->setChecked(layer->isEnabled());
    });
    toggle(tr("Gizmos"), c->allowGizmoIsEnabled(), [this](bool on) { controller()->toggleAllowGizmo(on); });
    separate();
    auto* marquee = new QActionGroup(bar);
    const QStringList marqueeModes = {tr("Rectangle"), tr("Lasso"), tr("Ellipse"), tr("Paint")};
    for (int mode = 0; mode < marqueeModes.size(); ++mode) {
        QAction* action = toggle(marqueeModes[mode], c->marqueeMode() == mode, [this, mode](bool on) {
            if (on)
                controller()->setMarqueeMode(mode);
        });
        marquee->addAction(action);
    }
    auto* layerModes = new QActionGroup(bar);
    const QStringList layerModeNames = {tr("Hit Layer"), tr("Parent Layer"), tr("Top-Level Layer")};
    for (int mode = 0; mode < layerModeNames.size(); ++mode) {
        QAction* action = toggle(layerModeNames[mode], c->layerSelectionMode() == mode, [this, mode](bool on) {
            if (on)
                controller()->setLayerSelectionMode(mode);
        });
        layerModes->addAction(action);
    }
    toggle(tr("Tolerant"), c->isTolerent(), [this](bool on) { controller()->setIsTolerent(on); });
    separate();
    trigger(tr("Zoom In"), [this] { controller()->zoomIn(); });
    trigger(tr("Zoom Out"), [this] { controller()->zoomOut(); });
    trigger(tr("Fit"), [this] { controller()->zoomToBounds(controller()->sceneBounds()); });
}

} // namespace viewport
} // namespace krel
