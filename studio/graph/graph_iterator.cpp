/*
 * Lists a node's direct successors in port and link order, then walks them depth first, one frame
 * with a cursor per node on the path.
 */
#include "studio/graph/graph_iterator.h"

#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include <QVector>

namespace krel {

GraphIterator::GraphIterator(Node* start, int flags) : m_flags(flags)
{
    recursiveAdd(start);
    // A null start leaves the walk early, so the empty range is set here.
    m_first = m_nodes.constBegin();
    m_last = m_nodes.constEnd();
}

QList<Node*> GraphIterator::downstream(Node* node) const
{
    QList<Node*> out;
    auto follow = [&out](const QVector<Port*>& ports) {
        for (const Port* port : ports) {
            if (!port || port->isInput())
                continue;
            for (const Port* far : port->connections())
                if (far && far->node())
                    out.append(far->node());
        }
    };
    if (m_flags & FollowData)
        follow(node->dataOutputPorts());
    if (m_flags & FollowParameters)
        follow(node->parameterPorts());
    return out;
}

void GraphIterator::recursiveAdd(Node* node)
{
    if (!node || m_seen.contains(node))
        return;
    struct Frame {
        QList<Node*> next;
        int cursor = 0;
    };
    m_seen.insert(node);
    m_nodes.append(node);
    QVector<Frame> stack{Frame{downstream(node), 0}};
    while (!stack.isEmpty()) {
        Frame& top = stack.last();
        if (top.cursor >= top.next.size()) {
            stack.removeLast();
            continue;
        }
        Node* next = top.next.at(top.cursor++);
        if (m_seen.contains(next))
            continue;
        // Marked on discovery: with A feeding B and C, and both feeding D, the list is A, B, D, C.
        m_seen.insert(next);
        m_nodes.append(next);
        // Appending may move the frames, so `top` is not valid after this.
        stack.append(Frame{downstream(next), 0});
    }
    // Appending to the list can invalidate its iterators, so both are taken again.
    m_first = m_nodes.constBegin();
    m_last = m_nodes.constEnd();
}

} // namespace krel
