#include "plugins/shapes/commands/merge_virudi_command.h"

#include "plugins/shapes/modifiers/merge_virudi_node.h"

#include "studio/commands/delete_node_undo.h"
#include "studio/commands/graph_builder.h"
#include "studio/commands/layer_undo.h"
#include "studio/commands/render_node_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/nodes/transform_points_node.h"

#include <QLoggingCategory>

#include <cmath>
#include <memory>
#include <vector>

namespace krel::shapes {

namespace {

Q_LOGGING_CATEGORY(lcMergeCommand, "krel.plugin.command.graphic_merge")

bool rendersVector(Node* render)
{
    return render && render->defaultOutputDataType() == DataGraphic;
}

// Where the layer's content lands in the scene; the identity while the
// layer has no cache yet.
trans_affine layerPlacement(CacheManager* caches, Layer* layer)
{
    NodeCache* cache = caches && layer ? caches->cacheForNode(layer, true, false) : nullptr;
    auto* placed = dynamic_cast<SceneNodeCache*>(cache);
    return placed ? placed->globalSceneTransform() : trans_affine();
}

} // namespace

const QByteArray MergeVirudiCommand::IdType = QByteArrayLiteral("krel.plugin.command.graphic_merge");

MergeVirudiCommand::MergeVirudiCommand(CommandContainer* container) : Command(container, IdType, NodeSelection) {}

Command::Result MergeVirudiCommand::execute(const CommandContext& context) const
{
    SelectionManager* selection = context.selection ? context.selection : (core::selection());
    if (selection && selection->currentNodeSelection().size() >= 2)
        performMerge(QList<Node*>(selection->currentNodeSelection()));
    return Acted;
}

void MergeVirudiCommand::performMerge(const QList<Node*>& nodes) const
{
    if (nodes.size() < 2)
        return;
    qCDebug(lcMergeCommand) << "Merge";
    CacheManager* caches = core::cacheManager();
    UndoManager* undo = UndoManager::current();
    SelectionManager* selection = core::selection();

    // The first vector render node of the list is the base; a list whose
    // first node renders no vector merges into its first vector layer.
    Node* base = nullptr;
    for (Node* node : nodes) {
        Node* render = Layer::getRenderNode(node, 0);
        if (rendersVector(render)) {
            base = render;
            break;
        }
    }
    if (!base || !base->defaultOutputPort())
        return;
    Layer* target = base->layer();
    if (!target)
        return;

    // The merge node takes the base's place as its layer's render node;
    // undo gives the place back.
    auto baseRender = std::make_unique<RenderNodeUndo>(base, RenderNodeUndo::Before);
    GraphBuilder builder(nullptr, 0x73);
    builder.setOption(GraphBuilder::RecordUndo, false);
    builder.setOption(GraphBuilder::SelectAdded, false);
    builder.setOption(GraphBuilder::SetRenderNode, true);
    builder.connectTo(base->defaultOutputPort());
    builder.setLayer(target);
    builder.addNode(MergeVirudiNode::IdType);
    builder.finalize();
    Node* merge = builder.findAddedNode(MergeVirudiNode::IdType);
    if (!merge)
        return;
    Graph* graph = merge->graph();
    QList<Node*> created;
    const trans_affine targetPlacement = layerPlacement(caches, target);

    std::vector<std::unique_ptr<LayerUndo>> moves;
    std::vector<std::unique_ptr<DeleteNodeUndo>> deletions;
    for (Node* node : nodes) {
        Node* render = Layer::getRenderNode(node, 0);
        if (render == base || !rendersVector(render))
            continue;
        Layer* layer = render->layer();
        if (layer == target)
            continue;
        const trans_affine placement = layerPlacement(caches, layer);
        if (layer)
            deletions.push_back(std::make_unique<DeleteNodeUndo>(layer, false));
        // Taken while r still renders its layer, so that undo gives the
        // layer its render node back.
        const QList<Node*> members = layer ? layer->nodes() : QList<Node*>();
        if (layer)
            moves.push_back(std::make_unique<LayerUndo>(layer, target, members));
        if (auto* scene = dynamic_cast<SceneNode*>(render))
            scene->clearRenderNode(7);
        for (Node* member : members)
            if (member->attributes() & Node::SceneNodeAttribute)
                member->setLayer(target);

        // What keeps the moved content where it was: its old layer's
        // placement, seen from the target layer.
        const trans_affine x = placement * targetPlacement.inverted();
        Node* source = render;
        if (!x.is_identity(1e-14)) {
            GraphBuilder mover(nullptr, 0x73);
            mover.setOption(GraphBuilder::SetRenderNode, false);
            mover.setOption(GraphBuilder::RecordUndo, false);
            mover.setOption(GraphBuilder::SelectAdded, false);
            mover.setOption(GraphBuilder::CreateLayer, false);
            mover.setAppendNode(render);
            mover.addNode(TransformPointsNode::IdType);
            mover.finalize();
            if (Node* points = mover.findAddedNode(TransformPointsNode::IdType)) {
                points->setParameterValue(TransformPointsNode::TranslateParameter,
                                          QVariant::fromValue(point_d(x.tx, x.ty)));
                points->setParameterValue(TransformPointsNode::ScaleParameter,
                                          QVariant::fromValue(point_d(100.0 * std::hypot(x.sx, x.shx),
                                                                      100.0 * std::hypot(x.shy, x.sy))));
                points->setParameterValue(TransformPointsNode::RotateParameter, std::atan2(x.shy, x.sx) * 180.0 / M_PI);
                source = points;
            }
            created.append(mover.addedNodes());
        }
        if (graph && source->defaultOutputPort())
            graph->connectPorts(source->defaultOutputPort(), merge->dataPort(MergeVirudiNode::InputPort));
        if (layer) {
            if (Graph* owner = layer->graph())
                owner->removeNode(layer);
            layer->destroy();
            delete layer;
        }
    }

    // The merge node's creation is recorded last, so undo takes it out
    // first: a transform-points node taken out while it still fed the merge
    // node would leave a link of its own source to the merge node behind.
    created.append(builder.addedNodes());
    if (undo) {
        undo->startGroup(QStringLiteral("Merge Vector"));
        undo->push(baseRender.release());
        undo->push(created, QStringLiteral("Merge"));
        for (auto& move : moves)
            undo->push(move.release());
        for (auto& deletion : deletions)
            undo->push(deletion.release());
        undo->push(new RenderNodeUndo(merge, RenderNodeUndo::After));
        undo->endGroup();
    }
    if (selection)
        selection->setSelection(merge, SelectionReplace, 0);
}

} // namespace krel::shapes
