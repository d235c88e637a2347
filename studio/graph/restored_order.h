#pragma once
// Putting a list of nodes back into an order given by another list, for
// the undo records that give a graph's members or a layer's nodes back
// their order. The lists run to thousands of nodes in a big document, and
// an undo step puts one back each time: the nodes are looked up in a table
// sorted once by address rather than in hash sets, which would allocate for
// every node of the list at every step.

#include <QList>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace krel {

class Node;

// Looks nodes up in a list by address. Where a node stands more than once,
// the first place counts, or the last where `lastWins` is set.
class NodePlaces
{
public:
    NodePlaces(const QList<Node*>& nodes, bool lastWins)
    {
        m_table.reserve(std::size_t(nodes.size()));
        for (int i = 0; i < nodes.size(); ++i)
            m_table.emplace_back(nodes.at(i), i);
        std::sort(m_table.begin(), m_table.end(), [](const Entry& a, const Entry& b) {
            return std::less<const Node*>()(a.first, b.first) || (a.first == b.first && a.second < b.second);
        });
        // One entry for each node: its first place, or its last.
        std::vector<Entry> unique;
        unique.reserve(m_table.size());
        for (const Entry& e : m_table) {
            if (!unique.empty() && unique.back().first == e.first) {
                if (lastWins)
                    unique.back().second = e.second;
                continue;
            }
            unique.push_back(e);
        }
        m_table = std::move(unique);
    }

    // The node's slot in the table (one for each distinct node), -1 for a
    // node not in the list.
    int slot(const Node* node) const
    {
        const auto found = std::lower_bound(m_table.begin(), m_table.end(), node, [](const Entry& e, const Node* n) {
            return std::less<const Node*>()(e.first, n);
        });
        return found != m_table.end() && found->first == node ? int(found - m_table.begin()) : -1;
    }
    // Where the node stands in the list, -1 for one not in it.
    int place(const Node* node) const
    {
        const int at = slot(node);
        return at < 0 ? -1 : m_table[std::size_t(at)].second;
    }
    int distinct() const { return int(m_table.size()); }

private:
    using Entry = std::pair<const Node*, int>;
    std::vector<Entry> m_table;
};

// The nodes of `current` in the order `order` names them, each once and
// only those in `current`, then the others of `current` in their own
// order (each place of a node named in `order` left out). `placed` is told
// of each entry of `order` that was placed, with its position in `order`.
template <typename Placed>
QList<Node*> restoredOrder(const QList<Node*>& current, const QList<Node*>& order, Placed&& placed)
{
    // An empty order keeps the list as it stands (a record that leaves a
    // layer's long node list alone).
    if (order.isEmpty())
        return current;
    const NodePlaces places(current, false);
    std::vector<char> taken(std::size_t(places.distinct()), 0);
    QList<Node*> out;
    out.reserve(current.size());
    for (int i = 0; i < order.size(); ++i) {
        Node* n = order.at(i);
        const int at = places.slot(n);
        if (at < 0 || taken[std::size_t(at)])
            continue;
        taken[std::size_t(at)] = 1;
        out.append(n);
        placed(i, n);
    }
    for (Node* n : current)
        if (!taken[std::size_t(places.slot(n))])
            out.append(n);
    return out;
}

inline QList<Node*> restoredOrder(const QList<Node*>& current, const QList<Node*>& order)
{
    return restoredOrder(current, order, [](int, Node*) {});
}

} // namespace krel
