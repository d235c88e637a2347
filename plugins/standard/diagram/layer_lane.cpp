#include "plugins/standard/diagram/layer_lane.h"

#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/diagram_scene.h"
#include "studio/graph/node.h"

namespace krel {

const QByteArray LayerLane::PinnedVariable = QByteArrayLiteral("krel.plugin.layer.isPinned");

LayerLane::LayerLane(Layer* layer) : m_layer(layer)
{
    setPos(10, 0);
}

LayerLane::~LayerLane()
{
    // The blocks are child items and go with the lane; they must not keep
    // pointing at it while they are destroyed.
    for (Block* block : qAsConst(m_blocks))
        block->setLane(nullptr);
}

void LayerLane::addBlock(Block* block)
{
    if (!block)
        return;
    block->setLane(this);
    if (block->node() && (block->node()->attributes() & Node::LayerAttribute))
        m_layerBlock = block;
    if (!m_blocks.contains(block))
        m_blocks.append(block);
    block->setParentItem(this);
}

bool LayerLane::removeBlock(Block* block)
{
    if (!block)
        return false;
    if (block->lane() == this)
        block->setLane(nullptr);
    if (m_layerBlock == block)
        m_layerBlock = nullptr;
    return m_blocks.removeOne(block);
}

void LayerLane::markDirty()
{
    m_dirty = true;
    if (auto* diagram = dynamic_cast<DiagramScene*>(scene()))
        diagram->markDirty();
}

void LayerLane::layoutBlocks()
{
    // Scaffolding: blocks stay where they stand; they only become visible.
    for (Block* block : qAsConst(m_blocks))
        block->setWasLayedOut(true);
}

void LayerLane::blockPositionUpdated(Block* block)
{
    Q_UNUSED(block)
    update();
}

QRectF LayerLane::boundingRect() const
{
    return QRectF(m_xOffset, -1000, m_width, 4000);
}

void LayerLane::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(painter)
    Q_UNUSED(option)
    Q_UNUSED(widget)
}

} // namespace krel
