/*
 * Adds nodes to a graph and turns the outcome into undo records, render roles and a new selection.
 * Options, initial values, layer and targets are set first; addNode then either inserts a node on
 * its own or appends it behind a target. What gets placed collects in one ordered list, from which
 * the undo records, the selection and the returned node are taken. The first addition opens the
 * undo group and finalize closes it, unless options leave that to the caller. The static helpers
 * run the whole sequence on a temporary builder.
 */
#include "studio/commands/graph_builder.h"

#include "studio/commands/create_node_undo.h"
#include "studio/commands/render_node_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/logging.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/graph_render_utils.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/nodes/raster_mask_generator_node.h"
#include "studio/nodes/virudi_to_raster_node.h"
#include "studio/plugins/plugin_factory.h"

#include "kernel/raster/raster.h"

namespace krel {

namespace {

// Every channel a render node can hold.
constexpr unsigned int AnyRenderChannel = 7;
// The selection mode in which the scene's pixel selection is edited.
constexpr int PixelSelectionMode = 64;

GraphSession* builderActiveSession()
{
    UndoManager* undo = UndoManager::current();
    GraphSessionManager* sessions = undo ? undo->sessions() : nullptr;
    return sessions ? sessions->activeSession() : nullptr;
}

SelectionManager* builderSelection()
{
    UndoManager* undo = UndoManager::current();
    return undo ? undo->selectionManager() : nullptr;
}

// One switch shared by all builders, empty until installed. The reference lets installRedrawSwitch
// replace it in place.
GraphBuilder::RedrawSwitch& installedRedrawSwitch()
{
    static GraphBuilder::RedrawSwitch redrawSwitch;
    return redrawSwitch;
}

Node* makeNodeOfKind(const QByteArray& type)
{
    PluginFactory* registry = PluginFactory::current();
    return registry ? registry->createNode(type, true) : nullptr;
}

// Gives -1 for a null node or one without a default input, so callers can compare types without
// checking for either.
int defaultInputType(Node* node)
{
    Port* port = node ? node->defaultInputPort() : nullptr;
    return port ? int(port->dataType()) : -1;
}

int defaultOutputType(Node* node)
{
    Port* port = node ? node->defaultOutputPort() : nullptr;
    return port ? int(port->dataType()) : -1;
}

bool hasDataInput(Node* node)
{
    for (Port* port : node->dataPorts())
        if (port && port->isInput())
            return true;
    return false;
}

// A scene node or a layer's render node for the default channel; a layer
// without one, and a graph, give none.
Node* appendTarget(Node* node)
{
    if (!node || (node->attributes() & Node::GraphAttribute))
        return nullptr;
    // Asked before the layer test below, so that a layer stands for its render node and only one
    // without a render node is turned down.
    if (Node* render = Layer::getRenderNode(node, 0))
        return render;
    if (node->attributes() & Node::LayerAttribute)
        return nullptr;
    return node;
}

} // namespace

struct GraphBuilder::Impl
{
    Values initialValues;
    Graph* graph = nullptr;
    Layer* layer = nullptr;
    QList<Node*> targets;
    // In order of placement: a created layer or a converter comes before the node it serves, a
    // mask generator after it.
    QList<Node*> added;
    Port* connectPort = nullptr;
    // Lets selectNodes tell the requested nodes from the converters and masks added along with
    // them.
    QByteArray lastType;
    int options = 0;
    // Set only when there is no graph to build in; it turns addNode into a no-op. An unknown type
    // sets a bit in errors but leaves later additions possible.
    bool inError = false;
    int errors = 0;
    bool initialized = false;
    // Taken before the first change and pushed with the creation records,
    // so a build that adds nothing records no step.
    QList<RenderNodeUndo*> before;
};

GraphBuilder::GraphBuilder(Graph* graph, int options) : d(new Impl)
{
    d->options = options;
    if (!graph) {
        GraphSession* session = builderActiveSession();
        graph = session ? session->graph() : nullptr;
    }
    if (!graph) {
        d->errors |= NoGraph;
        d->inError = true;
        return;
    }
    d->graph = graph;
    // The selection is not consulted here, so the target list stays empty and nodes are placed on
    // their own.
    if (options & InsertOnly)
        return;
    if (SelectionManager* selection = builderSelection()) {
        for (Node* node : selection->currentNodeSelection())
            if (Node* target = appendTarget(node))
                d->targets.append(target);
    }
}

GraphBuilder::~GraphBuilder()
{
    // Only records that were never pushed are still listed: createUndos empties the list once the
    // undo manager has them.
    qDeleteAll(d->before);
    delete d;
}

void GraphBuilder::setOption(int flag, bool on)
{
    if (on)
        d->options |= flag;
    else
        d->options &= ~flag;
}

void GraphBuilder::setInitialValues(const Values& values)
{
    d->initialValues = values;
}

void GraphBuilder::setLayer(Layer* layer)
{
    d->layer = layer;
}

void GraphBuilder::setAppendNode(Node* node)
{
    // Replaces the targets the constructor took from the selection. If the node gives no target,
    // such as a layer without a render node, the list stays empty and addNode inserts instead of
    // appending. InsertOnly, when set, still wins over a target.
    d->targets.clear();
    if (Node* target = appendTarget(node))
        d->targets.append(target);
}

void GraphBuilder::connectTo(Port* port)
{
    d->targets.clear();
    // The link to the port is made in insertNodeToGraph, which the append path reaches only for
    // nodes without a default input, so appending is switched off.
    d->options |= InsertOnly;
    d->connectPort = port;
}

int GraphBuilder::errors() const
{
    return d->errors;
}

int GraphBuilder::options() const
{
    return d->options;
}

QList<Node*> GraphBuilder::addedNodes() const
{
    return d->added;
}

Node* GraphBuilder::findAddedNode(const QByteArray& type) const
{
    for (Node* node : d->added)
        if (node && node->nodeType() == type)
            return node;
    return nullptr;
}

void GraphBuilder::initialize()
{
    if (d->initialized)
        return;
    // Each way of adding calls this, but only the first call acts, ahead of any change to the
    // graph. Targets must be set by then: one set later gets no record of its state before the
    // build.
    d->initialized = true;
    if (!(d->options & RecordUndo))
        return;
    UndoManager* undo = UndoManager::current();
    if (!undo)
        return;
    // NoUndoGroup leaves opening the group to the caller, as KeepUndoGroup in createUndos leaves
    // closing it. With both, several builds can share one undo step.
    if (!(d->options & NoUndoGroup))
        undo->startGroup(QStringLiteral("Add nodes"));
    // Appending moves the members of the target's graph (order and sort
    // indices) even when the target renders nothing; the record puts them
    // back on undo, with the render roles.
    for (Node* target : qAsConst(d->targets)) {
        auto* scene = dynamic_cast<SceneNode*>(target);
        if (scene && (scene->isRenderNode(AnyRenderChannel) || scene->layer()))
            d->before.append(RenderNodeUndo::beforeAppend(target));
    }
}

void GraphBuilder::addNode(const QByteArray& type)
{
    if (d->inError)
        return;
    d->lastType = type;
    initialize();
    if (d->targets.isEmpty() || (d->options & InsertOnly)) {
        Node* node = makeNodeOfKind(type);
        if (!node) {
            d->errors |= UnknownType;
            qCDebug(lcCommands) << "Node does not exist";
            return;
        }
        node->setParameterValues(d->initialValues);
        placeCreated(node);
        return;
    }
    // One new node for each target: with three nodes selected, a single call adds three, each
    // behind its own target. A type the factory cannot make ends the loop.
    for (Node* target : QList<Node*>(d->targets)) {
        Node* node = makeNodeOfKind(type);
        if (!node) {
            d->errors |= UnknownType;
            qCDebug(lcCommands) << "Node does not exist";
            return;
        }
        // Set before the node is placed, so the values are already there when its links, render
        // role and mask are made.
        node->setParameterValues(d->initialValues);
        appendNode(node, target);
    }
}

void GraphBuilder::addNode(Node* node)
{
    if (d->inError) {
        qCDebug(lcCommands) << "in error";
        return;
    }
    if (!node)
        return;
    initialize();
    d->lastType = node->nodeType();
    node->setParameterValues(d->initialValues);
    if (d->targets.isEmpty() || (d->options & InsertOnly)) {
        placeCreated(node);
        return;
    }
    // One node can stand in one place only: it goes behind the first
    // target, the others get nothing.
    appendNode(node, d->targets.first());
}

void GraphBuilder::placeCreated(Node* node)
{
    // Insertion comes first because the two calls after it depend on it: the render role needs the
    // node's layer, and the mask needs the graph the node belongs to.
    insertNodeToGraph(node, d->graph);
    makeRenderNode(node, nullptr);
    createRasterMask(node);
}

void GraphBuilder::insertNodeToGraph(Node* node, Graph* graph)
{
    initialize();
    if (!node || !graph)
        return;
    auto* scene = (graph->attributes() & Node::SceneAttribute) ? dynamic_cast<Scene*>(graph) : nullptr;
    // A new layer goes into the scene ahead of its node: undoing and redoing
    // the build puts layers back first, and the scene's record must come
    // out the same.
    Layer* created = nullptr;
    // Layers exist only in a scene, and one given through setLayer takes precedence over
    // CreateLayer.
    if (scene && !d->layer && (d->options & CreateLayer)) {
        created = scene->createLayer(node);
        if (created)
            d->added.append(created);
    }
    graph->insertNode(node);
    if (scene) {
        if (d->layer)
            node->setLayer(d->layer);
        else if (created)
            node->setLayer(created);
    }
    Port* port = d->connectPort;
    // Only an output port is linked, and only to a node with a data input; otherwise the node
    // stays unconnected.
    if (port && !port->isInput() && hasDataInput(node)) {
        Port* input = node->defaultInputPort();
        // A graphic output cannot feed a raster input directly, so a converter goes between them:
        // port, converter, node. If the factory makes none, the new node stays in the graph
        // without a link.
        if (port->dataType() == DataGraphic && defaultInputType(node) == DataRaster) {
            Node* converter = makeNodeOfKind(VirudiToRasterNode::IdType);
            if (converter) {
                graph->insertNode(converter);
                // Takes the layer the node was given above, so this has to follow the node's own
                // setLayer.
                converter->setLayer(node->layer());
                graph->connectPorts(port, converter->defaultInputPort());
                if (input)
                    graph->connectPorts(converter->defaultOutputPort(), input);
                d->added.append(converter);
            }
        } else if (input) {
            graph->connectPorts(port, input);
        }
    }
    // Listed after its layer and converter, because appendNode takes the last entry as the node
    // that may get the render role.
    d->added.append(node);
}

void GraphBuilder::appendNode(Node* node, Node* target)
{
    initialize();
    if (!node || !target)
        return;
    Graph* graph = target->graph();
    if (!graph)
        return;
    const int out = defaultOutputType(target);
    const int in = defaultInputType(node);
    // The same conversion as in insertNodeToGraph, but here the chain grows by appending: target,
    // converter, node. Without a converter the node is still appended directly.
    if (out != in && out == DataGraphic && in == DataRaster) {
        Node* converter = makeNodeOfKind(VirudiToRasterNode::IdType);
        if (converter) {
            graph->appendNode(converter, target);
            graph->appendNode(node, converter);
            d->added.append(converter);
            d->added.append(node);
        } else {
            graph->appendNode(node, target);
            d->added.append(node);
        }
    } else if (node->defaultInputPort()) {
        graph->appendNode(node, target);
        d->added.append(node);
    } else {
        // A node without a default input cannot stand behind another, so it is inserted on its own
        // into the target's graph, which need not be the builder's.
        insertNodeToGraph(node, graph);
    }
    makeRenderNode(d->added.isEmpty() ? node : d->added.last(), target);
    createRasterMask(node);
}

void GraphBuilder::makeRenderNode(Node* node, Node* previous)
{
    if (!(d->options & SetRenderNode) || !node || !(node->attributes() & Node::SceneNodeAttribute))
        return;
    auto* scene = dynamic_cast<SceneNode*>(node);
    if (!scene)
        return;
    if (!(node->attributes() & Node::Renderable)) {
        qCDebug(lcCommands) << "Not renderable";
        return;
    }
    // An appended node takes over the channels of its target, and only if the target was rendering
    // in a layer. Appending behind a node that renders nothing leaves the render roles alone.
    if (previous) {
        auto* before = dynamic_cast<SceneNode*>(previous);
        if (!before || !before->isRenderNode(AnyRenderChannel) || !before->layer())
            return;
        if (Layer* layer = node->layer()) {
            // The records note the layer before its render node changes, as they have to know the
            // role as it was before the build.
            for (RenderNodeUndo* record : qAsConst(d->before))
                record->noteLayer(layer);
            layer->setRenderNode(scene, before->renderChannels());
        }
        return;
    }
    // With no target to inherit from, the node takes the layer's render role only if it can be
    // evaluated.
    if (!node->canEvaluate())
        return;
    if (Layer* layer = node->layer()) {
        for (RenderNodeUndo* record : qAsConst(d->before))
            record->noteLayer(layer);
        layer->setRenderNode(scene, 0);
    }
}

void GraphBuilder::createRasterMask(Node* node)
{
    // A mask is made only when everything lines up: the option is set, the node accepts one, it
    // sits in a scene with a pixel selection, and the user is in the mode that edits that
    // selection.
    if (!(d->options & RasterMask) || !node || !(node->attributes() & Node::AcceptsRasterMask))
        return;
    Graph* graph = node->graph();
    auto* scene = graph && (graph->attributes() & Node::SceneAttribute) ? dynamic_cast<Scene*>(graph) : nullptr;
    if (!scene || !scene->hasPixelSelection())
        return;
    SelectionManager* selection = builderSelection();
    if (!selection || int(selection->selectionMode()) != PixelSelectionMode)
        return;
    Raster* pixels = scene->pixelSelection();
    if (!pixels)
        return;

    // The node's cache inside the cache of the scene it was built into,
    // whichever graph the user has open: the mask must follow that scene's
    // layer placement.
    CacheManager* manager = GraphRenderUtils::cacheManager();
    NodeCache* sceneCache = manager ? manager->cacheForNode(scene, true, false) : nullptr;
    auto* cache = dynamic_cast<SceneNodeCache*>(sceneCache ? sceneCache->cacheForNode(node, true) : nullptr);
    Raster* mask = nullptr;
    // The selection is in the scene's coordinates and the mask in the node's, hence the inverse:
    // if the global transform moves the node 10 to the right, the mask is the selection moved 10
    // to the left. With no cache, or a transform within 1e-14 of identity, the pixels are copied
    // unchanged.
    if (!cache || cache->globalTransform().is_identity(1e-14)) {
        qCDebug(lcCommands) << "Is identity";
        // Copied, so that the generator does not share the raster the scene keeps as its
        // selection.
        mask = new Raster(*pixels);
    } else {
        mask = pixels->transformed(cache->globalTransform().inverted(), Raster::SmoothTransform);
    }

    auto* generator = new RasterMaskGeneratorNode(mask);
    generator->init();
    generator->setName(QStringLiteral("Mask"));
    scene->insertNode(generator);
    generator->setLayer(node->layer());
    d->added.append(generator);
    Port* output = generator->dataPort(RasterMaskGeneratorNode::OutputPort);
    Port* input = node->dataPort(2);
    if (output && input)
        scene->connectPorts(output, input);
}

void GraphBuilder::createUndos()
{
    if (!(d->options & RecordUndo))
        return;
    UndoManager* undo = UndoManager::current();
    if (!undo)
        return;
    undo->storeSelection();
    // The record that puts the members back where the step left them goes
    // after the records that put its nodes back.
    RenderNodeUndo* after = nullptr;
    if (!d->added.isEmpty())
        for (RenderNodeUndo* record : qAsConst(d->before)) {
            // The second argument is true until a record has returned one for the state after the
            // build; that one is held back and pushed last.
            if (RenderNodeUndo* made = record->settle(d->added, !after))
                after = made;
            undo->push(record);
        }
    else
        qDeleteAll(d->before);
    // The records now belong to the undo manager or are deleted, so the destructor must not find
    // them here.
    d->before.clear();
    // Several nodes go in as one step. A lone node gets its own record, with false so that undo
    // leaves its layer in place; a layer made by this build is itself in the list, which then
    // holds at least two entries.
    if (d->added.size() >= 2)
        undo->push(d->added, QStringLiteral("Add Nodes"));
    else if (d->added.size() == 1)
        undo->push(new CreateNodeUndo(d->added.first(), false));
    if (after)
        undo->push(after);
    if (!(d->options & KeepUndoGroup))
        undo->endGroup();
}

void GraphBuilder::selectNodes()
{
    if (!(d->options & SelectAdded) || d->added.isEmpty())
        return;
    SelectionManager* selection = builderSelection();
    if (!selection)
        return;
    QList<Node*> chosen;
    // Layers take precedence: a build that made a layer for its node selects the layer and not the
    // node. Only without any layer are the nodes of the last requested type chosen.
    for (Node* node : qAsConst(d->added))
        if (node && (node->attributes() & Node::LayerAttribute))
            chosen.append(node);
    if (chosen.isEmpty())
        for (Node* node : qAsConst(d->added))
            if (node && node->nodeType() == d->lastType)
                chosen.append(node);
    // The viewport redraws once the build is over, not for each change of
    // the selection on the way.
    const RedrawSwitch& redrawSwitch = installedRedrawSwitch();
    // The value the switch returns is handed back to it afterwards, instead of a plain true, so
    // redrawing is not turned on regardless of that value.
    const bool redraw = redrawSwitch ? redrawSwitch(false) : false;
    selection->setSelection(chosen, SelectionReplace, SelectionManager::DoNotStoreComponents);
    if (redrawSwitch)
        redrawSwitch(redraw);
}

void GraphBuilder::installRedrawSwitch(RedrawSwitch redrawSwitch)
{
    installedRedrawSwitch() = std::move(redrawSwitch);
}

void GraphBuilder::finalize()
{
    // Records come first, so that storeSelection runs before the builder replaces the selection.
    createUndos();
    selectNodes();
}

Node* GraphBuilder::finishStatic(GraphBuilder& builder)
{
    if (builder.d->added.isEmpty()) {
        // The first addition may have opened a group even though nothing was placed, for example
        // with an unknown type. It is closed here without records, and the builder's destructor
        // frees those taken beforehand.
        if ((builder.d->options & RecordUndo) && !(builder.d->options & KeepUndoGroup))
            if (UndoManager* undo = UndoManager::current())
                undo->endGroup();
        return nullptr;
    }
    builder.createUndos();
    builder.selectNodes();
    return builder.d->added.last();
}

Node* GraphBuilder::appendToNode(const QByteArray& type, Node* after, int options, const Values& values)
{
    // With nothing to append to, the node goes on its own into the active session's graph.
    if (!after)
        return insertNode(type, options, values);
    GraphBuilder builder(after->graph(), options);
    builder.setInitialValues(values);
    // Must precede addNode, or the node would go behind the selected nodes the constructor
    // collected.
    builder.setAppendNode(after);
    builder.addNode(type);
    return finishStatic(builder);
}

Node* GraphBuilder::appendToNode(Node* node, Node* after, int options, const Values& values)
{
    if (!after)
        return insertNode(node, options, values);
    GraphBuilder builder(after->graph(), options);
    builder.setInitialValues(values);
    builder.setAppendNode(after);
    builder.addNode(node);
    return finishStatic(builder);
}

Node* GraphBuilder::insertNode(const QByteArray& type, int options, const Values& values)
{
    // A null graph makes the constructor use the active session's; InsertOnly keeps the selection
    // from supplying targets.
    GraphBuilder builder(nullptr, options | InsertOnly);
    builder.setInitialValues(values);
    builder.addNode(type);
    return finishStatic(builder);
}

Node* GraphBuilder::insertNode(Node* node, int options, const Values& values)
{
    GraphBuilder builder(nullptr, options | InsertOnly);
    builder.setInitialValues(values);
    builder.addNode(node);
    return finishStatic(builder);
}

Node* GraphBuilder::insertNode(const QByteArray& type, Port* port, int options, const Values& values)
{
    GraphBuilder builder(nullptr, options | InsertOnly);
    builder.setInitialValues(values);
    // Set before addNode, because the link is made while the node is being inserted.
    builder.connectTo(port);
    builder.addNode(type);
    return finishStatic(builder);
}

} // namespace krel
