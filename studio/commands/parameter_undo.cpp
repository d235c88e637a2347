/*
 * Records edits of parameter values on one node or on several and plays them back in both
 * directions. A record has to be built before the edit, since its constructor copies the current
 * values, and closed with endCapture() afterwards, which swaps that full copy for the old and new
 * values of the changed parameters alone. From then on undo() and redo() resolve the stored
 * addresses and write one side or the other. Both record types share the comparing and restoring
 * helpers; the one for several nodes keeps its values in hashes keyed by node id.
 */
#include "studio/commands/parameter_undo.h"

#include "studio/graph/node.h"
#include "studio/parameters/parameter.h"
#include "studio/parameters/stored_variant.h"

namespace krel {

namespace {

const QString kParameterChangeName = QStringLiteral("Parameter Change");

// Gives 0 for an id the node has no parameter for, because the parameter itself does the
// measuring.
int valueMemory(Node* node, unsigned int id, const QVariant& value)
{
    krel::Parameter* parameter = node->parameter(id);
    return parameter ? int(parameter->valueMemoryUsage(value)) : 0;
}

// Splits the captured values against the node's current ones into the
// changed parameters' old and new values.
void compareValues(Node* node, const ParameterUndo::Values& captured, ParameterUndo::Values& before,
                   ParameterUndo::Values& after, qint32& memory)
{
    const ParameterUndo::Values current = node->parameterValues();
    // Walks the parameters the node has now. With captured {1: 5, 2: 7} and current {1: 5, 2: 9},
    // id 1 is skipped, before gets {2: 7} and after gets {2: 9}.
    for (auto it = current.constBegin(); it != current.constEnd(); ++it) {
        // An id missing from the capture yields an invalid QVariant, which then stands as its old
        // value.
        const QVariant old = captured.value(it.key());
        if (old == it.value())
            continue;
        before.insert(it.key(), old);
        after.insert(it.key(), it.value());
        // The record keeps both sides, so both are counted: sizes of 16 and 24 add 40.
        memory += valueMemory(node, it.key(), it.value()) + valueMemory(node, it.key(), old);
    }
}

// Sets the values through the node (its own reactions and events run as for
// any edit), then puts back the numbers' captured types: a decimal kind
// stores what it is given as a double, so a whole number that was held as
// an integer would come back as the equal double and change the record.
void restoreValues(Node* node, const ParameterUndo::Values& values)
{
    node->setParameterValues(values);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (Parameter* parameter = node->parameter(it.key()))
            parameter->restoreNumberType(it.value());
}

// The node's unique id as the last element of its address names it.
QUuid addressedId(const GraphAddress& address)
{
    // last() needs a non-empty list, so an empty address gives the null id instead.
    return address.isEmpty() ? QUuid() : address.nodes().last().id;
}

} // namespace

// ---- one node --------------------------------------------------------------

ParameterUndo::ParameterUndo() : Undo(kParameterChangeName, Parameter) {}

// With a null node the address stays empty and m_node null, so endCapture() returns at once.
ParameterUndo::ParameterUndo(Node* node) : Undo(kParameterChangeName, Parameter), m_node(node)
{
    if (!node)
        return;
    m_address = node->address();
    m_before = node->parameterValues();
}

ParameterUndo::~ParameterUndo() = default;

void ParameterUndo::endCapture()
{
    if (!m_node)
        return;
    // The pointer only marks the capture as open. Clearing it makes a second call return early; by
    // then m_before holds changed values alone, and comparing again would take unchanged
    // parameters for ones without an old value.
    m_node = nullptr;
    // Found again by address rather than through the pointer: the node may
    // have been removed or deleted while the edit ran.
    Values before;
    Values after;
    m_valueMemory = 0;
    if (Node* node = m_address.toNode())
        compareValues(node, m_before, before, after, m_valueMemory);
    // If the address did not resolve, both hashes are empty here and isEmpty() turns true.
    m_before = before;
    m_after = after;
}

void ParameterUndo::undo()
{
    if (Node* node = m_address.toNode())
        restoreValues(node, m_before);
}

void ParameterUndo::redo()
{
    if (Node* node = m_address.toNode())
        restoreValues(node, m_after);
}

bool ParameterUndo::isEmpty() const
{
    // Until endCapture() has run this looks at the full capture, so it tells whether anything
    // changed only after that call.
    return m_before.isEmpty();
}

int ParameterUndo::memoryUsage() const
{
    return 56 + int(m_address.memoryUsage()) + m_valueMemory;
}

void ParameterUndo::readFromStream(QDataStream& stream)
{
    Undo::readFromStream(stream);
    GraphAddress address;
    Values before;
    Values after;
    qint32 memory = 0;
    stream >> address;
    readStoredValueHash(stream, before);
    readStoredValueHash(stream, after);
    stream >> memory;
    // All fields are read into locals first, so a failed stream leaves the members below as they
    // were.
    if (stream.status() != QDataStream::Ok)
        return;
    m_address = address;
    m_before = before;
    m_after = after;
    m_valueMemory = memory;
}

void ParameterUndo::writeToStream(QDataStream& stream)
{
    Undo::writeToStream(stream);
    stream << m_address << m_before << m_after << m_valueMemory;
}

// ---- several nodes -----------------------------------------------------

ParameterUndoMulti::ParameterUndoMulti() : Undo(kParameterChangeName, ParameterMulti) {}

ParameterUndoMulti::ParameterUndoMulti(const QList<Node*>& nodes) : Undo(kParameterChangeName, ParameterMulti)
{
    for (Node* node : nodes) {
        if (!node)
            continue;
        m_nodes.append(node);
        m_addresses.append(node->address());
        m_before.insert(node->uniqueId(), node->parameterValues());
    }
}

ParameterUndoMulti::~ParameterUndoMulti() = default;

void ParameterUndoMulti::endCapture()
{
    if (m_nodes.isEmpty())
        return;
    m_nodes.clear();
    QHash<QUuid, Values> before;
    QHash<QUuid, Values> after;
    m_valueMemory = 0;
    for (const GraphAddress& address : qAsConst(m_addresses)) {
        // The id is taken from the address because the node may no longer resolve. It must equal
        // the node's uniqueId(), the key undo() and redo() look up.
        const QUuid id = addressedId(address);
        Values changedBefore;
        Values changedAfter;
        if (Node* node = address.toNode())
            compareValues(node, m_before.value(node->uniqueId()), changedBefore, changedAfter, m_valueMemory);
        // Entered even when nothing changed, so that the full capture of that node is not carried
        // on.
        before.insert(id, changedBefore);
        after.insert(id, changedAfter);
    }
    m_before = before;
    m_after = after;
}

void ParameterUndoMulti::undo()
{
    for (const GraphAddress& address : qAsConst(m_addresses))
        if (Node* node = address.toNode())
            restoreValues(node, m_before.value(node->uniqueId()));
}

void ParameterUndoMulti::redo()
{
    for (const GraphAddress& address : qAsConst(m_addresses))
        if (Node* node = address.toNode())
            restoreValues(node, m_after.value(node->uniqueId()));
}

bool ParameterUndoMulti::isEmpty() const
{
    // An entry exists for unchanged nodes too, so a filled outer hash proves nothing and the inner
    // ones decide.
    for (const Values& values : m_before)
        if (!values.isEmpty())
            return false;
    return true;
}

int ParameterUndoMulti::memoryUsage() const
{
    int bytes = 40;
    for (const GraphAddress& address : m_addresses)
        bytes += int(address.memoryUsage());
    return bytes + m_valueMemory;
}

void ParameterUndoMulti::readFromStream(QDataStream& stream)
{
    Undo::readFromStream(stream);
    qint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return;
    if (count < 0) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    QVector<GraphAddress> addresses;
    // The list grows as addresses arrive instead of being sized from the count, so a huge count on
    // a short stream stops at the first failed read.
    for (qint32 i = 0; i < count; ++i) {
        GraphAddress address;
        stream >> address;
        if (stream.status() != QDataStream::Ok)
            return;
        addresses.append(address);
    }
    QHash<QUuid, Values> before;
    QHash<QUuid, Values> after;
    qint32 memory = 0;
    const auto readId = [](QDataStream& in, QUuid& id) { in >> id; };
    const auto readValues = [](QDataStream& in, Values& values) { readStoredValueHash(in, values); };
    // Both hashes pair a node id with a nested value hash, and must be read in the order
    // writeToStream() puts them: before, then after.
    readStoredHash(stream, before, readId, readValues);
    readStoredHash(stream, after, readId, readValues);
    stream >> memory;
    if (stream.status() != QDataStream::Ok)
        return;
    m_addresses = addresses;
    m_before = before;
    m_after = after;
    m_valueMemory = memory;
}

void ParameterUndoMulti::writeToStream(QDataStream& stream)
{
    Undo::writeToStream(stream);
    // Written as a signed 32-bit count to match the reader, which rejects negative values.
    stream << qint32(m_addresses.size());
    for (const GraphAddress& address : qAsConst(m_addresses))
        stream << address;
    stream << m_before << m_after << m_valueMemory;
}

} // namespace krel
