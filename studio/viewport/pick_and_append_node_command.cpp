#include "studio/viewport/pick_and_append_node_command.h"

#include "studio/commands/delete_node_undo.h"
#include "studio/commands/graph_builder.h"
#include "studio/commands/layer_undo.h"
#include "studio/commands/render_node_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/logging.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/graph.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "studio/core/core.h"

#include <QDebug>
#include <QPointer>

#include <cmath>
#include <functional>

namespace krel {

namespace {

using PickStep = PickingSession::SelectionStep;

constexpr unsigned int PickAllRenderChannels = 7;
const QByteArray PickTransformPointsKind = QByteArrayLiteral("krel.plugin.node.transform_points");

// A stable topological order: an item goes before every item it is
// downstream of; unrelated items keep their order. `downstream(a, b)` is
// true when a is reached by walking downstream from b. The relation is no
// strict weak ordering (unrelated items are not equivalent to each other
// in a transitive way), so a comparison sort must not be given it.
template <class T>
QList<T> pickDownstreamFirst(const QList<T>& items, const std::function<bool(const T&, const T&)>& downstream)
{
    const int n = items.size();
    // below[i][j]: item j is downstream of item i, so j must go first.
    QVector<QVector<bool>> below(n, QVector<bool>(n, false));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            below[i][j] = i != j && downstream(items[j], items[i]);
    QVector<bool> placed(n, false);
    QList<T> ordered;
    for (int round = 0; round < n; ++round) {
        int pick = -1;
        for (int i = 0; i < n && pick < 0; ++i) {
            if (placed[i])
                continue;
            bool ready = true;
            for (int j = 0; j < n && ready; ++j)
                ready = placed[j] || !below[i][j];
            if (ready)
                pick = i;
        }
        // Only a cycle leaves nothing ready; take the first left then.
        for (int i = 0; i < n && pick < 0; ++i)
            if (!placed[i])
                pick = i;
        placed[pick] = true;
        ordered.append(items[pick]);
    }
    return ordered;
}

bool pickIsDownstreamOf(Node* x, Node* y)
{
    if (!x || !y || x == y)
        return false;
    // The graph's own loop test reads the answer off its member order when
    // it can; a node outside a graph is walked in full.
    Graph* graph = y->graph();
    return graph ? graph->linkClosesLoop(x, y) : !GraphUtils::checkForFinite(x, y);
}

bool pickRendersVector(Node* node)
{
    Node* render = node ? Layer::getRenderNode(node, 0) : nullptr;
    return render && int(render->defaultOutputDataType()) == 2;
}

// The scene-space placement of a scene node, identity without a cache.
trans_affine pickGlobalTransform(Node* node)
{
    CacheManager* caches = core::cacheManager();
    auto* sceneNode = dynamic_cast<SceneNode*>(node);
    if (!caches || !sceneNode)
        return trans_affine();
    auto* cache = dynamic_cast<SceneNodeCache*>(caches->cacheForSceneNode(sceneNode));
    return cache ? cache->globalTransform() : trans_affine();
}

QVariant pickPointValue(double x, double y)
{
    static const int registered = qRegisterMetaType<point_d>("krel::point_d");
    Q_UNUSED(registered)
    return QVariant::fromValue(point_d(x, y));
}

} // namespace

PickAndAppendNodeCommand::PickAndAppendNodeCommand(const QVector<PickStep>& steps, CommandContainer* container,
                                                   const QByteArray& id, const QByteArray& nodeType,
                                                   EnableMode mode, int component)
    : Command(container, id, mode, nullptr), m_nodeType(nodeType), m_steps(steps)
{
    setComponent(component);
}

void PickAndAppendNodeCommand::nodeCreated(Node*) const {}

Command::Result PickAndAppendNodeCommand::execute(const CommandContext& context) const
{
    QVector<PickStep> steps = m_steps;
    const QList<Node*> selected = context.selection ? context.selection->currentNodeSelection() : QList<Node*>();
    const QList<Node*> sorted =
        pickDownstreamFirst<Node*>(selected, [](Node* const& a, Node* const& b) { return pickIsDownstreamOf(a, b); });

    PickStep first;
    // Only an empty selection leaves this step to pick: ask for vector
    // content, which is what the command combines.
    first.dataType = DataGraphic;
    first.portIndex = 0xffffffffu;
    first.flags = 0;
    if (!sorted.isEmpty())
        first.nodes = {sorted.first()};
    steps.prepend(first);
    if (sorted.size() >= 2 && steps.size() >= 2)
        steps[1].nodes = sorted.mid(1);

    // The session deletes itself when it ends; the command may be gone by
    // then, so the callback holds what it needs by pointer only while the
    // command lives.
    QPointer<PickAndAppendNodeCommand> self(const_cast<PickAndAppendNodeCommand*>(this));
    auto* session = new PickingSession(steps, [self](QVector<PickStep> filled) {
        if (self)
            self->build(filled);
    });
    session->setFilter([](Node* node) { return pickRendersVector(node); });
    return Acted;
}

void PickAndAppendNodeCommand::build(QVector<PickStep> steps) const
{
    bool keepOrder = false;
    for (const PickStep& step : qAsConst(steps))
        keepOrder = keepOrder || (step.flags & PickingSession::CallerStep);
    if (steps.size() >= 2 && !keepOrder) {
        QList<QList<Node*>> lists;
        for (const PickStep& step : qAsConst(steps))
            lists.append(step.nodes);
        lists = pickDownstreamFirst<QList<Node*>>(lists, [](const QList<Node*>& a, const QList<Node*>& b) {
            return !a.isEmpty() && !b.isEmpty() && pickIsDownstreamOf(a.first(), b.first());
        });
        for (int i = 0; i < steps.size(); ++i)
            steps[i].nodes = lists[i];
    }

    if (steps.isEmpty() || steps.first().nodes.isEmpty())
        return;
    Node* append = Layer::getRenderNode(steps.first().nodes.first(), 0);
    steps.removeFirst();
    if (!append)
        return;
    for (const PickStep& step : qAsConst(steps))
        for (Node* node : step.nodes)
            if (!pickRendersVector(node))
                return;

    SelectionManager* selection = core::selection();
    UndoManager* undo = UndoManager::current();
    if (selection)
        selection->clearSelection();

    // Taken before the builder makes the new node its layer's render node:
    // made afterwards, the record would restore the new node's channels and
    // undoing would leave the first input without its render role.
    auto* appendRecord = new RenderNodeUndo(append, RenderNodeUndo::Before);
    GraphBuilder builder(nullptr, 0x73);
    builder.setAppendNode(append);
    builder.setOption(GraphBuilder::RecordUndo | GraphBuilder::SelectAdded, false);
    builder.addNode(m_nodeType);
    Node* made = builder.findAddedNode(m_nodeType);
    if (!made) {
        delete appendRecord;
        return;
    }
    made->initAfterUserAdded();
    nodeCreated(made);
    QList<Node*> created = builder.addedNodes();

    QList<Undo*> renderUndos {appendRecord};
    QList<Undo*> layerUndos;
    QList<Undo*> deleteUndos;
    Graph* graph = append->graph();
    Layer* target = append->layer();
    const trans_affine targetInverse = pickGlobalTransform(append).inverted();

    for (const PickStep& step : qAsConst(steps)) {
        for (Node* picked : step.nodes) {
            const unsigned int port = step.portIndex;
            qCDebug(lcCommands) << "NodeB" << picked->name() << port;
            Node* render = Layer::getRenderNode(picked, 0);
            renderUndos.append(new RenderNodeUndo(render, RenderNodeUndo::Before));
            Layer* layer = render->layer();
            if (auto* sceneNode = dynamic_cast<SceneNode*>(render))
                sceneNode->clearRenderNode(PickAllRenderChannels);
            trans_affine transform;
            if (auto* sceneNode = dynamic_cast<SceneNode*>(render)) {
                CacheManager* caches = core::cacheManager();
                if (caches && dynamic_cast<SceneNodeCache*>(caches->cacheForSceneNode(sceneNode)))
                    transform = pickGlobalTransform(render) * targetInverse;
            }
            Port* input = made->dataPort(port);
            if (layer && layer != target) {
                const QList<Node*> members = layer->nodes();
                layerUndos.append(new LayerUndo(layer, target, members));
                for (Node* member : members)
                    if (member->attributes() & Node::SceneNodeAttribute)
                        member->setLayer(target);
                if (!transform.is_identity(1e-14)) {
                    GraphBuilder transformBuilder(nullptr, 0x53);
                    transformBuilder.setAppendNode(render);
                    transformBuilder.addNode(PickTransformPointsKind);
                    if (Node* transformNode = transformBuilder.findAddedNode(PickTransformPointsKind)) {
                        double tx = 0, ty = 0, sx = 1, sy = 1;
                        // The base's readers: ours are the static makers of
                        // the same names.
                        const agg::trans_affine& base = transform;
                        base.translation(&tx, &ty);
                        base.scaling(&sx, &sy);
                        transformNode->setParameterValue(4, pickPointValue(tx, ty));
                        transformNode->setParameterValue(7, pickPointValue(sx * 100.0, sy * 100.0));
                        transformNode->setParameterValue(8, QVariant(base.rotation() * 180.0 / kPi));
                        created += transformBuilder.addedNodes();
                        render = transformNode;
                    }
                }
                if (graph && render->defaultOutputPort() && input)
                    graph->connectPorts(render->defaultOutputPort(), input);
                deleteUndos.append(new DeleteNodeUndo(layer, false));
                if (Graph* owner = layer->graph())
                    owner->removeNode(layer);
                layer->destroy();
                delete layer;
            } else if (graph && render->defaultOutputPort() && input) {
                graph->connectPorts(render->defaultOutputPort(), input);
            }
        }
    }

    // The new node takes its layer's render role before the group closes:
    // a record of that, applied on redo, gives the role back to it (the
    // records above act on undo only, and re-creating the nodes does not
    // take the role from the inputs).
    auto* madeScene = (made->attributes() & Node::SceneNodeAttribute) ? dynamic_cast<SceneNode*>(made) : nullptr;
    if (madeScene && made->layer())
        made->layer()->setRenderNode(madeScene, 0);

    if (undo) {
        undo->startGroup(QStringLiteral("Boolean Vector"));
        for (Undo* record : qAsConst(renderUndos))
            undo->push(record);
        undo->push(created, QStringLiteral("Merge"));
        for (Undo* record : qAsConst(layerUndos))
            undo->push(record);
        for (Undo* record : qAsConst(deleteUndos))
            undo->push(record);
        if (madeScene && made->layer())
            undo->push(new RenderNodeUndo(made, RenderNodeUndo::After));
        undo->endGroup();
    } else {
        qDeleteAll(renderUndos);
        qDeleteAll(layerUndos);
        qDeleteAll(deleteUndos);
    }

    if (selection)
        selection->setSelection(made, SelectionReplace, 0);
}

} // namespace krel
