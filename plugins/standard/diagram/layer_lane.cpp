#include "plugins/standard/diagram/layer_lane.h"

#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/diagram_scene.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace krel::standard {

const QByteArray LayerLane::PinnedVariable = QByteArrayLiteral("krel.plugin.layer.isPinned");
quint64 LayerLane::s_movements = 0;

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

namespace {

// The first of the linked blocks that shares the lane and is not placed yet.
Block* laneUnplacedLink(const QVector<Block*>& links, const LayerLane* lane)
{
    for (Block* link : links)
        if (link && !link->wasLayedOut() && link->lane() == lane)
            return link;
    return nullptr;
}

} // namespace

void LayerLane::orderByLayer(QList<Block*>& blocks) const
{
    if (!m_layer || blocks.size() < 2)
        return;
    QHash<const Node*, int> rank;
    const QList<Node*> members = m_layer->nodes();
    for (int i = 0; i < members.size(); ++i)
        rank.insert(members.at(i), i);
    const int unlisted = members.size();
    std::stable_sort(blocks.begin(), blocks.end(), [&rank, unlisted](Block* a, Block* b) {
        return rank.value(a->node(), unlisted) < rank.value(b->node(), unlisted);
    });
}

LayerLane::LaneColumn LayerLane::columnFrom(Block* block)
{
    LaneColumn column;
    column.blocks.append(LaneBlock {0, 0, block});
    block->setWasLayedOut(true);
    // Each step marks the block it takes, so neither walk can come back to
    // a block, whatever the links are.
    const LayerLane* lane = block->lane();
    for (Block* found = laneUnplacedLink(block->nextBlocks(), lane); found;
         found = laneUnplacedLink(found->nextBlocks(), lane)) {
        column.blocks.append(LaneBlock {0, 0, found});
        found->setWasLayedOut(true);
    }
    for (Block* found = laneUnplacedLink(block->previousBlocks(), lane); found;
         found = laneUnplacedLink(found->previousBlocks(), lane)) {
        column.blocks.prepend(LaneBlock {0, 0, found});
        found->setWasLayedOut(true);
    }
    return column;
}

void LayerLane::layoutBlocks(bool placeFollowing)
{
    m_columns.clear();
    m_columnCount = 0;
    QList<Block*> pending = m_blocks;
    pending.removeAll(m_layerBlock);
    orderByLayer(pending);
    for (Block* block : qAsConst(m_blocks))
        block->setWasLayedOut(false);
    for (Block* block : qAsConst(pending))
        if (!block->wasLayedOut())
            m_columns.append(columnFrom(block));
    for (LaneColumn& column : m_columns) {
        layoutColumn(column, m_columnCount, 0);
        ++m_columnCount;
    }
    if (m_layerBlock)
        m_layerBlock->setWasLayedOut(true);
    m_layingOut = true;
    updatePositions();
    m_layingOut = false;
    recomputeBounds(placeFollowing);
}

void LayerLane::layoutColumn(LaneColumn& column, int columnIndex, int startRow)
{
    int row = startRow;
    bool afterFreeBlock = false;
    for (LaneBlock& placed : column.blocks) {
        Block* block = placed.block;
        placed.column = columnIndex;
        if (block->node() && block->node()->previousCount() >= 2)
            row += 6;
        else if (afterFreeBlock)
            row += 2;
        placed.row = row;
        const double cellHeight = block->cellRect().height();
        if (!block->useCustomPosition() || block->isDocked()) {
            row += int(std::lround(cellHeight / m_rowHeight));
            afterFreeBlock = false;
        } else {
            // A block at a position of its own pushes the rest below its
            // bottom edge, on the row grid.
            row = int(std::ceil((block->customPosition().y() + cellHeight) / m_rowHeight));
            afterFreeBlock = true;
        }
    }
}

void LayerLane::updatePositions()
{
    for (const LaneColumn& column : qAsConst(m_columns)) {
        for (int i = 0; i < column.blocks.size(); ++i) {
            const LaneBlock& placed = column.blocks.at(i);
            Block* first = placed.block->firstDockedBlock();
            if (first && first->useCustomPosition())
                continue;
            // One extra unit per block above keeps touching cells apart.
            placed.block->setPosition(QPoint(m_columnWidth * placed.column, placed.row * m_rowHeight + i));
        }
    }
    if (m_layerBlock)
        m_layerBlock->setPosition(QPoint(0, -100));
}

void LayerLane::blockPositionUpdated(Block* block)
{
    Q_UNUSED(block)
    // A lane laying out its blocks takes its bounds once, when all are placed.
    if (!m_layingOut)
        recomputeBounds();
}

void LayerLane::recomputeBounds(bool placeFollowing)
{
    QRectF bounds;
    for (Block* block : qAsConst(m_blocks))
        bounds = bounds.united(block->mapRectToParent(block->cellRect()));
    bounds.adjust(-10, -20, 10, 20);
    const int width = int(bounds.width());
    // The x offset and the width make the bounding rectangle. The scene is
    // told only of a real change: each notice takes the lane out of the
    // scene's index, and one lane told many times over, among thousands,
    // is searched for in a list of every item waiting to be indexed again.
    if (int(bounds.x()) != m_xOffset || width != m_width)
        prepareGeometryChange();
    m_bounds = bounds;
    m_xOffset = int(bounds.x());
    if (width != m_width) {
        m_width = width;
        ++s_movements;
        if (placeFollowing)
            passLeftAlong(m_nextLane, m_width + m_left);
        setPos(m_left - m_xOffset, 0);
        update();
    }
    for (Block* block : qAsConst(m_blocks))
        block->updateScenePosition();
}

void LayerLane::placeAt(int left)
{
    m_left = left;
    ++s_movements;
    setPos(m_left - m_xOffset, 0);
    for (Block* block : qAsConst(m_blocks))
        block->updateScenePosition();
    update();
}

void LayerLane::passLeftAlong(LayerLane* lane, int left)
{
    // Iterative, so a long row of lanes cannot exhaust the stack; the seen
    // set only guards against a broken chain.
    QSet<LayerLane*> seen;
    while (lane && lane->m_left != left && !seen.contains(lane)) {
        seen.insert(lane);
        lane->placeAt(left);
        left = lane->m_left + lane->m_width;
        lane = lane->m_nextLane;
    }
}

void LayerLane::placeFollowingLanes(LayerLane* head)
{
    if (!head)
        return;
    QSet<LayerLane*> seen {head};
    int left = head->m_left + head->m_width;
    for (LayerLane* lane = head->m_nextLane; lane && !seen.contains(lane); lane = lane->m_nextLane) {
        seen.insert(lane);
        if (lane->m_left != left)
            lane->placeAt(left);
        left = lane->m_left + lane->m_width;
    }
}

void LayerLane::setLeft(int left)
{
    passLeftAlong(this, left);
}

void LayerLane::setWidth(int width)
{
    if (width == m_width)
        return;
    prepareGeometryChange();
    m_width = width;
    ++s_movements;
    passLeftAlong(m_nextLane, m_width + m_left);
    setPos(m_left - m_xOffset, 0);
    update();
}

void LayerLane::setXOffset(int offset)
{
    prepareGeometryChange();
    m_xOffset = offset;
}

void LayerLane::setPreviousLane(LayerLane* lane)
{
    if (lane == m_previousLane)
        return;
    m_previousLane = lane;
    m_left = lane ? lane->m_left + lane->m_width : 0;
    ++s_movements;
    setPos(m_left - m_xOffset, 0);
}

void LayerLane::setNextLane(LayerLane* lane)
{
    m_nextLane = lane;
}

void LayerLane::setIsPinned(bool pinned)
{
    if (pinned == m_pinned)
        return;
    m_pinned = pinned;
    if (!m_layer)
        return;
    // Unpinning removes the variable rather than storing false, so project
    // files only carry the pins that are set.
    if (pinned)
        m_layer->setVariable(PinnedVariable, true);
    else
        m_layer->removeVariable(PinnedVariable);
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

} // namespace krel::standard
