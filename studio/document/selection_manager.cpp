#include "studio/document/selection_manager.h"

#include "studio/core/event_dispatcher.h"
#include "studio/core/logging.h"
#include "studio/document/graph_session_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/parameters/event_code.h"

#include <QHash>
#include <QSet>

namespace krel {

namespace {

const QByteArray kSelectionListenerKey = QByteArrayLiteral("SelectionManager");

Node* renderNodeOf(Node* node)
{
    return node ? Layer::getRenderNode(node, 0) : nullptr;
}

} // namespace

struct SelectionManager::Impl : public IEventListener {
    SelectionSet previous;
    SelectionSet current;
    SelectionSet saved;
    // The order of the nodes of `saved`: a set keeps none, and the selection
    // that comes back after a temporary one lists its nodes as before.
    QList<Node*> savedOrder;
    // The order a restored selection takes while it is given back.
    QList<Node*> restoringOrder;
    Graph* graph = nullptr;
    Component selectionMode = Component(0);
    bool temporaryActive = false;
    QHash<Graph*, SelectionSet> graphSets;
    QHash<Node*, GraphicMask> activeMasks;
    QHash<Node*, GraphicMask> storedPoints;
    QHash<Node*, GraphicMask> storedSpans;
    QHash<Node*, GraphicMask> storedSegments;
    QHash<Node*, GraphicMask> storedPaths;
    QHash<Node*, GraphicMask> storedGraphics;
    // The mask each node stored last, keyed by that node. Nodes store what
    // they produced after every evaluation, and an evaluation that only
    // repeats the output (the whole tree evaluates again at draft quality
    // when an edit gesture starts) brings the same mask again: that must
    // not undo the selection the user has made since.
    QHash<Node*, GraphicMask> produced;
    // Set while a leaving node's selection is put away: that mask is the
    // user's, not one the node produced.
    bool storingUserMask = false;
    GraphicMask emptyMask;
    QList<Node*> nodes;
    // `nodes` as a set, made on demand (listsNode) and kept up as nodes are
    // appended; any other change to the list has it made again.
    QSet<Node*> listed;
    bool listedValid = false;
    SelectionManager* owner = nullptr;
    // Graphs this record listens to: the active one and every graph with a
    // saved set, so a graph's death drops what is keyed by it.
    QSet<Graph*> watched;
    // The graph each per-node key was stored for.
    QHash<Node*, Graph*> keyGraphs;

    ~Impl() override
    {
        for (Graph* watchedGraph : qAsConst(watched))
            watchedGraph->removeEventListener(this);
    }

    QHash<Node*, GraphicMask>* storedTable(Component kind)
    {
        switch (kind) {
        case PointComponent: return &storedPoints;
        case SpanComponent: return &storedSpans;
        case SegmentComponent: return &storedSegments;
        case PathComponent: return &storedPaths;
        case GraphicComponent: return &storedGraphics;
        default: return nullptr;
        }
    }

    void watch(Graph* g)
    {
        if (g && !watched.contains(g)) {
            watched.insert(g);
            g->addEventListener(this, kSelectionListenerKey);
        }
    }

    void unwatchUnlessSaved(Graph* g)
    {
        if (g && watched.contains(g) && !graphSets.contains(g)) {
            watched.remove(g);
            g->removeEventListener(this);
        }
    }

    Node* findNode(const QUuid& id) const { return graph ? graph->findNodeByUniqueId(id) : nullptr; }

    void prepareChange() { previous = current; }

    // `order` is the request's node list: newly selected nodes join `nodes`
    // in the order they were asked for, not in the set's hash order.
    // `kind` is the component kind new nodes take their masks in (0: the
    // selection mode).
    SelectionData commitChange(SelectionOptions options, const QList<Node*>& order = {},
                               Component kind = Component(0))
    {
        const Component maskKind = kind != 0 ? kind : selectionMode;
        SelectionData data;
        if (!graph)
            return data;
        for (auto it = previous.maskHash().constBegin(); it != previous.maskHash().constEnd(); ++it) {
            Node* node = findNode(it.key());
            if (!node)
                continue;
            if (current.contains(it.key())) {
                data.unchanged.append(node);
                continue;
            }
            data.removed.append(node);
            node->setIsSelected(false);
            Node* render = renderNodeOf(node);
            if (render && activeMasks.contains(render)) {
                const GraphicMask mask = activeMasks.value(render);
                if (!(options & DoNotStoreComponents)) {
                    storingUserMask = true;
                    owner->storeComponentSelection(node, mask);
                    storingUserMask = false;
                }
                activeMasks.remove(render);
            }
        }
        // One pass over `nodes` rather than one search per leaving node:
        // clearing a large selection stays linear.
        if (!data.removed.isEmpty()) {
            const QSet<Node*> leaving(data.removed.constBegin(), data.removed.constEnd());
            QList<Node*> staying;
            staying.reserve(nodes.size());
            for (Node* node : qAsConst(nodes))
                if (!leaving.contains(node))
                    staying.append(node);
            nodes = staying;
            listedValid = false;
        }
        for (auto it = current.maskHash().begin(); it != current.maskHash().end(); ++it) {
            if (previous.contains(it.key()))
                continue;
            Node* node = findNode(it.key());
            if (!node)
                continue;
            data.added.append(node);
            const GraphicMask mask = owner->retrieveComponentSelection(node, maskKind);
            it.value() = mask;
            node->setIsSelected(true);
            if (Node* render = renderNodeOf(node))
                activeMasks.insert(render, mask);
        }
        QSet<Node*> waiting(data.added.constBegin(), data.added.constEnd());
        for (Node* node : order)
            if (waiting.remove(node))
                appendListed(node);
        for (Node* node : qAsConst(data.added))
            if (waiting.remove(node))
                appendListed(node);
        return data;
    }

    void appendListed(Node* node)
    {
        nodes.append(node);
        if (listedValid)
            listed.insert(node);
    }

    void commitComponentSelection()
    {
        activeMasks.clear();
        for (auto it = current.maskHash().constBegin(); it != current.maskHash().constEnd(); ++it)
            if (Node* render = renderNodeOf(findNode(it.key())))
                activeMasks.insert(render, it.value());
    }

    void cancelTemporary()
    {
        temporaryActive = false;
        restoreSaved();
        emit owner->temporarySelectionDidCancel();
    }
    // A selection given back after a temporary one lists its nodes in their
    // order of then, those that stayed selected throughout included.
    void applyRestoringOrder()
    {
        if (restoringOrder.isEmpty())
            return;
        QSet<Node*> present(nodes.cbegin(), nodes.cend());
        QList<Node*> ordered;
        ordered.reserve(nodes.size());
        for (Node* node : qAsConst(restoringOrder))
            if (present.remove(node))
                ordered.append(node);
        for (Node* node : qAsConst(nodes))
            if (present.contains(node))
                ordered.append(node);
        nodes = ordered;
        listedValid = false;
    }
    void restoreSaved()
    {
        restoringOrder = savedOrder;
        owner->setComponentSelection(saved, SelectionReplace);
        restoringOrder.clear();
        savedOrder.clear();
    }

    // A node leaving its graph, or its graph going: nothing keyed by its
    // address may outlive it, or a new object there would inherit it.
    void forgetKey(Node* key)
    {
        activeMasks.remove(key);
        storedPoints.remove(key);
        storedSpans.remove(key);
        storedSegments.remove(key);
        storedPaths.remove(key);
        storedGraphics.remove(key);
        produced.remove(key);
        keyGraphs.remove(key);
    }

    void forgetNode(Graph* from, Node* node)
    {
        if (!node)
            return;
        forgetKey(node);
        if (Node* render = renderNodeOf(node))
            if (render != node && render->graph() == nullptr)
                forgetKey(render);
        if (from != graph) {
            auto saved = graphSets.find(from);
            if (saved != graphSets.end())
                saved->maskHash().remove(node->uniqueId());
        }
    }

    void forgetGraph(Graph* g)
    {
        watched.remove(g);
        graphSets.remove(g);
        for (auto it = keyGraphs.begin(); it != keyGraphs.end();) {
            if (it.value() == g) {
                Node* key = it.key();
                it = keyGraphs.erase(it);
                activeMasks.remove(key);
                storedPoints.remove(key);
                storedSpans.remove(key);
                storedSegments.remove(key);
                storedPaths.remove(key);
                storedGraphics.remove(key);
                produced.remove(key);
            } else {
                ++it;
            }
        }
        if (g == graph) {
            graph = nullptr;
            nodes.clear();
            listedValid = false;
            current.clear();
            previous.clear();
            activeMasks.clear();
        }
    }

    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(b)
        Graph* from = static_cast<Graph*>(sender);
        if (!watched.contains(from))
            return;
        switch (code) {
        case PixelSelectionChanged:
            if (from == graph) {
                emit owner->selectionChanged();
                emit owner->rasterSelectionChanged();
            }
            break;
        case NodeWillBeRemoved: {
            Node* node = static_cast<Node*>(a);
            // Only a selected node changes the selection; a removal request
            // for any other would still copy the whole selection to compare
            // with, once for every node of a big deletion. A temporary
            // selection ends at any removal, as the request ends it.
            if (from == graph && node && (temporaryActive || current.contains(node)))
                owner->setSelection(node, SelectionRemove, 0);
            forgetNode(from, node);
            break;
        }
        case ModelDeleted: forgetGraph(from); break;
        default: break;
        }
    }
};

SelectionManager::SelectionManager(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->owner = this;
    qRegisterMetaType<SelectionData>("SelectionManager::SelectionData");
}

SelectionManager::~SelectionManager() = default;

void SelectionManager::init(GraphSessionManager* sessions)
{
    if (sessions)
        connect(sessions, &GraphSessionManager::activeGraphChanged, this, &SelectionManager::activeGraphChanged);
}

const SelectionSet& SelectionManager::currentSelection() const { return d->current; }
const QList<Node*>& SelectionManager::currentNodeSelection() const { return d->nodes; }
bool SelectionManager::listsNode(Node* node) const
{
    if (!d->listedValid) {
        d->listed = QSet<Node*>(d->nodes.cbegin(), d->nodes.cend());
        d->listedValid = true;
    }
    return d->listed.contains(node);
}

Node* SelectionManager::firstNode() const { return d->nodes.isEmpty() ? nullptr : d->nodes.first(); }
Component SelectionManager::selectionMode() const { return d->selectionMode; }
Graph* SelectionManager::activeGraph() const { return d->graph; }
bool SelectionManager::temporarySelectionActive() const { return d->temporaryActive; }

const GraphicMask& SelectionManager::retrieveComponentSelection(Node* node, Component kind)
{
    if (kind == 0)
        kind = d->selectionMode;
    Node* render = renderNodeOf(node);
    if (render) {
        auto active = d->activeMasks.constFind(render);
        if (active != d->activeMasks.constEnd() && active->component == kind)
            return *active;
        if (QHash<Node*, GraphicMask>* table = d->storedTable(kind)) {
            auto stored = table->constFind(render);
            if (stored != table->constEnd())
                return *stored;
        }
    }
    d->emptyMask = GraphicMask();
    d->emptyMask.component = kind;
    return d->emptyMask;
}

void SelectionManager::setSelection(const QList<Node*>& list, SelectionMode mode, SelectionOptions options)
{
    if (mode == SelectionReplace && list == d->nodes)
        return;
    if (d->temporaryActive)
        d->cancelTemporary();
    d->prepareChange();
    switch (mode) {
    case SelectionRemove: {
        bool removed = false;
        for (Node* node : list)
            removed = d->current.removeNode(node) || removed;
        if (!removed)
            return;
        break;
    }
    case SelectionAdd: {
        bool added = false;
        for (Node* node : list) {
            if (node && !d->current.contains(node)) {
                d->current.addNode(node);
                added = true;
            }
        }
        if (!added)
            return;
        break;
    }
    case SelectionReplace:
        d->current.clear();
        for (Node* node : list)
            d->current.addNode(node);
        break;
    case SelectionToggle:
        for (Node* node : list) {
            if (!node)
                continue;
            if (d->current.contains(node))
                d->current.removeNode(node);
            else
                d->current.addNode(node);
        }
        break;
    }
    const SelectionData data = d->commitChange(options, list);
    d->activeMasks.clear();
    emit selectionChanged();
    emit nodeSelectionChanged(data);
}

void SelectionManager::setSelection(Node* node, SelectionMode mode, SelectionOptions options)
{
    setSelection(QList<Node*>{node}, mode, options);
}

void SelectionManager::setSelection(const QList<QUuid>& ids, SelectionMode mode, SelectionOptions options)
{
    QList<Node*> list;
    for (const QUuid& id : ids) {
        if (Node* node = d->findNode(id))
            list.append(node);
        else
            qCDebug(lcDocument) << "Could not find" << id;
    }
    setSelection(list, mode, options);
}

void SelectionManager::clearSelection()
{
    if (d->current.nodeCount() == 0)
        return;
    if (d->temporaryActive)
        d->cancelTemporary();
    d->prepareChange();
    d->current.clear();
    const SelectionData data = d->commitChange(0);
    emit selectionChanged();
    emit nodeSelectionChanged(data);
    emit selectionCleared();
}

void SelectionManager::setSelectionMode(Component mode)
{
    if (mode == d->selectionMode)
        return;
    d->selectionMode = mode;
    emit selectionModeChanged(mode);
    emit componentSelectionChanged(mode);
}

void SelectionManager::setComponentSelection(const SelectionSet& set, SelectionMode mode)
{
    d->prepareChange();
    if (set.type() != d->current.type()) {
        d->current.setType(set.type());
        d->current.clear();
    }
    if (mode == SelectionAdd || mode == SelectionRemove || mode == SelectionToggle) {
        const GraphicMask::MergeMode merge = mode == SelectionAdd      ? GraphicMask::Add
                                             : mode == SelectionRemove ? GraphicMask::Subtract
                                                                       : GraphicMask::Toggle;
        for (auto it = set.maskHash().constBegin(); it != set.maskHash().constEnd(); ++it) {
            auto entry = d->current.maskHash().find(it.key());
            if (entry == d->current.maskHash().end())
                entry = d->current.maskHash().insert(it.key(), GraphicMask());
            entry->merge(it.value(), merge);
        }
    } else {
        d->current.clear();
        for (auto it = set.maskHash().constBegin(); it != set.maskHash().constEnd(); ++it)
            d->current.insertMask(it.key(), it.value());
    }
    d->commitComponentSelection();
    // New nodes keep the masks just given: they are looked up in the set's
    // kind, which the selection mode only takes after the commit; in the
    // old mode a selection of another kind would come back empty.
    const SelectionData data = d->commitChange(0, {}, set.type());
    d->applyRestoringOrder();
    if (!data.added.isEmpty() || !data.removed.isEmpty())
        emit nodeSelectionChanged(data);
    emit selectionChanged();
    emit componentSelectionChanged(set.type());
    if (d->selectionMode != set.type()) {
        d->selectionMode = set.type();
        emit selectionModeChanged(set.type());
    }
}

void SelectionManager::clearComponentSelection()
{
    d->prepareChange();
    const Component kind = d->current.type();
    d->current.clearMasks();
    d->commitComponentSelection();
    d->commitChange(0);
    emit selectionChanged();
    emit componentSelectionChanged(kind);
}

void SelectionManager::storeComponentSelection(Node* node, const GraphicMask& mask)
{
    const Component kind = mask.component != 0 ? mask.component : d->selectionMode;
    Node* render = renderNodeOf(node);
    bool repeated = false;
    // Only nodes of a graph this record listens to: their removal forgets
    // the entry, so no later node at the same address inherits it.
    if (!d->storingUserMask && node && d->watched.contains(node->graph())) {
        auto last = d->produced.find(node);
        if (last != d->produced.end()) {
            repeated = *last == mask;
            *last = mask;
        } else {
            d->produced.insert(node, mask);
        }
        d->keyGraphs.insert(node, node->graph());
    }
    if (QHash<Node*, GraphicMask>* table = d->storedTable(kind)) {
        if (render && !repeated) {
            table->insert(render, mask);
            d->keyGraphs.insert(render, render->graph());
        }
    }
    if (render && !repeated) {
        auto active = d->activeMasks.find(render);
        if (active != d->activeMasks.end() && active->component == kind)
            *active = mask;
    }
    emit componentStored(node, kind);
    if (!repeated && kind == d->selectionMode && node && d->current.contains(node)) {
        auto entry = d->current.maskHash().find(node->uniqueId());
        if (*entry != mask) {
            *entry = mask;
            emit componentSelectionChanged(kind);
        }
    }
}

void SelectionManager::beginTemporarySelection(const SelectionSet& set)
{
    if (d->temporaryActive)
        d->cancelTemporary();
    emit temporarySelectionWillBegin();
    d->saved = d->current;
    d->savedOrder = d->nodes;
    setComponentSelection(set, SelectionReplace);
    emit temporarySelectionDidBegin();
    d->temporaryActive = true;
}

SelectionSet SelectionManager::endTemporarySelection()
{
    if (!d->temporaryActive)
        return SelectionSet(Component(0));
    const SelectionSet answer = d->current;
    d->temporaryActive = false;
    d->restoreSaved();
    emit temporarySelectionDidEnd();
    return answer;
}

void SelectionManager::cancelTemporarySelection()
{
    if (d->temporaryActive)
        d->cancelTemporary();
}

void SelectionManager::activeGraphChanged(GraphPtr graph, GraphPtr previous)
{
    Q_UNUSED(previous)
    Graph* old = d->graph;
    if (old)
        d->graphSets.insert(old, d->current);
    clearSelection();
    d->nodes.clear();
    d->listedValid = false;
    d->graph = graph;
    d->unwatchUnlessSaved(old);
    d->watch(graph);
    auto saved = graph ? d->graphSets.constFind(graph) : d->graphSets.constEnd();
    if (saved != d->graphSets.constEnd()) {
        d->prepareChange();
        d->current = *saved;
        const Component kind = d->current.type();
        d->commitComponentSelection();
        const SelectionData data = d->commitChange(0);
        emit nodeSelectionChanged(data);
        emit selectionChanged();
        emit componentSelectionChanged(kind);
    } else {
        clearSelection();
    }
}

} // namespace krel
