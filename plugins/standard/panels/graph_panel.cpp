/*
 * Hosts a node canvas and passes selection, commands and graph changes between it and the
 * application. The constructor creates the canvas and connects its signals, while init() adds the
 * toolbar action and subscribes to the shared selection, so selection changes made elsewhere
 * arrive only after init(). Loading a graph empties the canvas, which is why activeGraphChanged()
 * may run selectionChanged() again. Adding a node from the menu ends in an undo record and a new
 * selection, and saving an image goes through a replaceable file chooser.
 */
#include "plugins/standard/panels/graph_panel.h"

#include "plugins/standard/diagram/diagram.h"
#include "studio/commands/command_container.h"
#include "studio/commands/create_node_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/logging.h"
#include "studio/core/save_file.h"
#include "studio/document/project.h"
#include "studio/gui/create_node_menu.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/plugins/plugin_factory.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QToolBar>

#include <algorithm>

namespace krel::standard {

const QByteArray GraphPanel::IdType = QByteArrayLiteral("krel.panel.graph");

namespace {

GraphPanel::FileChooser& graphPanelFileChooser()
{
    static GraphPanel::FileChooser chooser;
    return chooser;
}

QString chooseGraphImageFile(const QString& caption, const QString& filter)
{
    if (graphPanelFileChooser())
        return graphPanelFileChooser()(caption, filter);
    return QFileDialog::getSaveFileName(nullptr, caption, QString(), filter);
}

SelectionManager* graphPanelSelection()
{
    return core::selection();
}

UndoManager* graphPanelUndo()
{
    return UndoManager::current();
}

} // namespace

void GraphPanel::setFileChooser(FileChooser chooser)
{
    graphPanelFileChooser() = std::move(chooser);
}

GraphPanel::GraphPanel()
    : Panel(IdType)
{
    PluginFactory* registry = PluginFactory::current();
    m_diagram = registry ? registry->createDiagram(QByteArray()) : nullptr;
    // Without a registered kind the panel still shows the canvas of this
    // plug-in rather than nothing.
    if (!m_diagram)
        m_diagram = new Diagram();
    // Only this plug-in's own canvas is known to have an add-node button. For another kind of
    // canvas the menu opens below the whole widget.
    if (auto* canvas = qobject_cast<Diagram*>(m_diagram))
        m_menuAnchor = canvas->addNodeButton();
    else
        m_menuAnchor = m_diagram;

    // The selection is recorded before the deletion, while the nodes about to go can still be part
    // of it. The handler captures nothing, so it does not depend on the panel's lifetime.
    m_diagram->setDeleteHandler([](const QList<Node*>& nodes) {
        if (UndoManager* undo = graphPanelUndo())
            undo->storeSelection();
        GraphUtils::deleteNodes(nodes);
    });

    for (QAction* action : m_diagram->actions())
        commands()->addAction(action);

    setPanelWidget(m_diagram);
    setToolbarIsHidden(true);

    connect(m_diagram, &AbstractDiagram::nodeWasSelected, this, &GraphPanel::nodeWasSelected);
    connect(m_diagram, &AbstractDiagram::nodesWereSelected, this, &GraphPanel::nodesWereSelected);
    connect(m_diagram, &AbstractDiagram::selectionWasCleared, this, &GraphPanel::selectionWasCleared);
    connect(m_diagram, &AbstractDiagram::layoutChanged, this, &GraphPanel::layoutChanged);

    // A panel made while no project is open starts disabled; projectDidOpen() and
    // projectWillClose() switch it from then on.
    m_diagram->setEnabled(Project::current() != nullptr);
}

GraphPanel::~GraphPanel() = default;

void GraphPanel::init()
{
    Panel::init();
    m_syncAction = toolbar()->addAction(createIcon(QByteArrayLiteral("krel.plugin.panel.graph.sync"), QSize()),
                                        QString());
    m_syncAction->setCheckable(true);
    // The checked state is set before the signal is connected, so that setting it does not call
    // toggleAutoCenter().
    m_syncAction->setChecked(m_autoCenter);
    connect(m_syncAction, &QAction::toggled, this, &GraphPanel::toggleAutoCenter);
    // The unique connection refuses an identical second one, which would run selectionChanged()
    // twice for each change.
    if (SelectionManager* selection = graphPanelSelection())
        connect(selection, &SelectionManager::selectionChanged, this, &GraphPanel::selectionChanged,
                Qt::UniqueConnection);
    // A selection made before this point sent its signal too early for the panel. It is picked up
    // here, before frameAll(), so that its lanes are framed too.
    selectionChanged();
    m_diagram->frameAll();
}

void GraphPanel::projectDidOpen(Project* project)
{
    Q_UNUSED(project)
    m_diagram->setEnabled(true);
}

void GraphPanel::projectWillClose(Project* project)
{
    Q_UNUSED(project)
    m_diagram->setEnabled(false);
}

void GraphPanel::activeAddressChanged(const GraphAddress& address, const GraphAddress& previous)
{
    Q_UNUSED(address)
    Q_UNUSED(previous)
}

void GraphPanel::activeGraphChanged(Graph* graph, Graph* previous)
{
    Q_UNUSED(previous)
    m_diagram->loadGraph(graph);
    // Loading drops every lane, and the graph's saved selection may have
    // come back before the canvas heard of the change: show its lanes.
    SelectionManager* selection = graphPanelSelection();
    // Comparing the active graph leaves out a selection that still belongs to another graph.
    if (graph && selection && selection->activeGraph() == graph)
        selectionChanged();
}

void GraphPanel::buildMenu(QMenuBar* menubar)
{
    Panel::buildMenu(menubar);
}

void GraphPanel::frameAll()
{
    qCDebug(lcGui) << "Frame all";
    m_diagram->frameAll();
}

void GraphPanel::frameSelected()
{
    m_diagram->centerOnSelected();
}

void GraphPanel::toggleAutoCenter(bool on)
{
    m_autoCenter = on;
}

// ---- Selection in both directions ----

void GraphPanel::selectionChanged()
{
    SelectionManager* selection = graphPanelSelection();
    if (!selection)
        return;
    // An empty list returns early, so clearing the selection leaves the lanes shown last on the
    // canvas.
    const QList<Node*> nodes = GraphUtils::nodesWithoutGraphs(selection->currentNodeSelection());
    if (nodes.isEmpty())
        return;
    QList<Layer*> layers = GraphUtils::layersAndRelatives(nodes);
    // Indexes count within one parent, so the first children of two different layers both have
    // index 0. The stable sort keeps such equal layers in the order in which layersAndRelatives()
    // gave them.
    std::stable_sort(layers.begin(), layers.end(), [](Layer* a, Layer* b) { return a->index() < b->index(); });
    m_diagram->showLayers(layers);
}

// The lanes are not touched here: they follow when the selection manager's own signal reaches
// selectionChanged().
void GraphPanel::nodeWasSelected(NodePtr node, SelectionMode mode)
{
    if (SelectionManager* selection = graphPanelSelection())
        selection->setSelection(node, mode, 0);
}

void GraphPanel::nodesWereSelected(NodeList nodes, SelectionMode mode)
{
    if (SelectionManager* selection = graphPanelSelection())
        selection->setSelection(nodes, mode, 0);
}

void GraphPanel::selectionWasCleared()
{
    if (SelectionManager* selection = graphPanelSelection())
        selection->clearSelection();
}

void GraphPanel::layoutChanged() {}

// ---- Node menu and image ----

void GraphPanel::nodesMenu()
{
    // Nothing opens without a graph to add to. The anchor is a QPointer and reads as null once its
    // widget has been deleted.
    if (!m_diagram->graph() || !m_menuAnchor)
        return;
    // A menu of the panel's own around the registry's shared one: the four
    // entries belong to this opening and never reach the shared menu.
    QMenu menu;
    PluginFactory* registry = PluginFactory::current();
    // Adding actions to a menu does not transfer their ownership, so the shared entries outlive
    // this local menu.
    if (QMenu* shared = registry ? registry->nodeMenu() : nullptr)
        menu.addActions(shared->actions());
    // The lambdas capture the canvas and not the panel. The canvas is also the context object of
    // each connection, so none of them can run after it is destroyed.
    AbstractDiagram* diagram = m_diagram;
    menu.addSeparator();
    QAction* frame = menu.addAction(QStringLiteral("Frame All"));
    connect(frame, &QAction::triggered, diagram, [diagram] { diagram->frameAll(); });
    QAction* center = menu.addAction(QStringLiteral("Center on Selection"));
    center->setEnabled(diagram->hasSelection());
    connect(center, &QAction::triggered, diagram, [diagram] { diagram->centerOnSelected(); });
    menu.addSeparator();
    QAction* copy = menu.addAction(QStringLiteral("Copy Nodes"));
    copy->setEnabled(diagram->hasSelection());
    connect(copy, &QAction::triggered, diagram, [diagram] { diagram->diagramCopy(); });
    QAction* paste = menu.addAction(QStringLiteral("Paste Nodes"));
    paste->setEnabled(diagram->canPaste());
    connect(paste, &QAction::triggered, diagram, [diagram] { diagram->diagramPaste(); });
    for (QAction* own : {frame, center, copy, paste})
        own->setShortcut(QKeySequence());

    // The menu opens at the lower left corner of the anchor, as a y equal to its height lies just
    // below it. exec() blocks until the menu closes, and the handlers of the panel's own entries
    // have already run when it returns.
    QAction* chosen = menu.exec(m_menuAnchor->mapToGlobal(QPoint(0, m_menuAnchor->height())));
    if (!chosen)
        return;
    // The panel's own four entries carry no data, so their type id is empty and the method ends
    // here. Only an entry with a type id goes on to create a node.
    const QByteArray typeId = chosen->data().toByteArray();
    if (typeId.isEmpty())
        return;
    // The node comes first, then the layer made for it, if any: undo takes
    // such a layer away with the node.
    const QList<Node*> added = GraphUtils::addNodesToScene(typeId, true);
    if (added.isEmpty())
        return;
    Node* node = added.first();
    // The node is already in the scene when its record is pushed. A list of two, the node and its
    // layer, passes true; a list of one passes false.
    if (UndoManager* undo = graphPanelUndo())
        undo->push(new CreateNodeUndo(node, added.size() > 1));
    if (SelectionManager* selection = graphPanelSelection())
        selection->setSelection(node, SelectionReplace, 0);
}

void GraphPanel::saveGraphToImage()
{
    QString name = chooseGraphImageFile(QStringLiteral("Save Image"), QStringLiteral("Image (*.png)"));
    if (name.isEmpty())
        return;
    // A bare name such as "graph" becomes "graph.png". A name with a suffix is kept as typed, and
    // the data is PNG either way.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".png");
    // The rectangle is fixed, with x from 0 to 700 and y from -100 to 600, and does not depend on
    // what the view currently shows.
    const QImage image = m_diagram->toImage(QRectF(0, -100, 700, 700));
    // Written aside and moved into place only when complete, so that a
    // failed write leaves neither a partial file nor a damaged old one.
    QSaveFile file(name);
    // The order of the tests matters: a null image never opens the file, and the commit is tried
    // only after the whole image has been written.
    bool saved = !image.isNull() && file.open(QIODevice::WriteOnly) && image.save(&file, "PNG");
    saved = saved && commitSaveFile(file);
    if (!saved) {
        // This is also reached when the file was never opened, where there is nothing to discard.
        file.cancelWriting();
        core::alert(QStringLiteral("The image could not be saved to \"%1\".").arg(QFileInfo(name).fileName()), this);
    }
}

} // namespace krel::standard
