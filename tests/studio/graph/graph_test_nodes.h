#pragma once
// Small node fixtures for graph tests: nodes with typed data ports.

#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"

namespace krel::test {

// A node with one data input (when `in` is not 0) and one data output
// (when `out` is not 0), named `name`.
inline Node* makeNode(const QString& name, DataType in = DataGraphic, DataType out = DataGraphic)
{
    auto* node = new Node(QByteArrayLiteral("krel.test.node"), 0);
    node->setName(name);
    if (in != DataUnknown)
        node->addDataPort(new Port(nullptr, in, 0, QStringLiteral("Input"), InputDirection));
    if (out != DataUnknown)
        node->addDataPort(new Port(nullptr, out, 1, QStringLiteral("Output"), OutputDirection));
    return node;
}

inline Port* in(Node* node) { return node->defaultInputPort(); }
inline Port* out(Node* node) { return node->defaultOutputPort(); }

} // namespace krel::test
