/*
 * Turns mouse and key events on a node diagram into selection, block dragging, wiring, moves
 * between layers and pop-up menus. A press hit-tests the scene and records what was grabbed: a
 * block, a port, a wire or empty canvas. Later moves read that record to choose between panning,
 * previewing a wire, shifting blocks and drawing a selection band, and the release carries out the
 * matching change and clears it. Link edits go through connectPorts and layer moves through
 * moveBlocksToLayer, both of which push undo records. The grabbed items are held as raw pointers
 * that the scene may delete at any time, so signals from the scene drive the forget methods, which
 * drop pointers before they dangle.
 */
#include "plugins/standard/diagram/diagram_tool.h"

#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/block_menu.h"
#include "plugins/standard/diagram/block_placement_undo.h"
#include "plugins/standard/diagram/block_port.h"
#include "plugins/standard/diagram/diagram_scene.h"
#include "plugins/standard/diagram/diagram_viewer.h"
#include "plugins/standard/diagram/layer_lane.h"
#include "plugins/standard/diagram/wire_item.h"
#include "studio/commands/create_node_undo.h"
#include "studio/commands/graph_builder.h"
#include "studio/commands/layer_undo.h"
#include "studio/commands/port_undo.h"
#include "studio/commands/render_node_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/document/scene.h"
#include "studio/graph/graph.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/gui/create_node_menu.h"
#include "studio/plugins/plugin_factory.h"

#include <QCursor>
#include <QDebug>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPen>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace krel::standard {

namespace {

// One runner is shared by all tools. It starts out empty, which makes runMenu fall back to
// QMenu::exec.
DiagramTool::MenuRunner& diagramToolMenuRunner()
{
    static DiagramTool::MenuRunner runner;
    return runner;
}

QPen diagramToolBandPen()
{
    // Width 0 together with the cosmetic flag keeps the outline one pixel wide at any zoom.
    QPen pen(QBrush(Qt::cyan), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

// Rounds each coordinate to the nearest multiple of the step. With a step of 20, 29 becomes 20, 31
// becomes 40, and the halfway values 30 and -30 go away from zero to 40 and -40. A step of zero or
// less returns the point unchanged, which also keeps the division valid.
QPoint diagramToolSnapPoint(const QPoint& p, double quantization)
{
    if (quantization <= 0.0)
        return p;
    return QPoint(int(std::round(p.x() / quantization) * quantization),
                  int(std::round(p.y() / quantization) * quantization));
}

// The one input port among the two; links are recorded on it, because
// restoring an input's links restores the link on both sides.
Port* diagramToolInputOf(Port* a, Port* b)
{
    if (a && a->isInput())
        return a;
    return b && b->isInput() ? b : nullptr;
}

// The nodes whose blocks a move into `target` lays out again: the moved
// ones and every other node of their layers and of the target.
QList<Node*> diagramToolPlacedNodes(const QList<Node*>& moved, Layer* target)
{
    // The list keeps the order in which nodes are first met, while the set makes the duplicate
    // test cheap. Null nodes are skipped.
    QList<Node*> placed;
    QSet<Node*> seen;
    auto add = [&placed, &seen](Node* node) {
        if (node && !seen.contains(node)) {
            seen.insert(node);
            placed.append(node);
        }
    };
    // The layers are read from the nodes themselves, so this has to be called before the nodes are
    // moved; afterwards the layers they came from could no longer be found this way.
    QList<Layer*> layers;
    for (Node* node : moved) {
        add(node);
        if (node && node->layer() && !layers.contains(node->layer()))
            layers.append(node->layer());
    }
    if (target && !layers.contains(target))
        layers.append(target);
    for (Layer* layer : qAsConst(layers))
        for (Node* node : layer->nodes())
            add(node);
    return placed;
}

} // namespace

// Passing an empty runner brings back the plain QMenu::exec path.
void DiagramTool::setMenuRunner(MenuRunner runner) { diagramToolMenuRunner() = std::move(runner); }

void DiagramTool::runMenu(QMenu* menu, const QPoint& globalPos)
{
    if (diagramToolMenuRunner())
        diagramToolMenuRunner()(menu, globalPos);
    else
        menu->exec(globalPos);
}

DiagramTool::DiagramTool(DiagramViewer* viewer) : m_viewer(viewer)
{
    // Without settings, or with a stored value that does not convert to a number, snapQuantization
    // keeps its initial value.
    if (Settings* settings = core::settings()) {
        bool ok = false;
        const double q = settings->getValue(QByteArrayLiteral("krel.plugin.panel.graph.snap_quantization"), 20.0)
                             .toDouble(&ok);
        if (ok)
            snapQuantization = q;
    }
    m_channelTimer.setSingleShot(true);
    // The timer is a member, so this connection ends with the tool and the captured pointer cannot
    // outlive it.
    QObject::connect(&m_channelTimer, &QTimer::timeout, [this]() { channelTimerFired(); });
}

// Cuts the scene's connections and removes the band, so a scene that lives longer than the tool
// cannot call into it.
DiagramTool::~DiagramTool() { setScene(nullptr); }

void DiagramTool::setScene(DiagramScene* scene)
{
    // The lambdas below capture the tool without a context object, so Qt does not disconnect them
    // when the tool goes. The handles are kept for that purpose.
    for (const QMetaObject::Connection& c : qAsConst(m_sceneConnections))
        QObject::disconnect(c);
    m_sceneConnections.clear();
    // This must come before m_scene changes, because endBand takes the band out of the scene that
    // m_scene still names.
    endBand();
    forgetAll();
    m_scene = scene;
    if (!scene)
        return;
    m_sceneConnections.append(QObject::connect(scene, &DiagramScene::itemGoing,
                                               [this](QGraphicsItem* item) { forgetItem(item); }));
    m_sceneConnections.append(QObject::connect(scene, &DiagramScene::allWiresGoing, [this]() {
        if (m_grabbedWire)
            forgetItem(m_grabbedWire);
    }));
    m_sceneConnections.append(QObject::connect(scene, &DiagramScene::allItemsGoing, [this]() {
        // The scene deletes the band with everything else.
        m_rubberBandItem = nullptr;
        forgetAll();
    }));
    m_sceneConnections.append(
        QObject::connect(scene, &DiagramScene::portsReleased, [this](Block* block) { forgetRetiredPorts(block); }));
    // When destroyed is emitted, the QGraphicsScene destructor has already deleted its items. The
    // band pointer is therefore only dropped; deleting it here would free it twice.
    m_sceneConnections.append(QObject::connect(scene, &QObject::destroyed, [this]() {
        m_rubberBandItem = nullptr;
        forgetAll();
        m_scene = nullptr;
        m_sceneConnections.clear();
    }));
}

// ---- Letting go of deleted items ----

void DiagramTool::forgetItem(QGraphicsItem* item)
{
    if (!item)
        return;
    if (item == m_grabbedWire) {
        m_grabbedWire = nullptr;
        // A wire that is gone no longer names the port the drag started
        // from; the drag goes on as a plain one from that port.
    }
    if (item == m_pressLane)
        m_pressLane = nullptr;
    // The cast finds a Block only while the Block part of the object still exists, so the notice
    // has to arrive before the item's destructor has run.
    auto* block = dynamic_cast<Block*>(item);
    if (!block)
        return;
    if (block == m_pressedBlock)
        m_pressedBlock = nullptr;
    if (block == m_hoverBlock)
        m_hoverBlock = nullptr;
    // A wire drag cannot go on without its starting port. The preview is removed and m_wiring
    // cleared, so the release that follows makes no link.
    if (m_sourcePort && m_sourcePort->block == block) {
        m_sourcePort = nullptr;
        if (m_wiring && m_scene)
            m_scene->clearTempWire();
        m_wiring = false;
    }
    // Walks backwards so that a removal does not shift indexes still to be visited.
    // m_cachedPositions runs parallel to m_movingBlocks, so both lose the same index.
    for (int i = m_movingBlocks.size() - 1; i >= 0; --i)
        if (m_movingBlocks.at(i) == block) {
            m_movingBlocks.remove(i);
            m_cachedPositions.remove(i);
        }
    m_laneMoveBlocks.removeAll(block);
}

void DiagramTool::forgetRetiredPorts(Block* block)
{
    // Reads the block through the port record, so the record must still exist when the signal
    // arrives. The source is kept if the block still lists it or if it is one of the two generic
    // ports, which are checked separately.
    if (!m_sourcePort || m_sourcePort->block != block)
        return;
    if (block->allPorts().contains(m_sourcePort) || m_sourcePort == block->genericInputPort()
        || m_sourcePort == block->genericOutputPort())
        return;
    m_sourcePort = nullptr;
    if (m_wiring && m_scene)
        m_scene->clearTempWire();
    m_wiring = false;
}

void DiagramTool::forgetAll()
{
    // Leaves the band and m_scene to the callers, since each of them treats those differently. The
    // port picked by a click stays as well, because it is held by id and not by pointer.
    m_pressedBlock = nullptr;
    m_hoverBlock = nullptr;
    m_grabbedWire = nullptr;
    m_sourcePort = nullptr;
    m_pressLane = nullptr;
    m_wiring = false;
    m_movingBlocks.clear();
    m_cachedPositions.clear();
    m_laneMoveBlocks.clear();
    m_channelTimer.stop();
}

// Returns the band already on screen if it has the requested shape. A band of the other shape is
// removed first, so at most one exists. The scene owns the new item until endBand takes it back,
// and m_scene must not be null here.
template <class Item>
Item* DiagramTool::bandItem()
{
    if (auto* shown = dynamic_cast<Item*>(m_rubberBandItem))
        return shown;
    endBand();
    auto* item = new Item;
    item->setPen(diagramToolBandPen());
    item->setBrush(Qt::NoBrush);
    m_scene->addItem(item);
    m_rubberBandItem = item;
    return item;
}

void DiagramTool::endBand()
{
    if (!m_rubberBandItem)
        return;
    // removeItem hands ownership back to the caller, which is why the delete follows.
    if (m_scene && m_rubberBandItem->scene() == m_scene)
        m_scene->removeItem(m_rubberBandItem);
    delete m_rubberBandItem;
    m_rubberBandItem = nullptr;
}

Graph* DiagramTool::graph() const { return m_scene ? m_scene->graph() : nullptr; }

QPointF DiagramTool::toScene(const QPoint& viewPoint) const { return m_viewer->mapToScene(viewPoint); }

// The picked port is stored as an address and an id, so it survives its block being rebuilt. Node
// and block are looked up afresh, and if either is gone only the stored ids are reset.
void DiagramTool::deselectClickPort()
{
    if (Graph* g = graph()) {
        if (!m_selectedPortAddress.isEmpty()) {
            Node* node = g->findNodeByUniqueId(m_selectedPortAddress.nodes().last().id);
            if (Block* block = node && m_scene ? m_scene->findBlockForNode(node) : nullptr)
                block->deselectPort();
        }
    }
    m_selectedPortAddress = GraphAddress(QUuid(), GraphAddress::LibraryItemType);
    m_selectedPortId = QUuid();
}

// ---- Keys ----

void DiagramTool::keyPressEvent(QKeyEvent* event) { m_heldKey = event->key(); }

void DiagramTool::keyReleaseEvent(QKeyEvent*) { m_heldKey = -1; }

void DiagramTool::mouseDoubleClick(QMouseEvent*) {}

// ---- Press ----

void DiagramTool::mouseDown(QMouseEvent* event)
{
    // Stored before the early return, so that a middle-button pan has a starting point for its
    // first step.
    m_lastViewPoint = event->pos();
    // Control turns a drag on a block's body into a move between lanes: mouseMove then leaves the
    // blocks where they are, and mouseUp compares the lanes.
    m_laneMove = (event->modifiers() & Qt::ControlModifier) ? 1 : 0;
    if ((event->buttons() & (Qt::RightButton | Qt::MiddleButton)) || !m_scene)
        return;
    const QPointF p = toScene(event->pos());
    m_pressedBlock = m_scene->topBlock(p);
    m_sourcePort = nullptr;
    m_pressLane = m_viewer->laneAtPoint(p);
    // Kept in scene units. It is the origin of every drag offset and the fixed corner of the band.
    m_pressScenePoint = p.toPoint();
    const bool shift = event->modifiers() & Qt::ShiftModifier;

    if (Block* block = m_pressedBlock) {
        // What hit points to depends on the result: a BlockPort for HitPort, a Node for the render
        // flag and the menu button. It may be cast only after the result is known.
        void* hit = nullptr;
        const int result = block->hitTest(block->mapFromScene(p), &hit, nullptr);
        // Second half of connecting by two clicks: an earlier click picked a port, and this press
        // names the other end. If the two cannot be joined, control falls through to the switch
        // and the press starts an ordinary wire drag.
        if (result == Block::HitPort && !m_selectedPortAddress.isEmpty() && hit) {
            auto* clicked = static_cast<BlockPort*>(hit);
            Graph* g = graph();
            Node* selectedNode = g ? g->findNodeByUniqueId(m_selectedPortAddress.nodes().last().id) : nullptr;
            if (selectedNode) {
                BlockPort* selected = nullptr;
                qDebug() << m_selectedPortId;
                if (Block* selectedBlock = m_scene->findBlockForNode(selectedNode))
                    for (BlockPort* record : selectedBlock->allPorts())
                        if (record->port && record->port->uniqueId() == m_selectedPortId) {
                            selected = record;
                            qDebug() << "Found port";
                            break;
                        }
                // Pressing the picked port again cancels the pick.
                if (clicked->port && clicked->port->uniqueId() == m_selectedPortId) {
                    deselectClickPort();
                    return;
                }
                if (selected && selected->port && clicked->port && selected->port->canConnect(clicked->port)) {
                    connectPorts(selected->port, clicked->port, nullptr);
                    // Shift keeps the port picked, so further clicks can link it to more ports.
                    // Returning before m_wiring is set means the release makes no second link.
                    if (!shift)
                        deselectClickPort();
                    return;
                }
            }
            // Otherwise a plain press on the port.
        }
        switch (result) {
        case Block::HitPort: {
            auto* record = static_cast<BlockPort*>(hit);
            if (!record)
                break;
            m_sourcePort = record;
            m_scene->drawTempWire(block->mapToScene(record->center), p, record->color);
            m_wiring = true;
            break;
        }
        case Block::HitBody: {
            Node* node = block->node();
            // Both flags bracket the selection change and the caching of positions. An early
            // return added in between would leave the layer lock on and selection following off.
            m_scene->layerUpdatesLocked = true;
            m_viewer->followSelection = false;
            // A plain press on a block that is already selected changes nothing, so dragging one
            // of several selected blocks moves them all.
            if (shift)
                m_viewer->selectNode(node, SelectionAdd);
            else if (node && !node->isSelected())
                m_viewer->selectNode(node, SelectionReplace);
            // Reads the scene's selected blocks, so it has to run after the selection has been
            // updated.
            buildCache(graph());
            m_viewer->followSelection = true;
            m_scene->layerUpdatesLocked = false;
            if (m_laneMove == 1 && m_pressedBlock) {
                // Only the pressed block is dimmed here. The rest of the selection is gathered at
                // release, where every block is made opaque again.
                m_laneMoveBlocks.append(m_pressedBlock);
                for (Block* each : qAsConst(m_laneMoveBlocks))
                    each->setOpacity(0.5);
            }
            break;
        }
        case Block::HitRenderFlag:
            // The pointer was stored as a Node, so it must be cast back to Node before it is
            // narrowed to SceneNode; going straight from void could give a wrong address.
            pressRenderFlag(static_cast<SceneNode*>(static_cast<Node*>(hit)));
            break;
        case Block::HitMenuButton:
            pressMenuButton(static_cast<Node*>(hit));
            break;
        default:
            break;
        }
        return;
    }

    // Reached only when no block lies under the pointer. Items come topmost first, and the preview
    // wire is passed over because it does not stand for a link.
    WireItem* wire = nullptr;
    for (QGraphicsItem* item : m_scene->items(p, Qt::IntersectsItemShape, Qt::DescendingOrder))
        if (auto* w = dynamic_cast<WireItem*>(item))
            if (w != m_scene->tempWire()) {
                wire = w;
                break;
            }
    if (wire) {
        m_grabbedWire = wire;
        m_wiring = true;
        // Picks the end that stays attached. A hover position of 0.8 keeps portA and lets the
        // portB end follow the pointer; 0.3, or exactly 0.5, keeps portB.
        m_sourcePort = wire->hoverPercent() > 0.5 ? wire->portA() : wire->portB();
        if (m_sourcePort)
            m_scene->drawTempWire(m_sourcePort->stagePointPosition(), p, wire->color());
        // The wire is only hidden. Its link stays in the graph until the release decides what
        // becomes of it.
        wire->setVisible(false);
        return;
    }
    m_viewer->followSelection = false;
    // Shift is about to add to the selection and Space is about to pan, so both leave it alone.
    if (!shift && m_heldKey != Qt::Key_Space)
        m_viewer->clearSelection();
    m_viewer->followSelection = true;
}

// ---- Move ----

void DiagramTool::mouseMove(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton || (event->buttons() & Qt::RightButton))
        return;
    // Saved before it is overwritten, because panning needs the step since the last event. Going
    // from (100, 50) to (90, 50) passes (10, 0).
    const QPoint previous = m_lastViewPoint;
    m_lastViewPoint = event->pos();
    if ((event->buttons() & Qt::MiddleButton) || m_heldKey == Qt::Key_Space) {
        m_viewer->translateViewport(previous - event->pos());
        return;
    }
    if (!m_scene)
        return;
    const QPointF p = toScene(event->pos());

    if (m_wiring) {
        // The result is ignored. The call is made so that the block last pointed at updates its
        // marks for the new pointer position.
        if (m_hoverBlock) {
            void* ignored = nullptr;
            m_hoverBlock->hitTest(m_hoverBlock->mapFromScene(p), &ignored, m_sourcePort);
        }
        Block* b = m_scene->topBlock(p);
        // m_hoverBlock stays set over empty canvas, so the next move or the release can still
        // clear that block's marks.
        if (!b) {
            m_scene->updateTempWireInput(p);
            return;
        }
        void* hit = nullptr;
        const int result = b->hitTest(b->mapFromScene(p), &hit, m_sourcePort);
        auto* found = static_cast<BlockPort*>(hit);
        if (result == Block::HitPort && found && found->port && m_sourcePort && m_sourcePort->port
            && found->port->canConnect(m_sourcePort->port)) {
            // Moving straight from one block to another would otherwise leave the first one with
            // its ports forced visible.
            if (m_hoverBlock && m_hoverBlock != b)
                m_hoverBlock->setForceShowPorts(Block::ForceNone);
            m_hoverBlock = b;
            // The loose end jumps to the port's centre, which shows that a release here would
            // connect.
            m_scene->updateTempWireInput(b->mapToScene(found->center));
            return;
        }
        // A row the wire may not land on stays unmarked: the tool keeps no
        // hold on this block to unmark it later.
        b->clearHoverParameter();
        m_hoverBlock = nullptr;
        m_scene->updateTempWireInput(p);
        return;
    }

    if (!m_movingBlocks.isEmpty()) {
        // In a move between lanes only the release point matters, so the blocks do not follow the
        // pointer.
        if (m_laneMove == 1)
            return;
        m_viewer->followSelection = false;
        // Measured from the press and applied to the cached start positions. Adding up step by
        // step would let snapping errors accumulate.
        const QPoint d = p.toPoint() - m_pressScenePoint;
        // Keeps a slightly shaky click from giving an automatically placed block a custom
        // position. An offset of (3, 4) is exactly 5 and does nothing, while (4, 4) is about 5.66
        // and moves it. Blocks that already have a custom position follow at once.
        const bool beyondThreshold = std::hypot(double(d.x()), double(d.y())) > 5.0;
        for (int i = 0; i < m_movingBlocks.size(); ++i) {
            Block* block = m_movingBlocks.at(i);
            const QPoint target = m_cachedPositions.at(i).position + d;
            // The final position is snapped rather than the offset, so blocks that began off the
            // grid land on it. With a step of 20, a start of 13 and an offset of 12 give 25, which
            // becomes 20. The distance threshold is not consulted here.
            if (snapEnabled)
                block->setCustomPosition(diagramToolSnapPoint(target, snapQuantization));
            else if (block->useCustomPosition() || beyondThreshold)
                block->setCustomPosition(target);
        }
        return;
    }

    // The press was on a render flag and the channel menu is still pending, so no band may start.
    if (m_channelTimer.isActive())
        return;
    // Normalizing lets the drag run up or left and still yields a rectangle with positive size.
    m_rubberBand = QRect(m_pressScenePoint, p.toPoint()).normalized();
    if (lassoEnabled) {
        m_lassoPoints.append(p.toPoint());
        QPolygonF polygon;
        for (const QPoint& point : qAsConst(m_lassoPoints))
            polygon << QPointF(point);
        bandItem<QGraphicsPolygonItem>()->setPolygon(polygon);
        return;
    }
    // QRect::right() is left plus width minus one, so one is added back: corners at 10 and 30 give
    // a width of 21.
    bandItem<QGraphicsRectItem>()->setRect(QRectF(m_rubberBand.left(), m_rubberBand.top(),
                                                  m_rubberBand.right() - m_rubberBand.left() + 1,
                                                  m_rubberBand.bottom() - m_rubberBand.top() + 1));
}

// ---- Release ----

void DiagramTool::connectPorts(Port* from, Port* to, WireItem* oldWire)
{
    // Covers three gestures. With no oldWire it makes a new link, with both ports and an oldWire
    // it re-routes, and with null ports it only removes the old link.
    Graph* g = graph();
    if (!g)
        return;
    // One step holds every link the gesture changes: the re-routed wire's
    // old link and the input whose links the new one replaces. A link the
    // graph refuses adds nothing, so with no old link to remove there is no
    // step at all; the graph still tells the user why.
    Port* oldA = oldWire && oldWire->portA() ? oldWire->portA()->port : nullptr;
    // Both ends are read from the wire now, because disconnecting can delete the wire.
    Port* oldB = oldWire && oldWire->portB() ? oldWire->portB()->port : nullptr;
    // A drag may begin at either end, so the pair is sorted by direction here for the loop test
    // and for the undo record.
    Port* out = from && from->isInput() ? to : from;
    Port* in = from && from->isInput() ? from : to;
    const bool linkFits = from && to && from->canConnect(to) && out && in && out->node() && in->node()
                          && !g->linkClosesLoop(out->node(), in->node());
    UndoManager* undo = UndoManager::current();
    QList<Port*> recorded;
    // Has to be called before the port's links change. The list stops a port from being recorded
    // twice: a wire dropped back on its own input would otherwise be recorded again after its link
    // had already gone.
    auto record = [&](Port* port) {
        if (!port || recorded.contains(port) || !undo || !port->node())
            return;
        recorded.append(port);
        undo->push(new PortUndo(port->node(), port));
    };
    const bool changesOld = oldWire != nullptr;
    if ((linkFits || changesOld) && undo)
        undo->startGroup(QStringLiteral("Port Connection"));
    if (changesOld) {
        if (oldA && oldB) {
            record(diagramToolInputOf(oldA, oldB));
            g->disconnectPorts(oldA, oldB);
        } else if (oldA || oldB) {
            // Only one end has a graph port, so the wire does not tell which link it stood for.
            // The port and everything linked to it are recorded before it is disconnected.
            Port* port = oldA ? oldA : oldB;
            record(port);
            for (Port* other : port->connections())
                record(other);
            g->disconnectPort(port);
        } else if (oldWire->portA() && oldWire->portB() && oldWire->portA()->block && oldWire->portB()->block) {
            // A wire to an exposed parameter row: the link between the two
            // nodes goes through their parameter ports.
            BlockPort* a = oldWire->portA();
            BlockPort* b = oldWire->portB();
            Node* nodeA = a->block->node();
            Node* nodeB = b->block->node();
            Node* inputNode = a->isInput ? nodeA : nodeB;
            Node* outputNode = a->isInput ? nodeB : nodeA;
            // Searches from the input side, since that is where links are recorded. More than one
            // parameter may be fed by the same output node, so the loop does not stop at the first
            // match.
            if (inputNode && outputNode)
                for (Port* port : inputNode->parameterPorts())
                    if (port->isConnected() && port->firstConnection() && port->firstConnection()->node() == outputNode) {
                        record(port);
                        g->disconnectPorts(port->firstConnection(), port);
                    }
        }
    }
    // Recorded before connectPorts, while the input still has the links that the new one replaces.
    if (linkFits)
        record(in);
    if (from && to)
        g->connectPorts(from, to);
    if ((linkFits || changesOld) && undo)
        undo->endGroup();
}

void DiagramTool::mouseUp(QMouseEvent* event)
{
    // A timer still running means the render flag was released within the 500 ms wait. That counts
    // as a click and toggles the node; a longer press has already opened the channel menu.
    if (m_channelTimer.isActive()) {
        m_channelTimer.stop();
        Node* node = m_pressedBlock ? m_pressedBlock->node() : nullptr;
        if (node && (node->attributes() & Node::SceneNodeAttribute))
            static_cast<SceneNode*>(node)->toggleRenderNode(7);
    }
    // On a release, buttons() holds the buttons still down, while button() is the one just let go.
    if ((event->buttons() & (Qt::RightButton | Qt::MiddleButton)) || !m_scene)
        return;
    const QPointF p = toScene(event->pos());

    if (m_rubberBandItem) {
        endBand();
        if (lassoEnabled) {
            QPolygonF polygon;
            for (const QPoint& point : qAsConst(m_lassoPoints))
                polygon << QPointF(point);
            selectFromItems(m_scene->items(polygon, Qt::IntersectsItemShape, Qt::DescendingOrder));
        } else {
            rectSelectBlocks();
        }
        m_lassoPoints.clear();
    } else if (!m_pressedBlock && !m_wiring && !m_grabbedWire && event->button() != Qt::RightButton) {
        m_viewer->clearSelection();
    }

    if (m_grabbedWire) {
        // Done first, while the pointer is still valid: connectPorts below can delete the wire.
        m_grabbedWire->setVisible(true);
        m_grabbedWire->clearHovering();
    }

    if (m_wiring) {
        m_wiring = false;
        Block* t = m_scene->topBlock(p);
        if (m_hoverBlock) {
            m_hoverBlock->clearHover();
            m_hoverBlock->clearHoverParameter();
        }
        m_hoverBlock = nullptr;
        m_scene->clearTempWire();
        // What the release lands on is found before the old link goes: the
        // scene rebuilds wires (and may retire records) as links change.
        int result = Block::HitNone;
        BlockPort* target = nullptr;
        if (t && m_sourcePort) {
            void* hit = nullptr;
            result = t->hitTest(t->mapFromScene(p), &hit, m_sourcePort);
            // The cast has a meaning only for HitPort, so target is not dereferenced until the
            // result has been checked.
            target = static_cast<BlockPort*>(hit);
            // The row the wire pointed at is marked only while it is
            // dragged; the hit test above marks it once more.
            t->clearHoverParameter();
        }
        // Taken out of the record now, because changing links can retire the record and clear
        // m_sourcePort.
        Port* sourcePort = m_sourcePort ? m_sourcePort->port : nullptr;
        // Taking the old link away deletes the grabbed wire; the gesture
        // still counts as a re-route.
        const bool rerouted = m_grabbedWire != nullptr;
        if (result == Block::HitPort && target && target->port) {
            connectPorts(sourcePort, target->port, m_grabbedWire);
        } else {
            if (m_grabbedWire)
                connectPorts(nullptr, nullptr, m_grabbedWire);
            // The wire was released on the port it started from, so this was a click and not a
            // drag. The port becomes the first half of a two-click connection, which mouseDown
            // completes. m_sourcePort is tested again because removing the old link may have
            // cleared it.
            if (result == Block::HitOriginPort && m_sourcePort && t) {
                m_selectedPortId = sourcePort ? sourcePort->uniqueId() : QUuid();
                m_selectedPortAddress = GraphAddress(t->node());
                qDebug() << "set port: " << m_selectedPortId;
                t->selectPort(m_sourcePort);
            } else if (!t && m_sourcePort && !m_sourcePort->isInput && !rerouted) {
                // Offered only when a new wire from an output ends on empty canvas. The node goes
                // into the layer of the lane under the pointer, or null is passed when there is no
                // lane.
                openCreateNodeMenu(p.toPoint(), [&]() -> Layer* {
                    LayerLane* lane = m_viewer->laneAtPoint(p);
                    return lane ? lane->layer() : nullptr;
                }());
            }
        }
    }
    // Cleared only now because openCreateNodeMenu reads m_sourcePort.
    m_grabbedWire = nullptr;
    m_sourcePort = nullptr;

    if (m_laneMove == 1) {
        LayerLane* lane = m_viewer->laneAtPoint(p);
        Graph* g = graph();
        // Two nulls also compare equal, so a drag that starts and ends outside every lane changes
        // nothing.
        if (lane == m_pressLane) {
            for (Block* block : qAsConst(m_laneMoveBlocks))
                block->setOpacity(1.0);
        } else if (!m_laneMoveBlocks.isEmpty() && g && (g->attributes() & Node::SceneAttribute)) {
            for (Block* block : qAsConst(m_laneMoveBlocks))
                block->setOpacity(1.0);
            // Swaps the single dimmed block for the whole selection. moveBlocksToLayer takes its
            // nodes from this list.
            m_laneMoveBlocks.clear();
            QList<Node*> nodes;
            for (Block* block : m_scene->selectedBlocks()) {
                m_laneMoveBlocks.append(block);
                nodes.append(block->node());
            }
            bool hasLayers = false;
            for (Node* node : qAsConst(nodes))
                if (node && (node->attributes() & Node::LayerAttribute))
                    hasLayers = true;
            // Set only for a drop outside every lane, in which case a new layer is created to
            // receive the nodes.
            auto* sceneGraph = lane ? nullptr : dynamic_cast<Scene*>(g);
            // A selection without layers moves into the lane's layer or a new one. A selection
            // containing a layer is never moved: dropped outside the lanes its layers are
            // duplicated, and dropped on another lane nothing happens.
            if (!hasLayers && ((lane && lane->layer()) || sceneGraph)) {
                UndoManager* undo = UndoManager::current();
                Layer* target = lane ? lane->layer() : nullptr;
                // The blocks of every lane the step touches are laid out
                // anew, which rewrites their nodes' placement variables;
                // the step records them on both sides.
                const QList<Node*> placed = diagramToolPlacedNodes(nodes, target);
                if (undo) {
                    undo->startGroup(QStringLiteral("Move To Layer"));
                    undo->push(new BlockPlacementUndo(placed, BlockPlacementUndo::Before));
                }
                if (!target) {
                    target = sceneGraph->createLayer(nullptr);
                    if (target) {
                        target->setName(nodes.size() == 1 && nodes.first() ? nodes.first()->name()
                                                                             : QStringLiteral("Untitled"));
                        if (undo)
                            undo->push(new CreateNodeUndo(target, false));
                    }
                }
                // Layer creation may have returned null. The move is then skipped, but the undo
                // group is still closed below.
                if (target)
                    moveBlocksToLayer(target);
                if (undo) {
                    // Laid out now rather than on the scene's timer, so the
                    // record after the step holds where the blocks end up.
                    m_scene->timerFired();
                    undo->push(new BlockPlacementUndo(placed, BlockPlacementUndo::After));
                    undo->endGroup();
                }
            } else if (hasLayers && !lane) {
                QList<Node*> layers;
                for (Node* node : qAsConst(nodes))
                    if (node && (node->attributes() & Node::LayerAttribute))
                        layers.append(node);
                // Duplicating records nothing itself; the copies' creation
                // is this gesture's step, so undo takes them away again.
                UndoManager* undo = UndoManager::current();
                // Stored before selectNodes below replaces the selection with the copies.
                if (undo)
                    undo->storeSelection();
                const QList<Node*> copies = GraphUtils::duplicateNodes(layers, nullptr, nullptr);
                QList<Node*> copiedLayers;
                for (Node* node : copies)
                    if (node->attributes() & Node::LayerAttribute)
                        copiedLayers.append(node);
                m_viewer->selectNodes(copiedLayers, SelectionReplace);
                // One creation record per copy in the order the copies
                // stand among the graph's members: redone in that order
                // they stand where the copy put them.
                if (undo && !copies.isEmpty()) {
                    QList<Node*> ordered = copies;
                    QHash<Node*, int> rank;
                    const QList<Node*> members = g->nodes();
                    for (int i = 0; i < members.size(); ++i)
                        rank.insert(members.at(i), i);
                    std::stable_sort(ordered.begin(), ordered.end(), [&rank](Node* x, Node* y) {
                        // A copy missing from the member list ranks -1 and comes first. The stable
                        // sort keeps such copies in their given order.
                        return rank.value(x, -1) < rank.value(y, -1);
                    });
                    undo->startGroup(QStringLiteral("Duplicate"));
                    for (Node* copy : qAsConst(ordered))
                        undo->push(new CreateNodeUndo(copy, false));
                    undo->endGroup();
                }
            }
        }
        // Every block dimmed at the press is opaque again, whatever
        // happened.
        for (Block* block : m_scene->blocks())
            if (block->opacity() < 1.0)
                block->setOpacity(1.0);
    }
    m_pressLane = nullptr;
    m_laneMoveBlocks.clear();
    // mouseMove takes a non-empty list as a block drag in progress, so it must be empty before the
    // next gesture.
    m_movingBlocks.clear();
    m_cachedPositions.clear();
}

// ---- Operations ----

void DiagramTool::buildCache(Graph*)
{
    m_movingBlocks.clear();
    m_cachedPositions.clear();
    if (!m_scene)
        return;
    QSet<Block*> seen;
    for (Block* block : m_scene->selectedBlocks()) {
        // Docked blocks are moved through the first block of their row. Three selected blocks with
        // the same head give one entry, so the head is not moved three times.
        Block* head = block->firstDockedBlock();
        if (!head || seen.contains(head))
            continue;
        seen.insert(head);
        m_movingBlocks.append(head);
        // Appended in step with m_movingBlocks, since mouseMove and forgetItem use one index for
        // both lists.
        m_cachedPositions.append(CachedPosition {head->customPosition()});
    }
}

void DiagramTool::rectSelectBlocks()
{
    // The keyboard is read at release, so Shift counts if it is held when the button is let go,
    // whatever was held at the press.
    if (!(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier))
        m_viewer->clearSelection();
    m_viewer->followSelection = false;
    QList<Node*> nodes;
    const QRectF band(m_rubberBand);
    if (m_scene)
        for (Block* block : m_scene->blocks())
            if (block->isVisible() && block->sceneBoundingRect().intersects(band) && block->node())
                nodes.append(block->node());
    m_viewer->selectNodes(nodes, SelectionAdd);
    m_viewer->followSelection = true;
}

void DiagramTool::selectFromItems(const QList<QGraphicsItem*>& items)
{
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    // Control toggles each block and wins over Shift, which only adds. With neither held, the new
    // selection replaces the old one.
    const bool control = modifiers & Qt::ControlModifier;
    if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        m_viewer->clearSelection();
    m_viewer->followSelection = false;
    for (QGraphicsItem* item : items)
        if (auto* block = dynamic_cast<Block*>(item))
            m_viewer->selectNode(block->node(), control ? SelectionToggle : SelectionAdd);
    m_viewer->followSelection = true;
}

void DiagramTool::openCreateNodeMenu(const QPoint&, Layer* layer)
{
    auto* menu = new QMenu(QStringLiteral("Create Node"));
    menu->setTitle(QStringLiteral("Create Node"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (PluginFactory* factory = PluginFactory::current())
        if (QMenu* nodes = factory->createNodeMenu(1, QByteArray())) {
            if (!nodes->actions().isEmpty()) {
                // The submenu is reparented so that it is deleted with the menu. Its window flags
                // are passed along because setParent would otherwise reset them and it would stop
                // being a popup.
                nodes->setParent(menu, nodes->windowFlags());
                menu->addMenu(nodes);
            } else {
                delete nodes;
            }
        }
    // The source port may be deleted while the menu runs; its node port is
    // looked up again by id when the user picks.
    Port* source = m_sourcePort ? m_sourcePort->port : nullptr;
    Node* sourceNode = source ? source->node() : nullptr;
    const QUuid sourceNodeId = sourceNode ? sourceNode->uniqueId() : QUuid();
    const QUuid sourcePortId = source ? source->uniqueId() : QUuid();
    DiagramScene* scene = m_scene;
    QObject::connect(menu, &QMenu::triggered, [scene, layer, sourceNodeId, sourcePortId](QAction* action) {
        Graph* g = scene ? scene->graph() : nullptr;
        if (!g)
            return;
        // Stays null if the node or port has gone in the meantime. The new node is then still
        // created, just without a link.
        Port* port = nullptr;
        if (Node* node = g->findNodeByUniqueId(sourceNodeId))
            for (Port* candidate : node->dataOutputPorts())
                if (candidate->uniqueId() == sourcePortId)
                    port = candidate;
        GraphBuilder builder(g, GraphBuilder::RasterMask | GraphBuilder::RecordUndo | GraphBuilder::SelectAdded
                                    | GraphBuilder::SetRenderNode | GraphBuilder::CreateLayer);
        builder.setLayer(layer);
        if (port)
            builder.connectTo(port);
        builder.addNode(action->data().toByteArray());
        builder.finalize();
    });
    runMenu(menu, QCursor::pos());
    // Together with WA_DeleteOnClose this frees the menu, even when the runner returned without
    // showing it.
    menu->close();
}

void DiagramTool::moveBlocksToLayer(Layer* target)
{
    if (!target)
        return;
    m_viewer->clearSelection();
    // The nodes are copied out first, because changing layers can delete blocks, and forgetItem
    // then edits m_laneMoveBlocks.
    QList<Node*> nodes;
    for (Block* block : qAsConst(m_laneMoveBlocks))
        if (block->node())
            nodes.append(block->node());
    UndoManager* undo = UndoManager::current();
    if (undo)
        undo->storeSelection();
    // Holds ids rather than pointers, since a layer emptied by the loop below is deleted.
    QList<QUuid> renderLayers;
    for (Node* n : qAsConst(nodes)) {
        Layer* old = n->layer();
        const bool sceneNode = n->attributes() & Node::SceneNodeAttribute;
        // Asked before the node changes layer, because afterwards the answer would concern its new
        // place.
        const bool wasRender = sceneNode && static_cast<SceneNode*>(n)->isRenderNode(7);
        if (wasRender) {
            if (undo)
                undo->push(new RenderNodeUndo(n, RenderNodeUndo::Before));
            if (old)
                renderLayers.append(old->uniqueId());
        }
        if (undo)
            undo->push(new LayerUndo(old, target, {n}));
        n->setLayer(target);
        // Tested after each node. Moving both nodes of a two-node layer leaves it standing after
        // the first and deletes it after the second.
        if (old && old->nodes().isEmpty())
            GraphUtils::deleteNodes({old});
        // A node that was rendered before is toggled again in its new layer. A scene node moved on
        // its own is toggled as well, even if it was not rendered before.
        if (wasRender || (nodes.size() == 1 && sceneNode)) {
            static_cast<SceneNode*>(n)->toggleRenderNode(7);
            if (undo)
                undo->push(new RenderNodeUndo(n, RenderNodeUndo::After));
        }
    }
    if (Graph* g = graph())
        for (const QUuid& id : qAsConst(renderLayers)) {
            // Layers that lost their rendered node are looked up again, and those deleted above
            // are simply not found.
            Node* found = g->findNodeByUniqueId(id);
            if (!found || !(found->attributes() & Node::LayerAttribute))
                continue;
            auto* layer = static_cast<Layer*>(found);
            const QList<Node*> members = layer->nodes();
            // The last non-null member takes over: with A, B and null, that is B. The search stops
            // there even if that member is not a scene node, and the layer's render node is then
            // not set.
            for (int i = members.size() - 1; i >= 0; --i)
                if (members.at(i)) {
                    if (members.at(i)->attributes() & Node::SceneNodeAttribute)
                        layer->setRenderNode(static_cast<SceneNode*>(members.at(i)), 0);
                    break;
                }
        }
    m_viewer->selectNode(target, SelectionReplace);
}

void DiagramTool::pressRenderFlag(SceneNode* node)
{
    if (!node)
        return;
    Scene* scene = node->scene();
    // With a single channel there is nothing to choose, so the toggle happens at once. Otherwise
    // the timer waits 500 ms: an earlier release toggles, and a longer press opens the channel
    // menu.
    if (scene && scene->channelCount() == 1)
        node->toggleRenderNode(7);
    else
        m_channelTimer.start(500);
}

void DiagramTool::channelTimerFired()
{
    // The node is taken from the pressed block, which forgetItem clears on deletion, so a block
    // removed during the wait opens no menu.
    Node* node = m_pressedBlock ? m_pressedBlock->node() : nullptr;
    if (node && (node->attributes() & Node::SceneNodeAttribute))
        openChannelMenu(static_cast<SceneNode*>(node));
}

void DiagramTool::pressMenuButton(Node* node)
{
    if (!m_scene || !node)
        return;
    Block* block = m_scene->findBlockForNode(node);
    if (!block)
        return;
    // Locked so that the block keeps its hover look while the pointer is over the menu.
    block->setHoverIsLocked(true);
    {
        // The inner scope destroys the menu, which was built on the block, before the block is
        // looked up again.
        BlockMenu menu(block, m_viewer);
        runMenu(&menu, QCursor::pos());
    }
    // The menu may have replaced or removed the block.
    if (m_scene)
        if (Block* again = m_scene->findBlockForNode(node)) {
            again->setHoverIsLocked(false);
            again->clearHover();
        }
}

void DiagramTool::openChannelMenu(SceneNode* node)
{
    if (!node)
        return;
    Scene* scene = node->scene();
    QMenu menu(QStringLiteral("Render Channels"));
    menu.setTitle(QStringLiteral("Render Channels"));
    if (scene)
        for (const SceneChannel& channel : scene->channels()) {
            QAction* action = menu.addAction(channel.name());
            action->setShortcut(QKeySequence());
            action->setCheckable(true);
            const unsigned int id = channel.id();
            // Channel ids are used as bits of a mask: with renderChannels at 5, a channel with id
            // 4 is checked and one with id 2 is not.
            action->setChecked(node->renderChannels() & id);
            QObject::connect(action, &QAction::triggered, [node, id]() { node->toggleRenderNode(id); });
        }
    Block* block = m_scene ? m_scene->findBlockForNode(node) : nullptr;
    if (!block) {
        runMenu(&menu, QCursor::pos());
        return;
    }
    block->forceHover(true);
    block->setHoverIsLocked(true);
    // A point slightly inside the cell's top left corner. It is mapped from block to scene, to
    // view and to screen, so the menu opens on the block at any zoom or scroll position.
    const QPointF corner = block->cellRect().topLeft() + QPointF(10, 15);
    const QPoint global = m_viewer->viewport()->mapToGlobal(m_viewer->mapFromScene(block->mapToScene(corner)));
    runMenu(&menu, global);
    if (m_scene)
        if (Block* again = m_scene->findBlockForNode(node)) {
            again->setHoverIsLocked(false);
            again->clearHover();
        }
}

} // namespace krel::standard
