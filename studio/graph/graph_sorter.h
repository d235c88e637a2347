#pragma once
// Orders the nodes of a graph so that every node comes after the nodes that
// feed it, through data and parameter links alike. Nodes that are not linked
// to each other keep their input order.
//
// Only nodes of the given list are placed; a link to a node outside it is
// not followed. The walk is iterative and keeps an in-progress mark, so a deep chain does
// not exhaust the stack and a cycle (only possible in a damaged file, since
// the graph refuses links that close one) still ends.
//
// Threading: GUI thread, like the graph it sorts.

#include <QList>
#include <QSet>

namespace krel {

class Node;

class GraphSorter
{
public:
    explicit GraphSorter(const QList<Node*>& nodes);

    // Places one node after everything downstream of it.
    void visit(Node* node);

    QList<Node*> pending;
    QList<Node*> sorted;

private:
    QSet<Node*> m_members;
    QSet<Node*> m_placed;
};

} // namespace krel
