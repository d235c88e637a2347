#pragma once
// Helpers over node graphs used by the editing services.
//
// Threading: GUI thread.

namespace krel {

class Node;

class GraphUtils
{
public:
    // True when `source` cannot be reached from `start` by following the
    // links of output ports (data and parameter ports) downstream; false
    // when the two are the same node. Used to refuse links that would
    // close a cycle.
    static bool checkForFinite(Node* source, Node* start);
};

} // namespace krel
