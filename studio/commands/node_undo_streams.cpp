#include "studio/commands/node_undo_streams.h"

#include "studio/core/logging.h"
#include "studio/core/version_header.h"
#include "studio/graph/node.h"

#include <QIODevice>
#include <QVersionNumber>

#include <memory>

namespace krel {

namespace {

// Steps over a node record whose kind the registry cannot make. Its header
// is the base header, plus the render channels when the record says it is
// a scene node; the body is one byte array. False when the record is
// damaged rather than unknown.
bool skipUnknownNodeRecord(QDataStream& stream, qint64 start)
{
    QIODevice* device = stream.device();
    stream.resetStatus();
    if (!device->seek(start))
        return false;
    Node::ReadInfo info;
    QByteArray type;
    qint32 nodeVersion = 0;
    readVersionNumber(stream, info.applicationVersion);
    stream >> type >> nodeVersion;
    if (stream.status() != QDataStream::Ok)
        return false;
    info.nodeVersion = nodeVersion;
    {
        std::unique_ptr<Node> known(Node::makeKind(type, false));
        if (known)
            return false;
    }
    Node placeholder;
    placeholder.readBoilerplateFromStream(stream, info);
    if (placeholder.attributes() & Node::SceneNodeAttribute) {
        qint32 channels = 0;
        stream >> channels;
    }
    QByteArray body;
    stream >> body;
    if (stream.status() != QDataStream::Ok)
        return false;
    qCDebug(lcCommands) << "Skipped a node of an unknown kind:" << type;
    return true;
}

// One node record. Null with the stream Ok for a record of an unknown kind
// that could be stepped over; null with the stream failed for anything
// else that does not read.
Node* readStreamNodeRecord(QDataStream& stream)
{
    QIODevice* device = stream.device();
    const bool seekable = device && !device->isSequential();
    const qint64 start = seekable ? device->pos() : 0;
    Node* node = nullptr;
    stream >> node;
    if (stream.status() == QDataStream::Ok && node)
        return node;
    delete node;
    if (!seekable || !skipUnknownNodeRecord(stream, start)) {
        stream.resetStatus();
        stream.setStatus(QDataStream::ReadCorruptData);
    }
    return nullptr;
}

} // namespace

void writeSerializedNodes(QDataStream& stream, const QList<Node*>& nodes)
{
    QList<Node*> written;
    for (Node* n : nodes)
        if (n && !(n->attributes() & Node::ProtectedNode))
            written.append(n);
    const QVector<SerializedNode> entries = SerializedNode::SerializeNodes(written);
    stream << qint32(entries.size());
    for (const SerializedNode& e : entries) {
        stream << e.node;
        writeCountedList<qint32>(stream, e.connections);
        stream << e.parentLayerId;
    }
}

QByteArray serializedNodeBytes(const QList<Node*>& nodes)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    writeSerializedNodes(out, nodes);
    return bytes;
}

void deleteSerializedNodes(QVector<SerializedNode>& entries)
{
    for (SerializedNode& e : entries) {
        delete e.node;
        e.node = nullptr;
    }
    entries.clear();
}

QVector<SerializedNode> readSerializedNodes(QDataStream& stream)
{
    QVector<SerializedNode> entries;
    auto fail = [&entries, &stream] {
        deleteSerializedNodes(entries);
        if (stream.status() == QDataStream::Ok)
            stream.setStatus(QDataStream::ReadCorruptData);
        return QVector<SerializedNode>();
    };
    qint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok || count < 0)
        return fail();
    // The count is not trusted for an allocation: entries grow as they
    // are read, and a short stream ends the loop.
    for (qint32 i = 0; i < count; ++i) {
        SerializedNode entry;
        std::unique_ptr<Node> owned(readStreamNodeRecord(stream));
        if (stream.status() != QDataStream::Ok)
            return fail();
        if (!readCountedList<qint32>(stream, entry.connections))
            return fail();
        stream >> entry.parentLayerId;
        if (stream.status() != QDataStream::Ok)
            return fail();
        entry.node = owned.release();
        if (entry.node)
            entries.append(entry);
    }
    return entries;
}

QVector<SerializedNode> readSerializedNodes(const QByteArray& bytes)
{
    QDataStream in(bytes);
    return readSerializedNodes(in);
}

GraphAddress ownerAddress(const GraphAddress& address)
{
    GraphAddress owner;
    const auto& steps = address.nodes();
    for (int i = 0; i + 1 < steps.size(); ++i)
        owner.append(steps.at(i));
    return owner;
}

} // namespace krel
