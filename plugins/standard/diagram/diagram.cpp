/*
 * Builds the canvas widget with its tool bar and turns clicks and shortcuts into work on the shown
 * graph. loadGraph() hands the graph to the scene and listens to it; from then on selection events
 * and the viewer's signals switch copy, cut, rename and delete, while the clipboard switches
 * paste. The edit operations ask for the graph anew when they run and do nothing without one. Zoom
 * goes from the slider to the viewer and is reported back, with a signal blocker to end the
 * circle.
 */
#include "plugins/standard/diagram/diagram.h"

#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/diagram_scene.h"
#include "plugins/standard/diagram/diagram_tool.h"
#include "plugins/standard/diagram/diagram_viewer.h"
#include "plugins/standard/diagram/layer_lane.h"
#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/serialized_node.h"
#include "studio/gui/create_node_menu.h"
#include "studio/parameters/event_code.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/flush_layout.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QToolBar>
#include <QUuid>
#include <QVBoxLayout>

#include <cmath>

namespace krel::standard {

namespace {

const QByteArray kDiagramListenerKey = QByteArrayLiteral("diagram");

// Shared by canPaste() and the paste action, so both give the same answer. mimeData() may be null,
// which counts as holding no nodes.
bool diagramClipboardHoldsNodes()
{
    const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data && data->hasFormat(QString::fromLatin1(SerializedNode::SerializedNodeMime));
}

// The action belongs to the tool bar. Its text stays empty, so the tool tip is what names it to
// the user.
QAction* makeDiagramAction(QToolBar* toolbar, const char* icon, const char* tip)
{
    QAction* action = toolbar->addAction(createIcon(QByteArray(icon), QSize()), QString());
    action->setToolTip(QString::fromLatin1(tip));
    return action;
}

} // namespace

Diagram::Diagram(QWidget* parent)
    : AbstractDiagram(parent)
{
    m_scene = new DiagramScene(this);
    m_viewer = new DiagramViewer();
    m_toolbar = new QToolBar(this);
    m_viewer->setDiagramScene(m_scene);
    m_viewer->setFrameShape(QFrame::NoFrame);
    // There is nothing to work on yet; loadGraph() enables the viewer when it gets a graph.
    m_viewer->setEnabled(false);

    auto* layout = flushLayout<QVBoxLayout>(this);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_viewer);

    m_addNodeButton = new QPushButton(m_toolbar);
    m_addNodeButton->setIcon(createIcon(QByteArrayLiteral("krel.plugin.panel.graph.add-node"), QSize()));
    m_toolbar->addWidget(m_addNodeButton);
    connect(m_addNodeButton, &QPushButton::clicked, this, &Diagram::showNodesMenu);

    QAction* frame = makeDiagramAction(m_toolbar, "krel.plugin.command.graph.frame_all_blocks", "Frame All");
    connect(frame, &QAction::triggered, this, &Diagram::frameAll);
    QAction* frameSelected = makeDiagramAction(m_toolbar, "krel.plugin.command.graph.frame_selected_blocks", "Frame Selected");
    frameSelected->setShortcut(QKeySequence(Qt::Key_K));
    connect(frameSelected, &QAction::triggered, this, &Diagram::centerOnSelected);

    m_copyAction = makeDiagramAction(m_toolbar, "krel.plugin.icon.copy_nodes", "Copy Nodes");
    m_copyAction->setShortcuts(QKeySequence::Copy);
    connect(m_copyAction, &QAction::triggered, this, &Diagram::diagramCopy);
    m_cutAction = makeDiagramAction(m_toolbar, "krel.plugin.icon.cut_nodes", "Cut Nodes");
    m_cutAction->setShortcuts(QKeySequence::Cut);
    connect(m_cutAction, &QAction::triggered, this, &Diagram::diagramCut);
    m_pasteAction = makeDiagramAction(m_toolbar, "krel.plugin.icon.paste_nodes", "Paste Nodes");
    m_pasteAction->setShortcuts(QKeySequence::Paste);
    connect(m_pasteAction, &QAction::triggered, this, &Diagram::diagramPaste);
    m_renameAction = makeDiagramAction(m_toolbar, "krel.plugin.icon.rename", "Rename");
    m_renameAction->setShortcut(QKeySequence(Qt::Key_F2));
    connect(m_renameAction, &QAction::triggered, this, &Diagram::renameSlot);
    m_deleteAction = makeDiagramAction(m_toolbar, "krel.plugin.icon.delete", "Delete");
    m_deleteAction->setShortcuts({QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::Key_Delete)});
    connect(m_deleteAction, &QAction::triggered, this, [this] { AbstractDiagram::deleteNodes(); });

    auto* spacer = new QWidget(m_toolbar);
    // An empty widget that expands pushes the zoom controls to the far end of the bar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_toolbar->addWidget(spacer);

    m_zoomLabel = new QLabel(m_toolbar);
    m_zoomLabel->setPixmap(
        createPixmapIcon(QByteArrayLiteral("krel.plugin.panel.graph.magnifying-glass"), QSize(18, 18)));
    m_toolbar->addWidget(m_zoomLabel);
    m_zoomSlider = new QSlider(Qt::Horizontal, m_toolbar);
    m_toolbar->addWidget(m_zoomSlider);
    connect(m_zoomSlider, &QSlider::valueChanged, this, &Diagram::zoomSliderChanged);

    // The graph panel registers these as its commands, so that their
    // shortcuts work wherever the panel has the keyboard.
    addAction(m_copyAction);
    addAction(m_cutAction);
    addAction(m_pasteAction);
    addAction(m_renameAction);
    addAction(m_deleteAction);

    connect(m_viewer, &DiagramViewer::nodeWasSelected, this, &Diagram::nodeWasSelectedSlot);
    connect(m_viewer, &DiagramViewer::nodesWereSelected, this, &Diagram::nodesWereSelectedSlot);
    connect(m_viewer, &DiagramViewer::selectionWasCleared, this, &Diagram::selectionWasClearedSlot);
    connect(QApplication::clipboard(), &QClipboard::changed, this, &Diagram::changed);

    // Nothing is selected yet, but the clipboard may hold nodes from earlier, so paste is set from
    // what is there now instead of waiting for a change.
    setEditActionsEnabled(false);
    updatePasteFromClipboard();

    // The slider is already connected, so these calls zoom the viewer: setRange() lifts the value
    // from 0 to 1, and then 25 gives 0.25 * 3 + 0.25 = 1.0. zoomChanged is connected after them,
    // so the viewer's reports do not come back to the slider during the setup.
    m_zoomSlider->setRange(1, 100);
    m_zoomSlider->setValue(25);
    m_zoomSlider->setMaximumWidth(100);
    connect(m_viewer, &DiagramViewer::zoomChanged, this, &Diagram::viewportZoomChanged);
}

Diagram::~Diagram()
{
    // The graph may outlive this widget and must not keep a listener that is gone.
    if (m_scene && m_scene->graph())
        m_scene->graph()->removeEventListener(this);
    // The viewer lets go of the scene before either goes, so that the tool
    // never looks at a scene being torn down.
    if (m_viewer)
        m_viewer->setDiagramScene(nullptr);
}

void Diagram::setEditActionsEnabled(bool enabled)
{
    // Paste is left out, as it depends on the clipboard and not on the selection.
    m_copyAction->setEnabled(enabled);
    m_cutAction->setEnabled(enabled);
    m_deleteAction->setEnabled(enabled);
    m_renameAction->setEnabled(enabled);
}

void Diagram::updatePasteFromClipboard()
{
    m_pasteAction->setEnabled(diagramClipboardHoldsNodes());
}

// ---- Graph and layers ----

void Diagram::loadGraph(Graph* graph)
{
    AbstractDiagram::loadGraph(graph);
    // The scene still holds the graph shown before, so the listener comes off that one before
    // setGraph() replaces it. Loading the same graph again therefore removes the listener and adds
    // it once more.
    if (Graph* previous = m_scene->graph())
        previous->removeEventListener(this);
    m_scene->setGraph(graph);
    m_viewer->setEnabled(graph != nullptr);
    if (graph)
        graph->addEventListener(this, kDiagramListenerKey);
}

void Diagram::showLayers(const QList<Layer*>& layers)
{
    // Those shown and not asked for go, unless pinned; looked up in a set,
    // as both lists may hold thousands of layers.
    const QSet<Layer*> asked(layers.begin(), layers.end());
    QList<Layer*> hide;
    for (Layer* layer : m_scene->shownLayers())
        if (!asked.contains(layer) && !layer->variable(LayerLane::PinnedVariable, false).toBool())
            hide.append(layer);
    m_scene->updateLayers(layers, hide);
    // Done after the update, so that the viewer centres on lanes that are already in the scene.
    if (m_viewer->followSelection)
        m_viewer->centerOnSelectedLanes();
}

QImage Diagram::toImage(const QRectF& rect)
{
    const int width = int(rect.width());
    const int height = int(rect.height());
    // A negative size becomes 0, and an image with no width or height is null, so such a request
    // gets the null image back at once.
    QImage image(qMax(0, width), qMax(0, height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QRectF bounds;
    for (Block* block : m_scene->blocks()) {
        const QRectF r = block->mapRectToScene(block->boundingRect());
        if (r.isEmpty())
            continue;
        // Empty rectangles were skipped, so null bounds mean that no block has been counted yet.
        bounds = bounds.isNull() ? r : bounds.united(r);
    }
    if (bounds.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The source has the image's own size, which makes the scale 1. With the blocks starting at
    // (40, 10) and an 800 x 600 image, the part of the scene drawn runs from (-60, -90) to (740,
    // 510), and what lies beyond is cut off.
    const QRectF source(bounds.topLeft() - QPointF(100, 100), QSizeF(width, height));
    m_scene->render(&painter, QRectF(image.rect()), source, Qt::KeepAspectRatio);
    return image;
}

bool Diagram::hasSelection() const
{
    Graph* shown = graph();
    return shown && shown->hasSelectedNodes();
}

bool Diagram::canPaste() const
{
    return diagramClipboardHoldsNodes();
}

double Diagram::zoomLevel() const
{
    return 1.0;
}

QMenu* Diagram::nodeMenu()
{
    // A menu from the base class wins; otherwise the plugin factory builds one. Without a factory
    // the result is null, which callers have to expect.
    if (QMenu* handled = AbstractDiagram::nodeMenu())
        return handled;
    PluginFactory* factory = PluginFactory::current();
    return factory ? factory->createNodeMenu(1, QByteArray()) : nullptr;
}

void Diagram::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    Q_UNUSED(a)
    Q_UNUSED(b)
    if (code != NodeSelectionChanged)
        return;
    // Asks the graph instead of reading the event's arguments, so the actions follow the selection
    // as it stands now.
    setEditActionsEnabled(hasSelection());
}

// ---- Framing and zoom ----

void Diagram::frameAll()
{
    m_viewer->frameAll();
}

void Diagram::centerOnSelected()
{
    m_viewer->centerOnSelected();
}

void Diagram::setZoomLevel(double zoom)
{
    m_viewer->zoom(zoom);
}

void Diagram::zoomSliderChanged(int value)
{
    // Maps 1 to 100 evenly onto a zoom of 0.28 to 3.25: 1 gives 0.03 + 0.25 and 100 gives 3 +
    // 0.25. viewportZoomChanged() holds the inverse and has to change together with this.
    setZoomLevel(double(value) / 100.0 * 3.0 + 0.25);
}

void Diagram::viewportZoomChanged(double zoom)
{
    // Without the blocker the rounded slider position would be sent back as a new zoom: 2.0 comes
    // out as 58.33, is cut to 58, and position 58 would set the viewer to 1.99.
    const QSignalBlocker blocker(m_zoomSlider);
    m_zoomSlider->setValue(int(std::trunc((zoom - 0.25) / 3.0 * 100.0)));
}

void Diagram::dragModeChanged(AbstractDiagram::DragMode mode)
{
    // Moving lanes is switched on in the default drag mode and off in the others. The viewer may
    // have no tool, and then nothing happens.
    if (DiagramTool* tool = m_viewer->tool())
        tool->setLaneMove(mode == AbstractDiagram::DefaultDrag ? 1 : 0);
}

// ---- Edit operations ----

QList<Node*> Diagram::selectedNodes() const
{
    Graph* shown = graph();
    return shown ? shown->selectedNodes() : QList<Node*>();
}

void Diagram::diagramCopy()
{
    // An empty selection leaves the clipboard as it is.
    const QList<Node*> nodes = selectedNodes();
    if (!nodes.isEmpty())
        GraphUtils::copyNodes(nodes);
}

void Diagram::diagramCut()
{
    const QList<Node*> nodes = selectedNodes();
    if (nodes.isEmpty())
        return;
    // Copied first, while the nodes are still in the graph. One list serves both calls, so what is
    // deleted is what was copied.
    GraphUtils::copyNodes(nodes);
    deleteNodes(nodes);
}

void Diagram::diagramPaste()
{
    Graph* shown = graph();
    if (!shown)
        return;
    // An active lane takes the nodes into its layer. Without one, a scene graph gets them with no
    // target layer and the layers they ended up in become the selection; another kind of graph
    // just takes the nodes.
    if (LayerLane* lane = m_viewer->activeLane()) {
        GraphUtils::pasteNodes(lane->layer(), shown);
        return;
    }
    if (shown->attributes() & Node::SceneAttribute) {
        const QList<Node*> pasted = GraphUtils::pasteNodes(nullptr, shown);
        const QList<Layer*> layers = Layer::layersUsedInList(pasted);
        SelectionManager* selection = core::selection();
        if (!layers.isEmpty() && selection)
            selection->setSelection(Layer::layersToNodes(layers), SelectionReplace, 0);
        return;
    }
    GraphUtils::pasteNodes(nullptr, shown);
}

void Diagram::renameSlot()
{
    Graph* shown = graph();
    if (!shown)
        return;
    const QList<Node*> nodes = shown->selectedNodes();
    if (nodes.isEmpty())
        return;
    QString text;
    // A single node offers its own name as the text to edit. Two named nodes give the placeholder,
    // also when their names are the same.
    for (Node* node : nodes) {
        if (text.isEmpty())
            text = node->name();
        else
            text = QStringLiteral("(Multiple Values)");
    }
    // The prompt answers later: the nodes are held by their unique ids and
    // found again then, so that nodes deleted meanwhile, another graph
    // shown or the project closed leave nothing to touch.
    QList<QUuid> ids;
    ids.reserve(nodes.size());
    for (Node* node : nodes)
        ids.append(node->uniqueId());
    const QUuid graphId = shown->uniqueId();
    QPointer<Diagram> self(this);
    core::promptText(
        QStringLiteral("Rename Node"), text,
        [self, ids, graphId](const QString& name) {
            if (!self)
                return;
            Graph* current = self->graph();
            if (!current || current->uniqueId() != graphId)
                return;
            for (const QUuid& id : ids) {
                Node* node = current->findNodeByUniqueId(id);
                // A result that is the graph itself is passed over, so the new name goes to nodes
                // inside it.
                if (node && node != current)
                    node->setName(name);
            }
        },
        this);
}

void Diagram::showNodesMenu()
{
    QMenu* menu = nodeMenu();
    if (!menu)
        return;
    const QPoint at = m_addNodeButton->mapToGlobal(QPoint(0, m_addNodeButton->height()));
    // exec() runs an event loop of its own, in which the menu may be deleted. The guard is then
    // null and the delete below does nothing.
    QPointer<QMenu> guard(menu);
    QAction* chosen = menu->exec(at);
    // The type id is copied out before the menu goes, since the chosen action may go with it.
    const QByteArray typeId = chosen ? chosen->data().toByteArray() : QByteArray();
    delete guard.data();
    if (!typeId.isEmpty())
        m_scene->addNode(typeId);
}

// ---- Selection and clipboard ----

void Diagram::nodeWasSelectedSlot(NodePtr node, SelectionMode mode)
{
    // The signal itself says that something is selected, so the graph is not asked.
    setEditActionsEnabled(true);
    emit nodeWasSelected(node, mode);
}

void Diagram::nodesWereSelectedSlot(NodeList nodes, SelectionMode mode)
{
    setEditActionsEnabled(true);
    emit nodesWereSelected(nodes, mode);
}

void Diagram::selectionWasClearedSlot()
{
    setEditActionsEnabled(false);
    emit selectionWasCleared();
}

void Diagram::changed(QClipboard::Mode mode)
{
    // Every clipboard mode re-reads the main clipboard: on X11 each text
    // selection changes the selection clipboard, which says nothing about
    // the nodes waiting on the main one.
    Q_UNUSED(mode)
    updatePasteFromClipboard();
}

} // namespace krel::standard
