/*
 * Keeps a table filled with the graphic that the selected node's cache puts out. A selection
 * change goes from selectionChanged to selectNode, which listens to the node's cache, and then to
 * refreshModel, which hands the graphic to the model; later CacheClean events repeat that last
 * step. A mode change goes through the checkable actions to switchTo and swapModel, which puts a
 * new model into the view and fills it from the same cache. The constructor makes no model, so
 * m_model is tested before use until init triggers the first mode.
 */
#include "plugins/shapes/panels/spreadsheet_panel.h"

#include "plugins/shapes/panels/spreadsheet_models.h"
#include "plugins/shapes/panels/spreadsheet_table_view.h"

#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/event_code.h"

#include "kernel/graphic/graphic.h"
#include "studio/core/core.h"

#include <QAction>
#include <QActionGroup>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace krel::shapes {

const QByteArray SpreadsheetPanel::IdType = QByteArrayLiteral("krel.panel.spreadsheet");

namespace {

const QByteArray kSpreadsheetListenerKey = QByteArrayLiteral("SpreadsheetPanel");

SelectionManager* spreadsheetSelection()
{
    return core::selection();
}

} // namespace

SpreadsheetPanel::SpreadsheetPanel() : Panel(IdType)
{
    m_tableView = new SpreadsheetTableView(this);
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    setPanelLayout(layout);
    setToolbarIsHidden(false);
    if (SelectionManager* manager = spreadsheetSelection()) {
        connect(manager, &SelectionManager::selectionChanged, this, &SpreadsheetPanel::selectionChanged);
        connect(manager, &SelectionManager::selectionModeChanged, this, &SpreadsheetPanel::selectionModeChanged);
    }
    m_modeGroup = new QActionGroup(this);
    m_modeGroup->setExclusive(true);
    auto modeAction = [this](const QString& text, void (SpreadsheetPanel::*slot)()) {
        auto* action = new QAction(text, this);
        action->setCheckable(true);
        m_modeGroup->addAction(action);
        // A click and a call of trigger() both emit triggered, but setChecked does not, so setMode
        // and init change the mode by triggering the action.
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_pointAction = modeAction(QStringLiteral("Point"), &SpreadsheetPanel::pointModeSlot);
    m_spanAction = modeAction(QStringLiteral("Span"), &SpreadsheetPanel::spanModeSlot);
    m_segmentAction = modeAction(QStringLiteral("Segment"), &SpreadsheetPanel::segmentModeSlot);
    m_pathAction = modeAction(QStringLiteral("Path"), &SpreadsheetPanel::pathModeSlot);
    m_linkAction = new QAction(QStringLiteral("Link to Scene"), this);
    m_linkAction->setCheckable(true);
    // Checked before the connection is made, so linkModeToggled does not run while the panel is
    // still being built; m_link already starts as true.
    m_linkAction->setChecked(true);
    connect(m_linkAction, &QAction::toggled, this, &SpreadsheetPanel::linkModeToggled);
}

SpreadsheetPanel::~SpreadsheetPanel()
{
    // Comes first so that the cache cannot send an event to a panel that is half destroyed.
    stopListening();
    // The view goes with the panel's children; it must not outlive its model
    // by pointing at a deleted one in between.
    if (m_tableView)
        m_tableView->setModel(nullptr);
    delete m_model;
}

QList<QAction*> SpreadsheetPanel::modeActions() const
{
    return {m_pointAction, m_spanAction, m_segmentAction, m_pathAction, m_linkAction};
}

void SpreadsheetPanel::init()
{
    Panel::init();
    // Point mode comes first so that selectionChanged has a model to fill. It also remains when
    // the scene's mode has no table here and actionFor gives null.
    m_pointAction->trigger();
    selectionChanged();
    if (SelectionManager* manager = spreadsheetSelection())
        if (QAction* action = actionFor(manager->selectionMode()))
            action->trigger();
}

void SpreadsheetPanel::buildMenu(QMenuBar* menubar)
{
    Panel::buildMenu(menubar);
    if (!menubar)
        return;
    QMenu* menu = menubar->addMenu(QStringLiteral("Mode"));
    menu->addAction(m_pointAction);
    menu->addAction(m_spanAction);
    menu->addAction(m_segmentAction);
    menu->addAction(m_pathAction);
    menu->addSeparator();
    menu->addAction(m_linkAction);
}

QAction* SpreadsheetPanel::actionFor(Component mode) const
{
    switch (mode) {
    case PointComponent:
        return m_pointAction;
    case SpanComponent:
        return m_spanAction;
    case SegmentComponent:
        return m_segmentAction;
    case PathComponent:
        return m_pathAction;
    default:
        return nullptr;
    }
}

void SpreadsheetPanel::switchTo(Component mode)
{
    // The checked action of an exclusive group still emits triggered when triggered again; this
    // test spares the model a rebuild.
    if (m_mode == mode)
        return;
    m_mode = mode;
    if (BaseSpreadsheetModel* model = newSpreadsheetModel(mode))
        swapModel(model);
}

void SpreadsheetPanel::pointModeSlot() { switchTo(PointComponent); }
void SpreadsheetPanel::spanModeSlot() { switchTo(SpanComponent); }
void SpreadsheetPanel::segmentModeSlot() { switchTo(SegmentComponent); }
void SpreadsheetPanel::pathModeSlot() { switchTo(PathComponent); }

void SpreadsheetPanel::setMode(Component mode)
{
    // Goes by the action rather than by switchTo so that the check mark in the menu follows. A
    // mode without an action leaves the table as it is.
    if (QAction* action = actionFor(mode))
        action->trigger();
}

void SpreadsheetPanel::selectionModeChanged(Component mode)
{
    if (m_link)
        setMode(mode);
}

void SpreadsheetPanel::linkModeToggled(bool link)
{
    m_link = link;
    if (!link)
        return;
    if (SelectionManager* manager = spreadsheetSelection())
        setMode(manager->selectionMode());
}

void SpreadsheetPanel::stopListening()
{
    if (m_cache)
        m_cache->removeEventListener(this);
    // Null means not listening, so a second call does nothing and receiveEvent drops whatever
    // still comes.
    m_cache = nullptr;
}

void SpreadsheetPanel::listNothing()
{
    m_tableView->setEnabled(false);
    stopListening();
    // The model stays in the view, so the headers remain above an empty table.
    if (m_model)
        m_model->setGraphic(nullptr);
}

void SpreadsheetPanel::selectionChanged()
{
    SelectionManager* manager = spreadsheetSelection();
    Node* first = manager ? manager->firstNode() : nullptr;
    if (!first) {
        listNothing();
        return;
    }
    selectNode(Layer::getRenderNode(first, 0));
    m_tableView->updateNode();
    // A click on the canvas selects the components first and then, as the
    // tool settles, changes the node selection again; the rows show the
    // listed node's components as the canvas holds them afterwards.
    if (m_model)
        m_tableView->componentSelectionChanged(m_model->component());
}

void SpreadsheetPanel::selectNode(Node* node)
{
    if (!node) {
        listNothing();
        return;
    }
    // The old cache is left before the new one is joined, so the panel listens to one cache at
    // most. If the node has no cache, m_cache stays null and refreshModel empties the table.
    stopListening();
    Node* render = Layer::getRenderNode(node, 0);
    CacheManager* caches = core::cacheManager();
    NodeCache* cache = render && caches ? caches->cacheForNode(render, true, true) : nullptr;
    if (cache) {
        m_tableView->setEnabled(true);
        cache->addEventListener(this, kSpreadsheetListenerKey);
        m_cache = cache;
    }
    refreshModel();
}

void SpreadsheetPanel::swapModel(BaseSpreadsheetModel* model)
{
    // Each model change gives the view a new selection model; the old one
    // is ours to delete.
    BaseSpreadsheetModel* previous = m_model;
    QItemSelectionModel* selection = m_tableView->selectionModel();
    m_tableView->setModel(nullptr);
    delete selection;
    delete previous;
    m_model = model;
    // Setting the null model made a selection model as well, so that one is taken here and deleted
    // once the view has moved on.
    selection = m_tableView->selectionModel();
    m_tableView->setModel(model);
    delete selection;
    refreshModel();
    m_tableView->clearSelection();
}

void SpreadsheetPanel::refreshModel()
{
    if (!m_model)
        return;
    // The type is tested first because the output is cast without a check. setGraphic copies the
    // graphic, so the table does not point into the cache.
    if (m_cache && m_cache->defaultOutputDataType(0) == DataGraphic)
        m_model->setGraphic(static_cast<const Graphic*>(m_cache->defaultOutputData(0)));
    else
        m_model->setGraphic(nullptr);
}

void SpreadsheetPanel::receiveEvent(int code, void* sender, void*, void*)
{
    // The sender is a bare address, so m_cache is cast to the base class whose address it is
    // compared with; under multiple inheritance the two could differ.
    if (!m_cache || sender != static_cast<AbstractParameterModel*>(m_cache))
        return;
    switch (code) {
    case CacheDeleted:
        // The cache is going: it no longer needs to be told we left.
        m_cache = nullptr;
        m_tableView->setEnabled(false);
        if (m_model)
            m_model->setGraphic(nullptr);
        break;
    case CacheClean:
        refreshModel();
        break;
    default:
        break;
    }
}

} // namespace krel::shapes
