#pragma once
// The graphics scene of the node-graph editor: one block per node, the
// lanes of the shown layers and the wires between port records.
//
// Scaffolding (least version): it holds blocks and wires and rewires a
// block from its node's connections; following a graph's events, the lane
// relayout timer and the temporary wire come with the scene's own work.
//
// Threading: GUI thread only.

#include <QGraphicsScene>
#include <QList>

namespace krel {

class Block;
class BlockPort;
class LayerLane;
class Node;
class WireItem;

class DiagramScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit DiagramScene(QObject* parent = nullptr);
    ~DiagramScene() override;

    // Takes the block into the scene, in the lane when one is given.
    void addBlock(Block* block, LayerLane* lane);
    Block* blockForNode(Node* node) const;
    const QList<Block*>& blocks() const { return m_blocks; }
    const QList<WireItem*>& wires() const { return m_wires; }

    void rewireBlock(Block* block, bool removeFirst);
    WireItem* addWire(BlockPort* a, BlockPort* b);
    void removeWire(WireItem* wire);
    void markDirty();

private:
    QList<Block*> m_blocks;
    QList<WireItem*> m_wires;
};

} // namespace krel
