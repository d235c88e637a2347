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
            if (kind == TextNode::IdType)
                node = new TextNode();
            else if (kind == RasterTextNode::IdType)
                node = new RasterTextNode();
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
        return c ? static_cast<const Raster*>(c->data(RasterTextNode::OutputPort, 0)) : nullptr;
    }

};

} // namespace krel::test
