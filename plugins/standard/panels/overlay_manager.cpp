/*
 * Keeps a column of layer rows and one parameter sheet in step with a viewport controller. The GUI
 * manager's signal or init() hands a controller to setViewport(), which drops the old rows,
 * connects to the new controller and builds rows through addLayer(). From then on the rows change
 * in answer to signals: layers added or removed, switched on or off, or destroyed. m_rows, the row
 * layout and m_selectedLayer are shared by these paths and must agree, so rows leave through
 * removeRow() or clear(). No rows are built before init() has made the row layout.
 */
#include "plugins/standard/panels/overlay_manager.h"

#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/gui/gui_manager.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/viewport/viewport_controller.h"
#include "studio/viewport/viewport_layer.h"
#include "studio/widgets/flush_layout.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace krel::standard {

const QByteArray OverlayManager::PanelId = QByteArrayLiteral("krel.panel.overlay_manager");

namespace {

// Null when there is no core, so callers test the result before they connect or disconnect.
GuiManager* overlayGui()
{
    KrelCore* core = KrelCore::instance();
    return core ? core->gui() : nullptr;
}

// Prefers the installed factory and falls back to the current one; the result can still be null,
// which both callers check.
PluginFactory* overlayRegistry()
{
    PluginFactory* plugins = PluginFactory::installed();
    return plugins ? plugins : PluginFactory::current();
}

} // namespace

// ---- OverlayButton ----------------------------------------------------------

OverlayButton::OverlayButton(ViewportLayer* layer) : m_layer(layer), m_layerObject(layer)
{
    m_checkBox = new QCheckBox();
    m_checkBox->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    // A null layer gives an unticked box and an empty label.
    m_checkBox->setChecked(layer && layer->isEnabled());
    m_label = new QLabel(layer ? translateString(layer->layerId()) : QString());
    // The row container's style sheet gives a grey background to the QWidgets inside it, labels
    // included; this one overrides it so that the row's own colour shows behind the name.
    m_label->setStyleSheet(QStringLiteral("background-color: transparent; color: white;"));
    auto* box = new QHBoxLayout();
    box->setContentsMargins(10, 10, 10, 10);
    box->setSpacing(10);
    box->addWidget(m_checkBox);
    box->addWidget(m_label);
    setLayout(box);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // QCheckBox::clicked comes from the user and not from setChecked(), so setLayerEnabled() can
    // update the box without switching the layer again.
    connect(m_checkBox, &QCheckBox::clicked, this, &OverlayButton::layerToggled);
}

OverlayButton::~OverlayButton() = default;

void OverlayButton::setLayerEnabled(bool enabled)
{
    m_checkBox->setChecked(enabled);
}

void OverlayButton::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

// Flips the layer's own state instead of copying the box's. With an enabled layer, a click unticks
// the box and calls setEnabled(false); an enableChanged signal then sets the box from the layer.
void OverlayButton::layerToggled()
{
    if (m_layer)
        m_layer->setEnabled(!m_layer->isEnabled());
}

// Reports the press to the manager, whose selectLayer() does the highlighting; the row doesn't
// colour itself.
void OverlayButton::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    emit selectLayer(m_layer);
}

void OverlayButton::paintEvent(QPaintEvent* event)
{
    // Filling with the transparent colour of an unselected row paints nothing, so what lies behind
    // stays visible.
    QPainter painter(this);
    painter.fillRect(event->rect(), m_backgroundColor);
}

// ---- OverlayManager ---------------------------------------------------------

OverlayManager::OverlayManager() : Panel(PanelId)
{
    if (GuiManager* gui = overlayGui())
        connect(gui, &GuiManager::activeViewportDidChange, this, &OverlayManager::activeViewportChanged);
}

OverlayManager::~OverlayManager()
{
    // The sheet's state has to be saved before clear() below empties it.
    if (m_parameterLayout)
        m_parameterLayout->saveState();
    if (GuiManager* gui = overlayGui())
        disconnect(gui, nullptr, this, nullptr);
    if (m_viewport)
        disconnect(m_viewport.data(), nullptr, this, nullptr);
    clear();
}

void OverlayManager::init()
{
    Panel::init();
    // The widgets are built once; a repeated init() skips this and just follows the active
    // viewport again.
    if (!m_rowLayout) {
        auto* box = flushLayout<QHBoxLayout>();
        setPanelLayout(box);

        m_scrollArea = new QScrollArea();
        m_scrollArea->setWidgetResizable(true);
        m_scrollArea->setFrameShape(QFrame::NoFrame);
        m_scrollArea->setMaximumWidth(200);
        m_scrollArea->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
        m_rowContainer = new QWidget();
        m_rowContainer->setStyleSheet(QStringLiteral("QWidget{background-color: rgba(155,155,155,255);}"));
        m_rowLayout = new QVBoxLayout(m_rowContainer);
        m_rowLayout->setContentsMargins(0, 0, 0, 0);
        m_scrollArea->setWidget(m_rowContainer);
        box->addWidget(m_scrollArea);

        auto* sheetBox = new QVBoxLayout();
        sheetBox->setContentsMargins(5, 5, 5, 5);
        m_parameterLayout = new ParameterLayout(QByteArray(), nullptr);
        sheetBox->addWidget(m_parameterLayout);
        box->addLayout(sheetBox);
    }
    GuiManager* gui = overlayGui();
    ViewportController* active = gui ? gui->activeViewport() : nullptr;
    // A viewport followed before the rows existed is followed anew.
    if (active && active == m_viewport.data()) {
        disconnect(m_viewport.data(), nullptr, this, nullptr);
        // setViewport() returns early for a viewport it already holds. Forgetting it here makes
        // the call below connect the signals and build the rows.
        m_viewport = nullptr;
    }
    setViewport(active);
}

// Switches to another controller, or to none when null. Before init() it just remembers the
// controller, without connecting or building rows.
void OverlayManager::setViewport(ViewportController* viewport)
{
    if (viewport == m_viewport.data())
        return;
    // The pointer is null if the old controller has been destroyed, and Qt has then dropped its
    // connections already.
    if (m_viewport) {
        disconnect(m_viewport.data(), &ViewportController::layerAdded, this, &OverlayManager::viewportLayerAdded);
        disconnect(m_viewport.data(), &ViewportController::layerRemoved, this, &OverlayManager::viewportLayerRemoved);
    }
    m_viewport = viewport;
    clear();
    if (!viewport || !m_rowLayout)
        return;
    connect(viewport, &ViewportController::layerAdded, this, &OverlayManager::viewportLayerAdded);
    connect(viewport, &ViewportController::layerRemoved, this, &OverlayManager::viewportLayerRemoved);
    for (ViewportLayer* layer : viewport->layers())
        addLayer(layer, nullptr);
    // The stretch sits after the last row and takes the spare height, which keeps the rows
    // together at the top.
    m_rowLayout->addStretch();
    if (!m_rows.empty())
        selectLayer(m_rows.front()->layer());
}

// Adds a row at the end of the list. A null or hidden layer, or one that already has a row, is
// ignored, so a layer has at most one row.
void OverlayManager::addLayer(ViewportLayer* layer, ViewportLayer* before)
{
    Q_UNUSED(before)
    if (!layer || layer->isHidden() || !m_rowLayout || buttonForLayer(layer))
        return;
    auto* row = new OverlayButton(layer);
    connect(layer, &ViewportLayer::enableChanged, this, &OverlayManager::enableChanged);
    connect(layer, &QObject::destroyed, this, &OverlayManager::layerDeleted);
    connect(row, &OverlayButton::selectLayer, this, &OverlayManager::selectLayer);
    // Rows fill the first positions of the layout, in the order of m_rows. With three rows and the
    // stretch the layout holds four items, and index 3 puts the new row between the last row and
    // the stretch.
    m_rowLayout->insertWidget(int(m_rows.size()), row);
    m_rows.push_back(row);
}

// Marks the layer's row and fills the sheet with its parameters. Choosing the selected layer again
// changes nothing, so the sheet isn't rebuilt at every press.
void OverlayManager::selectLayer(ViewportLayer* layer)
{
    if (layer == m_selectedLayer)
        return;
    m_selectedLayer = layer;
    const QColor selected = applicationSetting(QByteArrayLiteral("krel.settings.ui.color.viewport.bg")).value<QColor>();
    for (OverlayButton* row : m_rows)
        row->setBackgroundColor(row->layer() == layer ? selected : QColor(Qt::transparent));
    if (!m_parameterLayout || !layer)
        return;
    // The order matters: the state is saved while the previous layer's id and parameters are still
    // in the sheet, and restored after the new ones have been laid out.
    m_parameterLayout->saveState();
    m_parameterLayout->clear();
    m_parameterLayout->setId(layer->layerId());
    layer->layoutParameters(layer, m_parameterLayout);
    m_parameterLayout->endLayout();
    m_parameterLayout->restoreState();
}

void OverlayManager::removeLayer(ViewportLayer* layer)
{
    if (!layer)
        return;
    // Disconnected first, so that a later deletion of the layer no longer calls layerDeleted().
    disconnectLayer(layer);
    if (OverlayButton* row = buttonForLayer(layer))
        removeRow(row);
    if (layer != m_selectedLayer)
        return;
    if (!m_rows.empty()) {
        // The row is already out of m_rows, so the front one belongs to another layer. With rows A
        // and B and A selected, removing A selects B, and selectLayer() saves A's sheet before
        // replacing it.
        selectLayer(m_rows.front()->layer());
        return;
    }
    if (m_parameterLayout) {
        m_parameterLayout->saveState();
        m_parameterLayout->clear();
    }
    m_selectedLayer = nullptr;
}

void OverlayManager::clear()
{
    clearParameters();
    m_selectedLayer = nullptr;
    // The layers can outlive their rows, so their signals are cut while the rows can still name
    // them.
    for (OverlayButton* row : m_rows)
        disconnectLayer(row->layer());
    m_rows.clear();
    if (!m_rowLayout)
        return;
    // Takes every item out of the layout, the stretch included; its widget() is null, and deleting
    // null does nothing.
    while (QLayoutItem* item = m_rowLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

ViewportController* OverlayManager::viewport() const
{
    return m_viewport.data();
}

// Returns null for a layer without a row, such as a hidden one.
OverlayButton* OverlayManager::buttonForLayer(ViewportLayer* layer) const
{
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [layer](OverlayButton* row) { return row->layer() == layer; });
    return it != m_rows.end() ? *it : nullptr;
}

void OverlayManager::buildMenu(QMenuBar* menubar)
{
    if (!menubar)
        return;
    auto* menu = new QMenu(QStringLiteral("Create"), menubar);
    if (PluginFactory* registry = overlayRegistry()) {
        for (const QByteArray& id : registry->layerIds()) {
            QAction* action = menu->addAction(translateString(id));
            // The id travels with the action because the visible text is translated and can't
            // serve to look up the layer kind.
            action->setData(id);
        }
    }
    connect(menu, &QMenu::triggered, this, &OverlayManager::layerMenuCreate);
    menubar->addMenu(menu);
    Panel::buildMenu(menubar);
}

void OverlayManager::layerMenuCreate(QAction* action)
{
    // Nothing is made without a viewport to own it.
    if (!action || !m_viewport)
        return;
    PluginFactory* registry = overlayRegistry();
    ViewportLayer* layer = registry ? registry->createViewportLayer(action->data().toByteArray()) : nullptr;
    if (!layer)
        return;
    layer->init();
    // No row is made here: the viewport's layerAdded signal brings the layer to addLayer().
    m_viewport->addLayer(layer, ViewportController::BelowCategory);
}

void OverlayManager::viewportLayerAdded(ViewportLayer* layer, ViewportLayer* before)
{
    addLayer(layer, before);
}

void OverlayManager::viewportLayerRemoved(ViewportLayer* layer)
{
    removeLayer(layer);
}

void OverlayManager::activeViewportChanged(ViewportController* viewport)
{
    setViewport(viewport);
}

void OverlayManager::enableChanged(ViewportLayer* layer)
{
    if (OverlayButton* row = buttonForLayer(layer))
        row->setLayerEnabled(layer->isEnabled());
}

void OverlayManager::layerDeleted(QObject* object)
{
    // The layer is past its own destructor: it is only compared, never
    // called, and Qt has already dropped its connections.
    auto it = std::find_if(m_rows.begin(), m_rows.end(),
                           [object](OverlayButton* row) { return row->layerObject() == object; });
    if (it == m_rows.end())
        return;
    OverlayButton* row = *it;
    if (row->layer() == m_selectedLayer) {
        // Unlike removeLayer(), this empties the sheet without saving its state and selects no
        // other row.
        clearParameters();
        m_selectedLayer = nullptr;
    }
    removeRow(row);
}

void OverlayManager::disconnectLayer(ViewportLayer* layer)
{
    if (!layer)
        return;
    disconnect(layer, &ViewportLayer::enableChanged, this, &OverlayManager::enableChanged);
    disconnect(layer, &QObject::destroyed, this, &OverlayManager::layerDeleted);
}

void OverlayManager::removeRow(OverlayButton* row)
{
    // The row leaves the list and the layout before it is deleted, which keeps list positions and
    // layout positions equal for the next insertion.
    m_rows.erase(std::remove(m_rows.begin(), m_rows.end(), row), m_rows.end());
    if (m_rowLayout)
        m_rowLayout->removeWidget(row);
    delete row;
}

void OverlayManager::clearParameters()
{
    if (m_parameterLayout)
        m_parameterLayout->clear();
}

} // namespace krel::standard
