#include "studio/graph/graph_sorter.h"

#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include <QVector>

#include <utility>

namespace krel {

namespace {

// The output ports a walk follows: data outputs, then parameter ports that
// are not inputs.
QVector<Port*> walkPorts(const Node* node)
{
    QVector<Port*> ports = node->dataOutputPorts();
    for (Port* p : node->parameterPorts())
        if (!p->isInput())
            ports.append(p);
    return ports;
}

} // namespace

GraphSorter::GraphSorter(const QList<Node*>& nodes)
{
    for (Node* n : nodes) {
        pending.prepend(n);
        m_members.insert(n);
    }
    // Each visit places at least the node it starts from, so one pass from
    // the front finds every unplaced node in the same order as restarting
    // the search after each visit would.
    for (Node* n : qAsConst(pending))
        if (n && !m_placed.contains(n))
            visit(n);
}

void GraphSorter::visit(Node* start)
{
    if (!start || m_placed.contains(start))
        return;

    // One frame per node on the current path: the node, its ports and the
    // position reached in them.
    struct Frame
    {
        Node* node;
        QVector<Port*> ports;
        int port = 0;
        int link = 0;
    };
    QSet<Node*> onPath;
    QVector<Frame> stack;
    stack.append(Frame{start, walkPorts(start)});
    onPath.insert(start);

    while (!stack.isEmpty()) {
        Frame& top = stack.last();
        Node* next = nullptr;
        while (!next && top.port < top.ports.size()) {
            const QVector<Port*>& links = top.ports.at(top.port)->connections();
            if (top.link >= links.size()) {
                ++top.port;
                top.link = 0;
                continue;
            }
            Port* far = links.at(top.link++);
            Node* candidate = far ? far->node() : nullptr;
            if (candidate && m_members.contains(candidate) && !m_placed.contains(candidate) && !onPath.contains(candidate))
                next = candidate;
        }
        if (next) {
            onPath.insert(next);
            stack.append(Frame{next, walkPorts(next)});
            continue;
        }
        Node* done = top.node;
        stack.removeLast();
        onPath.remove(done);
        m_placed.insert(done);
        sorted.prepend(done);
    }
}

} // namespace krel
