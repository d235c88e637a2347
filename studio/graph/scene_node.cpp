/*
 * Keeps the channel bits that say where a node is the render node, and carries them through
 * copying, streaming and destruction. Toggling and clearing never touch the bits here: they ask
 * the layer through setRenderNode, and Impl::setIsRenderNode is the step that changes the bits and
 * announces it. Copying and reading write the fields directly and dispatch no event of their own.
 */
#include "studio/graph/scene_node.h"

#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_channel.h"
#include "studio/parameters/event_code.h"

namespace krel {

void SceneNode::Impl::setIsRenderNode(bool on, unsigned int channels)
{
    if (on) {
        // One shared bit is enough to return, and a return here or in the other branch also skips
        // the event below, so listeners hear only of real changes.
        if (renderChannels & channels)
            return;
        renderChannels |= channels;
    } else {
        // This check is what lets the exclusive or below work as a clear: a single channel that
        // gets there is known to be set. With 5 held, dropping 4 leaves 1; without the check,
        // dropping 2 would turn 5 into 7.
        if (!(renderChannels & channels))
            return;
        // A request for every channel clears the node whatever it held.
        if (channels == 7 || channels == SceneChannel::AllChannels)
            renderChannels = 0;
        else
            renderChannels ^= channels;
    }
    owner->dispatchEvent(RenderChannelsChanged, &renderChannels, nullptr);
}

SceneNode::SceneNode(const QByteArray& type, int attributes)
    : Node(type, attributes | SceneNodeAttribute | Renderable)
{
    m_impl.owner = this;
}

SceneNode::~SceneNode() = default;

void SceneNode::destroy()
{
    Node::destroy();
    // Only a layer, which is its own layer, still has one here. Any channel
    // it renders, the base channel's neighbours and channel 8 alike, must
    // not stay listed for a node that is going away.
    Layer* own = layer();
    if (own && (m_impl.renderChannels & SceneChannel::AllChannels) && isRenderable())
        own->setRenderNode(nullptr, SceneChannel::AllChannels);
}

unsigned int SceneNode::memoryUsage() const
{
    return Node::memoryUsage() + unsigned(sizeof(Impl));
}

void SceneNode::copyFrom(const Node& other)
{
    Node::copyFrom(other);
    // A source that is no scene node leaves the channels as they were. The stored channels are not
    // copied.
    if (const auto* source = dynamic_cast<const SceneNode*>(&other))
        m_impl.renderChannels = source->m_impl.renderChannels;
}

void SceneNode::readBoilerplateFromStream(QDataStream& stream, const ReadInfo& info)
{
    Node::readBoilerplateFromStream(stream, info);
    qint32 channels = 0;
    stream >> channels;
    // The live bits must match the layer's list of render nodes, and reading does not touch that
    // list, so the value waits here.
    m_impl.storedRenderChannels = quint32(channels);
    m_impl.renderChannels = 0;
}

void SceneNode::writeBoilerplateToStream(QDataStream& stream, const WriteInfo& info)
{
    Node::writeBoilerplateToStream(stream, info);
    stream << qint32(m_impl.renderChannels);
}

NodeGizmoLayer* SceneNode::createGizmoLayer(SceneNodeCache* cache)
{
    Q_UNUSED(cache)
    return nullptr;
}

bool SceneNode::isRenderable() const
{
    return attributes() & Renderable;
}

void SceneNode::setIsRenderable(bool renderable)
{
    if (isRenderable() == renderable)
        return;
    setAttributes(Renderable, renderable);
    dispatchEvent(RenderableChanged, nullptr, nullptr);
}

bool SceneNode::isRenderNode(unsigned int channels) const
{
    return m_impl.renderChannels & channels;
}

unsigned int SceneNode::renderChannels() const
{
    return m_impl.renderChannels;
}

unsigned int SceneNode::storedRenderChannels() const
{
    return m_impl.storedRenderChannels;
}

void SceneNode::toggleRenderNode(unsigned int channel)
{
    Layer* own = layer();
    if (!own || !isRenderable())
        return;
    // A node holding channels 1 and 2 (bits 3) that is toggled for 2 has both dropped, since its
    // whole set is passed on; toggled for 4, it gains 4 through the layer. clearRenderNode drops
    // just the channel asked for.
    if (isRenderNode(channel))
        own->setRenderNode(nullptr, m_impl.renderChannels);
    else
        own->setRenderNode(this, channel);
}

void SceneNode::clearRenderNode(unsigned int channel)
{
    Layer* own = layer();
    if (own && isRenderNode(channel) && isRenderable())
        own->setRenderNode(nullptr, channel);
}

Scene* SceneNode::scene() const
{
    Graph* owner = graph();
    return owner ? owner->asScene() : nullptr;
}

QList<Node*> SceneNode::sceneNodesToNodes(const QList<SceneNode*>& nodes)
{
    QList<Node*> out;
    // A list of derived pointers does not convert to a list of base pointers, so each is converted
    // singly; order and null entries are kept.
    out.reserve(nodes.size());
    for (SceneNode* n : nodes)
        out.append(n);
    return out;
}

} // namespace krel
