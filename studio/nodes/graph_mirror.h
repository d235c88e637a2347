#pragma once

// What a graph's inputs node and outputs node share: each shows one side of
// the graph's ports (the inputs node the graph's inputs as its outputs, the
// outputs node the graph's outputs as its inputs) and every graph parameter
// shifted past its own.

namespace krel {

class Graph;
class Node;
class Parameter;
class Port;

namespace graph_mirror {

// Mirrors the graph's input ports (`inputs`) or output ports and all its
// parameters onto `node`.
void mirrorGraph(Node* node, Graph* graph, bool inputs, unsigned int shift);
// A port of the graph's chosen side, seen from inside: its data stays the
// graph port's.
void mirrorPort(Node* node, Port* port, bool inputs);
// Parameter 0 (the graph's own) is never mirrored.
void mirrorParameter(Node* node, Parameter* parameter, unsigned int shift);
// Follows a parameter added or removed and a port added on the graph.
void followGraph(Node* node, int code, void* a, bool inputs, unsigned int shift);

} // namespace graph_mirror
} // namespace krel
