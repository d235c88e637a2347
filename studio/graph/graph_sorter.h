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

#include <QHash>
#include <QList>
#include <QSet>
#include <QVector>

#include <functional>
#include <vector>

namespace krel {

class Node;

class GraphSorter
{
public:
    explicit GraphSorter(const QList<Node*>& nodes);

    // Places one node after everything downstream of it.
    void visit(Node* node);

    // A node's place in a member list, -1 for a node that is not a member.
    using Position = std::function<int(const Node*)>;

    // Whether the sort gives the list back as it is: every link between two
    // different members runs forward in it (and no member is listed twice,
    // which `position` cannot tell and the caller keeps).
    static bool linksRunForward(const QList<Node*>& order, const Position& position);

    // For a list the sort gives back as it is, to which one link was then
    // added from the member at `fromPosition` to a member before it: puts
    // the list in the order the whole sort would give, moving only members
    // between the two, and returns the first position that changed
    // (`fromPosition` when none did). Only the moved members' positions are
    // stale afterwards; `walked`, as below.
    static int placeAfterNewLink(QList<Node*>& order, int fromPosition, const Position& position,
                                 QVector<Node*>* walked = nullptr);

    // The same for a list to which several links were added, each from a
    // member to a member before it, their sources between `lowestSource`
    // and `lastSource`: puts the list in the order the whole sort would
    // give, moving only members up to `lastSource` and no further back than
    // the walks from the sources reach, and returns the first position that
    // changed (`lastSource` when none did). `loop`, when given, tells
    // whether a walk came back to a member on its own path: the links close
    // a loop, and no order has every link run forward. `walked`, when
    // given, gets the members the walks moved; every other member keeps
    // its order relative to the others.
    static int placeAfterNewLinks(QList<Node*>& order, int lowestSource, int lastSource, const Position& position,
                                  bool* loop = nullptr, QVector<Node*>* walked = nullptr);

    QList<Node*> pending;
    QList<Node*> sorted;

private:
    enum State : quint8 { Outside = 0, Member, OnPath, Placed };
    // The list position a node's sort index names, -1 when the node is not
    // listed there.
    int listedAt(const Node* node) const;
    quint8 state(Node* node) const;
    void setState(Node* node, quint8 state);

    QList<Node*> m_nodes;
    // Where the walk has each member listed at its sort index, by position.
    std::vector<quint8> m_listed;
    // Where the walk has the other members and every other node a visit
    // started from.
    QHash<Node*, quint8> m_state;
};

} // namespace krel
