#include "plugins/standard/diagram/diagram_scene.h"

#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/block_port.h"
#include "plugins/standard/diagram/layer_lane.h"
#include "plugins/standard/diagram/wire_item.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"

namespace krel {

DiagramScene::DiagramScene(QObject* parent) : QGraphicsScene(parent) {}

DiagramScene::~DiagramScene()
{
    // Wires refer to the blocks' records: they go first.
    for (WireItem* wire : qAsConst(m_wires)) {
        wire->destroy();
        delete wire;
    }
    m_wires.clear();
}

void DiagramScene::addBlock(Block* block, LayerLane* lane)
{
    if (!block || m_blocks.contains(block))
        return;
    m_blocks.append(block);
    if (lane) {
        if (!lane->scene())
            addItem(lane);
        lane->addBlock(block);
    } else {
        addItem(block);
    }
}

Block* DiagramScene::blockForNode(Node* node) const
{
    for (Block* block : m_blocks)
        if (block->containsNode(node))
            return block;
    return nullptr;
}

void DiagramScene::rewireBlock(Block* block, bool removeFirst)
{
    if (!block || !block->node())
        return;
    if (removeFirst) {
        const QVector<WireItem*> wires = block->wires();
        for (WireItem* wire : wires)
            removeWire(wire);
    }
    Node* node = block->node();
    QVector<Port*> ports = node->parameterPorts();
    ports += node->dataPorts();
    for (Port* port : qAsConst(ports)) {
        for (Port* other : port->connections()) {
            Block* otherBlock = other && other->node() ? blockForNode(other->node()) : nullptr;
            if (!otherBlock)
                continue;
            BlockPort* theirs = otherBlock->blockPortForPort(other);
            BlockPort* ours = block->blockPortForPort(port);
            if (theirs && ours)
                addWire(theirs, ours);
        }
    }
    // No wire refers to records the block took off its lists any more.
    block->releaseRetiredPorts();
}

WireItem* DiagramScene::addWire(BlockPort* a, BlockPort* b)
{
    if (!a || !b)
        return nullptr;
    BlockPort* portA = a->isInput ? b : a;
    BlockPort* portB = a->isInput ? a : b;
    for (WireItem* wire : qAsConst(m_wires))
        if (wire->portA() == portA && wire->portB() == portB)
            return wire;
    auto* wire = new WireItem(portA, portB,
                              portB->type == BlockPort::ParameterPort ? WireItem::Horizontal : WireItem::Vertical,
                              portB->color);
    m_wires.append(wire);
    wire->setZValue(-2000);
    addItem(wire);
    return wire;
}

void DiagramScene::removeWire(WireItem* wire)
{
    if (!wire || !m_wires.removeOne(wire))
        return;
    wire->destroy();
    removeItem(wire);
    delete wire;
}

void DiagramScene::markDirty()
{
    // Scaffolding: the relayout timer comes with the scene's own work.
}

} // namespace krel
