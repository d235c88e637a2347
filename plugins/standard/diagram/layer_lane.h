#pragma once
// One shown layer's vertical band on the diagram canvas. It holds the block
// of the layer node and the blocks of the layer's nodes, arranges them in
// columns of linked chains, and sits to the right of the lane before it.
// Lanes paint nothing: their extent finds the lane under a point and places
// the following lanes.
//
// Threading: GUI thread only.

#include <QByteArray>
#include <QGraphicsItem>
#include <QList>
#include <QRectF>

namespace krel {
class Layer;
} // namespace krel

namespace krel::standard {

class Block;

class LayerLane : public QGraphicsItem
{
public:
    // The layer node variable that holds the pinned state.
    static const QByteArray PinnedVariable;

    // One block's place in the layout, in rows of the row height.
    struct LaneBlock
    {
        int row = 0;
        int column = 0;
        Block* block = nullptr;
    };
    // One column, top to bottom.
    struct LaneColumn
    {
        QList<LaneBlock> blocks;
    };

    explicit LayerLane(Layer* layer);
    ~LayerLane() override;

    Layer* layer() const { return m_layer; }
    const QList<Block*>& blocks() const { return m_blocks; }
    Block* layerBlock() const { return m_layerBlock; }
    const QList<LaneColumn>& columns() const { return m_columns; }
    int columnCount() const { return m_columnCount; }
    int columnWidth() const { return m_columnWidth; }
    int rowHeight() const { return m_rowHeight; }
    QRectF bounds() const { return m_bounds; }

    void addBlock(Block* block);
    bool removeBlock(Block* block);
    void markDirty();
    bool isDirty() const { return m_dirty; }
    // The scene clears the mark when it has laid the lane out.
    void clearDirty() { m_dirty = false; }
    // With `placeFollowing` off a change of width leaves the following lanes
    // where they are, for a caller that lays out many lanes and then places
    // them all at once (placeFollowingLanes).
    void layoutBlocks(bool placeFollowing = true);
    // Places every lane after `head` right after the one before it, to the
    // end of the chain, including lanes that happen to be in place already.
    static void placeFollowingLanes(LayerLane* head);
    void layoutColumn(LaneColumn& column, int columnIndex, int startRow);
    void updatePositions();
    void blockPositionUpdated(Block* block);

    int left() const { return m_left; }
    void setLeft(int left);
    int width() const { return m_width; }
    void setWidth(int width);
    int xOffset() const { return m_xOffset; }
    void setXOffset(int offset);
    LayerLane* previousLane() const { return m_previousLane; }
    void setPreviousLane(LayerLane* lane);
    LayerLane* nextLane() const { return m_nextLane; }
    void setNextLane(LayerLane* lane);
    bool isPinned() const { return m_pinned; }
    void setIsPinned(bool pinned);

    // Counts every change of any lane's left edge or width: what was
    // gathered from the lanes' positions holds while it stands still.
    static quint64 movements() { return s_movements; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // Blocks in the order their nodes stand in the layer, blocks of nodes
    // the layer does not list after them in their own order: the lane then
    // lays out the same however its blocks came in (an undo puts a node
    // back in its place in the layer while its new block joins the lane
    // last).
    void orderByLayer(QList<Block*>& blocks) const;
    LaneColumn columnFrom(Block* block);
    void recomputeBounds(bool placeFollowing = true);
    // Stores the left edge and moves the item, without telling the next lane.
    void placeAt(int left);
    // Hands a new left edge down the chain of following lanes.
    static void passLeftAlong(LayerLane* lane, int left);

    static quint64 s_movements;

    QList<Block*> m_blocks;
    QList<LaneColumn> m_columns;
    Block* m_layerBlock = nullptr;
    LayerLane* m_nextLane = nullptr;
    LayerLane* m_previousLane = nullptr;
    // Set while layoutBlocks moves the blocks: their moves do not recompute
    // the bounds one by one.
    bool m_layingOut = false;
    int m_columnWidth = 170;
    int m_columnCount = 0;
    int m_rowHeight = 5;
    int m_width = 0;
    int m_left = 0;
    int m_xOffset = -10;
    QRectF m_bounds;
    Layer* m_layer = nullptr;
    bool m_dirty = true;
    bool m_pinned = false;
};

} // namespace krel::standard
