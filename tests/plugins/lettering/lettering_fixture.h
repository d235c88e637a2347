#pragma once
// Graphs of the text plug-in's kinds, evaluated on an evaluation pool on its
// own thread as the application runs it; outputs are read from the node
// caches. The labels are the program's and the plug-in's texts.

#include "plugins/lettering/raster_text_node.h"
#include "plugins/lettering/text_node.h"

#include "studio/graph/graph.h"
#include "support/graph_pass.h"
#include "studio/graph/node.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QHash>
#include <QVariant>

#include <memory>

namespace krel::test {

// The font every reference names, so that outlines and metrics agree on
// every machine.
inline QString dejaVuSans(double size = 72.0)
{
    return QStringLiteral("DejaVu Sans,%1,-1,5,50,0,0,0,0,0").arg(size);
}

inline void ensureLetteringKinds()
{
    static const bool done = [] {
        registerValueTypes();
        loadProgramTexts(KREL_SOURCE_DIR, QStringLiteral("plugins/lettering/resources/lang/en.json"));
        Node::setKindMaker([](const QByteArray& kind, bool init) -> Node* {
            Node* node = nullptr;
            if (kind == lettering::TextNode::IdType)
                node = new lettering::TextNode();
            else if (kind == lettering::RasterTextNode::IdType)
                node = new lettering::RasterTextNode();
            if (node && init)
                node->init();
            return node;
        });
        return true;
    }();
    (void)done;
}

struct LetteringGraph : PoolGraph
{
    LetteringGraph() : PoolGraph("krel.test.lettering") { ensureLetteringKinds(); }

    Node* add(const QByteArray& kind)
    {
        Node* node = Node::makeKind(kind, true);
        if (node)
            graph.insertNode(node);
        return node;
    }


    const Graphic* output(Node* node) const
    {
        NodeCache* c = cacheOf(node);
        return c ? static_cast<const Graphic*>(c->defaultOutputData()) : nullptr;
    }

    const Raster* raster(Node* node) const
    {
        NodeCache* c = cacheOf(node);
        return c ? static_cast<const Raster*>(c->data(lettering::RasterTextNode::OutputPort, 0)) : nullptr;
    }

};

// One pass on the evaluation pool over a lone node of `kind`, outside any
// scene, in DejaVu Sans and then the given values. `read` answers the
// output from the graph (null for none); it is copied into `out`. Answers
// whether there was one.
template <typename Out, typename Read>
bool evaluateLone(const QByteArray& kind, unsigned int fontParameter, const QHash<unsigned int, QVariant>& values,
                  Read read, Out& out)
{
    LetteringGraph g;
    Node* node = g.add(kind);
    if (!node)
        return false;
    node->setParameterValue(fontParameter, dejaVuSans());
    for (auto it = values.begin(); it != values.end(); ++it)
        node->setParameterValue(it.key(), it.value());
    if (!g.run())
        return false;
    const Out* result = read(g, node);
    if (!result)
        return false;
    out = *result;
    return true;
}

// The record `out << node` writes, as a document stores the node.
inline QByteArray recordOf(Node* node)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << node;
    return bytes;
}

} // namespace krel::test
