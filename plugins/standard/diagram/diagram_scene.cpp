/*
 * Mirrors a graph as graphics items: blocks for nodes, lanes for layers and wires for connections.
 * setGraph() builds the blocks of a plain graph at once, while a scene graph gets its lanes
 * through updateLayers(); later changes arrive in receiveEvent(), and layout work is put off to a
 * timer. Lists are paired with sets and maps for fast lookup. Items taken out wait in separate
 * lists until blocks(), lanes() or shownLayers() is called, so read through those and not the
 * members. Signals announce items before they are deleted, so that holders of pointers can let go.
 */
#include "plugins/standard/diagram/diagram_scene.h"

#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/block_port.h"
#include "plugins/standard/diagram/diagram.h"
#include "plugins/standard/diagram/layer_lane.h"
#include "plugins/standard/diagram/wire_item.h"
#include "studio/commands/graph_builder.h"
#include "studio/commands/port_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/gui/application.h"
#include "studio/graph/graph.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/gui/create_node_menu.h"
#include "studio/parameters/event_code.h"
#include "studio/plugins/plugin_factory.h"

#include <QAction>
#include <QCursor>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QSet>
#include <QVariant>
#include <QtDebug>

#include <algorithm>
#include <limits>
#include <utility>

namespace krel::standard {

namespace {

const QByteArray kListenerKey = QByteArrayLiteral("DiagramScene");

// One presenter serves all scenes of the program. While none is set, contextMenuEvent() pops the
// menu up itself.
DiagramScene::MenuPresenter& diagramMenuPresenter()
{
    static DiagramScene::MenuPresenter presenter;
    return presenter;
}

// The layer behind a node, or null when the node is null or lacks the layer attribute.
Layer* diagramLayerOf(Node* node)
{
    if (!node || !(node->attributes() & Node::LayerAttribute))
        return nullptr;
    return dynamic_cast<Layer*>(node);
}

// The layer that sent a layer event; null for any other sender.
Layer* diagramSenderLayer(void* sender)
{
    // The pointer has to go back to the type it is sent as before it is cast further: going from
    // void* straight to Layer* could give a wrong address if the base does not lie at the start of
    // the object. A null sender stays null.
    return dynamic_cast<Layer*>(static_cast<AbstractParameterModel*>(sender));
}

} // namespace

void DiagramScene::setMenuPresenter(MenuPresenter presenter)
{
    diagramMenuPresenter() = std::move(presenter);
}

DiagramScene::DiagramScene(Diagram* diagram) : QGraphicsScene(diagram), m_diagram(diagram)
{
    // Lanes and blocks move whenever a layer is laid out again, and new
    // lanes start on top of one another: a spatial index would be rebuilt
    // at every move and hold thousands of lanes in one cell. A walk over
    // the items is cheap next to that.
    setItemIndexMethod(QGraphicsScene::NoIndex);
    m_relayoutTimer.setSingleShot(true);
    connect(&m_relayoutTimer, &QTimer::timeout, this, &DiagramScene::timerFired);
}

DiagramScene::~DiagramScene()
{
    // Done here, while the member lists still exist. The base class destructor deletes leftover
    // items as well, but runs after the members are gone.
    clearDiagram();
    for (Layer* layer : shownLayers())
        layer->removeEventListener(this);
    if (m_graph)
        m_graph->removeEventListener(this);
}

bool DiagramScene::isSceneGraph() const
{
    // False without a graph, so callers need no check of their own.
    return m_graph && (m_graph->attributes() & Node::SceneAttribute);
}

// ---- Graph and layers ----

void DiagramScene::setGraph(Graph* graph)
{
    // The old graph's listener and lanes go while m_graph still names it.
    if (m_graph) {
        m_graph->removeEventListener(this);
        removeAllLayers();
    }
    clearDiagram();
    m_graph = graph;
    if (!graph)
        return;
    // A scene graph starts out empty here, as its blocks come with the layers that updateLayers()
    // shows. Other graphs have no lanes to wait for and get one block per node.
    if (!isSceneGraph()) {
        const QList<Node*> nodes = graph->nodes();
        for (Node* node : nodes) {
            auto* block = new Block(node);
            block->setVisible(true);
            addBlock(block, nullptr);
            // Wiring inside the loop is enough. For a connection from A to B with A first, A finds
            // no block for B and skips it; when B is added, it finds A and the wire is made.
            rewireBlock(block, true);
        }
    }
    loadDiagram();
    // Listening starts once the blocks stand, so no graph event reaches a scene that is half
    // built.
    graph->addEventListener(this, kListenerKey);
    emit openGraph(graph);
}

void DiagramScene::updateLayers(const QList<Layer*>& show, const QList<Layer*>& hide)
{
    // A request made while locked is dropped, not kept for later.
    if (layerUpdatesLocked)
        return;
    // What to add is settled before anything is hidden. A layer shown now and named in both lists
    // is therefore not added again, and ends up hidden.
    QList<Layer*> added;
    QSet<Layer*> adding;
    for (Layer* layer : show)
        if (layer && !m_shownLayerSet.contains(layer) && !adding.contains(layer)) {
            added.append(layer);
            adding.insert(layer);
        }
    for (Layer* layer : hide)
        removeLayer(layer);
    for (Layer* layer : qAsConst(added))
        addLayer(layer);
    // addLayer() makes no wires. One pass at the end draws them when the blocks at both ends
    // exist, also across lanes, and costs one full rewire however many layers changed.
    if (!added.isEmpty() || !hide.isEmpty())
        rewireAllBlocks();
}

void DiagramScene::addLayer(Layer* layer)
{
    if (!m_graph || !layer || m_shownLayerSet.contains(layer))
        return;
    // A layer hidden and shown again may still wait to be dropped. Left there, its address would
    // take the new entry out of the list at the next read.
    dropGoneLayers();
    m_shownLayers.append(layer);
    m_shownLayerSet.insert(layer);
    LayerLane* lane = laneForLayer(layer);
    layer->addEventListener(this, kListenerKey);
    addBlock(new Block(layer), lane);
    const QList<Node*> nodes = layer->nodes();
    for (Node* node : nodes)
        addBlock(new Block(node), lane);
    lane->markDirty();
}

void DiagramScene::removeLayer(Layer* layer)
{
    // remove() doubles as the membership test, so a layer that is not shown, or is named twice,
    // ends here.
    if (!layer || !m_shownLayerSet.remove(layer))
        return;
    m_goneLayers.append(layer);
    layer->removeEventListener(this);
    if (LayerLane* lane = m_laneByLayer.value(layer)) {
        const QList<Block*> blocks = lane->blocks();
        // A lane's blocks link among themselves and all go together, so
        // none of them needs laying out again on its way out; a block linked
        // to one outside the lane still unlinks as one removed on its own.
        const QSet<Block*> going(blocks.begin(), blocks.end());
        auto allGoing = [&going](const QVector<Block*>& linked) {
            return std::all_of(linked.begin(), linked.end(), [&going](Block* b) { return going.contains(b); });
        };
        for (Block* block : blocks)
            if (allGoing(block->nextBlocks()) && allGoing(block->previousBlocks()))
                block->forgetLinkedBlocks();
        for (Block* block : blocks)
            removeBlock(block);
        // Deleted after the whole lane is unlinked, since taking out one block may still touch
        // another that it links to.
        qDeleteAll(blocks);
        removeLane(lane);
        delete lane;
    }
    // With no block left, whatever else the scene holds goes too, such as lanes made for layers
    // that were not shown.
    if (m_blockSet.isEmpty())
        clearSceneItems();
}

void DiagramScene::addLayers(const QList<Layer*>& layers)
{
    for (Layer* layer : layers)
        addLayer(layer);
}

void DiagramScene::removeLayers(const QList<Layer*>& layers)
{
    for (Layer* layer : layers)
        removeLayer(layer);
}

void DiagramScene::removeAllLayers()
{
    // A copy, because shownLayers() returns the list that the removal changes.
    const QList<Layer*> shown = shownLayers();
    removeLayers(shown);
}

// A miss creates a lane and puts it at the end of the row. Code that just wants to know whether
// there is one reads m_laneByLayer instead.
LayerLane* DiagramScene::laneForLayer(Layer* layer)
{
    if (LayerLane* lane = m_laneByLayer.value(layer))
        return lane;
    auto* lane = new LayerLane(layer);
    appendLane(lane);
    return lane;
}

void DiagramScene::appendLane(LayerLane* lane)
{
    if (!lane || m_laneSet.contains(lane))
        return;
    // A lane taken out may have left its address to this one.
    dropGoneLanes();
    // The drop above also makes last() a lane that is still in the row; one taken out earlier may
    // have been deleted by now.
    if (!m_lanes.isEmpty()) {
        LayerLane* last = m_lanes.last();
        last->setNextLane(lane);
        lane->setPreviousLane(last);
    }
    m_lanes.append(lane);
    m_laneSet.insert(lane);
    m_laneSpansValid = false;
    m_laneByLayer.insert(lane->layer(), lane);
    addItem(lane);
    lane->setZValue(-1000);
}

void DiagramScene::removeLane(LayerLane* lane)
{
    if (!lane)
        return;
    // Announced while the lane is still linked and in the scene. The lane is not deleted here:
    // that is left to the caller.
    emit itemGoing(lane);
    LayerLane* previous = lane->previousLane();
    LayerLane* next = lane->nextLane();
    // Joins the neighbours past the lane: with A, B and C in a row, taking out B leaves A and C
    // pointing at each other.
    if (previous)
        previous->setNextLane(next);
    if (next)
        next->setPreviousLane(previous);
    lane->setNextLane(nullptr);
    lane->setPreviousLane(nullptr);
    if (m_laneSet.remove(lane)) {
        // The list keeps the address until the next read. It is compared there but not followed,
        // so the caller may delete the lane right away.
        m_goneLanes.append(lane);
        m_laneSpansValid = false;
    }
    // The entry is left alone if another lane answers for the layer by now.
    if (m_laneByLayer.value(lane->layer()) == lane)
        m_laneByLayer.remove(lane->layer());
    if (lane->scene() == this)
        removeItem(lane);
    // The lanes after it close the gap at the next relayout, all in one
    // pass: placing them here, once per lane taken out, costs the square of
    // their count when thousands of layers go at once.
    m_placeLanes = true;
    markDirty();
}

LayerLane* DiagramScene::laneAtPoint(const point_d& p)
{
    const QPointF point(p.x, p.y);
    // Walks in row order, so where two lanes overlap the earlier one answers.
    for (LayerLane* lane : lanes())
        if (lane->sceneBoundingRect().contains(point))
            return lane;
    return nullptr;
}

void DiagramScene::clearDiagram()
{
    emit allItemsGoing();
    removeAllLayers();
    // Everything goes at once: the scene's clear() deletes the items it
    // holds in one pass, where taking each out of the scene on its own
    // searches the scene's lists for it and lays its neighbours out again.
    emit allWiresGoing();
    // The local copies keep the pointers, while the members are emptied before anything is
    // deleted. Code that runs during the teardown then finds no lookup leading to a dying item.
    const QList<WireItem*> wires = m_wires;
    m_wires.clear();
    m_wireByRecords.clear();
    m_wireByPorts.clear();
    // Called while the port records still exist: they belong to the blocks, which are deleted
    // further down.
    for (WireItem* wire : wires)
        wire->destroy();
    const QList<Block*> blocks = this->blocks();
    m_blocks.clear();
    m_goneBlocks.clear();
    m_blockSet.clear();
    m_blockByNode.clear();
    m_blockCountByNode.clear();
    for (Block* block : blocks) {
        // Lane and block part while both are alive, since the order in which they are deleted
        // later is not fixed here.
        if (LayerLane* lane = block->lane())
            lane->removeBlock(block);
        block->forgetLinkedBlocks();
    }
    // Lanes of layers that were never shown (a block placed by its parent
    // layer) go as well.
    const QList<LayerLane*> lanes = this->lanes();
    m_lanes.clear();
    m_goneLanes.clear();
    m_laneSet.clear();
    m_laneSpansValid = false;
    m_laneByLayer.clear();
    // Items outside this scene are not the scene's to delete.
    for (WireItem* wire : wires)
        if (wire->scene() != this)
            delete wire;
    for (Block* block : blocks)
        if (block->scene() != this)
            delete block;
    for (LayerLane* lane : lanes)
        if (lane->scene() != this)
            delete lane;
    clearSceneItems();
}

void DiagramScene::clearSceneItems()
{
    // The scene deletes the temporary wire with its items; forgetting it
    // first keeps a later clearTempWire from deleting it again.
    m_tempWire = nullptr;
    m_hoveredBlock = nullptr;
    // Lanes made for layers that are not shown (a block placed by its
    // parent layer) are items of this scene too: clearing deletes them, so
    // the lists forget them first.
    const QList<LayerLane*> lanes = this->lanes();
    QList<LayerLane*> kept;
    for (LayerLane* lane : lanes) {
        // clear() does not reach a lane outside this scene, so it stays in the lists.
        if (lane->scene() != this) {
            kept.append(lane);
            continue;
        }
        m_laneSet.remove(lane);
        if (m_laneByLayer.value(lane->layer()) == lane)
            m_laneByLayer.remove(lane->layer());
    }
    m_lanes = kept;
    m_laneSpansValid = false;
    // The last moment at which the pointers are good. When removeLayer() leads here, this is the
    // one notice that covers the items left over.
    emit allItemsGoing();
    clear();
}

void DiagramScene::loadDiagram()
{
    for (Block* block : blocks())
        block->updateScenePosition();
}

const QList<Block*>& DiagramScene::blocks() const
{
    // Reading settles the pending removals, so this const method may change the list. The result
    // is a reference to the live list: a loop that adds or removes blocks has to run over a copy.
    dropGoneBlocks();
    return m_blocks;
}

const QList<Layer*>& DiagramScene::shownLayers() const
{
    dropGoneLayers();
    return m_shownLayers;
}

const QList<LayerLane*>& DiagramScene::lanes() const
{
    dropGoneLanes();
    return m_lanes;
}

namespace {

// Takes the items waiting in `gone` out of `items` in one pass, keeping the
// order of the others.
template <class Item>
void dropGoneItems(QList<Item*>& items, QVector<Item*>& gone)
{
    if (gone.isEmpty())
        return;
    // Sorting once allows a binary search per item, where a search of the list for each removal
    // would cost the product of both sizes. Items A, B, C, D with D and B gone leave A, C. The
    // pointers are compared and not followed, as the objects may be deleted already.
    std::sort(gone.begin(), gone.end());
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&gone](Item* item) { return std::binary_search(gone.cbegin(), gone.cend(), item); }),
                items.end());
    gone.clear();
}

} // namespace

void DiagramScene::dropGoneBlocks() const
{
    dropGoneItems(m_blocks, m_goneBlocks);
}

void DiagramScene::dropGoneLanes() const
{
    dropGoneItems(m_lanes, m_goneLanes);
}

void DiagramScene::dropGoneLayers() const
{
    dropGoneItems(m_shownLayers, m_goneLayers);
}

QPair<int, int> DiagramScene::lanesAcross(double left, double right) const
{
    // Gives the half-open index range of lanes that may touch the span. Lanes 100 wide at 0, 110
    // and 220 have right edges 100, 210 and 320; for a span of 120 to 200 the first edge not below
    // 120 has index 1, and the first left edge above 200 has index 2, so the answer is (1, 2), the
    // middle lane.
    const QList<LayerLane*>& all = lanes();
    const int count = all.size();
    // The edges are kept between calls and built again when lanes came or went, or when the
    // movement stamp changed. The stamp is not tied to one scene, so a change caused elsewhere
    // costs a rebuild but does no harm.
    if (!m_laneSpansValid || m_laneSpanStamp != LayerLane::movements() || m_laneRightsSoFar.size() != count) {
        m_laneRightsSoFar.resize(count);
        m_laneLeftsFromHere.resize(count);
        // The running maximum from the left, and the running minimum from the right below, are
        // sorted even if lanes overlap or stand out of order, which the binary searches need. The
        // price is that the range may include a lane that misses the span.
        double rightmost = -std::numeric_limits<double>::infinity();
        for (int i = 0; i < count; ++i) {
            const LayerLane* lane = all.at(i);
            rightmost = std::max(rightmost, double(lane->left()) + std::max(lane->width(), 0));
            m_laneRightsSoFar[i] = rightmost;
        }
        double leftmost = std::numeric_limits<double>::infinity();
        for (int i = count - 1; i >= 0; --i) {
            // A negative width counts to the left: a lane at 50 with width -20 covers 30 to 50.
            leftmost = std::min(leftmost, double(all.at(i)->left()) + std::min(all.at(i)->width(), 0));
            m_laneLeftsFromHere[i] = leftmost;
        }
        m_laneSpanStamp = LayerLane::movements();
        m_laneSpansValid = true;
    }
    // Every lane before `first` ends left of `left`, every lane from `last`
    // on starts right of `right`.
    const int first = int(std::lower_bound(m_laneRightsSoFar.cbegin(), m_laneRightsSoFar.cend(), left)
                          - m_laneRightsSoFar.cbegin());
    const int last = int(std::upper_bound(m_laneLeftsFromHere.cbegin(), m_laneLeftsFromHere.cend(), right)
                         - m_laneLeftsFromHere.cbegin());
    // A span given backwards would put last before first. With the three lanes above, left 300 and
    // right 50 give 2 and 1, and the maximum turns that into the empty range (2, 2).
    return qMakePair(first, std::max(first, last));
}

// ---- Blocks ----

void DiagramScene::addBlock(Block* block, LayerLane* lane)
{
    // Adding a block a second time does nothing, and neither its lane nor its links change.
    if (!block || m_blockSet.contains(block))
        return;
    // A block taken out may have left its address to this one.
    dropGoneBlocks();
    Node* node = block->node();
    m_blocks.append(block);
    m_blockSet.insert(block);
    if (node) {
        // A node may have several blocks. The first one added answers findBlockForNode(), and the
        // count tells removeBlock() whether another is left to take over.
        ++m_blockCountByNode[node];
        if (!m_blockByNode.contains(node))
            m_blockByNode.insert(node, block);
    }
    addItem(block);

    Layer* parentLayer = node ? diagramLayerOf(node->parent()) : nullptr;
    // A given lane comes first, then the lane of the node's parent layer, made if need be. A node
    // without either stands at its stored position, or at (0, 0) if none is stored.
    if (lane) {
        // A lane made elsewhere joins the row first: a block whose parent
        // stands outside the scene would leave the scene with it.
        if (lane->scene() != this)
            appendLane(lane);
        lane->addBlock(block);
    } else if (parentLayer) {
        laneForLayer(parentLayer)->addBlock(block);
    } else if (node) {
        const QVariant stored = node->variable(Block::NodePosition);
        QPoint position;
        if (stored.canConvert<QPoint>())
            position = stored.toPoint();
        block->setPosition(position);
    }

    if (!node)
        return;
    // Links the block to its neighbours in the same layer. A neighbour without a block is skipped;
    // when its block is added later, the same search from the other side makes the link.
    Block* upstream = nullptr;
    Block* downstream = nullptr;
    Node* previous = node->previousNode(0);
    if (previous && previous->layer() == node->layer())
        upstream = findBlockForNode(previous);
    if (upstream && upstream != block) {
        upstream->addNextBlock(block);
        block->addPreviousBlock(upstream);
    } else {
        upstream = nullptr;
    }
    Node* next = node->nextNode(0);
    if (next && next->layer() == node->layer())
        downstream = findBlockForNode(next);
    if (downstream && downstream != block) {
        downstream->addPreviousBlock(block);
        block->addNextBlock(downstream);
    } else {
        downstream = nullptr;
    }
    // A block that lands between two others changes what both may dock to, so the three are worked
    // out again once the links are in place.
    if (upstream && downstream) {
        downstream->updateDockable();
        upstream->updateDockable();
        block->updateDockable();
    }
}

void DiagramScene::removeBlock(Block* block)
{
    if (!block)
        return;
    // Takes the block out of wires, lane, links and lookups but does not delete it; the caller
    // does. The signal comes first, while the block is still whole.
    emit itemGoing(block);
    removeWiresOf(block);
    if (LayerLane* lane = block->lane())
        lane->removeBlock(block);
    // Unlinked, the block has nothing to tell and its own shape stays.
    if (!block->nextBlocks().isEmpty() || !block->previousBlocks().isEmpty())
        block->clearNextAndPrevious();
    Node* node = block->node();
    if (m_blockSet.remove(block)) {
        m_goneBlocks.append(block);
        if (node) {
            // The entry goes with the node's last block, so that finding one below means another
            // block is left.
            auto count = m_blockCountByNode.find(node);
            if (count != m_blockCountByNode.end() && --count.value() <= 0)
                m_blockCountByNode.erase(count);
        }
        if (block->scene() == this)
            removeItem(block);
    }
    if (node && m_blockByNode.value(node) == block) {
        m_blockByNode.remove(node);
        // Another block of the same node, if any, answers from now on. Most
        // nodes have one block, so the search runs only when another is
        // known to be left.
        if (m_blockCountByNode.contains(node))
            for (Block* other : blocks())
                if (other->containsNode(node)) {
                    // blocks() has dropped the block being removed by now, so the search cannot
                    // come back with it.
                    m_blockByNode.insert(node, other);
                    break;
                }
    }
    // The pointer must not outlive the block, as the next mouse move would call it.
    if (m_hoveredBlock == block)
        m_hoveredBlock = nullptr;
}

void DiagramScene::swapBlock(Block* old, Block* replacement)
{
    if (!m_blockSet.contains(old)) {
        qDebug() << "Scene does not contain old block";
        return;
    }
    if (m_blockSet.contains(replacement)) {
        qDebug() << "Scene already contains new block";
        return;
    }
    if (LayerLane* lane = old->lane()) {
        lane->removeBlock(old);
        lane->addBlock(replacement);
    }
    // Read before the old block is taken out and set last, since addBlock() may place the
    // replacement somewhere of its own. The old block is not deleted here.
    const QPoint position = old->customPosition();
    removeBlock(old);
    addBlock(replacement, nullptr);
    replacement->setPosition(position);
}

Block* DiagramScene::findBlockForNode(Node* node) const
{
    return node ? m_blockByNode.value(node) : nullptr;
}

// Finds the blocks at both ends of a connection. up and down may have been written even when the
// answer is false, for instance when just the output's node has a block, so use them after a true
// result alone.
bool DiagramScene::blocksOfConnection(Port* output, Port* input, Block*& up, Block*& down) const
{
    if (!output || !input)
        return false;
    up = findBlockForNode(output->node());
    down = findBlockForNode(input->node());
    return up && down;
}

QVector<Block*> DiagramScene::selectedBlocks() const
{
    QVector<Block*> selected;
    for (Block* block : blocks())
        if (block->node() && block->node()->isSelected())
            selected.append(block);
    return selected;
}

Block* DiagramScene::topBlock(const QPointF& p)
{
    // Sorted from the top down and tested by shape, so the first block met is the one the user
    // sees at that point.
    const QList<QGraphicsItem*> found = items(p, Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem* item : found)
        if (auto* block = dynamic_cast<Block*>(item))
            return block;
    return nullptr;
}

WireItem* DiagramScene::topWire(const QPointF& p)
{
    const QList<QGraphicsItem*> found = items(p, Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem* item : found)
        if (auto* wire = dynamic_cast<WireItem*>(item))
            if (wire != m_tempWire)
                return wire;
    return nullptr;
}

// ---- Wires ----

void DiagramScene::removeWiresOf(Block* block)
{
    // A copy, since taking a wire out may change the block's own list during the loop.
    const QVector<WireItem*> wires = block->wires();
    for (WireItem* wire : wires)
        removeWire(wire);
}

// Adds the wires for the connections of the block's ports. With removeFirst false the caller must
// have dropped the old wires already, as rewireAllBlocks() does; otherwise they could still refer
// to the records released at the end.
void DiagramScene::rewireBlock(Block* block, bool removeFirst)
{
    if (!block || !block->node())
        return;
    if (removeFirst)
        removeWiresOf(block);
    Node* node = block->node();
    QVector<Port*> ports = node->parameterPorts();
    ports += node->dataPorts();
    for (Port* port : qAsConst(ports)) {
        // The record of a port scans the block's list: once per port, not
        // once per connection.
        BlockPort* ours = block->blockPortForPort(port);
        if (!ours)
            continue;
        for (Port* other : port->connections()) {
            // A connection to a node without a block here, such as one in a hidden layer, draws no
            // wire.
            Block* otherBlock = other && other->node() ? findBlockForNode(other->node()) : nullptr;
            if (!otherBlock)
                continue;
            // Both ends of a connection may come by here. addWire() sorts the two records and
            // returns the wire that exists, so the second visit adds nothing.
            if (BlockPort* theirs = otherBlock->blockPortForPort(other))
                addWire(theirs, ours);
        }
    }
    // No wire refers to records the block took off its lists any more.
    if (block->retiredPortCount() > 0)
        emit portsReleased(block);
    block->releaseRetiredPorts();
}

void DiagramScene::dropAllWires()
{
    // Every wire goes at once: removing them one by one would search the
    // list for each.
    emit allWiresGoing();
    const QList<WireItem*> wires = m_wires;
    m_wires.clear();
    m_wireByRecords.clear();
    m_wireByPorts.clear();
    for (WireItem* wire : wires) {
        wire->destroy();
        if (wire->scene() == this)
            removeItem(wire);
        delete wire;
    }
}

void DiagramScene::rewireAllBlocks()
{
    ++m_fullRewires;
    // Wires go before the first block is rewired, which is what allows the false below.
    dropAllWires();
    for (Block* block : blocks())
        rewireBlock(block, false);
}

WireItem* DiagramScene::addWire(BlockPort* a, BlockPort* b)
{
    if (!a || !b)
        return nullptr;
    // Puts the output in portA and the input in portB whichever way round they come, so that a
    // connection has one key. The wire also takes its shape and its colour from the input side.
    BlockPort* portA = a->isInput ? b : a;
    BlockPort* portB = a->isInput ? a : b;
    if (WireItem* existing = m_wireByRecords.value(RecordPair(portA, portB)))
        return existing;
    auto* wire = new WireItem(portA, portB,
                              portB->type == BlockPort::ParameterPort ? WireItem::Horizontal : WireItem::Vertical,
                              portB->color);
    m_wires.append(wire);
    m_wireByRecords.insert(RecordPair(portA, portB), wire);
    // If two wires share a pair of ports, the first keeps the entry.
    const PortPair ports(portA->port, portB->port);
    if (!m_wireByPorts.contains(ports))
        m_wireByPorts.insert(ports, wire);
    // Below the lanes at -1000, so lanes are drawn over the wires.
    wire->setZValue(-2000);
    addItem(wire);
    return wire;
}

WireItem* DiagramScene::findWireForPort(Port* output, Port* input) const
{
    return m_wireByPorts.value(PortPair(output, input));
}

void DiagramScene::forgetWire(WireItem* wire)
{
    const RecordPair records(wire->portA(), wire->portB());
    // The entry goes if it still names this wire; one that belongs to another wire stays.
    if (m_wireByRecords.value(records) == wire)
        m_wireByRecords.remove(records);
    if (!wire->portA() || !wire->portB())
        return;
    const PortPair ports(wire->portA()->port, wire->portB()->port);
    if (m_wireByPorts.value(ports) == wire)
        m_wireByPorts.remove(ports);
}

void DiagramScene::removeWire(WireItem* wire)
{
    // Being in m_wires is the test for a wire of this scene, so null, the temporary wire and a
    // wire already taken out are turned away before anything is read from them.
    if (!wire || !m_wires.removeOne(wire))
        return;
    emit itemGoing(wire);
    forgetWire(wire);
    wire->destroy();
    // The area is taken while the wire exists and repainted once it is out of the scene.
    const QRectF area = wire->sceneBoundingRect();
    if (wire->scene() == this)
        removeItem(wire);
    update(area);
    delete wire;
}

void DiagramScene::removeWire(BlockPort* a, BlockPort* b)
{
    // The records are accepted in either order. If neither finds a wire, null is passed on and
    // ignored.
    WireItem* wire = m_wireByRecords.value(RecordPair(a, b));
    if (!wire)
        wire = m_wireByRecords.value(RecordPair(b, a));
    removeWire(wire);
}

void DiagramScene::drawTempWire(const QPointF& from, const QPointF& to, const QColor& color)
{
    // There is one temporary wire at a time. It is kept out of m_wires, so rewiring leaves it in
    // place while it is dragged.
    clearTempWire();
    m_tempWire = new WireItem(from, to, WireItem::Straight, color);
    addItem(m_tempWire);
}

void DiagramScene::updateTempWireInput(const QPointF& p)
{
    if (m_tempWire)
        m_tempWire->updateInput(p);
}

void DiagramScene::updateTempWireOutput(const QPointF& p)
{
    if (m_tempWire)
        m_tempWire->updateOutput(p);
}

void DiagramScene::clearTempWire()
{
    // Deleting null does nothing, and an item that is deleted leaves its scene by itself.
    delete m_tempWire;
    m_tempWire = nullptr;
}

// ---- Menus and adding nodes ----

QMenu* DiagramScene::nodeMenu() const
{
    PluginFactory* factory = PluginFactory::current();
    return factory ? factory->createNodeMenu(1, QByteArray()) : nullptr;
}

void DiagramScene::contextMenuTriggered(QAction* action)
{
    if (!action)
        return;
    const QVariant data = action->data();
    // The signal also comes from the plain commands of the menu, such as Frame All. They carry no
    // data and end here, while a node entry carries its type id.
    if (!data.isValid())
        return;
    const QByteArray typeId = data.toByteArray();
    if (!typeId.isEmpty())
        addNode(typeId);
}

void DiagramScene::addNode(const QByteArray& typeId)
{
    if (!m_graph)
        return;
    Node* appendNode = nullptr;
    // The first selected node in the layer under the menu decides where the new node is appended.
    // Without such a layer or node no append node is set.
    if (m_menuLayer) {
        const QList<Node*> selection = GraphUtils::nodesWithoutGraphs(core::selection()->currentNodeSelection());
        for (Node* node : selection)
            if (node->layer() == m_menuLayer) {
                appendNode = Layer::getRenderNode(node, 0);
                break;
            }
    }

    // The builder keeps its undo group open, so that a splice into a wire
    // is undone together with the node it added.
    UndoManager* undo = UndoManager::current();
    // Remembered to tell a group opened by the builder from one that was open before, which is
    // left to whoever opened it.
    const UndoGroup* groupBefore = undo ? undo->openGroup() : nullptr;
    Node* node = nullptr;
    QList<Node*> added;
    {
        GraphBuilder builder(m_graph, GraphBuilder::RasterMask | GraphBuilder::RecordUndo | GraphBuilder::KeepUndoGroup
                                          | GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer);
        if (appendNode)
            builder.setAppendNode(appendNode);
        builder.setLayer(m_menuLayer);
        builder.addNode(typeId);
        builder.finalize();
        // The results are taken while the builder lives. The scope then ends it before the graph
        // is changed further.
        node = builder.findAddedNode(typeId);
        added = builder.addedNodes();
    }
    // Each way out below has to call this, or the builder's group would stay open and take in
    // later steps.
    auto closeGroup = [&]() {
        if (undo && undo->openGroup() && undo->openGroup() != groupBefore)
            undo->endGroup();
    };
    if (!node) {
        closeGroup();
        return;
    }
    node->initAfterUserAdded();
    emit selectNode(node);

    // If the menu was opened on a wire, the new node goes into it: A to B becomes A to the node to
    // B. Both connections are checked beforehand, so the wire is not left half spliced when one of
    // them is refused.
    WireItem* wire = topWire(m_menuPosition);
    Port* nodeInput = node->defaultInputPort();
    Port* nodeOutput = node->defaultOutputPort();
    if (wire && wire->portA() && wire->portB() && nodeInput && nodeOutput) {
        Port* upstream = wire->portA()->port;
        Port* downstream = wire->portB()->port;
        if (upstream && downstream && nodeInput->canConnect(upstream) && nodeOutput->canConnect(downstream)) {
            if (undo && undo->openGroup()) {
                // Pushed ahead of the connections, one record for each input port about to be
                // connected.
                undo->push(new PortUndo(downstream->node(), downstream));
                undo->push(new PortUndo(node, nodeInput));
            }
            m_graph->connectPorts(upstream, nodeInput);
            m_graph->connectPorts(nodeOutput, downstream);
            closeGroup();
            return;
        }
    }
    closeGroup();
    // A spliced node has returned above. Otherwise the parameter nodes among those added go to the
    // menu's point, with fractions cut off: (120.7, 40.2) becomes (120, 40).
    const QPoint position(int(m_menuPosition.x()), int(m_menuPosition.y()));
    for (Node* each : qAsConst(added))
        if (each->attributes() & Node::ParameterNodeAttribute)
            if (Block* block = findBlockForNode(each))
                block->setCustomPosition(position);
}

void DiagramScene::markDirty()
{
    // A running timer is not started again, so a steady flow of changes cannot put the relayout
    // off; the changes of those 60 ms share one pass.
    if (!m_relayoutTimer.isActive())
        m_relayoutTimer.start(60);
}

void DiagramScene::timerFired()
{
    // A lane whose width changes moves every lane after it: with thousands
    // of lanes shown, moving them once per lane costs the square of their
    // count, so the lanes are laid out first and placed once, as they are
    // after lanes were taken out.
    bool place = std::exchange(m_placeLanes, false);
    const QList<LayerLane*>& all = lanes();
    for (LayerLane* lane : all) {
        if (!lane->isDirty())
            continue;
        lane->layoutBlocks(false);
        lane->clearDirty();
        place = true;
    }
    // Starts from a lane with none before it, and the placing follows the chain from there. Lanes
    // in the middle are skipped, as they are reached from their head.
    if (place)
        for (LayerLane* lane : all)
            if (!lane->previousLane())
                LayerLane::placeFollowingLanes(lane);
    emit layoutChanged();
    update();
}

// ---- Events ----

void DiagramScene::receiveEvent(int code, void* sender, void* a, void* b)
{
    // The port events alone read b: there a is the output port and b the input. The node events
    // pass the node in a.
    Q_UNUSED(b)
    switch (code) {
    case LayerNodeAdded: {
        auto* node = static_cast<Node*>(a);
        if (!node || findBlockForNode(node))
            return;
        Layer* layer = diagramSenderLayer(sender);
        if (!layer)
            return;
        auto* block = new Block(node);
        LayerLane* lane = laneForLayer(layer);
        // No lane is given, as addBlock() finds it by the node's parent layer. Wiring comes after,
        // when the block can be looked up by its node.
        addBlock(block, nullptr);
        lane->markDirty();
        rewireBlock(block, true);
        if (Block* first = block->firstDockedBlock())
            first->updateDockedPositions();
        return;
    }
    case LayerNodeRemoved: {
        auto* node = static_cast<Node*>(a);
        Block* block = findBlockForNode(node);
        if (!block)
            return;
        Layer* layer = diagramSenderLayer(sender);
        if (!layer)
            return;
        LayerLane* lane = laneForLayer(layer);
        // removeBlock() takes away wires, links and lookups, so that nothing in the scene leads to
        // the block when it is deleted below.
        removeBlock(block);
        lane->markDirty();
        delete block;
        return;
    }
    case NodeInserted: {
        auto* node = static_cast<Node*>(a);
        // In a scene graph nodes come in through their layers, as LayerNodeAdded. Here no wires
        // are drawn; a connection made later arrives as an event of its own.
        if (isSceneGraph() || !node)
            return;
        auto* block = new Block(node);
        block->setVisible(true);
        addBlock(block, nullptr);
        return;
    }
    case NodeRemoved: {
        auto* node = static_cast<Node*>(a);
        if (!node)
            return;
        // A layer takes its whole lane with it, its own block included. A node that still has a
        // layer is left to LayerNodeRemoved, so its block is not handled twice.
        if (Layer* layer = diagramLayerOf(node))
            removeLayer(layer);
        if (node->layer())
            return;
        if (Block* block = findBlockForNode(node)) {
            removeBlock(block);
            delete block;
        }
        return;
    }
    case GraphPortsConnected:
    case GraphPortsDisconnected: {
        auto* output = static_cast<Port*>(a);
        auto* input = static_cast<Port*>(b);
        Block* up = nullptr;
        Block* down = nullptr;
        if (!blocksOfConnection(output, input, up, down))
            return;
        if (code == GraphPortsDisconnected) {
            // Removed whichever ports were connected, while links are made for default ports in
            // one lane alone. The wire is looked up by its ports, and finding none is fine.
            up->removeNextBlock(down);
            down->removePreviousBlock(up);
            removeWire(findWireForPort(output, input));
            return;
        }
        BlockPort* outRecord = up->blockPortForPort(output);
        BlockPort* inRecord = down->blockPortForPort(input);
        if (outRecord && inRecord)
            addWire(outRecord, inRecord);
        // Blocks line up along the default ports within one lane. Two blocks without a lane count
        // as the same, so a plain graph gets links too.
        if (up->lane() == down->lane() && output == output->node()->defaultOutputPort()
            && input == input->node()->defaultInputPort()) {
            up->addNextBlock(down);
            down->addPreviousBlock(up);
        }
        if (LayerLane* lane = down->lane())
            lane->markDirty();
        return;
    }
    case NodeSelectionChanged:
        emit blockSelectionChanged();
        return;
    default:
        return;
    }
}

// ---- Pointer and menus ----

void DiagramScene::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    // Over a block the event goes on to the items, so the block can show a menu of its own.
    if (dynamic_cast<Block*>(itemAt(event->scenePos(), QTransform()))) {
        QGraphicsScene::contextMenuEvent(event);
        return;
    }
    if (!m_graph)
        return;
    const QPointF pos = event->scenePos();
    LayerLane* lane = laneAtPoint(point_d(pos.x(), pos.y()));
    // Kept for addNode(), which runs after a choice in the menu, when the pointer has moved on.
    // Away from the lanes the layer is null.
    m_menuLayer = lane ? lane->layer() : nullptr;
    m_menuPosition = pos;

    auto* menu = new QMenu();
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_diagram) {
        QMenu* nodes = m_diagram->nodeMenu();
        if (nodes && !nodes->actions().isEmpty()) {
            // addMenu() does not take ownership, so the submenu becomes a child to go with the
            // menu. Its window flags are passed along because setParent() would otherwise reset
            // them and it would no longer be a popup.
            nodes->setParent(menu, nodes->windowFlags());
            menu->addMenu(nodes);
            menu->addSeparator();
        } else {
            // nodeMenu() hands its menu over, so one without entries is deleted here; null is
            // fine.
            delete nodes;
        }
    }
    const bool selection = m_diagram && m_diagram->hasSelection();
    QAction* frame = menu->addAction(QStringLiteral("Frame All"));
    QAction* center = menu->addAction(QStringLiteral("Center on Selection"));
    center->setEnabled(selection);
    menu->addSeparator();
    QAction* copy = menu->addAction(QStringLiteral("Copy Nodes"));
    copy->setEnabled(selection);
    QAction* paste = menu->addAction(QStringLiteral("Paste Nodes"));
    paste->setEnabled(m_diagram && m_diagram->canPaste());
    if (m_diagram) {
        Diagram* diagram = m_diagram;
        // The diagram is the context object of these connections, so they end with it and the
        // captured pointer is not used afterwards.
        connect(frame, &QAction::triggered, diagram, [diagram]() { diagram->frameAll(); });
        connect(center, &QAction::triggered, diagram, [diagram]() { diagram->centerOnSelected(); });
        connect(copy, &QAction::triggered, diagram, [diagram]() { diagram->diagramCopy(); });
        connect(paste, &QAction::triggered, diagram, [diagram]() { diagram->diagramPaste(); });
    }
    connect(menu, &QMenu::triggered, this, &DiagramScene::contextMenuTriggered);
    const QPoint globalPos = QCursor::pos();
    // A presenter set through setMenuPresenter() gets the finished menu and the point in place of
    // popup().
    if (diagramMenuPresenter())
        diagramMenuPresenter()(menu, globalPos);
    else
        menu->popup(globalPos);
    event->accept();
}

void DiagramScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Without a graph the press is not passed on to the items.
    if (!m_graph)
        return;
    QGraphicsScene::mousePressEvent(event);
}

void DiagramScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_graph)
        return;
    QGraphicsScene::mouseMoveEvent(event);
    // Hover is set by hand from the topmost block. The new block is told first and the one before
    // it is switched off after, unless they are the same.
    Block* block = topBlock(event->scenePos());
    if (block) {
        block->forceHover(block->mapFromScene(event->scenePos()));
        if (m_hoveredBlock && m_hoveredBlock != block)
            m_hoveredBlock->forceHover(false);
        m_hoveredBlock = block;
    } else {
        if (m_hoveredBlock) {
            m_hoveredBlock->forceHover(false);
            m_hoveredBlock = nullptr;
        }
        // Off the blocks there is nothing to explain, so the hint is cleared.
        core::clearHint();
    }
}

void DiagramScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_graph)
        return;
    QGraphicsScene::mouseReleaseEvent(event);
    if (m_hoveredBlock) {
        // The block gets the final point once more and is then forgotten; the next move finds the
        // block under the pointer afresh.
        m_hoveredBlock->forceHover(m_hoveredBlock->mapFromScene(event->scenePos()));
        m_hoveredBlock = nullptr;
    }
}

} // namespace krel::standard
