#include "studio/commands/render_node_undo.h"

#include "studio/commands/node_undo_streams.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_node.h"

namespace krel {

namespace {

const QString kRenderNodeName = QStringLiteral("Render Node");

} // namespace

struct RenderNodeUndo::Impl {
    GraphAddress node;
    quint32 channels = 0;
    Mode mode = Before;
    // The graph the node's layer sits in, as it stands when the record is
    // made: member order and sort indices, every layer's node and render
    // node lists, the order of links in ports. Setting a render node
    // appends it to the layer's list and drops the one it replaces, which
    // a plain reset would not put back in its place; and the records of
    // the nodes a step makes and takes out between the two render records
    // re-insert nodes at the ends of lists and move members in an order of
    // their own. The record taken before the step puts this back on undo,
    // the one taken after it on redo.
    GraphPlacement placement;
};

RenderNodeUndo::RenderNodeUndo() : Undo(kRenderNodeName, RenderNode), d(std::make_unique<Impl>()) {}

RenderNodeUndo::RenderNodeUndo(Node* node, Mode mode) : Undo(kRenderNodeName, RenderNode), d(std::make_unique<Impl>())
{
    d->mode = mode;
    auto* sceneNode = (node && (node->attributes() & Node::SceneNodeAttribute)) ? dynamic_cast<SceneNode*>(node)
                                                                               : nullptr;
    if (!sceneNode)
        return;
    d->node = node->address();
    d->channels = sceneNode->renderChannels();
    if (krel::Layer* layer = sceneNode->layer())
        d->placement = GraphPlacement::of(layer->graph());
}

RenderNodeUndo::~RenderNodeUndo() = default;

GraphAddress RenderNodeUndo::node() const { return d->node; }
quint32 RenderNodeUndo::channels() const { return d->channels; }
RenderNodeUndo::Mode RenderNodeUndo::mode() const { return d->mode; }

void RenderNodeUndo::apply()
{
    // A node that held no channel when recorded gets none back: setting
    // it with no channels would give it the layer's default channel. The
    // placement puts the layer's render lists back as they were.
    if (d->node.isEmpty() || d->channels == 0)
        return;
    Node* node = d->node.toNode();
    auto* sceneNode = (node && (node->attributes() & Node::SceneNodeAttribute)) ? dynamic_cast<SceneNode*>(node)
                                                                               : nullptr;
    if (sceneNode && sceneNode->layer())
        sceneNode->layer()->setRenderNode(sceneNode, d->channels);
}

void RenderNodeUndo::undo()
{
    if (d->mode != Before)
        return;
    apply();
    Node* node = d->node.toNode();
    krel::Layer* layer = node ? node->layer() : nullptr;
    if (layer)
        d->placement.restore(layer->graph());
}

void RenderNodeUndo::redo()
{
    if (d->mode != After)
        return;
    apply();
    Node* node = d->node.toNode();
    krel::Layer* layer = node ? node->layer() : nullptr;
    if (layer)
        d->placement.restore(layer->graph());
}

int RenderNodeUndo::memoryUsage() const
{
    return 32 + int(d->node.memoryUsage() + d->placement.memoryUsage());
}

void RenderNodeUndo::readFromStream(QDataStream& stream)
{
    Undo::readFromStream(stream);
    GraphAddress node;
    quint32 channels = 0;
    qint32 mode = 0;
    stream >> node >> channels >> mode;
    GraphPlacement placement;
    readPlacement(stream, placement);
    if (stream.status() != QDataStream::Ok)
        return;
    d->placement = placement;
    d->node = node;
    d->channels = channels;
    // Any other value acts on neither side.
    d->mode = Mode(mode);
}

void RenderNodeUndo::writeToStream(QDataStream& stream)
{
    Undo::writeToStream(stream);
    stream << d->node << d->channels << qint32(d->mode);
    writePlacement(stream, d->placement);
}

} // namespace krel
