#pragma once
// A stretch of a graph's members whose stored sort indices run ahead of
// their positions by one amount. A link that takes one member from the
// middle and puts it behind the link's source moves every member between
// one place forward; a layer moved into the newest layer does that on each
// link, and writing each of those members its new index costs the length
// of the stretch per link. Instead the graph notes the stretch and the amount here, and each
// index read gives the position. At most one graph keeps such a stretch at
// a time; anything else that changes a member list or writes a sort index
// writes the stretch's true indices first (settleShiftedNumbering).
//
// Kept by the graph's own edits on the application's thread, where the
// member lists of open documents are edited; a node of another graph (one
// read on a loading thread) never reaches it.

#include <QList>

namespace krel {

class Graph;
class Node;

struct ShiftedNumbering
{
    const Graph* graph = nullptr;
    const QList<Node*>* members = nullptr;
    // Members from `from` to before `end` hold their position plus `ahead`
    // as stored index; all others hold their position.
    int from = 0;
    int end = 0;
    int ahead = 0;
};

// The stretch noted, if any (a null graph when none is).
const ShiftedNumbering& shiftedNumbering();
// Notes the stretch; the graph has written the stored indices so.
void setShiftedNumbering(const ShiftedNumbering& shifted);
// Writes the true index of every member of the stretch noted and forgets
// it. The indices read do not change, so no sort index write is counted.
void settleShiftedNumbering();
// The stored index a member of the stretch holds for `index`, written
// without counting a sort index write (for the graph that keeps it).
void storeShiftedIndex(Node* node, int stored);

} // namespace krel
