/*
 * Turns a list of nodes into bytes and those bytes back into node pointers. encode() writes a
 * short header and then the ids; decode() checks the header, indexes the live nodes by id and
 * looks up each id in turn. The pointers it returns therefore come from the caller's list, never
 * from the payload.
 */
#include "studio/graph/node_drag.h"

#include "studio/graph/node.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QHash>
#include <QUuid>

namespace krel {

QByteArray NodeDrag::encode(const QList<Node*>& nodes)
{
    // Nulls and repeats go before anything is written, because the count precedes the ids and must
    // equal the number that follow.
    QList<Node*> unique;
    for (Node* n : nodes)
        if (n && !unique.contains(n))
            unique.append(n);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint64(QCoreApplication::applicationPid()) << qint32(unique.size());
    for (const Node* n : qAsConst(unique))
        out << n->uniqueId();
    return bytes;
}

QList<Node*> NodeDrag::decode(const QByteArray& payload, bool startedHere, const QList<Node*>& liveNodes)
{
    QList<Node*> found;
    if (!startedHere)
        return found;
    QDataStream in(payload);
    qint64 pid = 0;
    qint32 count = 0;
    in >> pid >> count;
    if (in.status() != QDataStream::Ok || pid != qint64(QCoreApplication::applicationPid()) || count < 0)
        return found;
    QHash<QUuid, Node*> byId;
    for (Node* n : liveNodes)
        if (n)
            byId.insert(n->uniqueId(), n);
    // One entry at a time: the count is only trusted as far as the data
    // goes.
    for (qint32 i = 0; i < count; ++i) {
        QUuid id;
        in >> id;
        // With a count of 3 but only two ids present, the third read fails and the two nodes
        // already found are given up as well.
        if (in.status() != QDataStream::Ok)
            return {};
        Node* n = id.isNull() ? nullptr : byId.value(id, nullptr);
        if (n && !found.contains(n))
            found.append(n);
    }
    return found;
}

} // namespace krel
