#pragma once
// One layer's column band on the diagram canvas: it holds the blocks of
// the layer's nodes and lays them out.
//
// Scaffolding (least version): it holds its blocks, tracks the dirty mark
// and makes the blocks visible when laid out; the column layout, the lane
// bounds and the pinned state come with the lane's own work.
//
// Threading: GUI thread only.

#include <QByteArray>
#include <QGraphicsItem>
#include <QList>

namespace krel {

class Block;
class Layer;

class LayerLane : public QGraphicsItem
{
public:
    // The layer node variable that holds the pinned state.
    static const QByteArray PinnedVariable;

    explicit LayerLane(Layer* layer);
    ~LayerLane() override;

    Layer* layer() const { return m_layer; }
    const QList<Block*>& blocks() const { return m_blocks; }
    Block* layerBlock() const { return m_layerBlock; }

    void addBlock(Block* block);
    bool removeBlock(Block* block);
    void markDirty();
    bool isDirty() const { return m_dirty; }
    void layoutBlocks();
    void blockPositionUpdated(Block* block);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QList<Block*> m_blocks;
    Block* m_layerBlock = nullptr;
    Layer* m_layer = nullptr;
    int m_width = 0;
    int m_xOffset = -10;
    bool m_dirty = true;
};

} // namespace krel
