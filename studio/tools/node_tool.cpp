#include "studio/tools/node_tool.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/render_node_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/core/logging.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/scene_node.h"
#include "studio/parameters/event_code.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/tools/node_tool_modifier.h"
#include "studio/core/installed_hook.h"

namespace krel {

namespace {

const QByteArray kNodeToolListenerKey = QByteArrayLiteral("NodeTool");
// Rendering on any of the three render channels.
constexpr unsigned int kAnyRenderChannel = 7;

SelectionManager* nodeToolSelection()
{
    return core::selection();
}

CacheController* nodeToolCacheController()
{
    return core::controller();
}

PluginFactory* nodeToolRegistry()
{
    return PluginFactory::current();
}

void clearNodeSelectionNow()
{
    if (SelectionManager* selection = nodeToolSelection())
        selection->clearSelection();
}

// A layer that holds exactly this one node goes with it.
Layer* soleLayerOf(Node* node)
{
    Layer* layer = node ? node->layer() : nullptr;
    if (!layer || static_cast<Node*>(layer) == node)
        return nullptr;
    const QList<Node*> held = layer->nodes();
    return held.size() == 1 && held.first() == node ? layer : nullptr;
}

} // namespace

struct NodeTool::Impl
{
    QList<Node*> nodes;
    Values lastValues;
    QVector<HelpHint> hints;
    QByteArray nodeType;
    unsigned int stepCount = 0;
    int currentStep = 0;
    QVector<unsigned int> carryover;
    SelectionMode selectionMode = ClearSelection;
    bool selectionCleared = false;
    bool following = false;
    // Nodes this drawing created or was handed; only these get creation
    // records, so that finishing again (Escape, destroy) while idle does
    // not record nodes a second time.
    QList<Node*> unrecorded;
    // The channel state of the render nodes this drawing appended after,
    // taken before the new node took the channels over: undoing the
    // drawing gives them back, so the layer renders as it did.
    std::vector<std::unique_ptr<RenderNodeUndo>> renderRecords;
    // While a drawing is unrecorded: an undo or redo completes it first.
    QMetaObject::Connection stepping;
    QMetaObject::Connection recording;
};

NodeTool::NodeTool(const QByteArray& toolId, const QByteArray& nodeType, unsigned int stepCount)
    : Tool(toolId), d(std::make_unique<Impl>())
{
    d->nodeType = nodeType;
    d->stepCount = stepCount;
    followSelection(true);
}

NodeTool::~NodeTool()
{
    followSelection(false);
    clearNodes();
}

void NodeTool::updateParameterValue(const unsigned int&, const QVariant&, Node*) {}
void NodeTool::cloneFromLast(Values&, const Values&) {}

void NodeTool::followSelection(bool follow)
{
    SelectionManager* selection = nodeToolSelection();
    if (!selection || follow == d->following)
        return;
    d->following = follow;
    if (follow)
        connect(selection, &SelectionManager::selectionChanged, this, &NodeTool::selectionChanged);
    else
        disconnect(selection, &SelectionManager::selectionChanged, this, &NodeTool::selectionChanged);
}

void NodeTool::clearNodes()
{
    d->unrecorded.clear();
    d->renderRecords.clear();
    QList<Node*> nodes;
    nodes.swap(d->nodes);
    for (Node* node : nodes)
        node->removeEventListener(this);
}

void NodeTool::startTool()
{
    if (CacheController* controller = nodeToolCacheController())
        controller->startPreview();
    followSelection(false);
    clearNodes();
}

Node* NodeTool::createNode(const Values& values) { return createNode(nullptr, values); }

Node* NodeTool::createNode(Node* appendTo, const Values& values)
{
    UndoManager* undo = UndoManager::current();
    if (undo)
        undo->storeSelection();
    PluginFactory* registry = nodeToolRegistry();
    Node* node = registry ? registry->createNode(d->nodeType, true) : nullptr;
    if (!node) {
        // A kind no plug-in registered: the drawing ends here, with the node
        // list and the graph as they were.
        qCWarning(lcTools) << "No node of type" << d->nodeType << "could be made; the drawing ends";
        d->currentStep = 0;
        complete();
        return nullptr;
    }
    if (!d->selectionCleared && d->selectionMode == ClearSelection) {
        d->selectionCleared = true;
        clearNodeSelectionNow();
    }
    d->nodes.append(node);
    d->unrecorded.append(node);
    if (undo && !d->stepping) {
        d->stepping = connect(undo, &UndoManager::aboutToStep, this, &NodeTool::finishBeforeStep);
        d->recording = connect(undo, &UndoManager::aboutToRecord, this, &NodeTool::finishBeforeStep);
    }
    node->setParameterValues(values);
    const int options = GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer;
    std::unique_ptr<RenderNodeUndo> renderRecord;
    if (auto* scene = dynamic_cast<SceneNode*>(appendTo))
        if (scene->isRenderNode(kAnyRenderChannel))
            renderRecord = std::make_unique<RenderNodeUndo>(appendTo, RenderNodeUndo::Before);
    if (appendTo)
        GraphBuilder::appendToNode(node, appendTo, options, GraphBuilder::Values());
    else
        GraphBuilder::insertNode(node, options, GraphBuilder::Values());
    if (!node->graph()) {
        // Nowhere to put it (no active graph): the node would belong to
        // nobody, so it goes at once and the drawing goes on without it.
        qCWarning(lcTools) << "No graph took the node of type" << d->nodeType;
        d->nodes.removeAll(node);
        d->unrecorded.removeAll(node);
        delete node;
        return nullptr;
    }
    if (renderRecord)
        d->renderRecords.push_back(std::move(renderRecord));
    if (Layer* layer = node->layer())
        layer->setTempBlockSnap(true);
    node->addEventListener(this, kNodeToolListenerKey);
    return node;
}

void NodeTool::addNode(Node* node)
{
    if (node && node->nodeType() == d->nodeType && !d->nodes.contains(node)) {
        d->nodes.append(node);
        // A node already standing in a graph was not made by this drawing:
        // undoing the drawing must not take it away.
        if (!node->graph())
            d->unrecorded.append(node);
        node->addEventListener(this, kNodeToolListenerKey);
    }
}

QList<Node*> NodeTool::nodes() const { return d->nodes; }

void NodeTool::selectNodes()
{
    if (SelectionManager* selection = nodeToolSelection())
        selection->setSelection(d->nodes, SelectionReplace, 1);
}

void NodeTool::setNodeType(const QByteArray& type)
{
    clearNodeSelectionNow();
    qCDebug(lcTools) << "Clear";
    d->nodeType = type;
}

QByteArray NodeTool::nodeType() const { return d->nodeType; }

void NodeTool::clearSelection()
{
    clearNodeSelectionNow();
    qCDebug(lcTools) << "Clear";
}

void NodeTool::setSelectionMode(SelectionMode mode) { d->selectionMode = mode; }
NodeTool::SelectionMode NodeTool::selectionMode() const { return d->selectionMode; }
void NodeTool::setCarryoverParameters(unsigned int id) { d->carryover.append(id); }
void NodeTool::setCarryoverParameters(QVector<unsigned int> ids) { d->carryover = std::move(ids); }

void NodeTool::setHints(const QVector<HelpHint>& hints)
{
    d->hints = hints;
    if (d->hints.size() >= 2) {
        for (int i = 0; i < d->hints.size(); ++i) {
            d->hints[i].value = i + 1;
            d->hints[i].total = d->hints.size();
        }
    }
    if (!d->hints.isEmpty())
        setHint(d->hints.first());
}

QVector<HelpHint> NodeTool::hints() const { return d->hints; }
unsigned int NodeTool::stepCount() const { return d->stepCount; }
int NodeTool::currentStep() const { return d->currentStep; }

void NodeTool::stepComplete()
{
    if (d->currentStep >= int(d->stepCount))
        return;
    ++d->currentStep;
    if (d->currentStep < d->hints.size())
        setHint(d->hints.at(d->currentStep));
    if (d->currentStep >= int(d->stepCount))
        complete();
}

void NodeTool::resetStep() { d->currentStep = 0; }
bool NodeTool::isComplete() { return d->currentStep >= int(d->stepCount); }

void NodeTool::forceComplete()
{
    complete();
    d->currentStep = 0;
}

NodeTool::Values NodeTool::lastValues() const { return d->lastValues; }

void NodeTool::copyFromLast(const CloneFunction& clone)
{
    if (d->nodes.isEmpty() || d->lastValues.isEmpty()) {
        UndoManager* undo = UndoManager::current();
        if (undo)
            undo->storeSelection();
        QList<Node*> doomed;
        for (Node* node : d->nodes) {
            doomed.append(node);
            if (Layer* layer = soleLayerOf(node))
                doomed.append(layer);
        }
        clearNodes();
        const int recorded = undo ? undo->size() : 0;
        if (!doomed.isEmpty())
            GraphUtils::deleteNodes(doomed);
        // The nodes' creation was never recorded, so neither is their
        // removal: undoing it would bring back a shape nobody finished.
        if (undo && !undo->openGroup() && undo->size() == recorded + 1)
            undo->pop();
    } else {
        for (Node* node : QList<Node*>(d->nodes)) {
            for (unsigned int id : d->carryover)
                d->lastValues.insert(id, node->parameterValue(id));
            if (clone)
                clone(d->lastValues, node->parameterValues());
            node->setParameterValues(d->lastValues);
        }
    }
    complete();
}

void NodeTool::complete()
{
    disconnect(d->stepping);
    d->stepping = {};
    disconnect(d->recording);
    d->recording = {};
    if (!d->nodes.isEmpty()) {
        d->lastValues = d->nodes.last()->parameterValues();
        QList<Node*> selected;
        QList<Node*> undoList;
        for (Node* node : d->nodes) {
            Layer* layer = node->layer();
            selected.append(layer && static_cast<Node*>(layer) != node ? static_cast<Node*>(layer) : node);
            if (d->unrecorded.contains(node)) {
                if (Layer* sole = soleLayerOf(node))
                    undoList.append(sole);
                undoList.append(node);
            }
            if (layer)
                layer->setTempBlockSnap(false);
        }
        d->unrecorded.clear();
        std::vector<std::unique_ptr<RenderNodeUndo>> renderRecords;
        renderRecords.swap(d->renderRecords);
        UndoManager* undo = UndoManager::current();
        if (undo && !undoList.isEmpty()) {
            // The render nodes' records go first in the step, so that undo
            // gives the channels back after the new nodes are gone.
            const bool grouped = !renderRecords.empty() && !undo->openGroup();
            if (grouped)
                undo->startGroup(QStringLiteral("Edit"));
            for (std::unique_ptr<RenderNodeUndo>& record : renderRecords)
                undo->push(record.release());
            undo->push(undoList, QStringLiteral("Edit"));
            if (grouped)
                undo->endGroup();
        }
        if (d->selectionMode == SelectCreated) {
            if (SelectionManager* selection = nodeToolSelection())
                selection->setSelection(selected, SelectionReplace, 0);
        }
    }
    if (!d->hints.isEmpty())
        setHint(d->hints.first());
    NodeToolModifier::clearToolFeedback();
    d->selectionCleared = false;
    if (CacheController* controller = nodeToolCacheController())
        controller->endPreview();
    setSelectionLayerFeatures(selectionLayerFeatures() | ShowGizmoLayerFeature);
    followSelection(true);
}

void NodeTool::selectionChanged()
{
    clearNodes();
    SelectionManager* selection = nodeToolSelection();
    if (!selection)
        return;
    for (Node* selected : selection->currentNodeSelection()) {
        Node* render = Layer::getRenderNode(selected, 0);
        if (render && render->nodeType() == d->nodeType && !d->nodes.contains(render)) {
            d->nodes.append(render);
            render->addEventListener(this, kNodeToolListenerKey);
        }
    }
}

// An undo or redo arrives while the drawing has no record yet: without
// this the undo would take away the step before the drawing, and the
// drawing's own record, pushed when it completes, would then drop that
// step from the redo list for good. The drawing completes as Escape
// completes it, so the undo takes the drawing away. Another edit begun
// meanwhile (a layer added from a menu, a value typed in a panel)
// completes it too: pushed later, the drawing's record would land on top
// of that edit, and an undo would take the drawing away first and then
// that edit's record, from a scene the drawing no longer holds.
void NodeTool::finishBeforeStep()
{
    disconnect(d->stepping);
    d->stepping = {};
    disconnect(d->recording);
    d->recording = {};
    if (d->unrecorded.isEmpty())
        return;
    complete();
    d->currentStep = 0;
    surrenderControl();
    qCDebug(lcTools) << "Completed before an undo step";
}

bool NodeTool::keyDown(const ToolContext& context)
{
    if (context.key == Qt::Key_Escape) {
        complete();
        d->currentStep = 0;
        surrenderControl();
        clearNodeSelectionNow();
        qCDebug(lcTools) << "Clear";
        return true;
    }
    return Tool::keyDown(context);
}

int NodeTool::mouseDown(const ToolContext& context)
{
    if (d->currentStep == 0)
        showGizmoLayer(context.viewport, false);
    return Tool::mouseDown(context);
}

int NodeTool::mouseUp(const ToolContext& context)
{
    if (d->currentStep == 0 && context.viewDeltaFromPress.x == 0.0 && context.viewDeltaFromPress.y == 0.0) {
        copyFromLast([this](Values& values, const Values& nodeValues) { cloneFromLast(values, nodeValues); });
        d->currentStep = 0;
        return 2;
    }
    stepComplete();
    if (d->currentStep < int(d->stepCount))
        return 1;
    d->currentStep = 0;
    showGizmoLayer(context.viewport, true);
    return 2;
}

void NodeTool::leave()
{
    Tool::leave();
    // The feedback window follows the pointer: between the steps of a run
    // it would go on showing this view's measure over whatever panel the
    // pointer went to. The run's next move in the view shows it again.
    NodeToolModifier::clearToolFeedback();
}

bool NodeTool::setParameterValue(const unsigned int& id, const QVariant& value)
{
    const bool result = Tool::setParameterValue(id, value);
    if (!d->nodes.isEmpty()) {
        for (Node* node : QList<Node*>(d->nodes))
            updateParameterValue(id, value, node);
        if (!d->nodes.isEmpty())
            d->lastValues = d->nodes.last()->parameterValues();
    }
    return result;
}

void NodeTool::receiveEvent(int code, void* sender, void* a, void* b)
{
    Tool::receiveEvent(code, sender, a, b);
    if (code != ModelWillBeDestroyed || !sender)
        return;
    for (int i = 0; i < d->nodes.size(); ++i) {
        Node* node = d->nodes.at(i);
        if (static_cast<AbstractParameterModel*>(node) == sender) {
            node->removeEventListener(this);
            d->nodes.removeAt(i);
            d->unrecorded.removeAll(node);
            return;
        }
    }
}

void NodeTool::destroy()
{
    complete();
    d->currentStep = 0;
    surrenderControl();
    clearNodes();
    Tool::destroy();
}

void NodeTool::installGizmoLayerShower(GizmoLayerShower shower)
{
    installedHook<NodeTool, NodeTool::GizmoLayerShower>() = std::move(shower);
}

void NodeTool::showGizmoLayer(ViewportController* viewport, bool visible)
{
    if (viewport && installedHook<NodeTool, NodeTool::GizmoLayerShower>())
        installedHook<NodeTool, NodeTool::GizmoLayerShower>()(viewport, visible);
}

} // namespace krel
