#include "studio/graph/graph_sorter.h"

#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include <QVector>

#include <algorithm>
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

// One frame per node on a walk's current path: the node, its ports and the
// link reached in them.
struct WalkFrame
{
    explicit WalkFrame(Node* n) : node(n), ports(walkPorts(n)) {}

    // Steps to the next link; `far` is the node at its other end (null for
    // a link to nothing). False when every link has been followed.
    bool nextLink(Node*& far)
    {
        while (port < ports.size()) {
            const QVector<Port*>& links = ports.at(port)->connections();
            if (link < links.size()) {
                Port* end = links.at(link++);
                far = end ? end->node() : nullptr;
                return true;
            }
            ++port;
            link = 0;
        }
        return false;
    }

    Node* node;
    QVector<Port*> ports;
    int port = 0;
    int link = 0;
};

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

    QSet<Node*> onPath;
    QVector<WalkFrame> stack;
    stack.append(WalkFrame(start));
    onPath.insert(start);

    while (!stack.isEmpty()) {
        WalkFrame& top = stack.last();
        Node* next = nullptr;
        Node* candidate = nullptr;
        while (!next && top.nextLink(candidate)) {
            if (candidate && m_members.contains(candidate) && !m_placed.contains(candidate) && !onPath.contains(candidate))
                next = candidate;
        }
        if (next) {
            onPath.insert(next);
            stack.append(WalkFrame(next));
            continue;
        }
        Node* done = top.node;
        stack.removeLast();
        onPath.remove(done);
        m_placed.insert(done);
        sorted.prepend(done);
    }
}

bool GraphSorter::linksRunForward(const QList<Node*>& order, const Position& position)
{
    for (int i = 0; i < order.size(); ++i) {
        Node* node = order.at(i);
        if (!node)
            return false;
        for (Port* port : walkPorts(node)) {
            for (Port* far : port->connections()) {
                Node* next = far ? far->node() : nullptr;
                if (next && next != node) {
                    const int at = position(next);
                    if (at >= 0 && at < i)
                        return false;
                }
            }
        }
    }
    return true;
}

int GraphSorter::placeAfterNewLink(QList<Node*>& order, int fromPosition, const Position& position)
{
    if (fromPosition < 0 || fromPosition >= order.size())
        return fromPosition;
    // The whole sort walks the list from the back. Every member after the
    // link's source only feeds members after itself, so each is placed on
    // its own, in order. The source's walk is the one that sees the new
    // link: it places, depth first, the members it reaches that lie before
    // it, exactly as `visit` does with everything after the source already
    // placed. Every other member before the source feeds only members
    // already placed by then, so it keeps its place relative to the others.
    Node* start = order.at(fromPosition);
    QSet<Node*> onPath;
    QSet<Node*> finished;
    QVector<Node*> finishOrder;
    QVector<WalkFrame> stack;
    stack.append(WalkFrame(start));
    onPath.insert(start);
    int first = fromPosition;
    while (!stack.isEmpty()) {
        WalkFrame& top = stack.last();
        Node* next = nullptr;
        Node* candidate = nullptr;
        while (!next && top.nextLink(candidate)) {
            if (!candidate)
                continue;
            const int at = position(candidate);
            if (at >= 0 && at <= fromPosition && !finished.contains(candidate) && !onPath.contains(candidate))
                next = candidate;
        }
        if (next) {
            first = std::min(first, position(next));
            onPath.insert(next);
            stack.append(WalkFrame(next));
            continue;
        }
        Node* done = top.node;
        stack.removeLast();
        onPath.remove(done);
        finished.insert(done);
        finishOrder.append(done);
    }
    if (first == fromPosition)
        return fromPosition;

    // The members left behind keep their order, then the walk's members in
    // the reverse of the order they were finished.
    QVector<Node*> placed;
    placed.reserve(fromPosition - first + 1);
    for (int i = first; i < fromPosition; ++i)
        if (!finished.contains(order.at(i)))
            placed.append(order.at(i));
    for (int i = finishOrder.size(); i-- > 0;)
        placed.append(finishOrder.at(i));
    for (int i = 0; i < placed.size(); ++i)
        order[first + i] = placed.at(i);
    return first;
}

} // namespace krel
