/*
 * Opens a menu of actions for one parameter: lock, keyframes, exposure, links, units, connected
 * nodes, plug-in entries and help. Each press builds the menu afresh from the model, so its
 * entries and their enabled states match the moment it opens, and runs it until it closes.
 * Building it also notes the current frame and the neighbouring keys, which the keyframe slots use
 * instead of asking again. Most node-related entries need the model to be a NodeCache; without
 * one, the menu is shorter. Linking takes two buttons: one parameter is made the active one, and
 * another button's link action then joins the two.
 */
#include "studio/parameter_views/parameter_menu_button.h"

#include "kernel/geometry/spline.h"
#include "studio/commands/command.h"
#include "studio/core/core.h"
#include "studio/core/help_manager.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/nodes/graph_inputs_node.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/channel.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/numeric_parameter.h"
#include "studio/parameters/track.h"
#include "studio/parameters/unit_manager.h"
#include "studio/plugins/menu_plugin.h"
#include "studio/plugins/plugin_factory.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <functional>

#include <limits>

namespace krel {

struct ParameterMenuButton::Impl {
    quint32 id = 0;
    AbstractParameterModel* model = nullptr;
    // The same object as model, seen as a node's cache; null when the model is of another kind.
    NodeCache* cache = nullptr;
    // The frame fields are a snapshot made by checkFrames while the menu is built. The two key
    // frames mean something only where their has flag is set.
    double nextKeyFrame = 0.0;
    double previousKeyFrame = 0.0;
    bool hasNext = false;
    bool hasPrevious = false;
    double currentFrame = 0.0;
    // Owned here and not by the menu, whose actions call them through plain pointers. They have to
    // outlive the menu.
    std::vector<std::unique_ptr<MenuPlugin>> plugins;
};

namespace {

// The key type of new keys: the scene's default, else plain keys.
SplinePoint::SplineType parameterMenuKeyType(SceneNode* node)
{
    Scene* scene = node ? node->scene() : nullptr;
    // Without a node or a scene the key type is 0.
    return static_cast<SplinePoint::SplineType>(scene ? scene->parameterValue(12).toInt() : 0);
}

// Selects, a moment later, the node at the other end of connection `index`
// of the button's port. The button is the timer's context and the port is
// read again when the timer fires: a button, node or connection gone in
// between sends nothing, and no pointer is kept across the wait.
void parameterMenuSelectLater(QObject* context, std::function<Port*()> port, int index)
{
    QTimer::singleShot(10, context, [port = std::move(port), index] {
        Port* here = port();
        // Connections may have been removed during the wait, so the index is tested again here as
        // well as by the caller.
        if (!here || index < 0 || index >= here->connectionCount())
            return;
        Port* other = here->connections().at(index);
        if (Node* target = other ? other->node() : nullptr)
            core::selection()->setSelection(target, SelectionReplace);
    });
}

} // namespace

ParameterMenuButton::ParameterMenuButton(AbstractParameterModel* model, const unsigned int& id, QWidget* parent)
    : MenuButton(parent), d(std::make_unique<Impl>())
{
    d->id = id;
    d->model = model;
    d->cache = dynamic_cast<NodeCache*>(model);
}

ParameterMenuButton::~ParameterMenuButton() = default;

// Only for when the menu is gone, as its plug-in actions point at these objects.
void ParameterMenuButton::releaseMenuPlugins()
{
    d->plugins.clear();
}

// Finds the nearest keys on either side of the current frame, over all channels of the parameter's
// track. The cache must not be null; createMenu tests it before calling. Without a track both
// searches come up empty.
void ParameterMenuButton::checkFrames()
{
    d->currentFrame = d->cache->frame();
    // Start values that any real key beats. lowest() is the most negative double; min() would be
    // the smallest positive one, and no key at a negative frame could beat it.
    d->nextKeyFrame = std::numeric_limits<double>::max();
    d->previousKeyFrame = std::numeric_limits<double>::lowest();
    SceneNode* node = SceneNode::sceneNodeFromModel(d->model);
    Track* track = node ? node->parameterTrack(d->id) : nullptr;
    if (track) {
        for (Channel* channel : track->channels()) {
            const std::vector<SplinePoint>& keys = channel->points();
            const int count = static_cast<int>(keys.size());
            // Each channel's keys are taken to ascend by frame, so the first one past the current
            // frame is the channel's nearest. With keys at 10, 20 and 30 and the current frame 20,
            // next is 30 and previous 10: a key on the frame itself counts as neither.
            for (int i = 0; i < count; ++i) {
                const double frame = keys[size_t(i)].x;
                if (frame > d->currentFrame) {
                    // The nearest over the channels: if one offers 30 and another 24, next becomes
                    // 24.
                    d->nextKeyFrame = std::min(d->nextKeyFrame, frame);
                    break;
                }
            }
            // The same search from the end, for the last key before the current frame.
            for (int i = count - 1; i >= 0; --i) {
                const double frame = keys[size_t(i)].x;
                if (frame < d->currentFrame) {
                    d->previousKeyFrame = std::max(d->previousKeyFrame, frame);
                    break;
                }
            }
        }
    }
    // A start value still in place means that no channel had a key on that side.
    d->hasNext = d->nextKeyFrame < std::numeric_limits<double>::max();
    d->hasPrevious = d->previousKeyFrame > std::numeric_limits<double>::lowest();
}

// Builds the menu for the present state and hands it to the caller, who must delete it. Calling it
// again frees the plug-ins of the call before, so an earlier menu must be gone by then. Without a
// model the menu comes back empty.
QMenu* ParameterMenuButton::createMenu()
{
    d->plugins.clear();
    auto* menu = new QMenu();
    AbstractParameterModel* model = d->model;
    if (!model)
        return menu;
    const unsigned int id = d->id;

    QAction* lock = menu->addAction(translate(11));
    lock->setCheckable(true);
    Parameter* parameter = model->parameter(id);
    lock->setChecked(parameter && parameter->isLocked());
    connect(lock, &QAction::triggered, this, &ParameterMenuButton::lockToggle);

    // Has to run before the keyframe entries, which read the frame and the two flags it sets.
    if (d->cache)
        checkFrames();

    if (PluginFactory* plugins = PluginFactory::installed()) {
        for (const PluginFactory::MenuPluginFactory& factory : plugins->parameterMenuPlugins()) {
            if (!factory)
                continue;
            // The factory may get a null cache or a null parameter, and may return null to add
            // nothing. What it returns belongs to this button from here on.
            if (MenuPlugin* plugin = factory(d->cache, parameter))
                d->plugins.emplace_back(plugin);
        }
    }

    Node* node = d->cache ? d->cache->node() : nullptr;
    // A node implies a cache, so the frame snapshot is fresh in this block.
    if (model->parameterData(id, Parameter::AnimatableRole).toBool() && node) {
        menu->addSeparator();
        Track* track = node->parameterTrack(id);
        // Decides between updating and adding a key, and whether there is one to remove. Removing
        // all keys needs only a track, whatever the current frame.
        const bool onKey = track && track->frameHasKey(d->currentFrame);
        if (onKey)
            connect(menu->addAction(translate(17)), &QAction::triggered, this, &ParameterMenuButton::updateKeyframe);
        else
            connect(menu->addAction(translate(16)), &QAction::triggered, this, &ParameterMenuButton::addKeyframe);
        QAction* remove = menu->addAction(translate(18));
        remove->setEnabled(onKey);
        connect(remove, &QAction::triggered, this, &ParameterMenuButton::removeKeyframe);
        QAction* removeAll = menu->addAction(translate(19));
        removeAll->setEnabled(track != nullptr);
        connect(removeAll, &QAction::triggered, this, &ParameterMenuButton::removeAllKeyframes);
        QAction* previous = menu->addAction(QStringLiteral("Previous Keyframe"));
        previous->setEnabled(d->hasPrevious);
        connect(previous, &QAction::triggered, this, &ParameterMenuButton::previousKeyframe);
        QAction* next = menu->addAction(QStringLiteral("Next Keyframe"));
        next->setEnabled(d->hasNext);
        connect(next, &QAction::triggered, this, &ParameterMenuButton::nextKeyframe);
        menu->addSeparator();
    }

    if (d->cache) {
        if (model->parameterData(id, Parameter::ExposedRole).toBool())
            connect(menu->addAction(QStringLiteral("Conceal")), &QAction::triggered, this,
                    &ParameterMenuButton::conceal);
        else
            connect(menu->addAction(QStringLiteral("Expose")), &QAction::triggered, this,
                    &ParameterMenuButton::expose);
        connect(menu->addAction(QStringLiteral("Make Active Parameter")), &QAction::triggered, this,
                &ParameterMenuButton::setActiveLink);
        // Passing nulls only asks whether a parameter is waiting to be linked; link() fetches
        // which one when an entry is chosen.
        const bool waiting = core::hasParameterToLink(nullptr, nullptr);
        QAction* linkIn = menu->addAction(QStringLiteral("Link Input"));
        linkIn->setEnabled(waiting);
        connect(linkIn, &QAction::triggered, this, &ParameterMenuButton::linkInput);
        QAction* linkOut = menu->addAction(QStringLiteral("Link Output"));
        linkOut->setEnabled(waiting);
        connect(linkOut, &QAction::triggered, this, &ParameterMenuButton::linkOutput);
        connect(menu->addAction(QStringLiteral("Expose in Parent")), &QAction::triggered, this,
                &ParameterMenuButton::exposeInParent);
    }

    menu->addSeparator();

    // A mask of the units the parameter can be shown in; zero means that it has none, and the
    // submenu is left out.
    const int group = model->parameterData(id, Parameter::UnitMaskRole).toInt();
    if (group != 0) {
        QMenu* units = menu->addMenu(QStringLiteral("Units"));
        // Stays 0 for a parameter that is missing or is not one of the numeric kinds below.
        int current = 0;
        if (parameter) {
            const DataType type = parameter->parameterType();
            if (type == DataDecimal || type == DataPoint) {
                if (auto* numeric = dynamic_cast<NumericParameter<double>*>(parameter))
                    current = numeric->unit();
            } else if (type == DataInteger) {
                if (auto* integer = dynamic_cast<IntegerParameter*>(parameter))
                    current = integer->unit();
            }
        }
        for (Unit unit : UnitManager::breakdownUnits(static_cast<Unit>(group))) {
            QAction* entry = units->addAction(UnitManager::unitName(unit));
            entry->setCheckable(true);
            // selectUnit stores this number as the new unit.
            entry->setData(static_cast<int>(unit));
            entry->setChecked(unit == current);
        }
        connect(units, &QMenu::triggered, this, &ParameterMenuButton::selectUnit);
    }

    if (node) {
        Port* input = node->parameterPort(id, InputDirection);
        Port* output = node->parameterPort(id, OutputDirection);
        const bool inputConnected = input && input->isConnected();
        const bool outputConnected = output && output->isConnected();
        // Tested first so that the separator is added only when an entry follows it.
        if (inputConnected || outputConnected) {
            menu->addSeparator();
            if (inputConnected)
                connect(menu->addAction(QStringLiteral("Go to Input")), &QAction::triggered, this,
                        &ParameterMenuButton::gotoInput);
            if (outputConnected) {
                QMenu* outputs = menu->addMenu(QStringLiteral("Outputs"));
                const QVector<Port*>& connections = output->connections();
                for (int i = 0; i < connections.size(); ++i) {
                    Port* other = connections.at(i);
                    Node* otherNode = other ? other->node() : nullptr;
                    if (!otherNode)
                        continue;
                    QAction* entry = outputs->addAction(
                        otherNode->name() + QStringLiteral("/")
                        + otherNode->parameterData(other->id(), Parameter::NameRole).toString());
                    // The index among the port's connections, which gotoOutput needs. It can
                    // differ from the row, as connections without a node get no entry.
                    entry->setData(i);
                }
                connect(outputs, &QMenu::triggered, this, &ParameterMenuButton::gotoOutput);
            }
        }
    }

    for (const std::unique_ptr<MenuPlugin>& plugin : d->plugins) {
        QAction* action = plugin->menuAction();
        if (!action)
            continue;
        // Adding an existing action does not make the menu its owner, so deleting the menu leaves
        // it alone.
        menu->addAction(action);
        MenuPlugin* target = plugin.get();
        // With the menu as context, the connection ends when the menu is deleted, before the
        // plug-in behind target is freed.
        connect(action, &QAction::triggered, menu, [target] { target->actionTriggered(); });
    }

    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Help")), &QAction::triggered, this, &ParameterMenuButton::help);
    return menu;
}

void ParameterMenuButton::mousePressEvent(QMouseEvent* event)
{
    // buttons() holds every button that is down, so a left press while the middle one is held is
    // passed on too. An ignored event goes to the parent widget.
    if (event->buttons() & Qt::MiddleButton) {
        event->ignore();
        return;
    }
    MenuButton::mousePressEvent(event);
    std::unique_ptr<QMenu> menu(createMenu());
    // Blocks until the menu closes; the slots of the chosen entry have run by the time it returns.
    menu->exec(mapToGlobal(QPoint(width(), 0)));
    // The menu goes first, then the plug-ins its actions call. The other order would leave actions
    // with pointers to freed plug-ins.
    menu.reset();
    releaseMenuPlugins();
    update();
}

void ParameterMenuButton::lockToggle()
{
    if (!d->model)
        return;
    // Toggles what the model holds now and not the check mark, which only shows the state from
    // when the menu was built.
    const bool locked = d->model->parameterData(d->id, Parameter::LockedRole).toBool();
    d->model->setParameterData(d->id, Parameter::LockedRole, !locked);
}

// Puts a key with the parameter's present value at the frame noted when the menu was built, making
// the track first if the parameter has none.
void ParameterMenuButton::addKeyframe()
{
    SceneNode* node = SceneNode::sceneNodeFromModel(d->model);
    if (!node)
        return;
    Track* track = node->parameterTrack(d->id);
    if (!track)
        track = node->createParameterTrack(d->id);
    if (!track)
        return;
    track->insertKeyAtFrame(d->model->parameterData(d->id, Parameter::ValueRole), d->currentFrame,
                            parameterMenuKeyType(node));
}

void ParameterMenuButton::updateKeyframe()
{
    // The same insertion as for a new key: createMenu offers this entry when the noted frame
    // already has one.
    addKeyframe();
}

void ParameterMenuButton::removeKeyframe()
{
    SceneNode* node = SceneNode::sceneNodeFromModel(d->model);
    // Uses the noted frame too, so the key removed is the one for which the entry was enabled.
    // Without a track nothing happens.
    if (Track* track = node ? node->parameterTrack(d->id) : nullptr)
        track->removeKeyAtFrame(d->currentFrame);
}

void ParameterMenuButton::removeAllKeyframes()
{
    if (SceneNode* node = SceneNode::sceneNodeFromModel(d->model))
        node->destroyParameterTrack(d->id);
}

void ParameterMenuButton::expose()
{
    if (d->model)
        d->model->setParameterData(d->id, Parameter::ExposedRole, true);
}

void ParameterMenuButton::conceal()
{
    if (d->model)
        d->model->setParameterData(d->id, Parameter::ExposedRole, false);
}

void ParameterMenuButton::disconnectUpstream() {}

void ParameterMenuButton::editScript() {}

void ParameterMenuButton::useScriptToggle() {}

// Gives the graph around the node a parameter of its own that drives this one. The graph gets a
// copy as a user parameter, its inputs node shows that parameter under a shifted id, and a
// connection runs from there to this node's parameter.
void ParameterMenuButton::exposeInParent()
{
    Node* node = d->cache ? d->cache->node() : nullptr;
    // The graph that holds the node, whichever graph is being edited: a
    // link into another graph would span two graphs.
    Graph* graph = node ? node->graph() : nullptr;
    if (!graph)
        return;
    Node* inputs = nullptr;
    // The first inputs node found is used again, so exposing several parameters does not add a
    // node each time.
    for (Node* member : graph->nodes()) {
        if (member->nodeType() == GraphInputsNode::IdType) {
            inputs = member;
            break;
        }
    }
    if (!inputs) {
        inputs = Node::makeKind(GraphInputsNode::IdType, true);
        if (!inputs)
            return;
        graph->insertNode(inputs);
    }
    Parameter* parameter = d->model->parameter(d->id);
    if (!parameter)
        return;
    // The graph gets a clone, so the node's own parameter stays in place as the other end of the
    // connection.
    Parameter* copy = parameter->clone();
    if (!copy)
        return;
    const unsigned int newId = graph->addUserParameter(copy);
    // Read through the model under the old id and written to the graph under the new one, so that
    // the graph's parameter carries the same name, tooltip and channel kind.
    for (Parameter::ParameterRole role : {Parameter::NameRole, Parameter::TooltipRole, Parameter::ChannelKindRole})
        graph->setParameterData(newId, role, d->model->parameterData(d->id, role));
    // The inputs node presents each graph parameter under the graph's id plus this shift. The new
    // id is known only once the graph has taken the copy, so the lookup cannot come earlier.
    const unsigned int mirrored = newId + GraphInputsNode::ParameterShift;
    Parameter* source = inputs->parameter(mirrored);
    if (!source)
        return;
    // Both ends are exposed before they are connected, the same order as in link().
    inputs->exposeParameter(mirrored);
    node->exposeParameter(d->id);
    // The driving end comes first: the value flows from the inputs node into this one.
    graph->connectParameters(inputs, source, node, parameter);
    inputs->setVariable("krel.diagram.node.showParams", true);
}

void ParameterMenuButton::selectUnit(QAction* action)
{
    if (d->model && action)
        d->model->setParameterData(d->id, Parameter::UnitRole, action->data().toInt());
}

// Looks the port up afresh on each call. The delayed selection uses it when its timer fires, so no
// port pointer is held while it waits.
Port* ParameterMenuButton::parameterPort(PortDirection direction) const
{
    Node* node = d->cache ? d->cache->node() : nullptr;
    return node ? node->parameterPort(d->id, direction) : nullptr;
}

void ParameterMenuButton::gotoInput()
{
    Node* node = d->cache ? d->cache->node() : nullptr;
    Port* port = node ? node->parameterPort(d->id, InputDirection) : nullptr;
    // Index 0 is the input's first connection. The lambda may capture this because the button is
    // also the timer's context, and its deletion cancels the call.
    if (port && port->isConnected())
        parameterMenuSelectLater(this, [this] { return parameterPort(InputDirection); }, 0);
}

void ParameterMenuButton::gotoOutput(QAction* action)
{
    Node* node = d->cache ? d->cache->node() : nullptr;
    Port* port = node ? node->parameterPort(d->id, OutputDirection) : nullptr;
    if (!port || !action)
        return;
    const int i = action->data().toInt();
    // Tested against the port as it is now; the timer tests again when it fires.
    if (i >= 0 && i < port->connectionCount())
        parameterMenuSelectLater(this, [this] { return parameterPort(OutputDirection); }, i);
}

// First half of a link: it names this parameter as the one waiting. Until one is waiting, the two
// link entries are disabled.
void ParameterMenuButton::setActiveLink()
{
    if (Node* node = d->cache ? d->cache->node() : nullptr)
        core::setParameterToLink(node, d->id);
}

// Second half of a link: joins this parameter with the waiting one. The flag sets the direction:
// true makes this one the source, false the destination.
void ParameterMenuButton::link(bool thisDrivesWaiting)
{
    Node* waiting = nullptr;
    unsigned int waitingId = 0;
    // This time the call also fills in the waiting node and id.
    if (!core::hasParameterToLink(&waiting, &waitingId) || !waiting)
        return;
    Node* node = d->cache ? d->cache->node() : nullptr;
    GraphCache* graphCache = d->cache ? d->cache->graphCache() : nullptr;
    Graph* graph = graphCache ? graphCache->graph() : nullptr;
    if (!node || !graph)
        return;
    Parameter* own = node->parameter(d->id);
    Parameter* other = waiting->parameter(waitingId);
    // Everything both ends need has been looked up by here, so a missing part leaves neither node
    // changed.
    if (!own || !other)
        return;
    waiting->exposeParameter(waitingId);
    node->exposeParameter(d->id);
    if (thisDrivesWaiting)
        graph->connectParameters(node, own, waiting, other);
    else
        graph->connectParameters(waiting, other, node, own);
}

void ParameterMenuButton::linkInput()
{
    // The waiting parameter feeds this one.
    link(false);
}

void ParameterMenuButton::linkOutput()
{
    // This parameter feeds the waiting one.
    link(true);
}

void ParameterMenuButton::help()
{
    Node* node = d->cache ? d->cache->node() : nullptr;
    HelpManager* manager = core::help();
    if (!node || !manager)
        return;
    // The help is found by the node's text context together with the parameter's id, so a button
    // without a node has none to show.
    manager->showHelp(node->parameterData(d->id, Parameter::TextContextRole).toByteArray(), d->id);
}

void ParameterMenuButton::nextKeyframe()
{
    // The flag has to be tested: with no later key, nextKeyFrame still holds the largest double
    // and would be taken for a frame.
    if (d->hasNext && core::controller())
        core::controller()->gotoFrame(d->nextKeyFrame);
}

void ParameterMenuButton::previousKeyframe()
{
    // As above, previousKeyFrame holds the lowest double when there is no earlier key.
    if (d->hasPrevious && core::controller())
        core::controller()->gotoFrame(d->previousKeyFrame);
}

// The windows open through the GUI's hook, which is there while the GUI
// manager is.
void ParameterMenuButton::showDopeSheet()
{
    if (const auto& createWindow = Command::guiHooks().createWindow)
        createWindow("krel.panel.dope-sheet", 0.0, 0.0);
}

void ParameterMenuButton::showCurveEditor()
{
    if (const auto& createWindow = Command::guiHooks().createWindow)
        createWindow("krel.panel.curve-editor", 0.0, 0.0);
}

} // namespace krel
