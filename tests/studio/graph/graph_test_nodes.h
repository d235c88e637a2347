#pragma once
// Small node fixtures for graph tests: nodes with typed data ports.

#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

// Nodes owned by the fixture, linked raw (no graph): the walkers only
// follow ports and links, so a cycle a graph would refuse can be built.
class RawLinkTest : public ::testing::Test
{
protected:
    std::vector<std::unique_ptr<Node>> owned;

    Node* node(const char* name)
    {
        owned.emplace_back(makeNode(name));
        in(owned.back().get())->setAllowMultiple(true);
        return owned.back().get();
    }
    static void link(Port* output, Port* input)
    {
        output->addConnection(input);
        input->addConnection(output);
    }
    static void link(Node* a, Node* b) { link(out(a), in(b)); }
};

} // namespace krel::test
