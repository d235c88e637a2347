#pragma once
// The canvas item of one node in the node-graph editor. A block keeps its
// own view state (position, docking, parameter rows, hover, selection) and
// stores what must survive in node variables, so the state travels with
// the node through files and the clipboard. Runs of single-input,
// single-output nodes chained inside one layer are drawn as one stack of
// touching slices without wires between them.
//
// Geometry is computed by the layout functions on state changes only;
// `paint` reads what they stored.
//
// Threading: GUI thread only. Node events arrive synchronously, also while
// the block itself writes a node variable.

#include "plugins/standard/diagram/block_port.h"
#include "studio/core/event_dispatcher.h"

#include <QByteArray>
#include <QGraphicsItem>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QVector>

class QPainter;

namespace krel {
class Node;
class Parameter;
} // namespace krel

namespace krel::standard {

class DiagramScene;
class LayerLane;
class WireItem;

class Block : public QGraphicsItem, public IEventListener
{
public:
    // Node variables of the diagram's view state.
    static const QByteArray NodeIsDocked;
    static const QByteArray UserAllowDocking;
    static const QByteArray NodePosition;
    static const QByteArray NodeShowParams;
    static const QByteArray NodeIsCustomLayout;

    enum BlockForcePorts : int { ForceNone = 0, ForceInputs = 1, ForceOutputs = 2 };
    enum HitResult : int {
        HitNone = 0,
        HitPort = 1,
        HitOriginPort = 2,
        HitBody = 3,
        HitRenderFlag = 4,
        HitMenuButton = 6,
    };
    // Dock type bits: a docked block above, a docked block below.
    enum DockBits : int { DockedAbove = 1, DockedBelow = 2 };

    explicit Block(Node* node);
    ~Block() override;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    virtual bool containsNode(Node* node);
    void receiveEvent(int event, void* sender, void* a, void* b) override;

    Node* node() const { return m_node; }
    DiagramScene* diagram() const;

    // Docking and links.
    bool isDocked() const;
    bool isDockable() const { return m_dockable; }
    int dockType() const { return m_dockType; }
    void updateDockable();
    void updateDockType();
    void updateDocked();
    void setIsDocked(bool docked);
    void addNextBlock(Block* block);
    void addPreviousBlock(Block* block);
    void removeNextBlock(Block* block);
    void removePreviousBlock(Block* block);
    void clearNextAndPrevious();
    // Drops the links to other blocks without laying anything out again:
    // for a diagram taking all its blocks down at once.
    void forgetLinkedBlocks();
    Block* nextBlock(int i) const;
    Block* previousBlock(int i) const;
    QVector<Block*> nextBlocks() const { return m_nextBlocks; }
    QVector<Block*> previousBlocks() const { return m_previousBlocks; }
    QList<Block*> dockedBlocks();
    Block* firstDockedBlock();

    // Position.
    QPoint customPosition() const { return m_customPosition; }
    bool useCustomPosition() const { return m_useCustomPosition; }
    void setPosition(QPoint position);
    void setCustomPosition(QPoint position);
    void setUseCustomPosition(bool use);
    void updateDockedPositions();
    void updateScenePosition();
    bool wasLayedOut() const { return m_wasLayedOut; }
    void setWasLayedOut(bool laidOut);

    // The lane sets and clears itself.
    LayerLane* lane() const { return m_lane; }
    void setLane(LayerLane* lane) { m_lane = lane; }

    // Parameter rows.
    bool parametersAreVisible() const;
    const QVector<ParameterDetails>& parameterRows() const { return m_rows; }
    void updateParameters();
    void rebuildExposedParameters();
    void addExposedParameter(Parameter* parameter);
    void removeExposedParameter(Parameter* parameter);
    void clearExposedParameters();
    void hoverParameter(int row);
    void clearHoverParameter();
    int hoveredRow() const { return m_hoveredRow; }

    // Ports and wires.
    void createPorts();
    void addPortInternal(Port* port, BlockPort::PortType type);
    void removePortInternal(Port* port, BlockPort::PortType type);
    BlockPort* blockPortForPort(Port* port);
    const QVector<BlockPort*>& allPorts() const { return m_allPorts; }
    const QVector<BlockPort*>& dataInputPorts() const { return m_dataInputs; }
    const QVector<BlockPort*>& dataOutputPorts() const { return m_dataOutputs; }
    BlockPort* genericInputPort() const { return m_genericInput; }
    BlockPort* genericOutputPort() const { return m_genericOutput; }
    void addWire(WireItem* wire);
    void removeWire(WireItem* wire);
    const QVector<WireItem*>& wires() const { return m_wires; }
    // Records taken off the lists stay valid until the scene has rewired
    // the block (wires and the tool may still point at them); the scene
    // calls this once nothing refers to them any more.
    void releaseRetiredPorts();
    int retiredPortCount() const { return m_retiredPorts.size(); }

    // Selection.
    void setIsSelected(bool selected);
    bool isNodeSelected() const { return m_selected; }

    // Hover, forced ports, port selection and hit testing.
    void handleHover(const QPointF& pos);
    void setHovering(bool hovering);
    void forceHover(bool hovering);
    void forceHover(const QPointF& pos);
    void clearHover();
    bool isHovering() const { return m_hovering; }
    void setHoverIsLocked(bool locked);
    BlockPort* hoverPort() const { return m_hoverPort; }
    void setForceShowPorts(BlockForcePorts ports);
    BlockForcePorts forcedPorts() const { return m_forcePorts; }
    void togglePortSelection(BlockPort* port);
    void selectPort(BlockPort* port);
    void deselectPort();
    BlockPort* selectedPort() const { return m_selectedPort; }
    int hitTest(QPointF pos, void** hit, BlockPort* fromPort);

    // Layout (geometry is computed here only).
    void layoutBlock();
    void layoutStandalone();
    void layoutStandaloneExposed();
    void layoutDockedTop();
    void layoutDockedMiddle();
    void layoutDockedBottom();
    void refreshPortCenters();
    QRectF cellRect() const { return m_cellRect; }
    QRect blockRect() const { return m_blockRect; }
    QPainterPath bodyPath() const { return m_bodyPath; }
    QPainterPath leftStripPath() const { return m_leftStripPath; }
    QPainterPath rightStripPath() const { return m_rightStripPath; }
    QPixmap icon() const { return m_icon; }

    // Painting.
    void paintStandalone(QPainter* painter, double levelOfDetail);
    void paintDockedTop(QPainter* painter, double levelOfDetail);
    void paintDockedMiddle(QPainter* painter, double levelOfDetail);
    void paintDockedBottom(QPainter* painter, double levelOfDetail);
    void paintRenderFlag(QPainter* painter);
    void paintMenuButton(QPainter* painter);
    // The body's black outline, over a cyan band inside it while selected.
    void paintOutline(QPainter* painter);
    QBrush fillBrush() const;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void applySelection(bool selected);
    void retirePort(BlockPort* record);
    bool isLayerNode() const;
    bool showsRenderFlag() const;
    void paintDocked(QPainter* painter, double levelOfDetail, int nameTop);
    void paintPortShapes(QPainter* painter, bool inputs, bool outputs, bool parameterShapes);
    void setShape(const QPainterPath& body, const QPainterPath& leftStrip, const QPainterPath& rightStrip,
                  const QRect& blockRect, const QPainterPath& shape, const QRectF& cellRect,
                  const QRectF& bounds);

    int m_dockType = 0;
    Node* m_node = nullptr;
    QVector<Block*> m_nextBlocks;
    QVector<Block*> m_previousBlocks;
    QPixmap m_icon;
    QPoint m_customPosition;
    QRectF m_boundingRect;
    QRectF m_cellRect;
    QRect m_blockRect;
    QPainterPath m_bodyPath;
    QPainterPath m_leftStripPath;
    QPainterPath m_rightStripPath;
    QPainterPath m_shapePath;
    double m_outlineWidth = 2.0;
    bool m_selected = false;
    LayerLane* m_lane = nullptr;
    BlockPort* m_genericInput = nullptr;
    BlockPort* m_genericOutput = nullptr;
    QVector<BlockPort*> m_dataInputs;
    QVector<BlockPort*> m_dataOutputs;
    QVector<BlockPort*> m_allPorts;
    QVector<WireItem*> m_wires;
    BlockPort* m_hoverPort = nullptr;
    BlockPort* m_selectedPort = nullptr;
    bool m_wasLayedOut = false;
    bool m_dockable = true;
    bool m_allowDocking = false;
    bool m_useCustomPosition = false;
    bool m_showParameters = false;
    bool m_docked = false;
    bool m_hovering = false;
    bool m_hoverLocked = false;
    BlockForcePorts m_forcePorts = ForceNone;
    int m_hoveredRow = -1;
    QVector<ParameterDetails> m_rows;
    QVector<BlockPort*> m_retiredPorts;
};

} // namespace krel::standard
