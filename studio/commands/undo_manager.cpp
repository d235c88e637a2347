#include "studio/commands/undo_manager.h"

#include "studio/commands/create_bolt_undo.h"
#include "studio/commands/create_node_undo.h"
#include "studio/commands/delete_bolt_undo.h"
#include "studio/commands/delete_node_undo.h"
#include "studio/commands/layer_order_undo.h"
#include "studio/commands/layer_undo.h"
#include "studio/commands/node_passthrough_undo.h"
#include "studio/commands/parameter_undo.h"
#include "studio/commands/port_undo.h"
#include "studio/commands/render_node_undo.h"
#include "studio/core/core.h"
#include "studio/core/logging.h"
#include "studio/core/settings.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/undo_group.h"
#include "studio/graph/undo_stack.h"
#include "studio/parameters/event_code.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <vector>

namespace krel {

namespace {

const QByteArray kUndoManagerMaxSizeKey = QByteArrayLiteral("krel.settings.undo.max_size");
constexpr int kUndoManagerMaxSizeFallback = 10;
constexpr int kUndoStackChanged = 144;

UndoManager* liveManager = nullptr;
// Every manager alive, oldest first: when the newest goes, the one made
// before it is current again (a short-lived manager, as tools and tests
// make, must not leave the application's without one).
std::vector<UndoManager*>& liveManagers()
{
    static std::vector<UndoManager*> managers;
    return managers;
}

int undoMaxSizeSetting()
{
    bool ok = false;
    const int size = applicationSetting(kUndoManagerMaxSizeKey, kUndoManagerMaxSizeFallback).toInt(&ok);
    return ok ? size : kUndoManagerMaxSizeFallback;
}

} // namespace

struct UndoManager::Impl {
    SelectionSet storedSelection;
    UndoStack* stack = nullptr;
    Undo* pending = nullptr;
    UndoGroup* group = nullptr;
    QPointer<SelectionManager> selection;
    QPointer<GraphSessionManager> sessions;

    void dropPending()
    {
        Undo* record = pending;
        pending = nullptr;
        delete record;
    }
};

UndoManager::UndoManager(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    Undo::installFactory(&UndoManager::createUndo);
    liveManagers().push_back(this);
    liveManager = this;
}

UndoManager::~UndoManager()
{
    std::vector<UndoManager*>& managers = liveManagers();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
    if (liveManager == this)
        liveManager = managers.empty() ? nullptr : managers.back();
    if (d->stack)
        d->stack->removeEventListener(this);
    d->dropPending();
    delete d->group;
    d->group = nullptr;
    // The manager that is current again keeps undoing with its own
    // selection and record factory; only the last one takes them away.
    if (liveManager) {
        liveManager->installHooks();
    } else {
        UndoStack::installSelectionRestorer(nullptr);
        Undo::installFactory(nullptr);
    }
    UndoStack::releaseDroppedRecords();
}

void UndoManager::installHooks()
{
    Undo::installFactory(&UndoManager::createUndo);
    QPointer<SelectionManager> guarded = d->selection;
    UndoStack::installSelectionRestorer([guarded](const SelectionSet& set) {
        if (guarded)
            guarded->setSelection(set.nodes(), SelectionReplace, 0);
    });
}

void UndoManager::init(GraphSessionManager* sessions, Settings* settings, SelectionManager* selection)
{
    if (sessions)
        connect(sessions, &GraphSessionManager::activeGraphChanged, this, &UndoManager::activeGraphChanged);
    if (settings)
        connect(settings, &Settings::valueChanged, this, &UndoManager::settingsChanged);
    d->selection = selection;
    d->sessions = sessions;
    installHooks();
}

// ---- following the active graph ------------------------------------------

void UndoManager::activeGraphChanged(GraphPtr graph, GraphPtr previous)
{
    Q_UNUSED(previous)
    endGroup();
    if (d->stack)
        d->stack->removeEventListener(this);
    d->stack = nullptr;
    if (!graph) {
        emit changed();
        return;
    }
    Graph* top = graph->topGraph();
    if (top && top->undoStack()) {
        d->stack = top->undoStack();
        d->stack->addEventListener(this, QByteArrayLiteral("UndoManager"));
        d->stack->setMaxSize(undoMaxSizeSetting());
    } else {
        qCDebug(lcCommands) << "No top graph";
    }
    emit graphChanged(d->stack ? top : nullptr);
    emit changed();
}

void UndoManager::settingsChanged(const QByteArray& key, const QVariant& value)
{
    if (!d->stack || key != kUndoManagerMaxSizeKey)
        return;
    bool ok = false;
    const int size = value.toInt(&ok);
    d->stack->setMaxSize(ok ? size : kUndoManagerMaxSizeFallback);
}

void UndoManager::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(a)
    Q_UNUSED(b)
    if (code == kUndoStackChanged && d->stack && sender == d->stack)
        emit changed();
    // The graph owning the stack is going: nothing may reach the stack
    // until the next active graph brings its own.
    if (code == ModelWillBeDestroyed && d->stack && sender == d->stack) {
        d->stack = nullptr;
        emit changed();
    }
}

// ---- recording -------------------------------------------------------------

void UndoManager::storeSelection()
{
    if (d->selection)
        d->storedSelection = d->selection->currentSelection();
}

void UndoManager::push(Undo* undo)
{
    if (!undo)
        return;
    if (!d->stack) {
        qCDebug(lcCommands) << "No stack to add to";
        // The creator may still use the record right after the call.
        UndoStack::releaseLater(undo);
        return;
    }
    if (d->group) {
        d->group->cancelCapture();
        d->group->addToGroup(undo);
        return;
    }
    emit aboutToRecord();
    d->dropPending();
    undo->setSelection(d->storedSelection);
    d->storedSelection = SelectionSet();
    d->stack->push(undo);
    emit addedToStack(undo);
}

void UndoManager::push(const QList<Node*>& nodes, const QString& name)
{
    // Redo puts the nodes back in this order, one by one: a layer must
    // find its parent layer already there, so parents come before their
    // children, and every layer before the nodes that name it.
    QList<Node*> ordered;
    for (Node* node : nodes)
        if (node && (node->attributes() & Node::LayerAttribute))
            ordered.append(node);
    auto depth = [](Node* node) {
        int levels = 0;
        auto* layer = dynamic_cast<Layer*>(node);
        QSet<Layer*> seen;
        for (Layer* up = layer ? layer->parentLayer() : nullptr; up && !seen.contains(up); up = up->parentLayer()) {
            seen.insert(up);
            ++levels;
        }
        return levels;
    };
    std::stable_sort(ordered.begin(), ordered.end(), [&depth](Node* a, Node* b) { return depth(a) < depth(b); });
    for (Node* node : nodes)
        if (node && !(node->attributes() & Node::LayerAttribute))
            ordered.append(node);
    const bool opened = !d->group;
    if (opened) {
        emit aboutToRecord();
        d->dropPending();
        d->group = new UndoGroup(name);
    }
    for (Node* node : qAsConst(ordered))
        push(new CreateNodeUndo(node, false));
    if (opened)
        endGroup();
}

void UndoManager::startGroup(const QString& name)
{
    // Groups do not nest: an open group is closed onto the stack first, so
    // the edits it already recorded stay undoable.
    if (d->group) {
        endGroup();
    } else {
        emit aboutToRecord();
        d->dropPending();
    }
    d->group = new UndoGroup(name);
}

void UndoManager::endGroup()
{
    if (!d->group)
        return;
    UndoGroup* group = d->group;
    d->group = nullptr;
    group->endCapture();
    if (group->isEmpty()) {
        delete group;
        return;
    }
    if (!d->stack) {
        qCDebug(lcCommands) << "No stack to add to";
        UndoStack::releaseLater(group);
        return;
    }
    d->stack->push(group);
    group->setSelection(d->storedSelection);
    d->storedSelection = SelectionSet();
}

void UndoManager::startCapture(Undo* undo)
{
    if (!d->group)
        emit aboutToRecord();
    storeSelection();
    if (d->group) {
        d->group->startCapture(undo);
        return;
    }
    if (d->pending != undo)
        d->dropPending();
    d->pending = undo;
}

void UndoManager::startParameterCapture(Node* node)
{
    if (node)
        startCapture(new ParameterUndo(node));
}

void UndoManager::startParameterCapture(const QList<Node*>& nodes)
{
    startCapture(new ParameterUndoMulti(nodes));
}

void UndoManager::endCapture()
{
    if (d->group) {
        d->group->endCapture();
        return;
    }
    if (!d->pending)
        return;
    Undo* record = d->pending;
    d->pending = nullptr;
    record->endCapture();
    if (record->isEmpty()) {
        delete record;
        return;
    }
    if (!d->stack) {
        qCDebug(lcCommands) << "No stack to add to";
        UndoStack::releaseLater(record);
        return;
    }
    d->stack->push(record);
    record->setSelection(d->storedSelection);
}

void UndoManager::cancelCapture()
{
    if (d->group)
        d->group->cancelCapture();
    else
        d->dropPending();
}

// ---- walking the current stack -------------------------------------------

void UndoManager::undo()
{
    emit aboutToStep();
    if (d->stack)
        d->stack->undo();
}

void UndoManager::redo()
{
    emit aboutToStep();
    if (d->stack)
        d->stack->redo();
}

void UndoManager::clear()
{
    if (d->stack)
        d->stack->clear();
    emit changed();
}

void UndoManager::setIndex(int index)
{
    if (d->stack)
        d->stack->setIndex(index);
}

int UndoManager::index() const { return d->stack ? d->stack->index() : -1; }
int UndoManager::size() const { return d->stack ? d->stack->size() : 0; }
bool UndoManager::canUndo() const { return d->stack && d->stack->canUndo(); }
bool UndoManager::canRedo() const { return d->stack && d->stack->canRedo(); }

Undo* UndoManager::undoAtIndex(int index) const
{
    return d->stack ? d->stack->undoAtIndex(index) : nullptr;
}

void UndoManager::pop()
{
    if (d->stack)
        d->stack->pop();
}

UndoStack* UndoManager::currentStack() const { return d->stack; }
SelectionSet UndoManager::storedSelection() const { return d->storedSelection; }
Undo* UndoManager::pendingCapture() const { return d->pending; }
UndoGroup* UndoManager::openGroup() const { return d->group; }

UndoManager* UndoManager::current() { return liveManager; }
GraphSessionManager* UndoManager::sessions() const { return d->sessions; }
SelectionManager* UndoManager::selectionManager() const { return d->selection; }

Undo* UndoManager::createUndo(Undo::UndoType type)
{
    switch (type) {
    case Undo::CreateBolt: return new CreateBoltUndo;
    case Undo::DeleteNode: return new DeleteNodeUndo;
    case Undo::DeleteBolt: return new DeleteBoltUndo;
    case Undo::LayerOrder: return new LayerOrderUndo;
    case Undo::RenderNode: return new RenderNodeUndo;
    case Undo::Layer: return new LayerUndo;
    case Undo::Parameter: return new ParameterUndo;
    case Undo::ParameterMulti: return new ParameterUndoMulti;
    case Undo::Port: return new PortUndo;
    case Undo::NodePassthrough: return new NodePassthroughUndo(QString());
    case Undo::Group: return new UndoGroup(QString());
    // The diagram editor's placement record lives in its plug-in; read as
    // anything else it would be misread, so the read fails instead.
    case Undo::BlockPlacement: return nullptr;
    // So is the track keys record, which writes no body of its own.
    case Undo::TrackKeys: return nullptr;
    // And the scene size record.
    case Undo::SceneSize: return nullptr;
    case Undo::CreateNode: return new CreateNodeUndo;
    }
    // A type no record of ours carries (11, 12 and anything past the list)
    // is damage: read as another kind, its bytes would be misread.
    return nullptr;
}

} // namespace krel
