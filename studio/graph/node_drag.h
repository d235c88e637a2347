#pragma once
// The in-process drag of nodes ("application/x-krelnode"): the writer's
// process id (qint64), a count (qint32) and that many node unique ids
// (QUuid). Ids, not addresses: a node deleted while the drag was under way
// may leave its address to a new node, which must never answer for it. A
// reader looks for live nodes whose id the payload names.
//
// Threading: GUI thread.

#include <QByteArray>
#include <QList>

namespace krel {

class Node;

class NodeDrag
{
public:
    // The payload for the nodes, each once, in the given order.
    static QByteArray encode(const QList<Node*>& nodes);
    // The nodes of `liveNodes` that the payload names, in payload order.
    // Empty unless the drag started in this process (`startedHere`, the
    // drop's source being set) and the payload carries this process's id;
    // a damaged payload also gives nothing.
    static QList<Node*> decode(const QByteArray& payload, bool startedHere, const QList<Node*>& liveNodes);
};

} // namespace krel
