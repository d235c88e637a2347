#include "studio/graph/graph_sorter.h"

#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include <QSet>
#include <QVector>

#include <algorithm>
#include <utility>
#include <vector>

namespace krel {

namespace {

// The output ports a walk follows: data outputs, then parameter ports that
// are not inputs. Calls `f` with each port in that order; a false return
// stops the walk over the ports.
template <typename F>
bool forEachWalkPort(const Node* node, F&& f)
{
    for (Port* p : node->dataOutputPorts())
        if (!f(p))
            return false;
    for (Port* p : node->parameterPorts())
        if (!p->isInput() && !f(p))
            return false;
    return true;
}

// One frame per node on a walk's current path: the node, its ports and the
// link reached in them. The port lists are the node's own (shared, not
// copied), so a frame costs no allocation.
struct WalkFrame
{
    explicit WalkFrame(Node* n) : node(n), outputs(n->dataOutputPorts()), parameters(n->parameterPorts()) {}

    // Steps to the next link; `far` is the node at its other end (null for
    // a link to nothing). False when every link has been followed.
    bool nextLink(Node*& far)
    {
        const int outputCount = outputs.size();
        while (port < outputCount + parameters.size()) {
            Port* current = port < outputCount ? outputs.at(port) : parameters.at(port - outputCount);
            if (port >= outputCount && current->isInput()) {
                ++port;
                continue;
            }
            const QVector<Port*>& links = current->connections();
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
    QVector<Port*> outputs;
    QVector<Port*> parameters;
    int port = 0;
    int link = 0;
};

} // namespace

GraphSorter::GraphSorter(const QList<Node*>& nodes) : m_nodes(nodes)
{
    // What the walk asks of each node it meets (member, on the current
    // path, placed) is kept by list position for the members whose sort
    // index names their position, as it does after a graph's own sort, and
    // in a table for the others.
    m_listed.assign(std::size_t(nodes.size()), Member);
    pending.reserve(nodes.size());
    sorted.reserve(nodes.size());
    for (int i = nodes.size(); i-- > 0;) {
        Node* n = nodes.at(i);
        pending.append(n);
        if (listedAt(n) < 0)
            m_state.insert(n, Member);
    }
    // Each visit places at least the node it starts from, so one pass from
    // the front finds every unplaced node in the same order as restarting
    // the search after each visit would.
    for (Node* n : qAsConst(pending))
        if (n && state(n) != Placed)
            visit(n);
}

int GraphSorter::listedAt(const Node* node) const
{
    const int at = node ? node->sortIndex() : -1;
    return at >= 0 && at < m_nodes.size() && m_nodes.at(at) == node ? at : -1;
}

quint8 GraphSorter::state(Node* node) const
{
    const int at = listedAt(node);
    return at >= 0 ? m_listed[std::size_t(at)] : m_state.value(node, Outside);
}

void GraphSorter::setState(Node* node, quint8 state)
{
    const int at = listedAt(node);
    if (at >= 0)
        m_listed[std::size_t(at)] = state;
    else
        m_state.insert(node, state);
}

void GraphSorter::visit(Node* start)
{
    if (!start || state(start) == Placed)
        return;

    std::vector<WalkFrame> stack;
    stack.emplace_back(start);
    setState(start, OnPath);

    while (!stack.empty()) {
        WalkFrame& top = stack.back();
        Node* next = nullptr;
        Node* candidate = nullptr;
        while (!next && top.nextLink(candidate)) {
            // Only members neither placed nor on the path are entered.
            if (candidate && state(candidate) == Member)
                next = candidate;
        }
        if (next) {
            setState(next, OnPath);
            stack.emplace_back(next);
            continue;
        }
        Node* done = top.node;
        stack.pop_back();
        setState(done, Placed);
        sorted.prepend(done);
    }
}

bool GraphSorter::linksRunForward(const QList<Node*>& order, const Position& position)
{
    for (int i = 0; i < order.size(); ++i) {
        Node* node = order.at(i);
        if (!node)
            return false;
        const bool forward = forEachWalkPort(node, [&](Port* port) {
            for (Port* far : port->connections()) {
                Node* next = far ? far->node() : nullptr;
                if (next && next != node) {
                    const int at = position(next);
                    if (at >= 0 && at < i)
                        return false;
                }
            }
            return true;
        });
        if (!forward)
            return false;
    }
    return true;
}

int GraphSorter::placeAfterNewLink(QList<Node*>& order, int fromPosition, const Position& position,
                                   QVector<Node*>* walked)
{
    return placeAfterNewLinks(order, fromPosition, fromPosition, position, nullptr, walked);
}

int GraphSorter::placeAfterNewLinks(QList<Node*>& order, int lowestSource, int lastSource, const Position& position,
                                    bool* loop, QVector<Node*>* walked)
{
    if (loop)
        *loop = false;
    if (walked)
        walked->clear();
    if (lowestSource < 0 || lastSource >= order.size() || lowestSource > lastSource)
        return lastSource;
    // The whole sort walks the list from the back. Every member after the
    // last source only feeds members after itself, so each is placed on
    // its own, in order. From the last source down to the lowest, each
    // member not yet placed starts a walk as `visit` does, with everything
    // after it already placed: it places, depth first, the members it
    // reaches that lie before it and are not placed yet. Every member
    // before the lowest source that no walk reached then feeds only
    // members already placed, so it keeps its place relative to the others.
    QSet<Node*> onPath;
    QSet<Node*> finished;
    QVector<Node*> finishOrder;
    // Where the finished members stood before the lowest source, which the
    // members left behind close up over.
    std::vector<int> takenFrom;
    std::vector<WalkFrame> stack;
    int first = lowestSource;
    for (int from = lastSource; from >= lowestSource; --from) {
        Node* start = order.at(from);
        if (!start || finished.contains(start))
            continue;
        stack.emplace_back(start);
        onPath.insert(start);
        while (!stack.empty()) {
            WalkFrame& top = stack.back();
            Node* next = nullptr;
            Node* candidate = nullptr;
            while (!next && top.nextLink(candidate)) {
                if (!candidate)
                    continue;
                const int at = position(candidate);
                if (at < 0 || at > lastSource || finished.contains(candidate))
                    continue;
                // As in `visit`, a member on the path is not entered again;
                // only a loop leads back to one.
                if (onPath.contains(candidate)) {
                    if (loop && candidate != top.node)
                        *loop = true;
                    continue;
                }
                next = candidate;
            }
            if (next) {
                first = std::min(first, position(next));
                onPath.insert(next);
                stack.emplace_back(next);
                continue;
            }
            Node* done = top.node;
            stack.pop_back();
            onPath.remove(done);
            finished.insert(done);
            finishOrder.append(done);
            if (const int at = position(done); at < lowestSource)
                takenFrom.push_back(at);
        }
    }

    // The members left behind keep their order, then the walks' members in
    // the reverse of the order they were finished. The list is rewritten in
    // place from the first member a walk took: those before it keep their
    // places, and each place is read before it is written, so that a long
    // stretch between a link's ends costs one pass over its pointers.
    std::sort(takenFrom.begin(), takenFrom.end());
    if (walked)
        *walked = finishOrder;
    int changed = lastSource;
    const int start = takenFrom.empty() ? lowestSource : takenFrom.front();
    const auto put = [&order, &changed](QList<Node*>::iterator slot, int at, Node* node) {
        if (*slot != node) {
            changed = std::min(changed, at);
            *slot = node;
        }
    };
    const QList<Node*>::iterator list = order.begin();
    int write = start;
    if (takenFrom.size() == 1) {
        // One member taken from the front of the stretch (a layer moved
        // under the newest one): the others move up a place in one move
        // of their pointers, each one a changed place.
        if (start + 1 < lowestSource) {
            Node** raw = &*list;
            std::move(raw + start + 1, raw + lowestSource, raw + start);
            changed = std::min(changed, start);
        }
        write = lowestSource - 1;
    } else {
        auto taken = takenFrom.cbegin();
        for (int i = start; i < lowestSource; ++i) {
            if (taken != takenFrom.cend() && *taken == i) {
                ++taken;
                continue;
            }
            put(list + write, write, list[i]);
            ++write;
        }
    }
    for (int i = finishOrder.size(); i-- > 0; ++write)
        put(list + write, write, finishOrder.at(i));
    return changed;
}

} // namespace krel
