/*
 * Shows the parameter sheet of a node, with boxes and actions for moving along its chain and up
 * its layers. A new node or a relevant event does not load at once but starts m_refreshTimer,
 * whose timeout calls loadParameters to replace the sheet, the boxes and the watched objects
 * together. Until then m_node may already name the next node while the sheet still shows the
 * previous one. Raw pointers to watched models are kept valid by listening to them, so each must
 * be dropped when its model announces its end. Navigation goes through the editor's address rather
 * than loading directly.
 */
#include "plugins/standard/panels/node_editor_mode.h"

#include "plugins/standard/panels/parameter_editor.h"
#include "plugins/standard/panels/user_parameter_panel.h"

#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/logging.h"
#include "studio/core/message.h"
#include "studio/core/project_events.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/parameter_views/parameter_connection_button.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/graph_address.h"
#include "studio/widgets/krel_scroll_area.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace krel::standard {

const QByteArray NodeEditorMode::IdType = QByteArrayLiteral("krel.plugin.parameter-editor.mode.node");

namespace {

const QByteArray kNodeEditorModeListenerKey = QByteArrayLiteral("NodeEditorMode");

// The dirty bit of a cache clean event that says the node's layout changed.
constexpr int kLayoutDirtyFlag = 0x40000;

QComboBox* makeChainBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setView(new QListView(box));
    box->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    return box;
}

} // namespace

NodeEditorMode::NodeEditorMode(ParameterEditor* editor, QWidget* parent) : AbstractEditorMode(editor, parent)
{
    // The mode filters its own events, so eventFilter sees them before its ordinary handlers do.
    installEventFilter(this);

    m_refreshTimer = new QTimer(this);
    // Single shot, so that a burst of events ends in one load rather than a repeating one.
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, &NodeEditorMode::refreshTimerFire);

    m_upstream = new QAction(createIcon("krel.core.panel.parameter_editor.upstream", QSize()),
                             QStringLiteral("Upstream"), this);
    // The stream and user parameter actions stay disabled until buildFamilyInfo has a node to
    // offer them for.
    m_upstream->setEnabled(false);
    m_downstream = new QAction(createIcon("krel.core.panel.parameter_editor.downstream", QSize()),
                               QStringLiteral("Downstream"), this);
    m_downstream->setEnabled(false);
    m_selectNode = new QAction(createIcon("krel.core.panel.parameter_editor.select-node", QSize()),
                               QStringLiteral("Select Node"), this);
    m_userParameters = new QAction(QStringLiteral("Edit User Parameters"), this);
    m_userParameters->setEnabled(false);
    m_selectScene = new QAction(createIcon("krel.core.easel", QSize()), QStringLiteral("Select Scene"), this);

    m_toolbar = new QToolBar(this);
    m_toolbar->setMinimumHeight(26);
    m_familyBox = makeChainBox(m_toolbar);
    m_layerBox = makeChainBox(m_toolbar);
    m_toolbar->addWidget(new QLabel(QStringLiteral("Node:"), m_toolbar));
    m_toolbar->addWidget(m_familyBox);
    m_toolbar->addWidget(new QLabel(QStringLiteral("Layer:"), m_toolbar));
    m_toolbar->addWidget(m_layerBox);
    m_toolbar->addAction(m_selectNode);
    m_toolbar->addAction(m_selectScene);
    m_toolbar->addAction(m_upstream);
    m_toolbar->addAction(m_downstream);
    // Where else would a user find it: the mode has no menu of its own.
    m_toolbar->addAction(m_userParameters);

    m_scrollArea = new KrelScrollArea(this);
    layOutBody(m_toolbar, m_scrollArea);

    // activated is emitted for a user's choice and not for setCurrentIndex, so filling the boxes
    // in buildFamilyInfo does not navigate. The same holds for the layer box.
    connect(m_familyBox, QOverload<int>::of(&QComboBox::activated), this, &NodeEditorMode::gotoFamilyNode);
    connect(m_layerBox, QOverload<int>::of(&QComboBox::activated), this, &NodeEditorMode::gotoLayerNode);
    connect(m_upstream, &QAction::triggered, this, [this](bool) { gotoUpstreamNode(); });
    connect(m_downstream, &QAction::triggered, this, [this](bool) { gotoDownstreamNode(); });
    connect(m_selectNode, &QAction::triggered, this, [this](bool) { selectNode(); });
    connect(m_selectScene, &QAction::triggered, this, [this](bool) { selectGraph(); });
    connect(m_userParameters, &QAction::triggered, this, [this](bool) { editUserParameters(); });

    if (KrelCore* core = KrelCore::instance()) {
        connect(ProjectEvents::current(), &ProjectEvents::projectDidOpen, this, &NodeEditorMode::projectDidOpen);
        connect(ProjectEvents::current(), &ProjectEvents::projectWillClose, this, &NodeEditorMode::projectWillClose);
        // The handler may outlive nothing: it is removed by its index in
        // the destructor, and it reaches the mode only through a guard.
        QPointer<NodeEditorMode> self(this);
        m_messageHandler = core->addMessageHandler([self](Message message) -> bool {
            // The message id is all that vouches for the type of data: it must be a Node pointer
            // whenever SelectMessage is sent.
            if (self && message.id == ParameterConnectionButton::SelectMessage)
                self->handleMessage(static_cast<Node*>(message.data));
            return false;
        });
    }
}

NodeEditorMode::~NodeEditorMode()
{
    detachFromEditor();
}

// Runs when the editor lets go of the mode and again from the destructor. The second run finds
// null pointers and a handler index of -1, so it removes nothing twice.
void NodeEditorMode::detachFromEditor()
{
    // forgetAwaited leaves the listener in place on a node that is also watched for the sheet;
    // stopWatching, coming next, takes that one off.
    forgetAwaited();
    stopWatching();
    KrelCore* core = KrelCore::instance();
    if (core && m_messageHandler >= 0)
        core->removeMessageHandler(m_messageHandler);
    m_messageHandler = -1;
    m_refreshTimer->stop();
    m_node = nullptr;
}

QByteArray NodeEditorMode::modeType() const
{
    return IdType;
}

bool NodeEditorMode::panelKeyPress(QKeyEvent*)
{
    return false;
}

bool NodeEditorMode::panelKeyRelease(QKeyEvent*)
{
    return false;
}

void NodeEditorMode::setNode(Node* node)
{
    awaitNode(node);
}

// Makes the node current at once but leaves loading to the timer. Meanwhile the node is listened
// to, so that its deletion during the delay clears m_node instead of leaving the timer with a dead
// pointer. If A and then B arrive within one delay, A's listener is dropped, B's is added, and a
// single load follows, for B.
void NodeEditorMode::awaitNode(Node* node)
{
    if (node != m_node || !m_awaited) {
        forgetAwaited();
        if (node) {
            node->addEventListener(this, kNodeEditorModeListenerKey);
            m_awaited = node;
        }
    }
    m_node = node;
    // start() on a running timer begins the delay again, so the load waits for the last of several
    // quick selections.
    m_refreshTimer->start(RefreshDelayMs);
}

void NodeEditorMode::forgetAwaited()
{
    // A node also watched for the loaded sheet keeps its listener.
    Node* awaited = m_awaited;
    // Cleared whether or not the listener is removed below, as the node is no longer awaited in
    // either case.
    m_awaited = nullptr;
    if (awaited && awaited != m_cacheNode && awaited != m_renderNode && awaited != m_layerNode
        && static_cast<AbstractParameterModel*>(awaited) != static_cast<AbstractParameterModel*>(m_cache))
        awaited->removeEventListener(this);
}

void NodeEditorMode::scheduleRefresh()
{
    // Unlike awaitNode, this leaves a running timer alone: a steady stream of events cannot keep
    // putting the refresh off.
    if (!m_refreshTimer->isActive())
        m_refreshTimer->start(RefreshDelayMs);
}

void NodeEditorMode::receiveEvent(int code, void* sender, void* a, void* b)
{
    AbstractEditorMode::receiveEvent(code, sender, a, b);
    switch (code) {
    case ModelDeleted:
        // A model deleted without being destroyed first (a node removed from
        // its graph and deleted): only its pointer may be dropped, it can no
        // longer be asked to forget this listener.
        if (sender == static_cast<AbstractParameterModel*>(m_renderNode))
            m_renderNode = nullptr;
        // Each pointer is tested on its own, without else, because one node can fill several roles
        // at once, such as m_node, m_cacheNode and m_awaited. The casts bring both sides to the
        // base type that sender is compared as.
        if (sender == static_cast<AbstractParameterModel*>(m_cacheNode))
            m_cacheNode = nullptr;
        if (sender == static_cast<AbstractParameterModel*>(m_layerNode))
            m_layerNode = nullptr;
        if (sender == static_cast<AbstractParameterModel*>(m_cache))
            m_cache = nullptr;
        if (sender == static_cast<AbstractParameterModel*>(m_awaited))
            m_awaited = nullptr;
        if (sender == static_cast<AbstractParameterModel*>(m_node)) {
            m_node = nullptr;
            // A load still pending would now run with a null node and swap the sheet for an empty
            // one.
            m_refreshTimer->stop();
        }
        return;
    // There are two outcomes. Take a layer L shown with its render node R: when R is about to be
    // destroyed, just R is released and L is loaded again after the delay. When L goes, or a cache
    // is deleted, everything is released and the address is cleared. A render node shown by itself
    // also takes the second way, as m_renderNode is set for shown layers alone.
    case ModelWillBeDestroyed:
    case CacheDeleted: {
        // A shown layer outlives its render node when its content is
        // swapped (a bake): the layer is still what is selected, so the
        // sheet is built again for it and whatever renders it then.
        if (code == ModelWillBeDestroyed && m_renderNode && m_node
            && sender == static_cast<AbstractParameterModel*>(m_renderNode)
            && m_renderNode != m_node) {
            // The node still exists at this point, so the listener can be removed; after
            // ModelDeleted that is no longer possible.
            m_renderNode->removeEventListener(this);
            m_renderNode = nullptr;
            scheduleRefresh();
            return;
        }
        // What is watched is going away: let go of all of it now, while the
        // pointers are still good, and never load it again.
        forgetAwaited();
        stopWatching();
        m_refreshTimer->stop();
        m_node = nullptr;
        ParameterEditor* panel = editor();
        // Clearing the address drops this mode from the editor's body; the
        // mode is deleted later, and nothing below touches it.
        if (panel && panel->currentMode() == this)
            panel->clearAddress();
        return;
    }
    case ParameterAdded:
    case ParameterRemoved:
    case LayoutChanged:
    case PortsConnected:
    case PortsDisconnected:
    case RenderCacheAttached:
    case RenderCacheDetached:
        scheduleRefresh();
        break;
    case CacheClean:
        // The event passes a pointer to its dirty bits, or null for none. Bits 0x40001 contain the
        // layout flag and schedule a refresh; 0x1 alone does not.
        if (a && (*static_cast<int*>(a) & kLayoutDirtyFlag))
            scheduleRefresh();
        break;
    case NameChanged:
        // A text node names its layer after its text: the boxes follow at
        // once, without laying the sheet out again under the user's typing.
        if (a)
            showNewName(sender, *static_cast<const QString*>(a));
        break;
    default:
        break;
    }
}

// Swallows middle-button presses and drags and wheel turns that reach the mode itself. Events of
// other watched objects, and whatever is not swallowed, go on to the base class.
bool NodeEditorMode::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // buttons() holds every button that is down, so pressing the left one while the middle
            // is held is swallowed too. The move case needs it as well, since button() is empty
            // for moves.
            if (static_cast<QMouseEvent*>(event)->buttons() & Qt::MiddleButton) {
                event->accept();
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (static_cast<QMouseEvent*>(event)->buttons() & Qt::MiddleButton)
                return true;
            break;
        case QEvent::Wheel:
            return true;
        default:
            break;
        }
    }
    return AbstractEditorMode::eventFilter(watched, event);
}

void NodeEditorMode::refreshTimerFire()
{
    // A mode the editor has already let go of waits for its deletion.
    if (!editor() || editor()->currentMode() != this)
        return;
    // m_node can be null here, after setNode(nullptr); the load then puts up an empty sheet.
    loadParameters(m_node);
}

void NodeEditorMode::stopWatching()
{
    if (m_renderNode)
        m_renderNode->removeEventListener(this);
    if (m_cache)
        m_cache->removeEventListener(this);
    if (m_cacheNode)
        m_cacheNode->removeEventListener(this);
    if (m_layerNode)
        m_layerNode->removeEventListener(this);
    m_layerNode = nullptr;
    m_renderNode = nullptr;
    m_cache = nullptr;
    m_cacheNode = nullptr;
}

// Replaces the whole sheet in a fixed order: save the old state, release the old models, build the
// new layout while listening to its models, then hand the page to the scroll area. A null node, or
// one without a cache, still gets a page, so that the previous node's parameters do not stay on
// screen.
void NodeEditorMode::loadParameters(Node* node)
{
    // This load covers whatever refresh was pending, also when it was called directly.
    m_refreshTimer->stop();
    m_node = node;
    ++m_loads;
    auto* page = new QWidget;
    page->setProperty("styleClass", QStringLiteral("parameter"));
    // Has to come before stopWatching, which clears m_cache, and before m_layout is pointed at the
    // new sheet.
    if (m_cache && m_layout)
        m_layout->saveState();
    forgetAwaited();
    stopWatching();
    // The old sheet goes with the old page when the scroll area takes the
    // new one.
    m_layout = nullptr;

    const QByteArray id = node ? node->uniqueId().toByteArray() : QByteArray();
    m_layout = new ParameterLayout(id);
    auto* box = new QVBoxLayout;
    box->setSpacing(0);
    box->setContentsMargins(6, 6, 6, 6);

    KrelCore* core = KrelCore::instance();
    NodeCache* root = core ? core->cache() : nullptr;
    m_cache = (node && root) ? root->cacheForNode(node, true) : nullptr;
    // A cache is looked up for a non-null node alone, so node can be used freely inside this
    // branch.
    if (m_cache) {
        m_cacheNode = m_cache->node();
        m_cache->addEventListener(this, kNodeEditorModeListenerKey);
        if (m_cacheNode)
            m_cacheNode->addEventListener(this, kNodeEditorModeListenerKey);
        // This attribute is what justifies the static_cast to Layer in the next line.
        if (node->attributes() & Node::LayerAttribute) {
            auto* layer = static_cast<Layer*>(node);
            Node* render = layer->renderNode(0);
            if (render) {
                m_renderNode = render;
                auto* layerCache = dynamic_cast<LayerCache*>(m_cache);
                // Without a layer cache or a render cache the render node's own part is left out,
                // but the family boxes, its listener and the layer's parameters still follow.
                if (NodeCache* renderCache = layerCache ? layerCache->renderCache(0) : nullptr)
                    render->buildInterface(renderCache, m_layout);
                buildFamilyInfo(render);
                render->addEventListener(this, kNodeEditorModeListenerKey);
                // The layer's parameters are laid out after the render node's, in the same sheet.
                layer->layoutParameters(m_cache, m_layout);
            } else {
                layer->layoutParameters(m_cache, m_layout);
                // With no render node there is no chain to show: both boxes end up empty and
                // m_layerNode becomes null below.
                buildFamilyInfo(nullptr);
            }
        } else {
            node->buildInterface(m_cache, m_layout);
            buildFamilyInfo(node);
        }
    } else {
        qCDebug(lcGui).noquote() << QStringLiteral("Cache is null");
        buildFamilyInfo(nullptr);
    }

    // A render node shown by itself renames its layer too (a text after its
    // text), and the layer box shows that layer's name.
    m_layerNode = m_layers.isEmpty() ? nullptr : m_layers.last();
    if (m_layerNode)
        m_layerNode->addEventListener(this, kNodeEditorModeListenerKey);

    // Closes the layout after every builder above has added its part, whichever branch ran.
    m_layout->endLayout();
    box->addWidget(m_layout);
    page->setLayout(box);
    m_scrollArea->setWidget(page);
    m_layout->restoreState();
}

// Fills both boxes and sets up the stream actions for the node. Take a chain A, B, C, D with C
// given: the family list becomes A, B, C, D and upstreamCount is 2, which is also C's index.
// Upstream is enabled as 2 > 0, and downstream as 2 < 3. The chain follows input and output 0
// alone; other connections are reached through the menus.
void NodeEditorMode::buildFamilyInfo(Node* node)
{
    m_familyBox->clear();
    m_layerBox->clear();
    m_familyNodes.clear();
    m_layers.clear();
    m_upstream->setEnabled(false);
    m_downstream->setEnabled(false);
    m_userParameters->setEnabled(false);
    // The actions let go of their menus before those are deleted, here for a null node or in
    // buildStreamMenu.
    m_upstream->setMenu(nullptr);
    m_downstream->setMenu(nullptr);
    if (!node) {
        delete m_upstreamMenu;
        m_upstreamMenu = nullptr;
        delete m_downstreamMenu;
        m_downstreamMenu = nullptr;
        return;
    }

    // A chain that loops back on itself stops where it would repeat.
    int upstreamCount = 0;
    // The node itself joins the list after this loop, so contains() cannot catch it yet and it is
    // compared separately. The downstream loop needs no such test.
    for (Node* up = node->previousNode(0); up && !m_familyNodes.contains(up) && up != node;
         up = up->previousNode(0)) {
        m_familyNodes.prepend(up);
        ++upstreamCount;
    }
    m_familyNodes.append(node);
    for (Node* down = node->nextNode(0); down && !m_familyNodes.contains(down); down = down->nextNode(0))
        m_familyNodes.append(down);
    for (Node* member : qAsConst(m_familyNodes))
        m_familyBox->addItem(member->name());
    // Must precede buildStreamMenu, which takes its node from the current index of this box.
    m_familyBox->setCurrentIndex(upstreamCount);

    // Prepending on the way up puts the outermost layer first and the node's own layer last. The
    // last entry is the one selected below and the one loadParameters watches as m_layerNode.
    for (Layer* layer = node->layer(); layer && !m_layers.contains(layer); layer = layer->parentLayer())
        m_layers.prepend(layer);
    for (Layer* layer : qAsConst(m_layers))
        m_layerBox->addItem(layer->name());
    if (!m_layers.isEmpty())
        m_layerBox->setCurrentIndex(m_layers.size() - 1);

    m_upstream->setEnabled(upstreamCount > 0);
    m_upstreamMenu = buildStreamMenu(m_upstreamMenu, true);
    m_downstream->setEnabled(upstreamCount < m_familyNodes.size() - 1);
    m_downstreamMenu = buildStreamMenu(m_downstreamMenu, false);
    m_userParameters->setEnabled(true);
}

void NodeEditorMode::showNewName(void* sender, const QString& name)
{
    // Only the sender's address is compared: the listed nodes are not read.
    for (int i = 0; i < m_familyNodes.size(); ++i)
        if (sender == static_cast<AbstractParameterModel*>(m_familyNodes.at(i)))
            m_familyBox->setItemText(i, name);
    for (int i = 0; i < m_layers.size(); ++i)
        if (sender == static_cast<AbstractParameterModel*>(m_layers.at(i)))
            m_layerBox->setItemText(i, name);
}

// Deletes the previous menu and returns a new one, which the caller must store over the old
// pointer. It lists one entry for each connection, so a node joined through two ports appears
// twice, told apart by port name.
QMenu* NodeEditorMode::buildStreamMenu(QMenu* previous, bool upstream)
{
    delete previous;
    auto* menu = new QMenu(this);
    Node* node = m_familyNodes.isEmpty() ? nullptr : m_familyNodes.at(m_familyBox->currentIndex());
    const QVector<Port*> ports = node ? (upstream ? node->dataInputPorts() : node->dataOutputPorts())
                                      : QVector<Port*>();
    for (Port* port : ports) {
        for (Port* other : port->connections()) {
            Node* connected = other ? other->node() : nullptr;
            if (!connected)
                continue;
            QAction* action = menu->addAction(port->name() + QStringLiteral(": ") + connected->name());
            // The entry keeps the node's address rather than a pointer, so choosing it later does
            // not touch the node listed here.
            action->setData(QVariant::fromValue(connected->address()));
        }
    }
    QAction* streamAction = upstream ? m_upstream : m_downstream;
    // With a single connection the menu stays off the action, and triggering the action steps
    // along the chain. Two connected inputs give two entries, so the menu is attached for the user
    // to choose from.
    if (menu->actions().size() >= 2) {
        streamAction->setMenu(menu);
        connect(menu, &QMenu::triggered, this, &NodeEditorMode::streamMenuSelect);
    }
    return menu;
}

void NodeEditorMode::gotoFamilyNode(int index)
{
    // The range check also serves the two step methods below, which pass the neighbouring index
    // unchecked.
    if (index < 0 || index >= m_familyNodes.size() || !m_familyNodes.at(index) || !editor())
        return;
    editor()->setAddress(m_familyNodes.at(index)->address());
}

void NodeEditorMode::gotoLayerNode(int index)
{
    if (index < 0 || index >= m_layers.size() || !m_layers.at(index) || !editor())
        return;
    editor()->setAddress(m_layers.at(index)->address());
}

void NodeEditorMode::gotoUpstreamNode()
{
    gotoFamilyNode(m_familyBox->currentIndex() - 1);
}

void NodeEditorMode::gotoDownstreamNode()
{
    // An empty box has the current index -1, so this asks for 0, which is refused because the list
    // size is 0 as well. At the last node the index equals the size and is refused too.
    gotoFamilyNode(m_familyBox->currentIndex() + 1);
}

void NodeEditorMode::streamMenuSelect(QAction* action)
{
    if (!action || !editor() || !action->data().canConvert<GraphAddress>())
        return;
    editor()->setAddress(action->data().value<GraphAddress>());
}

void NodeEditorMode::selectNode()
{
    KrelCore* core = KrelCore::instance();
    // The local variable does not hide the namespace of the same name: name lookup before ::
    // passes over variables.
    if (core && core::selection() && m_node)
        core::selection()->setSelection(m_node, SelectionReplace);
}

void NodeEditorMode::selectGraph()
{
    KrelCore* core = KrelCore::instance();
    if (core && core::selection() && core->graph())
        core::selection()->setSelection(core->graph(), SelectionReplace);
}

void NodeEditorMode::editUserParameters()
{
    auto* panel = new UserParameterPanel(m_node);
    panel->show();
}

void NodeEditorMode::projectDidOpen(Project*) {}
void NodeEditorMode::projectWillClose(Project*) {}

// Follows a node picked through a connection button, provided it is in the same graph as the
// current one; without a current node nothing is followed. The result is false on both paths and
// the message handler does not use it.
bool NodeEditorMode::handleMessage(Node* node)
{
    if (!m_node || !node || node->graph() != m_node->graph())
        return false;
    awaitNode(node);
    return false;
}

// Changes as soon as a node is awaited, whereas the layout, the watched cache and the boxes keep
// describing the earlier node until the timer has fired.
Node* NodeEditorMode::currentNode() const { return m_node; }
ParameterLayout* NodeEditorMode::parameterLayout() const { return m_layout; }
NodeCache* NodeEditorMode::watchedCache() const { return m_cache; }
Node* NodeEditorMode::watchedRenderNode() const { return m_renderNode; }
QTimer* NodeEditorMode::refreshTimer() const { return m_refreshTimer; }
QComboBox* NodeEditorMode::familyBox() const { return m_familyBox; }
QComboBox* NodeEditorMode::layerBox() const { return m_layerBox; }
QVector<Node*> NodeEditorMode::familyNodes() const { return m_familyNodes; }
QVector<Layer*> NodeEditorMode::layers() const { return m_layers; }
QToolBar* NodeEditorMode::toolBar() const { return m_toolbar; }
KrelScrollArea* NodeEditorMode::scrollArea() const { return m_scrollArea; }
QAction* NodeEditorMode::upstreamAction() const { return m_upstream; }
QAction* NodeEditorMode::downstreamAction() const { return m_downstream; }
QAction* NodeEditorMode::selectNodeAction() const { return m_selectNode; }
QAction* NodeEditorMode::selectSceneAction() const { return m_selectScene; }
QAction* NodeEditorMode::userParametersAction() const { return m_userParameters; }
// Can be non-null while the action has no menu, because a menu with fewer than two entries is
// built but not attached.
QMenu* NodeEditorMode::upstreamMenu() const { return m_upstreamMenu; }
QMenu* NodeEditorMode::downstreamMenu() const { return m_downstreamMenu; }
// Counts every run of loadParameters, including those for a null node.
int NodeEditorMode::loadCount() const { return m_loads; }

} // namespace krel::standard
