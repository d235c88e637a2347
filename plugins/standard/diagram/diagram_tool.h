#pragma once
// The mouse and keyboard behaviour of the node-graph editor: clicks and
// rubber bands select blocks, drags move them, wires are drawn from port
// to port or re-routed by dragging them, two ports connect by selecting
// one and clicking the other, a wire dropped on empty canvas offers a new
// node, the render flag toggles or offers channels, and Control-drags move
// nodes between layer lanes. The viewer owns one tool and hands it its
// events; every change goes through the graph, the undo manager and the
// viewer's selection signals.
//
// The tool keeps pointers into the scene only for one gesture, and lets go
// of them when the scene says it deletes what they point to (an undo by
// shortcut in the middle of a drag).
//
// Threading: GUI thread only.

#include "studio/parameters/graph_address.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QUuid>
#include <QVector>

#include <functional>

class QGraphicsItem;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPointF;

namespace krel {
class Graph;
class Layer;
class Node;
class Port;
class SceneNode;
} // namespace krel

namespace krel::standard {

class Block;
class BlockPort;
class DiagramScene;
class DiagramViewer;
class LayerLane;
class WireItem;

class DiagramTool
{
public:
    struct CachedPosition
    {
        QPoint position;
    };

    // Shows a popup menu at a global position. The default runs it; tests
    // install one that picks an action without a nested event loop.
    using MenuRunner = std::function<void(QMenu* menu, const QPoint& globalPos)>;
    static void setMenuRunner(MenuRunner runner);

    explicit DiagramTool(DiagramViewer* viewer);
    ~DiagramTool();
    DiagramTool(const DiagramTool&) = delete;
    DiagramTool& operator=(const DiagramTool&) = delete;

    void setScene(DiagramScene* scene);
    DiagramScene* scene() const { return m_scene; }

    void mouseDown(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseUp(QMouseEvent* event);
    void mouseDoubleClick(QMouseEvent* event);
    void keyPressEvent(QKeyEvent* event);
    void keyReleaseEvent(QKeyEvent* event);

    void buildCache(Graph* graph);
    void rectSelectBlocks();
    void selectFromItems(const QList<QGraphicsItem*>& items);
    void openCreateNodeMenu(const QPoint& point, Layer* layer);
    void moveBlocksToLayer(Layer* target);
    void pressRenderFlag(SceneNode* node);
    void pressMenuButton(Node* node);
    void openChannelMenu(SceneNode* node);
    // Kept for the canvas's menu; they do nothing.
    void duplicateLayers() {}
    void copyBlocksToLayer() {}

    // State of the current gesture, for the viewer and for tests.
    bool isWiring() const { return m_wiring; }
    Block* pressedBlock() const { return m_pressedBlock; }
    Block* hoverBlock() const { return m_hoverBlock; }
    WireItem* grabbedWire() const { return m_grabbedWire; }
    BlockPort* sourcePort() const { return m_sourcePort; }
    LayerLane* pressLane() const { return m_pressLane; }
    QGraphicsItem* rubberBandItem() const { return m_rubberBandItem; }
    QRect rubberBand() const { return m_rubberBand; }
    const QVector<Block*>& movingBlocks() const { return m_movingBlocks; }
    const QList<Block*>& laneMoveBlocks() const { return m_laneMoveBlocks; }
    GraphAddress selectedPortAddress() const { return m_selectedPortAddress; }
    QUuid selectedPortId() const { return m_selectedPortId; }
    bool channelTimerActive() const { return m_channelTimer.isActive(); }
    int heldKey() const { return m_heldKey; }
    // 1 while a drag moves blocks between lanes; every press sets it again
    // from the Control key, and the canvas sets it when its drag mode
    // changes.
    int laneMove() const { return m_laneMove; }
    void setLaneMove(int value) { m_laneMove = value; }

    bool snapEnabled = false;
    int lassoEnabled = 0;
    double snapQuantization = 20.0;

private:
    void forgetItem(QGraphicsItem* item);
    void forgetAll();
    void forgetRetiredPorts(Block* block);
    void deselectClickPort();
    void endBand();
    // The band's item of kind `Item`: the one shown when it is of that kind,
    // else a new one in the band's look that replaces it in the scene.
    template <class Item>
    Item* bandItem();
    // Links the two ports (either may be null) after taking the old wire's
    // link away, all in one undo step.
    void connectPorts(Port* from, Port* to, WireItem* oldWire);
    void channelTimerFired();
    Graph* graph() const;
    QPointF toScene(const QPoint& viewPoint) const;
    static void runMenu(QMenu* menu, const QPoint& globalPos);

    QTimer m_channelTimer;
    QVector<Block*> m_movingBlocks;
    QList<Block*> m_laneMoveBlocks;
    QVector<CachedPosition> m_cachedPositions;
    QRect m_rubberBand;
    QVector<QPoint> m_lassoPoints;
    bool m_wiring = false;
    Block* m_pressedBlock = nullptr;
    Block* m_hoverBlock = nullptr;
    WireItem* m_grabbedWire = nullptr;
    BlockPort* m_sourcePort = nullptr;
    LayerLane* m_pressLane = nullptr;
    GraphAddress m_selectedPortAddress;
    QUuid m_selectedPortId;
    QPoint m_pressScenePoint;
    QPoint m_lastViewPoint;
    QGraphicsItem* m_rubberBandItem = nullptr;
    DiagramScene* m_scene = nullptr;
    DiagramViewer* m_viewer = nullptr;
    int m_heldKey = -1;
    int m_laneMove = 0;
    QList<QMetaObject::Connection> m_sceneConnections;
};

} // namespace krel::standard
