// Feeds arbitrary bytes to a graph's body reader (its node body, the member
// records and the connection records). The graph that comes out must have
// only links from outputs to inputs between its members and no cycle, must
// write and read back, and must take a new link and lose a member.

#include "fuzz/fuzz_application.h"
#include "studio/gui/krel_core.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void check(krel::Graph& graph)
{
    const QList<krel::Node*> members = graph.nodes();
    for (krel::Node* n : members) {
        for (krel::Port* p : n->dataPorts() + n->parameterPorts()) {
            for (krel::Port* far : p->connections()) {
                if (!far || !far->node() || far->isInput() == p->isInput())
                    __builtin_trap();
                if (!far->connections().contains(p))
                    __builtin_trap();
            }
            if (!p->isInput())
                for (krel::Port* far : p->connections())
                    if (!krel::GraphUtils::checkForFinite(n, far->node()))
                        __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    krel::fuzz::application(krel::fuzz::registerNodeAndGraph);
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    krel::Graph graph("krel.fuzz.graph", 0);
    {
        QDataStream in(bytes);
        graph.readFromStream(in, krel::Node::ReadInfo());
    }
    check(graph);

    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        graph.writeToStream(out, krel::Node::WriteInfo());
    }
    krel::Graph copy("krel.fuzz.graph", 0);
    {
        QDataStream in(again);
        copy.readFromStream(in, krel::Node::ReadInfo());
        if (in.status() != QDataStream::Ok || copy.nodeCount() != graph.nodeCount())
            __builtin_trap();
    }
    check(copy);

    if (graph.nodeCount() >= 2) {
        krel::Node* first = graph.nodeAtIndex(0);
        krel::Node* last = graph.nodeAtIndex(graph.nodeCount() - 1);
        if (first->defaultOutputPort() && last->defaultInputPort())
            graph.connectPorts(last->defaultInputPort(), first->defaultOutputPort());
        check(graph);
        graph.removeNode(first);
        delete first;
        check(graph);
    }
    return 0;
}
