/*
 * Keeps one diagram item in step with one graph node. Node events enter through receiveEvent and
 * change flags, port records, parameter rows or the place; what the block changes itself goes back
 * into node variables, and equality tests stop the resulting events. Links to neighbouring blocks
 * decide how blocks dock into stacks, and a change of dock type passes from block to block until
 * none differs. The block owns its port records but not its wires or neighbours; a record removed
 * inside a scene is parked until releaseRetiredPorts, as wires may still point at it.
 */
#include "plugins/standard/diagram/block.h"

#include "plugins/standard/diagram/diagram_scene.h"
#include "plugins/standard/diagram/layer_lane.h"
#include "plugins/standard/diagram/wire_item.h"
#include "studio/core/core.h"
#include "studio/core/icon_factory.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/parameters/event_code.h"

#include <QPixmapCache>

namespace krel::standard {

// The layout state lives in node variables under these keys, and receiveEvent tells changes apart
// by the same keys.
const QByteArray Block::NodeIsDocked = QByteArrayLiteral("krel.diagram.node.isDocked");
const QByteArray Block::UserAllowDocking = QByteArrayLiteral("krel.diagram.node.allowDocking");
const QByteArray Block::NodePosition = QByteArrayLiteral("krel.diagram.node.position");
const QByteArray Block::NodeShowParams = QByteArrayLiteral("krel.diagram.node.showParams");
const QByteArray Block::NodeIsCustomLayout = QByteArrayLiteral("krel.diagram.node.isCustomLayout");

namespace {

// A block's icon, read and scaled once per node type and then shared:
// opening or undoing the removal of thousands of layers builds a block for
// each node, and reading the image file and scaling it smoothly every time
// was a large part of that. The pixmap cache may drop an entry; it is then
// read again.
QPixmap blockIcon(const QByteArray& nodeType)
{
    const QString key = QStringLiteral("krel.diagram.block.icon:") + QString::fromLatin1(nodeType);
    QPixmap icon;
    if (!QPixmapCache::find(key, &icon)) {
        icon = createPixmapIcon(nodeType, QSize(24, 24));
        // A null icon is not stored, so the next block of that type tries again.
        if (!icon.isNull())
            QPixmapCache::insert(key, icon);
    }
    return icon;
}

// A variable read as a point: anything that does not convert stands at
// the origin.
QPoint blockPointFromVariant(const QVariant& value)
{
    if (value.canConvert<QPoint>())
        return value.toPoint();
    return QPoint();
}

} // namespace

Block::Block(Node* node) : m_node(node)
{
    setAcceptHoverEvents(true);
    setAcceptDrops(true);
    // Stays hidden until setWasLayedOut reports that the block has a place.
    setVisible(false);

    // The start value of the dockable flag; whether the block really docks
    // is decided below.
    m_node->setVariable(NodeIsDocked, true);
    m_allowDocking = m_node->variable(UserAllowDocking, true).toBool();

    // Registered after the variable write above, so that write does not reach receiveEvent on a
    // half-built block.
    m_node->addEventListener(this, QByteArrayLiteral("Block"));
    applySelection(m_node->isSelected());

    updateDockable();
    m_docked = m_node->variable(NodeIsDocked, true).toBool();
    m_useCustomPosition = m_node->variable(NodeIsCustomLayout, false).toBool();
    if (m_useCustomPosition) {
        m_customPosition = blockPointFromVariant(m_node->variable(NodePosition));
        // Moves the item directly; setPosition would write the value just read back into the node.
        setPos(m_customPosition);
    }

    createPorts();

    if (IconFactory* icons = core::icons())
        if (icons->containsIcon(m_node->nodeType()))
            m_icon = blockIcon(m_node->nodeType());

    if (parametersAreVisible()) {
        m_showParameters = true;
        // Qt requires this call before an item's bounding rectangle changes, or the scene's index
        // goes stale.
        prepareGeometryChange();
        rebuildExposedParameters();
        updateDockType();
        layoutBlock();
        updateScenePosition();
    } else {
        rebuildExposedParameters();
        layoutBlock();
    }
}

Block::~Block()
{
    // Neighbours drop their links first, while this block is still whole, because each of them
    // updates its dock type in response. The node is used further down, so it must outlive the
    // block.
    for (Block* previous : qAsConst(m_previousBlocks))
        previous->removeNextBlock(this);
    for (Block* next : qAsConst(m_nextBlocks))
        next->removePreviousBlock(this);
    m_node->removeEventListener(this);
    m_hoverPort = nullptr;
    m_selectedPort = nullptr;
    qDeleteAll(m_allPorts);
    qDeleteAll(m_retiredPorts);
    delete m_genericInput;
    delete m_genericOutput;
}

bool Block::containsNode(Node* node)
{
    return node && node == m_node;
}

DiagramScene* Block::diagram() const
{
    // Null while the block is in no diagram scene, which other methods use as the test for having
    // wires to look after.
    return dynamic_cast<DiagramScene*>(scene());
}

// ---- Selection ----

void Block::setIsSelected(bool selected)
{
    applySelection(selected);
}

void Block::applySelection(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setZValue(selected ? 1.0 : 0.0);
    update(m_boundingRect);
}

// ---- Docking ----

bool Block::isDocked() const
{
    // The stored flag is kept apart from the two other conditions, so a block that opens its
    // parameter rows leaves the stack and can return to it once they close.
    return m_dockable && !m_showParameters && m_docked;
}

void Block::updateDockable()
{
    // A block can sit in a stack only as a plain link of a chain: one data input, one data output.
    // The later first() calls rely on these counts, as first() on an empty vector is not allowed.
    bool dockable = m_allowDocking && !(m_node->attributes() & Node::NotNestable)
                    && m_node->dataInputCount() == 1 && m_node->dataOutputCount() == 1;
    if (dockable) {
        const QVector<Port*> inputs = m_node->dataInputPorts();
        dockable = !inputs.first()->allowMultiple();
    }
    if (dockable) {
        Node* upstream = m_node->previousNode(0);
        dockable = upstream && upstream->layer() == m_node->layer();
    }
    // An output feeding two nodes counts 2 and prevents docking, while an unconnected one counts 0
    // and can end a stack.
    if (dockable)
        dockable = m_node->dataOutputPorts().first()->connectionCount() < 2;
    if (dockable == m_dockable)
        return;
    m_dockable = dockable;
    updateDockType();
}

void Block::updateDockType()
{
    // The type is a pair of bits. In a stack of three docked blocks in one lane the top gets
    // DockedBelow, the middle both, and the bottom DockedAbove. Both blocks of a joint must be
    // docked and share the lane.
    int type = 0;
    if (isDocked()) {
        Block* previous = previousBlock(0);
        if (previous && previous->isDocked() && previous->lane() == m_lane)
            type |= DockedAbove;
        Block* next = nextBlock(0);
        if (next && next->isDocked() && next->lane() == m_lane)
            type |= DockedBelow;
    }
    // This early return ends the exchange between neighbours, which would otherwise call each
    // other without end.
    if (type == m_dockType)
        return;
    m_dockType = type;
    // Docking hides the touching ends; only forced ports bring them back.
    for (BlockPort* record : qAsConst(m_allPorts)) {
        if (record->isInput && (type & DockedAbove))
            record->visible = false;
        if (!record->isInput && (type & DockedBelow))
            record->visible = false;
    }
    // Iterates over a copy, since updating a neighbour can lead back into this block; Qt shares
    // the data, so the copy is cheap.
    const QVector<Block*> previous = m_previousBlocks;
    for (Block* block : previous)
        block->updateDocked();
    const QVector<Block*> next = m_nextBlocks;
    for (Block* block : next)
        block->updateDocked();
}

void Block::updateDocked()
{
    updateDockType();
    layoutBlock();
}

void Block::setIsDocked(bool docked)
{
    if (docked == m_docked)
        return;
    // Set before the variable is written: the write raises an event that calls this method again,
    // and the test above then returns.
    m_docked = docked;
    m_node->setVariable(NodeIsDocked, docked);
    updateDocked();
    if (!m_dockable) {
        Block* next = nextBlock(0);
        if (next && next->useCustomPosition()) {
            next->setUseCustomPosition(true);
            next->setPosition(QPoint(m_customPosition.x(), m_customPosition.y() + 60));
            if (next->lane())
                next->lane()->blockPositionUpdated(next);
            if (next->isDocked())
                next->updateDockedPositions();
        }
        return;
    }
    if (nextBlock(0))
        setUseCustomPosition(false);
    if (m_lane) {
        updateDockedPositions();
        m_lane->layoutBlocks();
    }
}

void Block::addNextBlock(Block* block)
{
    // Links one side only; the other block needs addPreviousBlock in turn. Null and duplicates are
    // ignored, which keeps each neighbour listed once.
    if (!block || m_nextBlocks.contains(block))
        return;
    m_nextBlocks.append(block);
    updateDocked();
    const int step = int(m_cellRect.height());
    for (Block* next : qAsConst(m_nextBlocks))
        if (next->isDocked() && !next->useCustomPosition())
            next->setPosition(QPoint(m_customPosition.x(), m_customPosition.y() + step));
}

void Block::addPreviousBlock(Block* block)
{
    if (!block || m_previousBlocks.contains(block))
        return;
    m_previousBlocks.append(block);
    updateDocked();
    const QVector<Block*> next = m_nextBlocks;
    for (Block* b : next) {
        if (b->isDocked() && !b->useCustomPosition()) {
            // A docked follower without a custom place makes this block give up its own, before
            // the stack is positioned again from its top.
            setUseCustomPosition(false);
            b->updateDockedPositions();
        }
    }
}

void Block::removeNextBlock(Block* block)
{
    m_nextBlocks.removeOne(block);
    updateDocked();
}

void Block::removePreviousBlock(Block* block)
{
    m_previousBlocks.removeOne(block);
    updateDocked();
}

void Block::forgetLinkedBlocks()
{
    // The neighbours are not told, so they may already be gone; the destructor then finds no links
    // to follow. Neighbours that live on still list this block and must forget it as well.
    m_previousBlocks.clear();
    m_nextBlocks.clear();
}

void Block::clearNextAndPrevious()
{
    const QVector<Block*> previous = m_previousBlocks;
    for (Block* block : previous) {
        block->m_nextBlocks.removeOne(this);
        block->updateDocked();
    }
    const QVector<Block*> next = m_nextBlocks;
    for (Block* block : next) {
        block->m_previousBlocks.removeOne(this);
        block->updateDocked();
    }
    updateDocked();
}

Block* Block::nextBlock(int i) const
{
    // An index outside the list gives null, which the stack walks below take as the end.
    return i >= 0 && i < m_nextBlocks.size() ? m_nextBlocks.at(i) : nullptr;
}

Block* Block::previousBlock(int i) const
{
    return i >= 0 && i < m_previousBlocks.size() ? m_previousBlocks.at(i) : nullptr;
}

// Lists the stack from top to bottom: called on B in a stack of A, B and C, it gives A, B, C. A
// block that cannot dock stands alone. The contains tests stop a walk that meets a block twice.
QList<Block*> Block::dockedBlocks()
{
    QList<Block*> stack;
    stack.append(this);
    if (!m_dockable)
        return stack;
    for (Block* b = previousBlock(0); b && b->isDocked() && !stack.contains(b); b = b->previousBlock(0))
        stack.prepend(b);
    for (Block* b = nextBlock(0); b && b->isDocked() && !stack.contains(b); b = b->nextBlock(0))
        stack.append(b);
    return stack;
}

Block* Block::firstDockedBlock()
{
    if (!isDocked())
        return this;
    Block* top = this;
    QList<Block*> seen {this};
    for (Block* b = previousBlock(0); b && b->isDocked() && !seen.contains(b); b = b->previousBlock(0)) {
        top = b;
        seen.append(b);
    }
    return top;
}

// ---- Positions ----

void Block::setPosition(QPoint position)
{
    // The stored place can already read `position` while the item stands
    // elsewhere: a write of the node's variable (an undo putting it back)
    // changes the stored place and leaves the item to the lane.
    if (position == m_customPosition && pos() == QPointF(position))
        return;
    // Stored before the variable is written, so the event raised by that write finds nothing new.
    m_customPosition = position;
    setPos(position);
    m_node->setVariable(NodePosition, position);
    updateScenePosition();
}

void Block::setUseCustomPosition(bool use)
{
    if (use == m_useCustomPosition)
        return;
    m_useCustomPosition = use;
    m_node->setVariable(NodeIsCustomLayout, use);
    if (m_lane) {
        m_lane->layoutBlocks();
        m_lane->markDirty();
    }
}

void Block::setCustomPosition(QPoint position)
{
    // The flag comes first because turning it on lays out the lane; the position written
    // afterwards is not overwritten by that layout.
    setUseCustomPosition(true);
    setPosition(position);
    if (m_lane)
        m_lane->blockPositionUpdated(this);
    if (isDocked())
        updateDockedPositions();
}

void Block::updateDockedPositions()
{
    Block* top = this;
    if (m_dockable && !m_showParameters) {
        // A stack never loops back on itself in an acyclic graph; the seen
        // list only guards against a broken link set.
        QList<Block*> seen;
        for (Block* current = this; current->isDocked() && !seen.contains(current);) {
            seen.append(current);
            top = current;
            Block* previous = current->previousBlock(0);
            if (!previous || !previous->isDockable() || previous->m_showParameters)
                break;
            current = previous;
        }
    }
    const QPoint origin = top->customPosition();
    // The top keeps its place and the others follow with one unit between cells. With the top at
    // (100, 40) and cell heights 30, 24 and 24, the second block lands at y = 40 + 31 = 71 and the
    // third at 40 + 56 = 96.
    double offset = top->cellRect().height() + 1.0;
    QList<Block*> seen {top};
    for (Block* b = top->nextBlock(0); b && b->isDocked() && !seen.contains(b); b = b->nextBlock(0)) {
        seen.append(b);
        b->setPosition(QPoint(origin.x(), origin.y() + int(offset)));
        offset += b->cellRect().height() + 1.0;
    }
}

void Block::updateScenePosition()
{
    // The records cache their scene coordinates, so they are refreshed before the wires are
    // updated. The generic pair is not in m_allPorts and needs its own loop.
    for (BlockPort* record : qAsConst(m_allPorts))
        record->scenePosition = mapToScene(record->center);
    for (BlockPort* record : {m_genericInput, m_genericOutput})
        if (record)
            record->scenePosition = mapToScene(record->center);
    const QVector<WireItem*> wires = m_wires;
    for (WireItem* wire : wires)
        wire->updatePorts();
}

void Block::setWasLayedOut(bool laidOut)
{
    m_wasLayedOut = laidOut;
    setVisible(laidOut);
}

// ---- Parameter rows ----

bool Block::parametersAreVisible() const
{
    // A stored choice wins even when it is false; without one, only parameter nodes show their
    // rows.
    if (m_node->hasVariable(NodeShowParams))
        return m_node->variable(NodeShowParams).toBool();
    return (m_node->attributes() & Node::ParameterNodeAttribute) != 0;
}

void Block::updateParameters()
{
    prepareGeometryChange();
    if (m_showParameters)
        rebuildExposedParameters();
    else
        clearExposedParameters();
    // Showing or hiding rows changes whether the block counts as docked, so its neighbours may
    // need updating too.
    updateDocked();
    updateScenePosition();
}

void Block::rebuildExposedParameters()
{
    if (!m_rows.isEmpty())
        clearExposedParameters();
    if (!parametersAreVisible())
        return;
    // The port records come before the rows, because addExposedParameter looks among them for each
    // row's input and output.
    const QVector<Port*> ports = m_node->parameterPorts();
    for (Port* port : ports)
        addPortInternal(port, BlockPort::ParameterPort);
    const QVector<Parameter*> exposed = m_node->exposedParameters();
    for (Parameter* parameter : exposed)
        addExposedParameter(parameter);
    // New records have replaced the old ones, so the wires must be attached again.
    if (DiagramScene* scene = diagram())
        scene->rewireBlock(this, true);
    update();
}

void Block::addExposedParameter(Parameter* parameter)
{
    if (!parameter)
        return;
    ParameterDetails row;
    row.id = parameter->id();
    row.label = m_node->parameterData(row.id, Parameter::NameRole).toString();
    for (BlockPort* record : qAsConst(m_allPorts)) {
        if (record->type != BlockPort::ParameterPort || !record->port || record->port->id() != row.id)
            continue;
        if (record->isInput)
            row.inputPort = record;
        else
            row.outputPort = record;
    }
    m_rows.append(row);
}

void Block::removeExposedParameter(Parameter* parameter)
{
    if (!parameter)
        return;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id != parameter->id())
            continue;
        // The records are compared, never read: their node ports may be
        // gone already.
        const ParameterDetails row = m_rows.at(i);
        m_rows.remove(i);
        for (BlockPort* record : {row.inputPort, row.outputPort})
            if (record && m_allPorts.contains(record))
                retirePort(record);
        if (m_hoveredRow >= m_rows.size())
            m_hoveredRow = -1;
        return;
    }
}

void Block::clearExposedParameters()
{
    // The rows are emptied first and worked from a copy, since retirePort itself walks m_rows.
    const QVector<ParameterDetails> rows = m_rows;
    m_rows.clear();
    m_hoveredRow = -1;
    for (const ParameterDetails& row : rows)
        for (BlockPort* record : {row.inputPort, row.outputPort})
            if (record && m_allPorts.contains(record))
                retirePort(record);
    if (DiagramScene* scene = diagram())
        scene->rewireBlock(this, true);
    layoutBlock();
}

void Block::hoverParameter(int row)
{
    if (row == m_hoveredRow)
        return;
    m_hoveredRow = row;
    update();
}

void Block::clearHoverParameter()
{
    hoverParameter(-1);
}

// ---- Ports and wires ----

void Block::createPorts()
{
    // These two records belong to no node port. blockPortForPort returns them for parameter ports
    // that have no record, so a wire can still end at the block while its row is hidden. They stay
    // out of m_allPorts, which is why the destructor deletes them separately.
    m_genericInput = new BlockPort(this);
    m_genericInput->isInput = true;
    m_genericInput->type = BlockPort::ParameterPort;
    m_genericOutput = new BlockPort(this);
    m_genericOutput->isInput = false;
    m_genericOutput->type = BlockPort::ParameterPort;
    const QVector<Port*> ports = m_node->dataPorts();
    for (Port* port : ports)
        addPortInternal(port, BlockPort::DataPort);
}

void Block::addPortInternal(Port* port, BlockPort::PortType type)
{
    if (!port)
        return;
    auto* record = new BlockPort(this, port, type);
    record->radius = 5;
    m_allPorts.append(record);
    if (type == BlockPort::DataPort)
        (record->isInput ? m_dataInputs : m_dataOutputs).append(record);
}

void Block::removePortInternal(Port* port, BlockPort::PortType type)
{
    Q_UNUSED(type)
    for (BlockPort* record : qAsConst(m_allPorts)) {
        // Only the address is compared, so the port may already be gone and the type does not
        // matter.
        if (record->port == port) {
            retirePort(record);
            return;
        }
    }
}

void Block::retirePort(BlockPort* record)
{
    m_allPorts.removeOne(record);
    m_dataInputs.removeOne(record);
    m_dataOutputs.removeOne(record);
    if (m_hoverPort == record) {
        m_hoverPort = nullptr;
        setToolTip(QString());
    }
    if (m_selectedPort == record)
        m_selectedPort = nullptr;
    // A row keeps no pointer to a record that is no longer drawn or hit.
    for (ParameterDetails& row : m_rows) {
        if (row.inputPort == record)
            row.inputPort = nullptr;
        if (row.outputPort == record)
            row.outputPort = nullptr;
    }
    // Outside a scene no wire or tool can point at the record.
    if (diagram())
        m_retiredPorts.append(record);
    else
        delete record;
}

void Block::releaseRetiredPorts()
{
    // Call this only once no wire or tool holds a retired record, as those pointers dangle
    // afterwards.
    qDeleteAll(m_retiredPorts);
    m_retiredPorts.clear();
}

BlockPort* Block::blockPortForPort(Port* port)
{
    if (!port)
        return nullptr;
    for (BlockPort* record : qAsConst(m_allPorts))
        if (record->port == port)
            return record;
    // Raster and graphic ports need a record of their own, so a missing one gives null; other
    // types fall back to the generic record of their direction.
    if (port->dataType() == DataRaster || port->dataType() == DataGraphic)
        return nullptr;
    return port->isInput() ? m_genericInput : m_genericOutput;
}

void Block::addWire(WireItem* wire)
{
    // The block keeps plain pointers and does not delete wires, so a wire has to be taken out with
    // removeWire before it goes away.
    m_wires.append(wire);
}

void Block::removeWire(WireItem* wire)
{
    m_wires.removeAll(wire);
}

// ---- Node events ----

void Block::receiveEvent(int event, void* sender, void* a, void* b)
{
    // What `a` points at depends on the event: a port, a parameter, or the variable's key for
    // VariableChanged.
    Q_UNUSED(sender)
    Q_UNUSED(b)
    switch (event) {
    case DataPortAdded:
        addPortInternal(static_cast<Port*>(a), BlockPort::DataPort);
        layoutBlock();
        update(m_boundingRect);
        return;
    case DataPortRemoved:
        removePortInternal(static_cast<Port*>(a), BlockPort::DataPort);
        layoutBlock();
        update(m_boundingRect);
        return;
    case ParameterPortAdded:
        addPortInternal(static_cast<Port*>(a), BlockPort::ParameterPort);
        layoutBlock();
        return;
    case ParameterPortRemoved:
        removePortInternal(static_cast<Port*>(a), BlockPort::ParameterPort);
        layoutBlock();
        return;
    case EnabledChanged:
    case RenderChannelsChanged:
    case NameChanged:
        update(m_boundingRect);
        return;
    case PortsConnected:
    case PortsDisconnected:
        updateDockable();
        return;
    case ParameterExposed:
        prepareGeometryChange();
        addExposedParameter(static_cast<Parameter*>(a));
        // Re-enters through the variable event, which rebuilds every row.
        m_node->setVariable(NodeShowParams, true);
        layoutBlock();
        return;
    case ParameterConcealed:
        prepareGeometryChange();
        removeExposedParameter(static_cast<Parameter*>(a));
        layoutBlock();
        return;
    case NodeSelected:
        applySelection(true);
        update(m_boundingRect);
        return;
    case NodeDeselected:
        applySelection(false);
        return;
    case VariableChanged:
        break;
    default:
        return;
    }

    if (!a)
        return;
    // Copied, because the branches below can write variables and raise further events of their
    // own.
    const QByteArray key = *static_cast<QByteArray*>(a);
    if (key == NodeIsDocked) {
        setIsDocked(m_node->variable(NodeIsDocked).toBool());
    } else if (key == UserAllowDocking) {
        m_allowDocking = m_node->variable(UserAllowDocking).toBool();
        updateDockable();
        if (m_docked)
            updateDockedPositions();
    } else if (key == NodeShowParams) {
        m_showParameters = m_node->variable(NodeShowParams).toBool();
        updateParameters();
    } else if (key == NodePosition) {
        const QPoint stored = blockPointFromVariant(m_node->variable(NodePosition));
        // The block's own write (setPosition, once per block and move event
        // of a drag) leaves its place as stored and its shape as it is: the
        // shape is rebuilt only for a place written from outside, while the
        // lane looks again either way.
        if (stored == m_customPosition) {
            if (m_lane)
                m_lane->markDirty();
            return;
        }
        m_customPosition = stored;
        layoutBlock();
    } else if (key == NodeIsCustomLayout) {
        setUseCustomPosition(m_node->variable(NodeIsCustomLayout).toBool());
        // The setter returns early when the flag already matches, so the lane is laid out here in
        // that case too.
        if (m_lane)
            m_lane->layoutBlocks();
    }
}

// ---- Drag and drop: accepted, handled by the canvas ----

void Block::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    // Qt delivers these four events only because the constructor calls setAcceptDrops(true); the
    // empty bodies leave the block itself unchanged by a drag.
    Q_UNUSED(event)
}

void Block::dragLeaveEvent(QGraphicsSceneDragDropEvent* event)
{
    Q_UNUSED(event)
}

void Block::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    Q_UNUSED(event)
}

void Block::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    Q_UNUSED(event)
}

} // namespace krel::standard
