/*
 * Fills in the records of a block's connection points and answers whether the owning block is
 * docked. Direction and colour are copied from the node port at construction; a record without an
 * owner counts as not docked.
 */
#include "plugins/standard/diagram/block_port.h"

#include "plugins/standard/diagram/block.h"
#include "studio/graph/port.h"

namespace krel::standard {

BlockPort::BlockPort() = default;

BlockPort::BlockPort(Block* owner) : block(owner), color(Qt::gray) {}

BlockPort::BlockPort(Block* owner, Port* nodePort, PortType portType)
    : block(owner), type(portType), port(nodePort)
{
    if (port) {
        isInput = port->isInput();
        color = QColor(port->color());
    }
}

bool BlockPort::blockIsDocked() const
{
    return block && block->isDocked();
}

} // namespace krel::standard
