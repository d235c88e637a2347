#pragma once
// The raster plug-in's kinds evaluated in a graph on the test's thread:
// a held raster feeds one node of the plug-in, whose output the tests
// read. Strip counts are fixed so that strip seams are crossed on every
// machine.

#include "plugins/pixels/deforms/lens_raster_deform_node.h"
#include "plugins/pixels/deforms/path_raster_deform_node.h"
#include "plugins/pixels/deforms/perspective_raster_deform_node.h"
#include "plugins/pixels/deforms/polar_raster_deform_node.h"
#include "plugins/pixels/nodes/black_and_white_node.h"
#include "plugins/pixels/nodes/brightness_contrast_node.h"
#include "plugins/pixels/nodes/color_space_convert_node.h"
#include "plugins/pixels/nodes/delete_pixels_node.h"
#include "plugins/pixels/nodes/extract_channel_node.h"
#include "plugins/pixels/nodes/extract_raster_node.h"
#include "plugins/pixels/nodes/fill_pixels_node.h"
#include "plugins/pixels/nodes/find_raster_edges_node.h"
#include "plugins/pixels/nodes/gradient_map.h"
#include "plugins/pixels/nodes/histogram_node.h"
#include "plugins/pixels/nodes/histogram_parameter.h"
#include "plugins/pixels/nodes/invert_channel_node.h"
#include "plugins/pixels/nodes/null_raster.h"
#include "plugins/pixels/nodes/offset_pixels_node.h"
#include "plugins/pixels/nodes/pixelate_node.h"
#include "plugins/pixels/nodes/radial_transition_node.h"
#include "plugins/pixels/nodes/raster_multiply_node.h"
#include "plugins/pixels/nodes/resize_raster_bounds.h"
#include "plugins/pixels/nodes/swap_raster_channel_node.h"
#include "plugins/pixels/nodes/tint_node.h"
#include "plugins/pixels/nodes/transform_pixels_node.h"
#include "plugins/pixels/nodes/trim_raster_node.h"
#include "plugins/pixels/nodes/wipe_transition_node.h"
#include "plugins/pixels/plugin/pixel_kinds.h"

#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/plugins/value_types.h"

#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"
#include "tests/support/raster_compare.h"

#include <QRandomGenerator>

#include <cstring>
#include <memory>
#include <vector>

namespace krel::test {

using namespace krel::pixels;

// The records of every kind the plug-in builds, in registration order.
inline QVector<NodeInformation> pixelKinds()
{
    return pixelNodeInfos();
}

// Records of nodes need the kinds by id, values the meta-types.
inline void ensurePixelKinds()
{
    static const bool done = [] {
        registerValueTypes();
        HistogramData::registerMetaType();
        // As the plug-in's initialize does: records name the custom kind.
        ParameterFactory::current()->registerCustomParameter(HistogramParameter::TypeName,
                                                             [] { return new HistogramParameter(); });
        Node::setKindMaker([](const QByteArray& kind, bool init) -> Node* {
            Node* node = nullptr;
            if (kind == StaticRasterNode::IdType)
                node = new StaticRasterNode();
            // Built into the plug-in but kept out of its registry.
            if (kind == RadialTransitionNode::IdType)
                node = new RadialTransitionNode();
            if (kind == FindRasterEdgesNode::IdType)
                node = new FindRasterEdgesNode();
            if (kind == LensRasterDeformNode::IdType)
                node = new LensRasterDeformNode();
            if (kind == PolarRasterDeformNode::IdType)
                node = new PolarRasterDeformNode();
            if (kind == PathRasterDeformNode::IdType)
                node = new PathRasterDeformNode();
            for (const NodeInformation& info : pixelKinds())
                if (!node && info.id == kind)
                    node = info.factory();
            if (node && init)
                node->init();
            return node;
        });
        return true;
    }();
    (void)done;
}

// Fixes the number of strips the strip rule cuts large images into while
// in scope (1: uncut).
struct StripCount {
    explicit StripCount(int strips) { setStripThreadCount(strips <= 1 ? 1 : strips + 2); }
    ~StripCount() { setStripThreadCount(-1); }
    StripCount(const StripCount&) = delete;
    StripCount& operator=(const StripCount&) = delete;
};

// A held raster connected to one node of the kind `id`.
struct PixelGraph {
    PixelGraph(const QByteArray& id, Raster* input)
    {
        ensurePixelKinds();
        source = new StaticRasterNode(input);
        source->init();
        graph.insertNode(source);
        node = Node::makeKind(id, true);
        graph.insertNode(node);
        graph.connectPorts(source->defaultOutputPort(), node->dataPort(0));
    }
    ~PixelGraph()
    {
        if (cache)
            cache->destroy();
        cache.reset();
    }
    PixelGraph(const PixelGraph&) = delete;
    PixelGraph& operator=(const PixelGraph&) = delete;

    void set(unsigned int id, const QVariant& value) { node->setParameterValue(id, value); }
    // One synchronous pass; the output raster of the node, or null.
    const Raster* run()
    {
        if (!cache)
            cache.reset(static_cast<GraphCache*>(graph.createCache(nullptr)));
        cache->setIsEvaluating(true);
        cache->markWashing();
        GraphEvaluationJob job(QStringLiteral("test"));
        cache->addEvaluationJob(nullptr, &job, nullptr);
        job.run();
        cache->setIsEvaluating(false);
        cache->finishPass();
        NodeCache* c = cache->cacheForNode(node, false);
        return c ? static_cast<const Raster*>(c->data(1, 0)) : nullptr;
    }

    Graph graph {"krel.test.pixels", 0};
    std::unique_ptr<GraphCache> cache;
    StaticRasterNode* source = nullptr;
    Node* node = nullptr;
};

// A raster of one pixel value everywhere (channels in memory order; words
// for 16-bit formats).
inline Raster* solidRaster(unsigned w, unsigned h, PixelFormat format, std::initializer_list<int> channels,
                           point_d at = {0.0, 0.0})
{
    auto* r = new Raster(w, h, format, Color());
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            unsigned char* p = r->pixelData() + std::size_t(y) * r->scanWidth() + std::size_t(x) * r->pitch();
            int i = 0;
            for (int v : channels) {
                if (r->channelSize() == 8) {
                    p[i] = std::uint8_t(v);
                } else {
                    const std::uint16_t word = std::uint16_t(v);
                    std::memcpy(p + 2 * i, &word, 2);
                }
                ++i;
            }
        }
    r->position = at;
    return r;
}

// Seeded random bytes in every pixel.
inline Raster* randomRaster(unsigned w, unsigned h, PixelFormat format, quint32 seed, bool premultiplied = false)
{
    auto* r = new Raster(w, h, format, Color());
    QRandomGenerator random(seed);
    std::vector<quint32> words((std::size_t(w) * r->pitch() + 3) / 4);
    for (unsigned y = 0; y < h; ++y) {
        unsigned char* row = r->pixelData() + std::size_t(y) * r->scanWidth();
        random.fillRange(words.data(), qsizetype(words.size()));
        std::memcpy(row, words.data(), std::size_t(w) * r->pitch());
        if (premultiplied && format == RGBA8)
            for (unsigned x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    row[x * 4 + c] = std::min(row[x * 4 + c], row[x * 4 + 3]);
    }
    r->setIsPremultiplied(premultiplied);
    return r;
}

// The channel values of one pixel (bytes, or words for 16-bit formats).
inline std::vector<int> pixelAt(const Raster& r, unsigned x, unsigned y)
{
    const unsigned char* p = r.pixelData() + std::size_t(y) * r.scanWidth() + std::size_t(x) * r.pitch();
    std::vector<int> values;
    if (r.channelSize() == 8)
        return std::vector<int>(p, p + r.pitch());
    for (unsigned i = 0; i < r.pitch() / 2; ++i) {
        std::uint16_t word;
        std::memcpy(&word, p + 2 * i, 2);
        values.push_back(word);
    }
    return values;
}

inline bool samePixels(const Raster& a, const Raster& b)
{
    return samePixelBytes(a, b);
}

} // namespace krel::test
