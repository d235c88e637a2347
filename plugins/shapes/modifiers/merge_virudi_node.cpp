/*
 * Joins the graphics of a multi-link input in two phases. prepareEvaluation walks the connections
 * and writes one MergeLink per link, holding its placement and layer material; evaluate later
 * walks the same links by index, fetches each delivered graphic from the cache and applies the
 * entry with the same position. Both walks must therefore keep the same order, and a link without
 * usable data still needs its entry. Unless children are asked for, the first delivered graphic
 * seeds the result and the rest are collected and merged into it in one call.
 */
#include "plugins/shapes/modifiers/merge_virudi_node.h"

#include "plugins/shapes/commands/path_deform_command.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/cache_data.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/variant_value.h"
#include "studio/viewport/pick_and_append_node_command.h"

#include "kernel/graphic/graphic.h"
#include "kernel/paint/material.h"

#include <deque>
#include <vector>

namespace krel::shapes {

namespace {

// What one link of the input takes from the document: the placement that
// carries its graphic into this node's space, and the material of the
// upstream node's layer.
struct MergeLink
{
    // Stays the identity unless global coordinates are on and the upstream cache is a scene node
    // cache; evaluate then leaves the graphic where it is.
    trans_affine transform;
    bool hasMaterial = false;
    Material material;
};

struct MergePrepared : PreparedState
{
    // Runs parallel to the input's connections: entry i describes link i.
    std::vector<MergeLink> links;
};

} // namespace

const QByteArray MergeVirudiNode::IdType = QByteArrayLiteral("krel.plugin.node.merge_virudi");

namespace {

constexpr ParameterRow MergeVirudiSheet[] = {
    {MergeVirudiNode::MergeAsChildParameter, plain("Merge as Child")},
    {MergeVirudiNode::GlobalCoordinatesParameter, plain("Use Global Coordinates")},
    {MergeVirudiNode::ReverseOrderParameter, plain("Reverse Order")},
};

} // namespace

MergeVirudiNode::MergeVirudiNode() : ParameterSheetNode<SceneNode>(IdType, MergeVirudiSheet) {}

NodeInformation MergeVirudiNode::info()
{
    NodeInformation info = shapesNodeInfo(IdType, [] { return new MergeVirudiNode(); },
                                           NodeInformation::NodeCategoryIds::Modifier, DataGraphic);
    // The registered command asks for further vector layers to merge
    // after the first selected one, until Enter.
    info.commandFactory = [](CommandContainer* container) -> Command* {
        const QString text = QStringLiteral("Pick additional Vectors to merge. Press 'Enter' when finished.");
        return new PickAndAppendNodeCommand(pickVectorStep(InputPort, text, 2), container, IdType, IdType,
                                            Command::VirudiSelection, 0);
    };
    return info;
}

// Only the input takes several links; evaluate asks the cache for them one at a time by link
// index. With all three switches off by default, a new node merges into a single graphic and
// ignores upstream placements.
void MergeVirudiNode::init()
{
    SceneNode::init();
    Port* input = portWithEmptyData(DataGraphic, InputPort, QStringLiteral("Input"), InputDirection);
    input->setAllowMultiple(true);
    // Unconnected, the node still evaluates: to an empty graphic of its own.
    input->setIsOptional(true);
    addDataPort(input);
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
    addParameter(new BoolParameter(MergeAsChildParameter, false, ValueDirtyFlags));
    addParameter(new BoolParameter(GlobalCoordinatesParameter, false, ValueDirtyFlags));
    addParameter(new BoolParameter(ReverseOrderParameter, false, ValueDirtyFlags));
}

void MergeVirudiNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache && layout) {
        auto* group = new ParameterViewGroup(cache, name());
        group->addParameter(MergeAsChildParameter);
        group->addParameter(GlobalCoordinatesParameter);
        group->addParameter(ReverseOrderParameter);
        layout->addWidget(group);
    }
    SceneNode::layoutParameters(cache, layout);
}

NodeCache* MergeVirudiNode::createCache(NodeCache* parent)
{
    // This kind of cache goes with prepareEvaluation: evaluate reads the state back through
    // preparedState.
    return new PreparedNodeCache(this, parent);
}

// Collects what evaluate needs from other nodes. Placements depend on the global switch, while
// materials are copied either way. Without an input port the state has no entries, and evaluate
// treats a missing entry as no placement and no material.
std::shared_ptr<const PreparedState> MergeVirudiNode::prepareEvaluation(NodeCache* cache) const
{
    auto state = std::make_shared<MergePrepared>();
    Port* input = dataPort(InputPort);
    if (!input)
        return state;
    const bool global = parameterValue(GlobalCoordinatesParameter).toBool();
    NodeCache* parent = cache ? cache->parentCache() : nullptr;
    const auto* own = dynamic_cast<SceneNodeCache*>(cache);
    // The inverse takes scene coordinates into this node's space. With an upstream node shifted by
    // 50 in x and this one by 20, the link's transform becomes a shift of 30. Without a scene node
    // cache of its own, the node counts as unplaced.
    const trans_affine toOwn = own ? own->globalSceneTransform().inverted() : trans_affine();
    for (Port* far : input->connections()) {
        MergeLink link;
        Node* upstream = far ? far->node() : nullptr;
        if (upstream && global && parent) {
            if (auto* theirs = dynamic_cast<SceneNodeCache*>(parent->cacheForNode(upstream, true)))
                link.transform = theirs->globalTransform() * toOwn;
        }
        if (upstream && (upstream->attributes() & SceneNodeAttribute)) {
            if (Layer* layer = upstream->layer()) {
                link.hasMaterial = true;
                // A value that does not hold a material falls back to a default one, which
                // evaluate still applies because hasMaterial is set.
                link.material = variantAs(layer->parameterValue(Layer::MaterialParameterId), Material());
            }
        }
        // Pushed for a null connection or a missing upstream node too; skipping one would shift
        // every later entry onto the wrong link.
        state->links.push_back(link);
    }
    return state;
}

void MergeVirudiNode::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    const GraphicId ownId(cache->nodeUniqueId());
    const bool asChild = cache->boolValue(MergeAsChildParameter);
    // In child mode the result exists from the start, so every link, the first included, goes
    // through placement and material below. Otherwise null means that no graphic has been
    // delivered yet. With three links of which the first delivers nothing, the second becomes the
    // result and the third is merged into it.
    Graphic* result = asChild ? new Graphic(ownId) : nullptr;
    const PortCache* port = cache->port(InputPort);
    const int count = port ? port->connections.size() : 0;
    const auto state = preparedState<MergePrepared>(cache, this);
    std::deque<Graphic> merged;
    for (int i = 0; i < count; ++i) {
        const auto* g = static_cast<const Graphic*>(cache->data(InputPort, unsigned(i)));
        // A link that delivers nothing adds nothing; the others still merge.
        if (!g)
            continue;
        if (!result) {
            // The first graphic is taken as it is: its placement and
            // material are the result's.
            result = new Graphic(*g);
            result->id = ownId;
            continue;
        }
        // The cached input is read-only here, so placement and material go onto a copy.
        Graphic v(*g);
        const MergeLink* link =
            state && std::size_t(i) < state->links.size() ? &state->links[std::size_t(i)] : nullptr;
        // A near-identity placement is skipped, which spares the graphic a transform and a
        // recalculation.
        if (link && !link->transform.is_identity(1e-14)) {
            v.transform(link->transform);
            v.recalculate();
        }
        if (link && link->hasMaterial)
            v.setMaterial(link->material);
        if (v.isEmpty())
            continue;
        // The child gets an identity placement since the link's transform is already in its
        // points.
        if (asChild)
            result->addChild(v, trans_affine());
        else
            merged.push_back(std::move(v));
    }
    // One merge of all inputs measures and traces the result once, where
    // merging them one by one would do it after each.
    if (result && !merged.empty()) {
        // The pointers are taken only after the loop has finished filling merged, and merged
        // outlives the call that reads them.
        std::vector<const Graphic*> list;
        list.reserve(merged.size());
        for (const Graphic& v : merged)
            list.push_back(&v);
        result->mergeGraphics(list);
    }
    // Reached when no link delivered a graphic outside child mode; the output is then an empty
    // graphic under this node's id.
    if (!result)
        result = new Graphic(ownId);
    cache->setData(OutputPort, result, true, 0);
}

void MergeVirudiNode::portsConnected(Port* own, Port* other)
{
    SceneNode::portsConnected(own, other);
}

void MergeVirudiNode::portsDisconnected(Port* own, Port* other)
{
    SceneNode::portsDisconnected(own, other);
}

} // namespace krel::shapes
