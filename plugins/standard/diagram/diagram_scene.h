#pragma once
// The graphics scene of the node-graph editor. It turns the shown graph
// into items (one block per node, one wire per connection between two
// shown blocks and, for a scene graph, one lane per shown layer) and keeps
// them in step with the graph's and the shown layers' events. It also owns
// the canvas context menu, adds nodes picked from a node menu, tracks the
// block under the pointer, holds the temporary wire of a connection drag
// and relayouts dirty lanes on a short timer.
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"
#include "studio/core/event_dispatcher.h"

#include <QColor>
#include <QGraphicsScene>
#include <QHash>
#include <QSet>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QTimer>
#include <QVector>

#include <functional>

class QAction;
class QMenu;

namespace krel {
class Graph;
class Layer;
class Node;
class Port;
using GraphPtr = Graph*;
using NodePtr = Node*;
} // namespace krel

namespace krel::standard {

class Block;
class BlockPort;
class Diagram;
class LayerLane;
class WireItem;


class DiagramScene : public QGraphicsScene, public IEventListener
{
    Q_OBJECT
    // Readable where the class is not linked (the loaded module's tests
    // wait for the lanes to settle).
    Q_PROPERTY(bool relayoutPending READ relayoutPending)
public:
    // Shows a menu at a global position. The default pops the menu up; tests
    // install one that picks an action without a nested event loop.
    using MenuPresenter = std::function<void(QMenu* menu, const QPoint& globalPos)>;
    static void setMenuPresenter(MenuPresenter presenter);

    explicit DiagramScene(Diagram* diagram = nullptr);
    ~DiagramScene() override;

    Diagram* diagram() const { return m_diagram; }

    // ---- Graph and layers ----
    void setGraph(Graph* graph);
    Graph* graph() const { return m_graph; }
    void updateLayers(const QList<Layer*>& show, const QList<Layer*>& hide);
    void addLayer(Layer* layer);
    void removeLayer(Layer* layer);
    void addLayers(const QList<Layer*>& layers);
    void removeLayers(const QList<Layer*>& layers);
    void removeAllLayers();
    const QList<Layer*>& shownLayers() const;
    LayerLane* laneForLayer(Layer* layer);
    void appendLane(LayerLane* lane);
    void removeLane(LayerLane* lane);
    LayerLane* laneAtPoint(const point_d& p);
    const QList<LayerLane*>& lanes() const;
    // The range [first, last) of lanes() that holds every lane whose extent
    // across the scene's x axis may meet [left, right], in order; lanes
    // outside it miss it. Found by halving, from positions gathered once
    // after the lanes last moved.
    QPair<int, int> lanesAcross(double left, double right) const;
    void clearDiagram();
    void loadDiagram();

    // ---- Blocks ----
    void addBlock(Block* block, LayerLane* lane);
    void removeBlock(Block* block);
    void swapBlock(Block* old, Block* replacement);
    Block* findBlockForNode(Node* node) const;
    QVector<Block*> selectedBlocks() const;
    const QList<Block*>& blocks() const;
    Block* topBlock(const QPointF& p);
    WireItem* topWire(const QPointF& p);
    Block* hoveredBlock() const { return m_hoveredBlock; }

    // ---- Wires ----
    void rewireBlock(Block* block, bool removeFirst);
    void rewireAllBlocks();
    // How often every wire was rebuilt: one change of the shown layers must
    // rebuild them once, however many layers it shows or hides.
    int fullRewireCount() const { return m_fullRewires; }
    WireItem* addWire(BlockPort* a, BlockPort* b);
    WireItem* findWireForPort(Port* output, Port* input) const;
    void removeWire(WireItem* wire);
    void removeWire(BlockPort* a, BlockPort* b);
    const QList<WireItem*>& wires() const { return m_wires; }
    void drawTempWire(const QPointF& from, const QPointF& to, const QColor& color);
    void updateTempWireInput(const QPointF& p);
    void updateTempWireOutput(const QPointF& p);
    void clearTempWire();
    WireItem* tempWire() const { return m_tempWire; }

    // ---- Menus and adding nodes ----
    QMenu* nodeMenu() const;
    void addNode(const QByteArray& typeId);
    Layer* menuLayer() const { return m_menuLayer; }
    QPointF menuPosition() const { return m_menuPosition; }
    void markDirty();
    bool relayoutPending() const { return m_relayoutTimer.isActive(); }

    void receiveEvent(int code, void* sender, void* a, void* b) override;

    // Set by the diagram tool while a click changes the node selection, so
    // that the change does not add or remove lanes under the pointer.
    bool layerUpdatesLocked = false;

signals:
    void openGraph(krel::GraphPtr graph);
    void blockSelectionChanged();
    void layoutChanged();
    void selectNode(krel::NodePtr node);
    // Told before the scene deletes an item of its own (a block, a wire or
    // a lane), before it deletes every wire or every item at once, and
    // before a block frees the port records it took off its lists, so that
    // whoever points at them (the diagram tool mid-gesture) can let go.
    void itemGoing(QGraphicsItem* item);
    void allWiresGoing();
    void allItemsGoing();
    void portsReleased(krel::standard::Block* block);

public slots:
    void timerFired();
    void contextMenuTriggered(QAction* action);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    using RecordPair = QPair<BlockPort*, BlockPort*>;
    using PortPair = QPair<Port*, Port*>;

    // The blocks at both ends of a connection; false unless both are shown.
    bool blocksOfConnection(Port* output, Port* input, Block*& up, Block*& down) const;
    void removeWiresOf(Block* block);
    void dropAllWires();
    void forgetWire(WireItem* wire);
    // Forgets the temporary wire and the hovered block before the scene
    // deletes every item it holds.
    void clearSceneItems();
    bool isSceneGraph() const;
    // Blocks and lanes taken out keep their places in the ordered lists
    // until a list is next read, and then all leave it in one pass: taking
    // each out on its own searches the list once per item, the square of
    // their count when thousands of layers go at once. A waiting entry is
    // only compared, never followed: it may be deleted, and its address
    // given to a new item, so adding one drops the waiting entries first.
    void dropGoneBlocks() const;
    void dropGoneLanes() const;
    void dropGoneLayers() const;

    Diagram* m_diagram = nullptr;
    Layer* m_menuLayer = nullptr;
    QPointF m_menuPosition;
    mutable QList<Layer*> m_shownLayers;
    mutable QVector<Layer*> m_goneLayers;
    Graph* m_graph = nullptr;
    WireItem* m_tempWire = nullptr;
    Block* m_hoveredBlock = nullptr;
    mutable QList<Block*> m_blocks;
    mutable QVector<Block*> m_goneBlocks;
    QList<WireItem*> m_wires;
    mutable QList<LayerLane*> m_lanes;
    mutable QVector<LayerLane*> m_goneLanes;
    QSet<LayerLane*> m_laneSet;
    QSet<Layer*> m_shownLayerSet;
    // Where the lanes stand, for lanesAcross: the rightmost right edge of
    // each lane and those before it, the leftmost left edge of each and
    // those after it (both ordered, however the lanes overlap), and the
    // lane movement count they were gathered at.
    mutable QVector<double> m_laneRightsSoFar;
    mutable QVector<double> m_laneLeftsFromHere;
    mutable quint64 m_laneSpanStamp = 0;
    mutable bool m_laneSpansValid = false;
    QTimer m_relayoutTimer;
    int m_fullRewires = 0;
    // Set when a lane was taken out: the next relayout places the lanes
    // again even if none of them needs laying out.
    bool m_placeLanes = false;
    // Lookup tables beside the ordered lists, so that finding a node's block
    // and a connection's wire does not scan.
    QHash<Node*, Block*> m_blockByNode;
    QSet<Block*> m_blockSet;
    // How many blocks of the scene show each node.
    QHash<Node*, int> m_blockCountByNode;
    QHash<RecordPair, WireItem*> m_wireByRecords;
    QHash<PortPair, WireItem*> m_wireByPorts;
    QHash<Layer*, LayerLane*> m_laneByLayer;
};

} // namespace krel::standard
