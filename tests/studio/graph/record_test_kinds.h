/*
 * Supplies node kinds for record tests: a plain node, a graph, a node whose body is longer than
 * its reader expects, and a node that counts link notifications. Calling registerRecordKinds puts
 * a maker for each into the registry under its type name.
 */
#pragma once
// Node kinds registered in the process-wide registry for record tests.

#include "tests/support/node_kinds.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"

#include <QDataStream>

namespace krel::test {

inline const QByteArray PlainKind = QByteArrayLiteral("krel.test.record.plain");
inline const QByteArray GraphKind = QByteArrayLiteral("krel.test.record.graph");
inline const QByteArray ExtraKind = QByteArrayLiteral("krel.test.record.extra");
inline const QByteArray CountingKind = QByteArrayLiteral("krel.test.record.counting");

// Writes two extra body fields but reads none of them back.
class ExtraBodyNode : public Node
{
public:
    ExtraBodyNode() : Node(ExtraKind, 0) {}
    void writeToStream(QDataStream& stream, const WriteInfo& info) override
    {
        // The base body goes first, so the two extra fields are what remains after the base class
        // has read its part.
        Node::writeToStream(stream, info);
        stream << qint32(77) << QStringLiteral("unread");
    }
};

// Counts the link notifications it gets.
class CountingNode : public Node
{
public:
    CountingNode() : Node(CountingKind, 0) {}
    void portsConnected(Port* own, Port* other) override
    {
        ++connected;
        Node::portsConnected(own, other);
    }
    // Unlike portsConnected, this only counts and does not pass the call to the base class.
    void initialConnect(Port* port) override
    {
        Q_UNUSED(port)
        ++initial;
    }
    int connected = 0;
    int initial = 0;
};

inline void registerRecordKinds()
{
    // The registry outlives a single test, so repeated calls must not register the kinds again.
    static bool done = false;
    if (done)
        return;
    done = true;
    registerNodeKind(PlainKind, [] { return new Node(PlainKind, 0); });
    registerNodeKind(GraphKind, [] { return new Graph(GraphKind, 0); });
    registerNodeKind(ExtraKind, [] { return new ExtraBodyNode; });
    registerNodeKind(CountingKind, [] { return new CountingNode; });
}

} // namespace krel::test
