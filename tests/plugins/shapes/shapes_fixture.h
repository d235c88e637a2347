#pragma once
// Graphs of the vector plug-in's kinds, evaluated on an evaluation pool on
// its own thread as the application runs it: inputs come from static
// vector nodes, outputs are read from the node caches. Records of the kinds
// read through the kind maker; the labels are the program's and the
// plug-in's texts, as the application loads them.
//
// A later kind is tested by adding it to the plug-in's registration table:
// shapesNodeInfos() then makes it here too.

#include "plugins/shapes/plugin/registration_tables.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "support/graph_pass.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/nodes/source_nodes.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/parameter.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"

#include <QCoreApplication>
#include <QDataStream>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace krel::test {
using namespace krel::shapes;

inline void ensureShapesKinds()
{
    static const bool done = [] {
        registerValueTypes();
        loadProgramTexts(KREL_SOURCE_DIR, QStringLiteral("plugins/shapes/resources/lang/en.json"));
        Node::setKindMaker([](const QByteArray& kind, bool init) -> Node* {
            Node* node = nullptr;
            if (kind == StaticVirudiNode::IdType)
                node = new StaticVirudiNode();
            for (const NodeInformation& info : shapesNodeInfos())
                if (!node && info.id == kind && info.factory)
                    node = info.factory();
            if (node && init)
                node->init();
            return node;
        });
        return true;
    }();
    (void)done;
}

struct ShapesGraph : PoolGraph
{
    ShapesGraph() : PoolGraph("krel.test.shapes") { ensureShapesKinds(); }

    // A new initialised node of a registered kind, in the graph.
    Node* add(const QByteArray& kind)
    {
        Node* node = Node::makeKind(kind, true);
        if (node)
            graph.insertNode(node);
        return node;
    }
    // A static vector node holding `graphic`, in the graph.
    StaticVirudiNode* addSource(const Graphic& graphic)
    {
        auto* node = new StaticVirudiNode(new Graphic(graphic));
        node->init();
        graph.insertNode(node);
        return node;
    }
    bool connect(Node* from, Node* to, unsigned int input = 0)
    {
        return graph.connectPorts(from->defaultOutputPort(), to->dataPort(input));
    }


    // A value that reaches the cache without passing the node's parameter
    // (as a connection delivers it), evaluated in the next pass.
    void setCacheValue(Node* node, unsigned int id, const QVariant& value)
    {
        if (!cache)
            cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        if (NodeCache* c = cacheOf(node)) {
            // Delivered after the pass's refresh from the node's parameters:
            // nothing pending may read them over it.
            c->clearDirty();
            c->setValue(id, value);
            c->forceDirty(NodeCache::DirtyEvaluate);
        }
    }

    // The graphic on the node's default output after the last pass.
    const Graphic* output(Node* node) const
    {
        NodeCache* c = cacheOf(node);
        return c ? static_cast<const Graphic*>(c->defaultOutputData()) : nullptr;
    }

    // Evaluates the graph and gives the node's output (an empty graphic,
    // and a failure, when there is none).
    const Graphic& resultOf(Node* node)
    {
        EXPECT_TRUE(run());
        const Graphic* g = output(node);
        static const Graphic none;
        EXPECT_NE(g, nullptr);
        return g ? *g : none;
    }
};

// Parameter values a node is given by id.
using NodeValues = std::vector<std::pair<unsigned int, QVariant>>;

// A chain of nodes behind one static vector node, each fed by the one
// before.
struct ShapesChain : ShapesGraph
{
    explicit ShapesChain(const Graphic& input = Graphic())
    {
        source = addSource(input);
        last = source;
    }
    // The id the source's graphic carries once evaluated.
    GraphicId topId() const { return GraphicId(source->uniqueId()); }

    Node* append(const QByteArray& kind, const NodeValues& values = {})
    {
        Node* node = add(kind);
        EXPECT_NE(node, nullptr) << kind.constData();
        if (!node)
            return nullptr;
        EXPECT_TRUE(connect(last, node));
        for (const auto& v : values)
            node->setParameterValue(v.first, v.second);
        last = node;
        return node;
    }
    // The same for a masked modifier, working on `mask`.
    Node* appendMasked(const QByteArray& kind, const GraphicMask& mask, const NodeValues& values = {})
    {
        Node* node = append(kind, values);
        if (auto* masked = dynamic_cast<MaskedVirudiModifierNode*>(node))
            masked->maskParameter()->initializeParameter(mask);
        return node;
    }
    // Evaluates the graph and gives the last node's output.
    const Graphic& result() { return resultOf(last); }

    StaticVirudiNode* source = nullptr;
    Node* last = nullptr;
};

// A vector node that publishes no graphic: a connection without one.
class SilentVirudi : public SceneNode
{
public:
    SilentVirudi() : SceneNode("krel.test.silent_virudi", 0) {}
    void init() override
    {
        SceneNode::init();
        addDataPort(portWithEmptyData(DataGraphic, 0, QStringLiteral("Output"), OutputDirection));
    }
    void evaluate(NodeCache* cache, const EvaluationContext&) const override
    {
        if (cache)
            cache->setData(0, nullptr, false, 0);
    }
};

inline bool samePoints(const std::vector<point_d>& a, const std::vector<point_d>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

// The signed area enclosed by a graphic's segments, curves flattened finely.
inline double enclosedArea(const Graphic& g)
{
    double twice = 0.0;
    for (const Segment& segment : g.segments)
        for (const Span& span : segment.spans) {
            const int steps = span.type == Span::Curve ? 256 : 1;
            point_d last = span.p0();
            for (int i = 1; i <= steps; ++i) {
                const double t = double(i) / steps;
                const double u = 1.0 - t;
                point_d p;
                if (span.type == Span::Curve) {
                    const point_d a = span.p0(), b = span.p1(), c = span.p2(), d = span.p3();
                    p = point_d(u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                                u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y);
                } else {
                    p = span.p3();
                }
                twice += last.x * p.y - p.x * last.y;
                last = p;
            }
        }
    return std::abs(twice) * 0.5;
}

// The record `out << node` writes, as a document stores the node.
inline QByteArray recordOf(Node* node)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << node;
    return bytes;
}

// Each parameter of `written` holds the same value in `read`.
inline void expectSameParameterValues(Node* written, Node* read)
{
    for (Parameter* p : written->parameters())
        EXPECT_EQ(read->parameterValue(p->id()), written->parameterValue(p->id())) << p->id();
}

// A new node of `kind`, as made and then as `configure` changes it, writes a
// record that reads back whole into a node writing the same bytes; `compare`
// (when given) checks each written node against the one read.
inline void expectRecordRoundTrip(const QByteArray& kind, void (*configure)(Node*),
                                  const std::function<void(Node*, Node*)>& compare = {})
{
    for (bool changed : {false, true}) {
        std::unique_ptr<Node> node(Node::makeKind(kind, true));
        ASSERT_NE(node, nullptr);
        if (changed)
            configure(node.get());
        const QByteArray first = recordOf(node.get());
        QDataStream in(first);
        Node* read = nullptr;
        in >> read;
        std::unique_ptr<Node> owned(read);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(in.status(), QDataStream::Ok);
        EXPECT_EQ(recordOf(read), first) << "changed " << changed;
        if (compare)
            compare(node.get(), read);
    }
}

// Reading any cut of the record of a configured node of `kind`, every
// `step` bytes, fails cleanly or reads a node: never a crash or a leak.
inline void expectEveryCutSurvived(const QByteArray& kind, void (*configure)(Node*), int step = 1)
{
    std::unique_ptr<Node> node(Node::makeKind(kind, true));
    ASSERT_NE(node, nullptr);
    configure(node.get());
    const QByteArray record = recordOf(node.get());
    for (int cut = 0; cut < record.size(); cut += step) {
        QDataStream in(record.left(cut));
        Node* read = nullptr;
        in >> read;
        delete read;
    }
}

// Every parameter of a new node of `kind` past the node model's own two
// rows has a real label, a text rather than an id, and so has the kind;
// `more` (when given) checks each of those parameters further.
inline void expectOwnParametersLabelled(const QByteArray& kind,
                                        const std::function<void(Node*, Parameter*)>& more = {})
{
    std::unique_ptr<Node> node(Node::makeKind(kind, true));
    ASSERT_NE(node, nullptr);
    for (Parameter* parameter : node->parameters()) {
        if (parameter->id() < 2)
            continue;
        const QString label = node->parameterData(parameter->id(), Parameter::NameRole).toString();
        EXPECT_FALSE(label.isEmpty()) << parameter->id();
        EXPECT_FALSE(label.startsWith(QStringLiteral("krel."))) << parameter->id() << " " << label.toStdString();
        if (more)
            more(node.get(), parameter);
    }
    EXPECT_NE(translateString(kind), QString::fromLatin1(kind));
}

} // namespace krel::test
