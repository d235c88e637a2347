#pragma once
// Collects a start node and every node downstream of it, following data
// links (flag 1), links of output parameter ports (flag 2) or both, in the
// depth-first order of first discovery with the start node first.
//
// Each node is expanded once, so graphs of many diamonds cost linear time,
// and a cycle (only possible in a damaged file) still ends. The walk keeps
// its own stack, so a long chain does not exhaust the call stack.
//
// Threading: GUI thread, like the graph it walks.

#include <QList>
#include <QSet>

namespace krel {

class Node;

class GraphIterator
{
public:
    enum Flag : int { FollowData = 1, FollowParameters = 2 };

    GraphIterator(Node* start, int flags);

    // Adds the node and, following the flags, everything downstream of it
    // that is not collected yet.
    void recursiveAdd(Node* node);

    int flags() const { return m_flags; }
    const QList<Node*>& nodes() const { return m_nodes; }
    // The range over the collected nodes: the whole list.
    QList<Node*>::const_iterator first() const { return m_first; }
    QList<Node*>::const_iterator last() const { return m_last; }
    QList<Node*>::const_iterator begin() const { return m_first; }
    QList<Node*>::const_iterator end() const { return m_last; }

private:
    QList<Node*> downstream(Node* node) const;

    QList<Node*> m_nodes;
    QSet<Node*> m_seen;
    QList<Node*>::const_iterator m_first;
    QList<Node*>::const_iterator m_last;
    int m_flags = 0;
};

} // namespace krel
