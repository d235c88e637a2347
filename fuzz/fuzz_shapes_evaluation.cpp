// Feeds arbitrary bytes to the vector plug-in's kinds as a project and a
// connection hand them over: a node record, then a graphic record that a
// held vector node puts on the node's input. The node is evaluated once on
// that graphic. Nothing may crash or hang, and a finite node on a finite
// graphic must give finite coordinates.

#include "fuzz/fuzz_application.h"
#include "plugins/shapes/plugin/registration_tables.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/source_nodes.h"

#include "kernel/graphic/graphic.h"
#include "studio/plugins/plugin_factory.h"
#include "tests/support/graph_pass.h"

#include <QDataStream>
#include <QPointF>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void registerKinds(krel::KrelCore&)
{
    for (const krel::NodeInformation& info : krel::shapes::shapesNodeInfos())
        krel::PluginFactory::installed()->registerPluginNode(info);
    krel::NodeInformation source([] { return new krel::StaticVirudiNode(); });
    source.id = krel::StaticVirudiNode::IdType;
    krel::PluginFactory::installed()->registerPluginNode(source);
}

bool finite(const krel::point_d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Walks the graphic and its children depth first and stops at the first bad point. A graphic with
// no points and no children counts as finite.
bool finite(const krel::Graphic& g)
{
    for (const krel::point_d& p : g.points)
        if (!finite(p))
            return false;
    for (const krel::Graphic& child : g.children)
        if (!finite(child))
            return false;
    return true;
}

// Looks only at values stored as exactly a point_d or a double. Any other type, an integer or a
// string for instance, counts as finite.
bool finiteValues(const krel::Node& node)
{
    const QHash<unsigned int, QVariant> values = node.parameterValues();
    for (const QVariant& v : values) {
        if (v.canConvert<krel::point_d>() && v.userType() == qMetaTypeId<krel::point_d>()) {
            if (!finite(v.value<krel::point_d>()))
                return false;
        } else if (v.userType() == QMetaType::Double && !std::isfinite(v.toDouble())) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Malformed records can make Qt print a warning on each run, so its messages are dropped.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    krel::fuzz::application(registerKinds);
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QDataStream in(bytes);
    krel::Node* read = nullptr;
    in >> read;
    // A read may leave a node behind even though the stream failed, so that node is deleted here;
    // deleting null does nothing.
    if (!read || in.status() != QDataStream::Ok) {
        delete read;
        return 0;
    }
    auto* input = new krel::Graphic();
    in >> *input;
    // A graphic that failed partway is emptied rather than ending the run: the node is then still
    // evaluated, on an empty input.
    if (in.status() != QDataStream::Ok)
        input->clear();
    input->recalculate();

    krel::Graph graph("krel.fuzz.graph", 0);
    auto* source = new krel::StaticVirudiNode(input);
    source->init();
    graph.insertNode(source);
    graph.insertNode(read);
    krel::Port* port = read->dataPort(0u);
    // The bytes choose the node's kind, and a kind may have no port 0 or an output there. Such a
    // node is evaluated unconnected.
    if (port && port->direction() == krel::InputDirection)
        graph.connectPorts(source->defaultOutputPort(), port);

    // Declared after the graph, so it is deleted before the graph it was made from.
    std::unique_ptr<krel::GraphCache> cache(static_cast<krel::GraphCache*>(graph.createCache(nullptr)));
    krel::test::runGraphPass(cache.get());
    if (krel::NodeCache* c = cache->cacheForNode(read, false)) {
        const auto* out = static_cast<const krel::Graphic*>(c->defaultOutputData());
        // NaN or infinity that came in with the bytes may come out again. Only an output that
        // turns non-finite from finite points and finite parameters traps.
        if (out && finite(*input) && finiteValues(*read) && !finite(*out))
            __builtin_trap();
    }
    cache->destroy();
    return 0;
}
