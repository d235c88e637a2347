#pragma once
// The graph's cycle test: whether following links downstream from one node
// can come back to another. Links that would close a cycle are refused
// with it, so a graph stays acyclic and its evaluation order exists.
//
// Threading: GUI thread (it reads the nodes' port links).

namespace krel {

class Node;

// True when `source` cannot be reached from `start` by following the links
// of output ports (data and parameter ports) downstream; false when the two
// are the same node. A null `start` reaches nothing.
bool checkForFinite(Node* source, Node* start);

} // namespace krel
