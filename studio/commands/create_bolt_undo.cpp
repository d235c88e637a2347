/*
 * Holds a bolt by its layer's address and its index, not by pointer, since undo deletes the object
 * and redo builds a new one. The serialized bytes are filled by undo and emptied by a successful
 * redo, so they hold data only while the bolt is out of its layer. Both directions resolve the
 * layer afresh and change nothing when that fails.
 */
#include "studio/commands/create_bolt_undo.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/logging.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/bolt.h"
#include "studio/graph/layer.h"

#include <limits>
#include <memory>

namespace krel {

namespace {

const QString kCreateBoltName = QStringLiteral("Create Bolt");

krel::Layer* boltLayerAt(const GraphAddress& address)
{
    Node* node = address.toNode();
    return (node && (node->attributes() & Node::LayerAttribute)) ? dynamic_cast<krel::Layer*>(node) : nullptr;
}

} // namespace

struct CreateBoltUndo::Impl {
    GraphAddress layer;
    qint32 index = 0;
    QByteArray bolt;
};

CreateBoltUndo::CreateBoltUndo() : Undo(kCreateBoltName, CreateBolt), d(std::make_unique<Impl>()) {}

CreateBoltUndo::CreateBoltUndo(Bolt* bolt) : Undo(kCreateBoltName, CreateBolt), d(std::make_unique<Impl>())
{
    // A null bolt leaves the default address and index 0.
    if (!bolt)
        return;
    if (bolt->layer())
        d->layer = bolt->layer()->address();
    d->index = bolt->index();
}

CreateBoltUndo::~CreateBoltUndo() = default;

GraphAddress CreateBoltUndo::layer() const { return d->layer; }
qint32 CreateBoltUndo::index() const { return d->index; }
QByteArray CreateBoltUndo::bolt() const { return d->bolt; }

void CreateBoltUndo::undo()
{
    krel::Layer* layer = boltLayerAt(d->layer);
    if (!layer) {
        qCWarning(lcCommands) << "Cannot resolve address for Undo";
        return;
    }
    Bolt* bolt = layer->boltAtIndex(d->index);
    if (!bolt)
        return;
    QByteArray bytes;
    {
        // Serialize while the bolt is still in its layer and alive; redo has only these bytes to
        // rebuild it from.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << static_cast<Node*>(bolt);
    }
    d->bolt = bytes;
    // Clear the selection before the delete, so that it cannot keep a pointer to the bolt.
    if (UndoManager* manager = UndoManager::current())
        if (SelectionManager* selection = manager->selectionManager())
            selection->clearSelection();
    layer->removeBolt(bolt);
    bolt->destroy();
    delete bolt;
}

void CreateBoltUndo::redo()
{
    krel::Layer* layer = boltLayerAt(d->layer);
    if (!layer) {
        qCWarning(lcCommands) << "Cannot resolve address for Redo";
        return;
    }
    QDataStream in(d->bolt);
    Node* node = nullptr;
    in >> node;
    // Owns whatever was read, so a partly read node or one that is not a bolt is deleted on the
    // early return, with the bytes kept.
    std::unique_ptr<Node> owned(node);
    auto* bolt = (node && in.status() == QDataStream::Ok) ? dynamic_cast<Bolt*>(node) : nullptr;
    if (!bolt)
        return;
    owned.release();
    layer->addBolt(bolt);
    d->bolt = QByteArray();
}

int CreateBoltUndo::memoryUsage() const
{
    // Summed in 64 bits and capped, so a huge record cannot wrap to a negative int.
    const qint64 bytes = 40 + d->layer.memoryUsage() + d->bolt.size();
    return int(qMin<qint64>(bytes, std::numeric_limits<int>::max()));
}

void CreateBoltUndo::readFromStream(QDataStream& stream)
{
    Undo::readFromStream(stream);
    // Read into locals first: a failed stream leaves these three fields as they were.
    GraphAddress layer;
    qint32 index = 0;
    QByteArray bolt;
    stream >> layer >> index >> bolt;
    if (stream.status() != QDataStream::Ok)
        return;
    d->layer = layer;
    d->index = index;
    d->bolt = bolt;
}

void CreateBoltUndo::writeToStream(QDataStream& stream)
{
    Undo::writeToStream(stream);
    // The order must match readFromStream.
    stream << d->layer << d->index << d->bolt;
}

} // namespace krel
