/*
 * Keeps deleted bolts as a list of layer addresses, a parallel list of former indexes and one byte
 * array of node records. Making the record changes nothing in the layers; redo finds the live
 * bolts by address and index, writes them to bytes and deletes them, and undo reads the bytes and
 * hands the bolts back to their layers. The two must alternate, since undo empties the bytes and
 * redo fills them again.
 */
#include "studio/commands/delete_bolt_undo.h"

#include "studio/commands/node_undo_streams.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/logging.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/bolt.h"
#include "studio/graph/layer.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace krel {

namespace {

const QString kDeleteBoltName = QStringLiteral("Delete Bolt");

krel::Layer* deletedBoltLayerAt(const GraphAddress& address)
{
    Node* node = address.toNode();
    return (node && (node->attributes() & Node::LayerAttribute)) ? dynamic_cast<krel::Layer*>(node) : nullptr;
}

QByteArray writeBoltList(const QList<Bolt*>& bolts)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(bolts.size());
    // Streamed through the Node base, the type that readBoltList extracts.
    for (Bolt* bolt : bolts)
        out << static_cast<Node*>(bolt);
    return bytes;
}

// The bolts of the list; empty when any record does not read.
QList<Bolt*> readBoltList(const QByteArray& bytes)
{
    QList<Bolt*> bolts;
    QDataStream in(bytes);
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        Node* node = nullptr;
        in >> node;
        // Holds the node until it has proved to be a bolt, so that a record of another kind is
        // freed when the loop breaks.
        std::unique_ptr<Node> owned(node);
        auto* bolt = dynamic_cast<Bolt*>(node);
        if (in.status() != QDataStream::Ok || !bolt)
            break;
        owned.release();
        bolts.append(bolt);
    }
    // All or nothing: with a count of 3 and an unreadable third record, the two bolts already read
    // are deleted too.
    if (in.status() != QDataStream::Ok || quint32(bolts.size()) != count) {
        qDeleteAll(bolts);
        bolts.clear();
    }
    return bolts;
}

QUuid lastStepId(const GraphAddress& address)
{
    return address.isEmpty() ? QUuid() : address.nodes().last().id;
}

} // namespace

struct DeleteBoltUndo::Impl {
    QVector<GraphAddress> layers;
    QByteArray bolts;
    QVector<qint32> indexes;
};

DeleteBoltUndo::DeleteBoltUndo() : Undo(kDeleteBoltName, DeleteBolt), d(std::make_unique<Impl>()) {}

DeleteBoltUndo::DeleteBoltUndo(Bolt* bolt) : DeleteBoltUndo(QList<Bolt*>{bolt}) {}

DeleteBoltUndo::DeleteBoltUndo(const QList<Bolt*>& bolts)
    : Undo(kDeleteBoltName, DeleteBolt), d(std::make_unique<Impl>())
{
    QList<Bolt*> kept;
    for (Bolt* bolt : bolts) {
        if (!bolt)
            continue;
        // Entry i of layers and indexes describes the same bolt, so a bolt without a layer still
        // adds an empty address to hold its place.
        d->layers.append(bolt->layer() ? bolt->layer()->address() : GraphAddress());
        d->indexes.append(bolt->index());
        kept.append(bolt);
    }
    d->bolts = writeBoltList(kept);
}

DeleteBoltUndo::~DeleteBoltUndo() = default;

QVector<GraphAddress> DeleteBoltUndo::layers() const { return d->layers; }
QByteArray DeleteBoltUndo::bolts() const { return d->bolts; }
QVector<qint32> DeleteBoltUndo::indexes() const { return d->indexes; }

void DeleteBoltUndo::undo()
{
    QList<Bolt*> bolts = readBoltList(d->bolts);
    d->bolts = QByteArray();
    // Each bolt goes back to the position whose layer it was read with
    // (its record keeps its layer as parent), else to the next free one,
    // so that a layer skipped by a redo does not shift the pairs.
    const int positions = d->layers.size();
    QVector<bool> used(positions, false);
    struct Placement {
        int position;
        Bolt* bolt;
    };
    QVector<Placement> placements;
    for (Bolt* bolt : qAsConst(bolts)) {
        // Say the redo found no layer for position 1 of 0 to 2: the bytes then hold two bolts, and
        // the second matches position 2 by its parent id instead of taking the index of position
        // 1.
        int at = -1;
        for (int i = 0; i < positions && at < 0; ++i)
            if (!used.at(i) && lastStepId(d->layers.at(i)) == bolt->storedParentId())
                at = i;
        for (int i = 0; i < positions && at < 0; ++i)
            if (!used.at(i))
                at = i;
        // With no position left the surplus bolt has no owner but this loop.
        if (at < 0) {
            delete bolt;
            continue;
        }
        used[at] = true;
        placements.append({at, bolt});
    }
    // Lower indexes first, so that each bolt lands where it was.
    std::stable_sort(placements.begin(), placements.end(), [this](const Placement& a, const Placement& b) {
        // Deleting 0 and 1 from a, b, c leaves c. Inserting a at 0 and then b at 1 restores the
        // order; b first would end in a, c, b.
        return d->indexes.value(a.position) < d->indexes.value(b.position);
    });
    for (const Placement& p : qAsConst(placements)) {
        krel::Layer* layer = deletedBoltLayerAt(d->layers.at(p.position));
        if (!layer) {
            qCWarning(lcCommands) << "Cannot resolve address for Redo";
            delete p.bolt;
            continue;
        }
        layer->insertBolt(p.bolt, d->indexes.value(p.position, layer->bolts().size()));
    }
}

void DeleteBoltUndo::redo()
{
    // Every bolt is found before any is taken out: removing one renumbers
    // the bolts behind it in its layer.
    QList<QPair<krel::Layer*, Bolt*>> found;
    for (int i = 0; i < d->layers.size(); ++i) {
        krel::Layer* layer = deletedBoltLayerAt(d->layers.at(i));
        Bolt* bolt = layer ? layer->boltAtIndex(d->indexes.value(i, -1)) : nullptr;
        if (bolt)
            found.append({layer, bolt});
    }
    // Cleared while the bolts still exist, so that the selection does not keep pointers to nodes
    // deleted below.
    if (UndoManager* manager = UndoManager::current())
        if (SelectionManager* selection = manager->selectionManager())
            selection->clearSelection();
    QList<Bolt*> removed;
    for (const auto& pair : qAsConst(found)) {
        pair.first->removeBolt(pair.second);
        removed.append(pair.second);
    }
    // Replaces the bytes made by the constructor, so undo brings back the bolts as they stood at
    // this redo. It must come before the loop that destroys them.
    d->bolts = writeBoltList(removed);
    for (Bolt* bolt : qAsConst(removed)) {
        bolt->destroy();
        delete bolt;
    }
}

int DeleteBoltUndo::memoryUsage() const
{
    // Summed in 64 bits and capped, since a plain int could overflow on a very large record.
    qint64 bytes = 24 + d->bolts.size() + 4 * qint64(d->indexes.size());
    for (const GraphAddress& a : qAsConst(d->layers))
        bytes += a.memoryUsage();
    return int(qMin<qint64>(bytes, std::numeric_limits<int>::max()));
}

void DeleteBoltUndo::readFromStream(QDataStream& stream)
{
    Undo::readFromStream(stream);
    // Read into locals and assigned only once all three have been read, so a stream that fails
    // halfway leaves these fields as they were.
    QVector<GraphAddress> layers;
    QByteArray bolts;
    QVector<qint32> indexes;
    if (!readCountedList<quint32>(stream, layers))
        return;
    stream >> bolts;
    if (stream.status() != QDataStream::Ok || !readCountedList<quint32>(stream, indexes))
        return;
    d->layers = layers;
    d->bolts = bolts;
    d->indexes = indexes;
}

void DeleteBoltUndo::writeToStream(QDataStream& stream)
{
    Undo::writeToStream(stream);
    writeCountedList<quint32>(stream, d->layers);
    stream << d->bolts;
    writeCountedList<quint32>(stream, d->indexes);
}

} // namespace krel
