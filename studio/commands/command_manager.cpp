/*
 * Switches commands on and off as the project, the active graph and the selection change.
 * Containers bind to it and their commands are sorted into one list per enable mode; signals
 * connected in init update a remembered state per mode and switch the matching list. A command
 * registered later starts from that remembered state. Running by id goes through the containers in
 * the order they were bound. The lists do not own the commands, so each must be deregistered
 * before it is deleted.
 */
#include "studio/commands/command_manager.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/core/core.h"
#include "studio/core/localization.h"
#include "studio/core/project_events.h"
#include "studio/core/logging.h"
#include "studio/core/settings.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/project.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/selection_set.h"

#include "kernel/graphic/graphic_mask.h"

#include <QActionGroup>
#include <QDebug>
#include <QKeyEvent>

namespace krel {

struct CommandManager::Impl
{
    QHash<QByteArray, QActionGroup*> optionGroups;
    CommandContainer* root = nullptr;
    QList<Command*> projectCommands;
    QList<Command*> graphCommands;
    QList<Command*> selectionCommands;
    QList<Command*> sceneSelectionCommands;
    QList<Command*> virudiCommands;
    QList<Command*> componentCommands;
    QList<Command*> rasterOrVirudiCommands;
    QList<Command*> layerCommands;
    QList<CommandContainer*> containers;
    // The flags from here on hold the last state sent to each list. They serve to start newly
    // registered commands and to skip switching when an update changes nothing, so a flag and its
    // list have to change together.
    bool projectOpen = false;
    bool graphActive = false;
    bool selectionState = false;
    bool sceneSelectionState = false;
    bool virudiState = false;
    bool rasterOrVirudiState = false;
    bool layerState = false;
    // The current component type as bits, tested against each command's component mask.
    qint32 selectionMode = 0;

    // The list of a mode, null for modes the manager never switches.
    QList<Command*>* listOf(int mode)
    {
        switch (mode) {
        case Command::ProjectOpen: return &projectCommands;
        case Command::GraphActive: return &graphCommands;
        case Command::NodeSelection: return &selectionCommands;
        case Command::SceneNodeSelection: return &sceneSelectionCommands;
        case Command::VirudiSelection: return &virudiCommands;
        case Command::ComponentSelection: return &componentCommands;
        case Command::RasterOrVirudiSelection: return &rasterOrVirudiCommands;
        case Command::LayerSelection: return &layerCommands;
        default: return nullptr;
        }
    }

    bool stateOf(int mode) const
    {
        switch (mode) {
        case Command::ProjectOpen: return projectOpen;
        case Command::GraphActive: return graphActive;
        case Command::NodeSelection: return selectionState;
        case Command::SceneNodeSelection: return sceneSelectionState;
        // Component commands have no flag of their own; their mask and the component selection are
        // tested in updateComponentCommands.
        case Command::VirudiSelection:
        case Command::ComponentSelection: return virudiState;
        case Command::RasterOrVirudiSelection: return rasterOrVirudiState;
        case Command::LayerSelection: return layerState;
        default: return false;
        }
    }

    static void switchAll(const QList<Command*>& commands, bool on)
    {
        // A command may deregister others while it changes state.
        const QList<Command*> copy = commands;
        for (Command* command : copy)
            command->changeEnabledState(on);
    }

    // Needs three things at once: a vector selection, a shared bit between mode and mask, and a
    // component selection. Mode 2 with mask 6 shares bit 2 and passes; mode 1 with mask 6 gives 0
    // and the command is off.
    void updateComponentCommands(bool hasSelection)
    {
        const QList<Command*> copy = componentCommands;
        for (Command* command : copy)
            command->changeEnabledState(virudiState && (selectionMode & command->component()) != 0
                                        && hasSelection);
    }

    void updateSelection(const QList<Node*>& nodes, SelectionManager* selection);
};

namespace {

// The selection manager behind a selection signal: the one that sent it,
// else the application's.
SelectionManager* followedSelection(QObject* sender)
{
    // When the slot is called directly there is no sender; the cast of null gives null and the
    // application's selection is used.
    if (auto* selection = qobject_cast<SelectionManager*>(sender))
        return selection;
    return core::selection();
}

Graph* activeGraph()
{
    GraphSessionManager* sessions = core::sessions();
    GraphSession* session = sessions ? sessions->activeSession() : nullptr;
    return session ? session->graph() : nullptr;
}

} // namespace

// Folds the selection into one answer per enable mode, then switches only the lists whose answer
// changed. Most flags start true and are struck out by the first node that does not fit, so one
// raster and one vector node together count as neither.
void CommandManager::Impl::updateSelection(const QList<Node*>& nodes, SelectionManager* selection)
{
    bool raster = true;       // A: every one renders raster data
    bool vector = true;       // B: every one renders vector data
    bool layers = true;       // D: every one is a layer
    bool noGraph = true;      // E: none renders through a graph
    bool sceneNode = true;    // F: the last one is a scene node
    bool components = false;  // C: a component selection exists
    bool valid = false;
    for (Node* node : nodes) {
        // A null entry does not make the selection valid, so a list of nulls alone ends like an
        // empty one.
        if (!node)
            continue;
        const bool isLayer = (node->attributes() & Node::LayerAttribute) != 0;
        Node* render = Layer::getRenderNode(node, 0);
        if (render) {
            const bool isGraph = (render->attributes() & Node::GraphAttribute) != 0;
            const int type = int(render->defaultOutputDataType());
            // A node that renders through a graph strikes out all four of these flags, whatever
            // its output type.
            noGraph = noGraph && !isGraph;
            layers = layers && !isGraph && isLayer;
            vector = vector && !isGraph && type == 2;
            raster = raster && !isGraph && type == 1;
            // Assigned and not combined, so the last node with a render node decides. A layer
            // without a render node leaves the value untouched.
            sceneNode = (node->attributes() & Node::SceneNodeAttribute) != 0;
            // Only vector nodes have a say here, and the last of them decides. In layer mode the
            // node itself counts as the component selection; otherwise some component must be
            // selected on its render node.
            if (type == 2) {
                if (selectionMode == LayerComponent)
                    components = true;
                else
                    components = selection
                                 && selection->retrieveComponentSelection(render, Component(0)).size() > 0;
            }
            valid = true;
        } else if (isLayer) {
            // A layer that renders nothing yet has no data type, but it still counts as a layer
            // and as a node without a graph.
            raster = false;
            vector = false;
            valid = true;
        } else {
            raster = false;
            vector = false;
            layers = false;
            sceneNode = false;
            // Overwrites what earlier nodes set: a graph node without a render node at the end
            // makes the whole selection invalid, while another plain node keeps it valid.
            valid = (node->attributes() & Node::GraphAttribute) == 0;
        }
    }
    // The flags began as true, so without this an empty selection would enable everything. The
    // component flag can stay as it is, because updateComponentCommands also asks for the vector
    // state, now false.
    if (nodes.isEmpty() || !valid) {
        raster = vector = layers = noGraph = sceneNode = false;
    }

    const bool rasterOrVirudi = raster || vector;
    if (rasterOrVirudi != rasterOrVirudiState) {
        rasterOrVirudiState = rasterOrVirudi;
        switchAll(rasterOrVirudiCommands, rasterOrVirudi);
    }
    const bool virudiChanged = vector != virudiState;
    if (virudiChanged) {
        virudiState = vector;
        switchAll(virudiCommands, vector);
    }
    // Runs on every update while vector nodes are selected, since the component selection may
    // differ even if the vector state does not. The second test covers the step to no vector
    // selection, which must switch these commands off.
    if (virudiState || virudiChanged)
        updateComponentCommands(components);
    if (noGraph != selectionState) {
        selectionState = noGraph;
        switchAll(selectionCommands, noGraph);
    }
    if (sceneNode != sceneSelectionState) {
        sceneSelectionState = sceneNode;
        switchAll(sceneSelectionCommands, sceneNode);
    }
    if (layers != layerState) {
        layerState = layers;
        switchAll(layerCommands, layers);
    }
}

CommandManager::CommandManager(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->root = new CommandContainer(this, QByteArrayLiteral("root"));
}

CommandManager::~CommandManager()
{
    // Deleted here and not left to the parent's clean-up, because the container's destructor calls
    // removeContainer, which needs this object and its Impl still whole.
    delete d->root;
    d->root = nullptr;
}

void CommandManager::init()
{
    d->root->init(this);
    // Without the application object (tools, tests) nothing is followed.
    ProjectEvents* events = ProjectEvents::current();
    if (!events)
        return;
    if (Localization* localization = core::localization())
        connect(localization, &Localization::languageChanged, this, &CommandManager::languageUpdated);
    if (Settings* settings = core::settings())
        connect(settings, &Settings::valueChanged, this, &CommandManager::settingValueChanged);
    connect(events, &ProjectEvents::projectDidOpen, this, &CommandManager::projectOpened);
    connect(events, &ProjectEvents::projectDidClose, this, &CommandManager::projectClosed);
    if (GraphSessionManager* sessions = core::sessions())
        connect(sessions, &GraphSessionManager::activeGraphChanged, this, &CommandManager::activeGraphChanged);
    SelectionManager* selection = core::selection();
    if (selection) {
        connect(selection, &SelectionManager::nodeSelectionChanged, this, &CommandManager::nodeSelectionChanged);
        connect(selection, &SelectionManager::componentSelectionChanged, this,
                &CommandManager::componentSelectionChanged);
        // The signal reports only later changes, so the mode in force now has to be read once.
        d->selectionMode = qint32(selection->selectionMode());
    }
    // From here on init catches up with what happened before the connections were made, by calling
    // the same slots the signals would.
    if (Graph* graph = activeGraph())
        activeGraphChanged(graph, nullptr);
    if (Project* project = Project::current())
        projectOpened(project);
    if (selection && !selection->currentNodeSelection().isEmpty())
        d->updateSelection(selection->currentNodeSelection(), selection);
}

CommandContainer* CommandManager::rootContainer() const { return d->root; }

void CommandManager::addContainer(CommandContainer* container)
{
    if (!container)
        return;
    d->containers.append(container);
    // A copy, because registering switches commands, and a command may change the table while it
    // is being switched.
    const QList<Command*> commands = container->commands().values();
    for (Command* command : commands)
        registerCommand(command);
}

void CommandManager::removeContainer(CommandContainer* container)
{
    if (!container)
        return;
    d->containers.removeAll(container);
    const QList<Command*> commands = container->commands().values();
    for (Command* command : commands)
        deregisterCommand(command);
}

void CommandManager::registerCommand(Command* command)
{
    if (!command)
        return;
    if (command->type() == Command::Option && command->action()) {
        // A reference into the table: the first option command of a group name finds null and
        // stores the new group there. Commands from different containers with the same name share
        // one group, in which only one action can be checked.
        QActionGroup*& group = d->optionGroups[command->optionGroup()];
        if (!group)
            group = new QActionGroup(this);
        command->action()->setActionGroup(group);
    }
    const int mode = command->enableMode();
    // Commands that are Always or SelfManaged have no list and keep whatever enabled state their
    // action has.
    if (QList<Command*>* list = d->listOf(mode)) {
        list->append(command);
        command->changeEnabledState(d->stateOf(mode));
    }
}

void CommandManager::deregisterCommand(Command* command)
{
    if (!command)
        return;
    if (command->type() == Command::Option)
        d->optionGroups.remove(command->optionGroup());
    if (QList<Command*>* list = d->listOf(command->enableMode()))
        list->removeOne(command);
}

void CommandManager::addCommand(Command* command) { d->root->addCommand(command); }
void CommandManager::addAction(QAction* action) { d->root->addAction(action); }

Command::Result CommandManager::executeCommand(const QByteArray& id, const QHash<QString, QVariant>& arguments)
{
    Command* command = nullptr;
    // The first container that knows the id wins, so an id present in several runs the command of
    // the one bound earliest.
    for (CommandContainer* container : qAsConst(d->containers)) {
        command = container->findCommand(id);
        if (command)
            break;
    }
    if (!command)
        return Command::Failed;
    CommandContext context;
    context.arguments = arguments;
    // The panel stays null and the modifiers stay empty, as no key or click led here. The enabled
    // state is not asked either: a disabled command still runs.
    context.takeServices();
    return command->execute(context);
}

QAction* CommandManager::actionForCommandId(const QByteArray& id) const
{
    return d->root->actionForCommandId(id);
}

// Unlike actionForCommandId, which asks the root container alone, this gathers the action of every
// bound container that has the id.
QVector<QAction*> CommandManager::actionsForCommandId(const QByteArray& id) const
{
    QVector<QAction*> actions;
    for (CommandContainer* container : qAsConst(d->containers)) {
        if (QAction* action = container->actionForCommandId(id)) {
            qCDebug(lcCommands).noquote() << QString::fromLatin1(container->description());
            actions.append(action);
        }
    }
    return actions;
}

Command* CommandManager::commandForSequence(const QKeySequence& sequence) const
{
    return d->root->commandForSequence(sequence);
}

QKeySequence CommandManager::sequenceFromKeyEvent(const QKeyEvent* event)
{
    if (!event)
        return QKeySequence();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    QString text;
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    if (modifiers & Qt::MetaModifier)
        text += QStringLiteral("Meta+");
    // Only a key press adds the key itself. Pressing S with Shift and Ctrl held builds
    // "Shift+Ctrl+S", while other event types leave the modifiers alone in the text.
    if (event->type() == QEvent::KeyPress)
        text += QKeySequence(event->key()).toString(QKeySequence::PortableText);
    return QKeySequence(text, QKeySequence::NativeText);
}

int CommandManager::keyFromSequence(const QKeySequence& sequence)
{
    static const QVector<int> keys = [] {
        QVector<int> list = {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Insert, Qt::Key_Home,
                             Qt::Key_End,    Qt::Key_Enter,     Qt::Key_Return};
        for (int key : {61, 45, 92, 123, 125, 59, 44, 39, 47})
            list.append(key);
        for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
            list.append(key);
        for (int key = Qt::Key_1; key <= Qt::Key_9; ++key)
            list.append(key);
        list.append(Qt::Key_0);
        for (int key = Qt::Key_F1; key <= Qt::Key_F12; ++key)
            list.append(key);
        return list;
    }();
    // Returns the plain key a sequence stands for, or 0. Modifiers count, so Ctrl+A matches
    // nothing here. An empty sequence matches partially with any key and so yields the first
    // entry, Key_Delete; callers have to test for empty first, as Command::actionCalled does.
    for (int key : keys) {
        if (sequence.matches(QKeySequence(key)) != QKeySequence::NoMatch)
            return key;
    }
    return 0;
}

void CommandManager::languageUpdated()
{
    // Covers the root container only; commands of panels and toolbars are not reloaded from here.
    const QList<Command*> commands = d->root->commands().values();
    for (Command* command : commands)
        command->reloadAction();
}

void CommandManager::settingValueChanged(const QByteArray& key, const QVariant& value)
{
    Q_UNUSED(value)
    if (key == QByteArrayLiteral("krel.settings.ui.color.accent"))
        languageUpdated();
}

void CommandManager::projectOpened(Project*)
{
    Impl::switchAll(d->projectCommands, true);
    d->projectOpen = true;
}

void CommandManager::projectClosed(Project*)
{
    Impl::switchAll(d->projectCommands, false);
    d->projectOpen = false;
}

void CommandManager::activeGraphChanged(Graph* graph, Graph*)
{
    // A new active graph enables the graph commands alone; those that depend on a selection wait
    // for the selection signal.
    if (graph) {
        Impl::switchAll(d->graphCommands, true);
        d->graphActive = true;
        return;
    }
    for (const QList<Command*>* list : {&d->graphCommands, &d->selectionCommands, &d->virudiCommands,
                                        &d->componentCommands, &d->rasterOrVirudiCommands, &d->layerCommands,
                                        &d->sceneSelectionCommands})
        Impl::switchAll(*list, false);
    // The flags are cleared along with the lists. If one stayed true, the next selection giving
    // the same answer would look unchanged and its commands would stay off.
    d->graphActive = false;
    d->selectionState = false;
    d->sceneSelectionState = false;
    d->virudiState = false;
    d->rasterOrVirudiState = false;
    d->layerState = false;
}

void CommandManager::nodeSelectionChanged(SelectionManager::SelectionData)
{
    SelectionManager* selection = followedSelection(sender());
    // Without a selection manager an empty list is passed, which switches all selection commands
    // off.
    d->updateSelection(selection ? selection->currentNodeSelection() : QList<Node*>(), selection);
}

void CommandManager::componentSelectionChanged(Component type)
{
    // Kept for updateSelection, which tests it when the node selection changes next.
    d->selectionMode = qint32(type);
    bool has = false;
    if (SelectionManager* selection = followedSelection(sender())) {
        const QHash<QUuid, GraphicMask>& masks = selection->currentSelection().maskHash();
        // One non-empty mask of exactly this type is enough, and the loop stops there. Masks of
        // other types do not count.
        for (auto it = masks.constBegin(); it != masks.constEnd() && !has; ++it)
            has = it->size() > 0 && int(it->component) == int(type);
    }
    const QList<Command*> copy = d->componentCommands;
    // A type of 0 shares no bit with any mask, so it switches every component command off.
    for (Command* command : copy)
        command->changeEnabledState((int(type) & command->component()) != 0 && has);
}

} // namespace krel
