/*
 * Copies a few layout variables from a list of nodes and writes them back on one side of a step.
 * The constructor fills the entries, apply() replays them, and undo() and redo() look at the mode,
 * so one record acts in one direction alone. Nodes are held by address and looked up again at each
 * replay. Entries, replay and stream share the order of keys() and carry no key names, so a change
 * to that list changes what a stream means.
 */
#include "plugins/standard/diagram/block_placement_undo.h"

#include "plugins/standard/diagram/block.h"
#include "studio/commands/node_undo_streams.h"
#include "studio/graph/node.h"
#include "studio/parameters/stored_variant.h"

#include <QSet>

#include <limits>

namespace krel::standard {

namespace {

const QString kBlockPlacementName = QStringLiteral("Block Placement");

} // namespace

const QVector<QByteArray>& BlockPlacementUndo::keys()
{
    static const QVector<QByteArray> recorded {Block::NodeIsCustomLayout, Block::NodeIsDocked, Block::NodePosition};
    return recorded;
}

BlockPlacementUndo::BlockPlacementUndo() : Undo(kBlockPlacementName, BlockPlacement) {}

BlockPlacementUndo::BlockPlacementUndo(const QList<Node*>& nodes, Mode mode)
    : Undo(kBlockPlacementName, BlockPlacement), m_mode(mode)
{
    // A node listed twice gets one entry, at the place of its first mention.
    QSet<Node*> seen;
    for (Node* node : nodes) {
        if (!node || (node->attributes() & Node::LayerAttribute) || seen.contains(node))
            continue;
        seen.insert(node);
        Entry entry;
        entry.node = node->address();
        for (const QByteArray& key : keys()) {
            // Both lists grow together, so index i in each belongs to keys()[i]. A node with
            // nothing but a position of (120, 40) gives present {false, false, true} and a valid
            // value in the last slot alone.
            const bool set = node->hasVariable(key);
            entry.present.append(set);
            entry.values.append(set ? node->variable(key) : QVariant());
        }
        m_entries.append(entry);
    }
}

BlockPlacementUndo::~BlockPlacementUndo() = default;

void BlockPlacementUndo::apply() const
{
    const QVector<QByteArray>& recorded = keys();
    for (const Entry& entry : m_entries) {
        // An address that finds no node now is passed over, and the other entries are still put
        // back.
        Node* node = entry.node.toNode();
        if (!node)
            continue;
        for (int i = 0; i < recorded.size() && i < entry.present.size() && i < entry.values.size(); ++i) {
            const QByteArray& key = recorded.at(i);
            if (!entry.present.at(i)) {
                node->removeVariable(key);
                continue;
            }
            // Setting a variable tells the node's block, which may lay its
            // lane out; a value already in place is left alone.
            if (!node->hasVariable(key) || node->variable(key) != entry.values.at(i))
                node->setVariable(key, entry.values.at(i));
        }
    }
}

void BlockPlacementUndo::undo()
{
    if (m_mode == Before)
        apply();
}

void BlockPlacementUndo::redo()
{
    if (m_mode == After)
        apply();
}

bool BlockPlacementUndo::isEmpty() const { return m_entries.isEmpty(); }

int BlockPlacementUndo::memoryUsage() const
{
    // Summed in 64 bits and capped, so a huge record reports the largest int instead of wrapping.
    // A node recorded by the constructor adds its address plus 24 * 3 = 72 bytes.
    qint64 bytes = Undo::memoryUsage() + 16;
    for (const Entry& entry : m_entries)
        bytes += entry.node.memoryUsage() + 24 * qint64(entry.values.size());
    return int(qMin<qint64>(bytes, std::numeric_limits<int>::max()));
}

// Body after the name: mode (qint32), entry count (quint32), and per
// entry the node's address followed, for each recorded variable, by a
// quint8 flag (1 when set) and, when set, its value.
void BlockPlacementUndo::readFromStream(QDataStream& stream)
{
    Undo::readFromStream(stream);
    qint32 mode = 0;
    stream >> mode;
    // A failed read leaves 0, which is also Before, so the status has to be looked at ahead of the
    // value.
    if (stream.status() != QDataStream::Ok)
        return;
    if (mode != Before && mode != After) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    const int keyCount = keys().size();
    // Read into a local list: m_mode and m_entries change once the whole list has come in.
    QVector<Entry> entries;
    const bool whole = readCountedList<quint32>(stream, entries, [keyCount](QDataStream& in, Entry& entry) {
        in >> entry.node;
        for (int i = 0; i < keyCount && in.status() == QDataStream::Ok; ++i) {
            quint8 set = 0;
            in >> set;
            if (in.status() != QDataStream::Ok)
                return;
            if (set > 1) {
                in.setStatus(QDataStream::ReadCorruptData);
                return;
            }
            QVariant value;
            if (set)
                readStoredVariant(in, value);
            // Appended for an unset variable too, with an invalid value, to keep the indexes in
            // step with keys().
            entry.present.append(set == 1);
            entry.values.append(value);
        }
    });
    if (!whole)
        return;
    m_mode = Mode(mode);
    m_entries = entries;
}

void BlockPlacementUndo::writeToStream(QDataStream& stream)
{
    Undo::writeToStream(stream);
    stream << qint32(m_mode) << quint32(m_entries.size());
    const int keyCount = keys().size();
    for (const Entry& entry : qAsConst(m_entries)) {
        stream << entry.node;
        for (int i = 0; i < keyCount; ++i) {
            // A slot the entry lacks goes out as flag 0, since the reader expects keys().size()
            // flags per entry.
            const bool set = i < entry.present.size() && entry.present.at(i) && i < entry.values.size();
            stream << quint8(set ? 1 : 0);
            if (set)
                stream << entry.values.at(i);
        }
    }
}

} // namespace krel::standard
