/*
 * Builds the context menu of a diagram block and carries out what the user picks. The constructor
 * reads the node's current state into check marks and enabled flags, then connects the entries to
 * slots that act on the same node. Check marks are set before their signals are connected, so
 * building the menu writes nothing back. The submenus for channels, parameters and node types
 * store an id in each action, and one slot per submenu reads it. Without a block or node the menu
 * stays empty.
 */
#include "plugins/standard/diagram/block_menu.h"

#include "plugins/standard/commands/graph/delete_nodes.h"
#include "plugins/standard/commands/layers/duplicate_to_linked_null.h"
#include "plugins/standard/commands/layers/rename_layer.h"
#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/diagram.h"
#include "plugins/standard/diagram/diagram_scene.h"
#include "plugins/standard/panels/graph_panel.h"

#include "studio/commands/graph_builder.h"
#include "studio/core/core.h"
#include "studio/gui/application.h"
#include "studio/core/help_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/document/project.h"
#include "studio/document/scene.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/scene_node.h"
#include "studio/parameters/parameter.h"

#include <QAction>
#include <QPointer>

#include <algorithm>

namespace krel::standard {

namespace {

// Render to the colour, alpha and mask channels at once.
constexpr unsigned int kAllRenderChannels = 7;

bool isLayerNode(const Node* node)
{
    return node->attributes() & Node::LayerAttribute;
}

bool isSceneNode(const Node* node)
{
    return node->attributes() & Node::SceneNodeAttribute;
}

// Looks only at the graph that directly holds the node. A node without a graph counts as outside a
// scene.
bool isInScene(const Node* node)
{
    const Graph* graph = node->graph();
    return graph && (graph->attributes() & Node::SceneAttribute);
}

} // namespace

BlockMenu::BlockMenu(Block* block, QWidget* parent)
    : QMenu(parent), m_block(block), m_node(block ? block->node() : nullptr)
{
    setTitle(QStringLiteral("Block"));
    // The entries below use the node and the block without further checks, so nothing may be added
    // when the node is null.
    if (!m_node)
        return;

    connect(addAction(QStringLiteral("Rename")), &QAction::triggered, this, &BlockMenu::rename);

    addPanelCommands(parent);

    QAction* enabled = addAction(QStringLiteral("Enabled"));
    enabled->setCheckable(true);
    enabled->setEnabled(!(m_node->attributes() & Node::NoNodeGroup));
    // Has to precede the connection: `setChecked` emits `toggled` on a change, which would call
    // `enableNode` while the menu is being built.
    enabled->setChecked(m_node->isEnabled());
    connect(enabled, &QAction::toggled, this, &BlockMenu::enableNode);

    connect(addAction(QStringLiteral("Delete")), &QAction::triggered, this, &BlockMenu::deleteNode);

    // Linking to a new layer and appending a node are offered only for scene nodes that are not
    // layers themselves.
    const bool sceneMember = isSceneNode(m_node) && !isLayerNode(m_node);
    QAction* link = addAction(QStringLiteral("Link to New Layer"));
    link->setEnabled(sceneMember);
    connect(link, &QAction::triggered, this, &BlockMenu::duplicateToNull);

    // The diagram's node menu; its actions carry node type ids. The caller
    // of nodeMenu owns what it gets, so the menu takes it over.
    QMenu* append = nullptr;
    DiagramScene* scene = m_block->diagram();
    if (Diagram* diagram = scene ? scene->diagram() : nullptr)
        append = diagram->nodeMenu();
    // The window flags are passed on because `setParent` with one argument resets them, and the
    // menu would then no longer be a popup. The new parent also deletes it together with this
    // menu.
    if (append)
        append->setParent(this, append->windowFlags());
    else
        append = new QMenu(this);
    append->setTitle(QStringLiteral("Add Node After"));
    addMenu(append);
    append->menuAction()->setEnabled(sceneMember);
    // `QMenu::triggered` also reports actions of nested submenus, so one connection serves the
    // menu however its node types are grouped.
    connect(append, &QMenu::triggered, this, &BlockMenu::appendNode);

    addSeparator();
    if (isInScene(m_node) && !isLayerNode(m_node))
        addSceneItems();
    addSeparator();
    addParametersMenu();

    connect(addAction(QStringLiteral("Disconnect All")), &QAction::triggered, this, &BlockMenu::disconnectAllPorts);
    addSeparator();
    connect(addAction(QStringLiteral("Help")), &QAction::triggered, this, &BlockMenu::showHelp);
}

BlockMenu::~BlockMenu() = default;

void BlockMenu::addPanelCommands(QWidget* parent)
{
    // The canvas sits some widgets deep inside the graph panel; the walk
    // does not depend on how deep.
    GraphPanel* panel = nullptr;
    for (QWidget* w = parent; w && !panel; w = w->parentWidget())
        panel = qobject_cast<GraphPanel*>(w);
    if (!panel)
        return;
    // The panel's own actions are shown here, not copies. `addAction` does not take ownership, so
    // they outlive this menu. A command the panel has no action for is left out.
    for (const QByteArray& id : {DeleteNodes::IdType, RenameLayer::IdType})
        if (QAction* action = panel->actionForCommandId(id))
            addAction(action);
}

// Adds the entries that make sense only inside a scene. The render entry appears for other nodes
// too, but greyed out, while the channel submenu needs a scene node.
void BlockMenu::addSceneItems()
{
    auto* sceneNode = isSceneNode(m_node) ? static_cast<SceneNode*>(m_node) : nullptr;

    QAction* render = addAction(QStringLiteral("Render to Layer"));
    render->setCheckable(true);
    if (sceneNode)
        render->setChecked(sceneNode->isRenderNode(kAllRenderChannels));
    else
        render->setEnabled(false);
    connect(render, &QAction::toggled, this, &BlockMenu::toggleRenderNode);

    if (sceneNode) {
        QMenu* channels = addMenu(QStringLiteral("Channels"));
        if (Scene* scene = sceneNode->scene())
            for (const SceneChannel& channel : scene->channels()) {
                QAction* action = channels->addAction(channel.name());
                action->setCheckable(true);
                // A channel's id is a bit in the node's render mask, so the mark tells whether
                // that bit is set. The same id travels in the action's data to
                // `channelMenuSelected`.
                action->setChecked(sceneNode->renderChannels() & channel.id());
                action->setData(QVariant::fromValue(uint(channel.id())));
            }
        connect(channels, &QMenu::triggered, this, &BlockMenu::channelMenuSelected);
    }

    QAction* nestable = addAction(QStringLiteral("Nestable"));
    nestable->setCheckable(true);
    // Docking puts blocks in a single column, so it takes exactly one data input and one data
    // output, and a node type that does not forbid it.
    const bool canDock = !(m_node->attributes() & Node::NotNestable) && m_node->dataInputCount() == 1 &&
                         m_node->dataOutputCount() == 1;
    nestable->setEnabled(canDock);
    if (canDock) {
        // Docking counts as allowed until the user has stored a choice.
        nestable->setChecked(m_node->variable(Block::UserAllowDocking, true).toBool());
        connect(nestable, &QAction::toggled, this, &BlockMenu::toggleDockable);
    }

    QAction* layout = addAction(QStringLiteral("Custom Layout"));
    layout->setCheckable(true);
    // The layout choice belongs to a whole docked stack and is kept on its first block.
    // `toggleAutoLayout` writes to that same block, so the mark and the stored value agree for
    // each member.
    Block* top = m_block->firstDockedBlock();
    layout->setChecked(top && top->useCustomPosition());
    connect(layout, &QAction::toggled, this, &BlockMenu::toggleAutoLayout);
}

void BlockMenu::addParametersMenu()
{
    QAction* show = addAction(QStringLiteral("Show Parameters"));
    show->setCheckable(true);
    // As stored: a parameter node that shows its rows by default has no
    // variable yet and reads unchecked.
    show->setChecked(m_node->variable(Block::NodeShowParams, false).toBool());
    connect(show, &QAction::triggered, this, &BlockMenu::toggleParameterVisibility);

    // Holds each name next to its id, so that sorting does not ask the node for the name again at
    // each comparison.
    struct Row
    {
        QString name;
        unsigned int id;
    };
    QVector<Row> rows;
    for (Parameter* parameter : m_node->parameters()) {
        if (!parameter)
            continue;
        const unsigned int id = parameter->id();
        rows.append({m_node->parameterData(id, Parameter::NameRole).toString(), id});
    }
    // Parameters with equal names keep the node's order. The comparison is by character code, so
    // "Zoom" comes before "alpha".
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });

    QMenu* parameters = addMenu(QStringLiteral("Parameters"));
    for (const Row& row : qAsConst(rows)) {
        // Unlisted parameters are dropped after sorting, which does not disturb the order of the
        // rest.
        if (!m_node->parameterData(row.id, Parameter::ListedRole).toBool())
            continue;
        QAction* action = parameters->addAction(row.name);
        action->setCheckable(true);
        action->setChecked(m_node->parameterData(row.id, Parameter::ExposedRole).toBool());
        action->setData(QVariant::fromValue(uint(row.id)));
    }
    connect(parameters, &QMenu::triggered, this, &BlockMenu::parameterMenuSelected);
}

void BlockMenu::parameterMenuSelected(QAction* action)
{
    if (!action || !m_node)
        return;
    // Qt flips a checkable action before it emits `triggered`, so the check below sees the new
    // state. Hiding a parameter again leaves the row display as it is.
    m_node->toggleParameterExposure(action->data().toUInt());
    // Exposing a parameter also shows the rows it appears in.
    if (action->isChecked())
        m_node->setVariable(Block::NodeShowParams, true);
}

void BlockMenu::channelMenuSelected(QAction* action)
{
    if (!action || !m_node || !isSceneNode(m_node))
        return;
    static_cast<SceneNode*>(m_node)->toggleRenderNode(action->data().toUInt());
}

// Flips the stored value and ignores the action's mark. Where nothing is stored yet it reads
// false, so the first click stores true.
void BlockMenu::toggleParameterVisibility()
{
    if (m_node)
        m_node->setVariable(Block::NodeShowParams, !m_node->variable(Block::NodeShowParams, false).toBool());
}

void BlockMenu::enableNode(bool enabled)
{
    if (m_node)
        m_node->setIsEnabled(enabled);
}

void BlockMenu::toggleDockable(bool allowed)
{
    if (m_node)
        m_node->setVariable(Block::UserAllowDocking, allowed);
}

void BlockMenu::rename()
{
    if (!m_node)
        return;
    // The pop-over outlives the menu, and the node may be deleted or the
    // project closed before the user answers: the node is found again by
    // its address in the same project, and only when it still exists.
    QPointer<Project> project = Project::current();
    const GraphAddress address = m_node->address();
    const QUuid id = m_node->uniqueId();
    core::promptText(
        QStringLiteral("Rename Node"), m_node->name(),
        [project, address, id](QString name) {
            // The project pointer turns null when the project is deleted, and the comparison stops
            // the rename when another project has become current.
            if (!project || project != Project::current())
                return;
            // The address may by now lead to a different node, so the unique id has to match too.
            // The callback captures no menu member, since the menu may be gone.
            Node* node = address.toNode();
            if (node && node->uniqueId() == id)
                node->setName(name);
        },
        nullptr);
}

void BlockMenu::toggleRenderNode(bool on)
{
    // The entry is connected even for nodes that are not scene nodes, and the cast below is valid
    // only for those that are.
    if (!m_node || !isSceneNode(m_node))
        return;
    auto* sceneNode = static_cast<SceneNode*>(m_node);
    if (on)
        sceneNode->toggleRenderNode(kAllRenderChannels);
    else
        sceneNode->clearRenderNode(kAllRenderChannels);
}

void BlockMenu::disconnectAllPorts()
{
    if (Graph* graph = m_node ? m_node->graph() : nullptr)
        graph->disconnectAllPorts(m_node);
}

void BlockMenu::duplicateToNull()
{
    if (m_node && isSceneNode(m_node))
        DuplicateToLinkedNull::duplicate(static_cast<SceneNode*>(m_node));
}

void BlockMenu::deleteNode()
{
    if (!m_node)
        return;
    // Set before the deletion, because the block and the node may not survive it. Nothing after
    // `deleteNodes` touches either of them. The flag is set even when no diagram is found.
    m_deleteTriggered = true;
    DiagramScene* scene = m_block ? m_block->diagram() : nullptr;
    if (Diagram* diagram = scene ? scene->diagram() : nullptr)
        diagram->deleteNodes(QList<Node*> {m_node});
}

void BlockMenu::toggleAutoLayout(bool custom)
{
    Block* top = m_block ? m_block->firstDockedBlock() : nullptr;
    if (top && top->node())
        top->node()->setVariable(Block::NodeIsCustomLayout, custom);
}

void BlockMenu::showHelp()
{
    KrelCore* app = KrelCore::instance();
    if (HelpManager* help = app && m_node ? core::help() : nullptr)
        help->showHelp(m_node->nodeType());
}

// Adds a node of the chosen type after this one, in the same graph and layer. The builder is told
// the predecessor and the layer before the node is added, and `finalize` completes the step.
void BlockMenu::appendNode(QAction* action)
{
    if (!action || !m_node)
        return;
    const QByteArray type = action->data().toByteArray();
    GraphBuilder builder(m_node->graph(), 0x73);
    builder.setAppendNode(m_node);
    builder.setLayer(m_node->layer());
    builder.addNode(type);
    builder.finalize();
    // Looked up only after `finalize`, and null when the builder has no node of that type to show,
    // in which case there is nothing to initialise.
    if (Node* added = builder.findAddedNode(type))
        added->initAfterUserAdded();
}

} // namespace krel::standard
