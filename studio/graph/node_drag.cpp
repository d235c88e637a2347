#include "studio/graph/node_drag.h"

#include "studio/graph/node.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QHash>

namespace krel {

namespace {

qint64 addressOf(const Node* node)
{
    return qint64(reinterpret_cast<quintptr>(node));
}

} // namespace

QByteArray NodeDrag::encode(const QList<Node*>& nodes)
{
    QList<Node*> unique;
    for (Node* n : nodes)
        if (n && !unique.contains(n))
            unique.append(n);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint64(QCoreApplication::applicationPid()) << qint32(unique.size());
    for (const Node* n : qAsConst(unique))
        out << addressOf(n);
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
    QHash<qint64, Node*> byAddress;
    for (Node* n : liveNodes)
        if (n)
            byAddress.insert(addressOf(n), n);
    // One entry at a time: the count is only trusted as far as the data
    // goes.
    for (qint32 i = 0; i < count; ++i) {
        qint64 address = 0;
        in >> address;
        if (in.status() != QDataStream::Ok)
            return {};
        Node* n = byAddress.value(address, nullptr);
        if (n && !found.contains(n))
            found.append(n);
    }
    return found;
}

} // namespace krel
