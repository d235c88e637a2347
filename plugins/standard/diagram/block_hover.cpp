// How a block answers the mouse: hover tracking with its help hints, the
// forced ports of a wire drag over a stack, port selection, hit testing
// for the diagram tool and the context menu.

#include "plugins/standard/diagram/block.h"

#include "plugins/standard/diagram/block_menu.h"
#include "studio/core/core.h"
#include "studio/gui/application.h"
#include "studio/core/help_manager.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QLineF>

namespace krel::standard {

namespace {

// The limit is exclusive: with a radius of 6, a point exactly 6 away misses. `pos` must be in the
// same coordinates as the record's centre.
bool blockPortIsNear(const BlockPort* record, const QPointF& pos)
{
    return QLineF(record->center, pos).length() < record->hoverRadius;
}

} // namespace

void Block::handleHover(const QPointF& pos)
{
    // A middle slice has nothing of its own to point at until a wire drag
    // shows its ports.
    if (m_dockType == (DockedAbove | DockedBelow) && m_forcePorts == ForceNone)
        return;
    // Where hover circles overlap, the first record in list order wins. A side covered by a docked
    // neighbour is skipped unless that side is forced to show.
    for (BlockPort* record : qAsConst(m_allPorts)) {
        if (record->isInput && (m_dockType & DockedAbove) && !(m_forcePorts & ForceInputs))
            continue;
        if (!record->isInput && (m_dockType & DockedBelow) && !(m_forcePorts & ForceOutputs))
            continue;
        if (!blockPortIsNear(record, pos))
            continue;
        // Still on the same port: no new hint and no repaint for each mouse move.
        if (record == m_hoverPort)
            return;
        m_hoverPort = record;
        if (record->port)
            setToolTip(record->port->name());
        HelpHint hint;
        hint.options = {HintOption(QStringLiteral("Draw a line to another port"), QList<HintOption::ActionCode> {HintOption::Drag}),
                        HintOption(QStringLiteral("Make port active"), QList<HintOption::ActionCode> {HintOption::LeftClick})};
        core::showHint(hint);
        update();
        return;
    }
    // Leaving a port only resets the tooltip and the highlight; the move hint below appears with
    // the next call.
    if (m_hoverPort) {
        setToolTip(QString());
        m_hoverPort = nullptr;
        update();
        return;
    }
    HelpHint hint;
    hint.options = {HintOption(QStringLiteral("Move block"), QList<HintOption::ActionCode> {HintOption::Drag}),
                    HintOption(QStringLiteral("Move between layers"), QList<HintOption::ActionCode> {HintOption::Ctrl})};
    core::showHint(hint);
}

void Block::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    if (!m_hovering && !m_hoverLocked) {
        m_hovering = true;
        update();
    }
    handleHover(event->pos());
    update();
}

void Block::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    handleHover(event->pos());
}

void Block::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    if (m_hoveredRow != -1) {
        m_hoveredRow = -1;
        update();
    }
    // Runs before `clearHover` because it resets the tooltip when the pointer has left a port,
    // which `clearHover` does not do. It may also show a hint, so the hint is cleared afterwards.
    handleHover(event->pos());
    clearHover();
    core::clearHint();
    update();
}

void Block::setHovering(bool hovering)
{
    // The hovered port is dropped even while hover is locked; the lock protects `m_hovering`
    // alone.
    if (!hovering)
        m_hoverPort = nullptr;
    if (hovering == m_hovering || m_hoverLocked)
        return;
    m_hovering = hovering;
    update();
}

void Block::forceHover(bool hovering)
{
    setHovering(hovering);
}

void Block::forceHover(const QPointF& pos)
{
    handleHover(pos);
}

void Block::clearHover()
{
    m_hoverPort = nullptr;
    if (m_hovering && !m_hoverLocked) {
        m_hovering = false;
        update();
    }
}

void Block::setHoverIsLocked(bool locked)
{
    m_hoverLocked = locked;
}

void Block::setForceShowPorts(BlockForcePorts ports)
{
    // `hitTest` calls this on nearly every path, so an unchanged value must not cost a new layout.
    if (ports == m_forcePorts)
        return;
    m_forcePorts = ports;
    if (ports == ForceNone)
        m_hoverPort = nullptr;
    // A side is visible when it is forced or has no docked neighbour. For a middle slice (dock
    // type 3), `ForceInputs` shows the inputs and keeps the outputs hidden.
    for (BlockPort* record : qAsConst(m_allPorts)) {
        if (record->isInput)
            record->visible = (ports & ForceInputs) || !(m_dockType & DockedAbove);
        else
            record->visible = (ports & ForceOutputs) || !(m_dockType & DockedBelow);
    }
    // A forcing block draws above its neighbours.
    setZValue(ports != ForceNone ? 1.0 : 0.0);
    layoutBlock();
    update();
}

// Selecting the selected port again clears it. Null clears any selection and does nothing when
// there is none.
void Block::togglePortSelection(BlockPort* port)
{
    if (port != m_selectedPort)
        m_selectedPort = port;
    else if (port)
        m_selectedPort = nullptr;
    else
        return;
    update();
}

void Block::selectPort(BlockPort* port)
{
    if (port == m_selectedPort)
        return;
    m_selectedPort = port;
    update();
}

void Block::deselectPort()
{
    if (!m_selectedPort)
        return;
    m_selectedPort = nullptr;
    update();
}

// The order of the tests sets the priority where areas overlap. `hit` may be null; otherwise it
// receives a `BlockPort` for the two port results and the `Node` for the render flag and menu
// button, and stays unwritten for the body and for a miss. The call also changes state: it forces
// ports to show or hide and moves the row highlight.
int Block::hitTest(QPointF pos, void** hit, BlockPort* fromPort)
{
    // Rows, strips and the cell are tested with the rounded point, so 10.6 counts as 11; ports use
    // the exact distance.
    const QPoint point(qRound(pos.x()), qRound(pos.y()));
    auto setHit = [hit](void* value) {
        if (hit)
            *hit = value;
    };

    if (fromPort && fromPort->block == this && fromPort->visible && blockPortIsNear(fromPort, pos)) {
        clearHoverParameter();
        setHit(fromPort);
        setForceShowPorts(ForceNone);
        return HitOriginPort;
    }

    if (fromPort && fromPort->type == BlockPort::ParameterPort) {
        for (int i = 0; i < m_rows.size(); ++i) {
            const ParameterDetails& row = m_rows.at(i);
            if (!row.rect.contains(point))
                continue;
            BlockPort* candidate = nullptr;
            if (fromPort->isInput && row.outputPort)
                candidate = row.outputPort;
            else if (row.inputPort)
                candidate = row.inputPort;
            if (!candidate)
                continue;
            // Compared by port id, so a row standing for the wire's own port counts as the origin
            // even when its record is a different object.
            if (candidate->port && fromPort->port && candidate->port->uniqueId() == fromPort->port->uniqueId()) {
                clearHoverParameter();
                setHit(candidate);
                return HitOriginPort;
            }
            hoverParameter(i);
            setHit(candidate);
            return HitPort;
        }
        // No row took the wire, so the highlight goes and the remaining areas are still tested.
        clearHoverParameter();
    }

    if (showsRenderFlag() && m_leftStripPath.contains(point)) {
        setHit(m_node);
        setForceShowPorts(ForceNone);
        return HitRenderFlag;
    }

    if (m_hovering && m_rightStripPath.contains(point)) {
        setHit(m_node);
        return HitMenuButton;
    }

    if (!fromPort) {
        for (BlockPort* record : qAsConst(m_allPorts)) {
            if (record->visible && blockPortIsNear(record, pos)) {
                setHit(record);
                setForceShowPorts(ForceNone);
                return HitPort;
            }
        }
    } else {
        // A wire gets no data port or body hit on the block it started from; its origin port was
        // already tested above.
        if (fromPort->block == this)
            return HitNone;
        // Only the opposite direction is searched: a wire from an output looks at the inputs, and
        // a hit keeps that side forced visible.
        const bool fromOutput = !fromPort->isInput;
        for (BlockPort* record : fromOutput ? m_dataInputs : m_dataOutputs) {
            if (record->visible && blockPortIsNear(record, pos)) {
                setHit(record);
                setForceShowPorts(fromOutput ? ForceInputs : ForceOutputs);
                return HitPort;
            }
        }
        setForceShowPorts(ForceNone);
    }

    if (m_cellRect.contains(point)) {
        if (fromPort && fromPort->type == BlockPort::DataPort && fromPort->visible) {
            // A block with a single fitting data port takes the wire
            // anywhere over its cell.
            if (!fromPort->isInput && m_dataInputs.size() == 1) {
                // This also reaches a docked slice whose input is hidden: the distance test above
                // skips invisible records, while here the port is handed out and forced to show.
                setHit(m_dataInputs.first());
                setForceShowPorts(ForceInputs);
                return HitPort;
            }
            if (fromPort->isInput && m_dataOutputs.size() == 1) {
                setHit(m_dataOutputs.first());
                setForceShowPorts(ForceOutputs);
                return HitPort;
            }
        }
        setForceShowPorts(ForceNone);
        return HitBody;
    }
    setForceShowPorts(ForceNone);
    return HitNone;
}

void Block::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    BlockMenu menu(this, event->widget());
    // The lock keeps `m_hovering` set if the pointer leaves the block while the menu is open.
    setHoverIsLocked(true);
    menu.exec(event->screenPos());
    // After "Delete" the block may be gone: nothing of it is touched.
    if (menu.deleteTriggered())
        return;
    // Unlocking comes first, since `clearHover` leaves `m_hovering` alone while the lock is on.
    setHoverIsLocked(false);
    clearHover();
}

} // namespace krel::standard
