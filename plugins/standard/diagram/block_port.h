#pragma once
// The connection points a block draws and the parameter rows it lists.
// Both are plain value holders: the block creates, places, paints and
// hit-tests them; wires and the diagram tool only read them.
//
// Threading: GUI thread only, like the block that owns them.

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QString>

namespace krel {
class Port;
} // namespace krel

namespace krel::standard {

class Block;

class BlockPort
{
public:
    enum PortType : int { ParameterPort = 0, DataPort = 1 };

    // A stray record: no block, yellow so that it shows up if ever drawn.
    BlockPort();
    // One of the block's two generic parameter ends (no node port), grey.
    explicit BlockPort(Block* block);
    // A record for a node port; it takes the port's colour once, here.
    BlockPort(Block* block, Port* port, PortType type);

    // Where wires attach, in scene coordinates.
    QPointF stagePointPosition() const { return scenePosition; }
    // Two docked neighbours touch, so a wire between them is not drawn.
    bool blockIsDocked() const;

    Block* block = nullptr;
    QPointF center;
    QPointF scenePosition;
    QColor color = Qt::yellow;
    bool isInput = false;
    bool visible = true;
    int radius = 5;
    int hoverRadius = 9;
    PortType type = ParameterPort;
    Port* port = nullptr;
};

// One parameter row of a block; the block owns the records it points to.
struct ParameterDetails
{
    quint32 id = 0;
    QString label;
    QRect rect;
    BlockPort* inputPort = nullptr;
    BlockPort* outputPort = nullptr;
};

} // namespace krel::standard
