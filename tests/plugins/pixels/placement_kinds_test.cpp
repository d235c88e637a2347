// What the canvas, placement, transform, transition and edge kinds share:
// records that read back byte for byte, named parameters with their dirty
// bits, and a pass in a raster scene on a worker thread in every format.

#include "pixel_scene_fixture.h"

#include "studio/core/core.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace placement_kinds_test {

// Puts a list of node kinds through the same checks, each named by its id, so a kind joins the
// three parameterised tests by being added to this list. They stream a node out and back, look at
// its parameters' names and dirty bits, and evaluate it once in a scene for each pixel format. A
// separate table then gives the parameter group expected last in each kind's layout. Nodes are
// made from their ids, so the kind maker must be installed before any are created or read.
const char* const kKinds[] = {
    "krel.plugin.node.raster.delete_pixels",  "krel.plugin.node.raster.extract_pixels",
    "krel.plugin.node.raster.resize_raster_bounds", "krel.plugin.node.raster.offset_pixels",
    "krel.plugin.node.raster.transform_pixels", "krel.plugin.node.raster.trim",
    "krel.plugin.node.raster.pixelate",        "krel.plugin.node.raster.fill_pixels",
    "krel.plugin.node.null_raster",            "krel.plugin.node.raster.wipe",
    "krel.plugin.node.raster.radial_wipe",     "krel.plugin.node.raster.find_edges",
};

class CanvasKind : public ::testing::TestWithParam<const char*> {};

TEST_P(CanvasKind, RecordReadsBackByteForByte)
{
    ensurePixelKinds();
    PixelGraph g(GetParam(), randomRaster(5, 5, RGBA8, 1));
    QByteArray written;
    {
        // The scope closes the stream before the bytes are used.
        QDataStream out(&written, QIODevice::WriteOnly);
        out << g.node;
    }
    Node* read = nullptr;
    {
        QDataStream in(written);
        in >> read;
        ASSERT_EQ(in.status(), QDataStream::Ok);
    }
    std::unique_ptr<Node> owned(read);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->nodeType(), QByteArray(GetParam()));
    // Writing the node just read and comparing the bytes tests reading and writing together,
    // without naming a single field.
    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out << read;
    }
    EXPECT_EQ(again, written);
    // Cut short, the record fails cleanly.
    for (int cut : {1, written.size() / 2, written.size() - 1}) {
        // The record is cut to one byte, to half, and to one byte short of complete; the stream
        // has to report an error each time.
        QDataStream in(written.left(cut));
        Node* partial = nullptr;
        in >> partial;
        // Takes over whatever the failed read left behind; partial starts as null, so this also
        // holds when no node was made.
        std::unique_ptr<Node> gone(partial);
        EXPECT_NE(in.status(), QDataStream::Ok);
    }
}

TEST_P(CanvasKind, ParametersAreNamedWithTheirDirtyBits)
{
    // Needed here because no PixelGraph, which would do it, is built before makeKind.
    ensurePixelKinds();
    std::unique_ptr<Node> node(Node::makeKind(GetParam(), true));
    ASSERT_TRUE(node);
    for (Parameter* parameter : node->parameters()) {
        const unsigned int id = parameter->id();
        // Ids 0 and 1 are the main input and output, and ids from FirstUserParameter up don't
        // belong to the kind, so both are left out.
        if (id < 2 || id >= Node::FirstUserParameter)
            continue;
        EXPECT_FALSE(node->parameterData(id, Parameter::NameRole).toString().isEmpty()) << id;
        // The two switches that decide which parameters are shown carry one more bit than the
        // rest: 0x40082 is 0x82 plus 0x40000. A new parameter that changes the layout has to be
        // added here.
        const bool switchesView = (node->nodeType() == PixelateNode::IdType && id == PixelateNode::SquareParameter)
            || (node->nodeType() == ResizeRasterBounds::IdType && id == ResizeRasterBounds::LinkedParameter);
        EXPECT_EQ(parameter->dirty(), switchesView ? 0x40082u : 0x82u) << id;
    }
}

TEST_P(CanvasKind, EvaluatesInARasterSceneInEveryFormat)
{
    for (PixelFormat format : {RGB8, RGBA8, RGB16, RGBA16, Gray8, Gray16}) {
        SCOPED_TRACE(int(format));
        PixelScene s(80, 60, format);
        Node* node = s.add(GetParam());
        s.feed(node, 0, randomRaster(71, 43, format, 9));
        // Feeds a mask to kinds that have a port 2. Its depth matches the input except for RGB16,
        // which gets an 8-bit mask.
        if (node->dataPort(2))
            s.feed(node, 2, randomRaster(30, 20, format == RGBA16 || format == Gray16 ? Gray16 : Gray8, 10));
        // Port 3 is an output on some kinds, so its direction is checked before anything is fed to
        // it.
        if (node->dataPort(3) && node->dataPort(3)->direction() == InputDirection)
            s.feed(node, 3, randomRaster(50, 50, format, 11));
        s.pass();
        const Raster* out = s.output(node);
        ASSERT_TRUE(out);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CanvasKind, ::testing::ValuesIn(kKinds));

} // namespace placement_kinds_test
} // namespace krel::test

namespace krel::test {
namespace placement_kinds_test {

struct LayoutCase {
    const char* id;
    // Parameter ids with the values to set before the pass; empty leaves the kind's defaults.
    std::vector<std::pair<unsigned int, QVariant>> settings;
    QVector<unsigned int> lastGroup; // empty: no group of its own
};

// The kind's own group comes last, titled with its id's translation (trim:
// common word 2), holding the parameters in the Part's order; the switches
// of pixelate and resize bounds choose what is shown.
TEST(CanvasKindLayouts, OwnGroupsHoldTheirParametersInOrder)
{
    // Pixelate and resize bounds appear twice, with their switch at its default and turned off.
    // Pixelate shows 3 and 2 at first, then 3, 4 and 5 once parameter 3 is false; the switch stays
    // in the group both times so that it can be turned back.
    const LayoutCase cases[] = {
        {"krel.plugin.node.raster.trim", {}, {2}},
        {"krel.plugin.node.raster.pixelate", {}, {3, 2}},
        {"krel.plugin.node.raster.pixelate", {{3, false}}, {3, 4, 5}},
        {"krel.plugin.node.raster.resize_raster_bounds", {}, {7, 2}},
        {"krel.plugin.node.raster.resize_raster_bounds", {{7, false}}, {7, 3, 5, 4, 6}},
        {"krel.plugin.node.raster.extract_pixels", {}, {2}},
        {"krel.plugin.node.raster.offset_pixels", {}, {2}},
        {"krel.plugin.node.raster.transform_pixels", {}, {2, 3, 4, 5}},
        {"krel.plugin.node.raster.fill_pixels", {}, {2, 3}},
        {"krel.plugin.node.raster.wipe", {}, {2, 4, 3}},
        {"krel.plugin.node.raster.radial_wipe", {}, {3, 2, 5, 4}},
        {"krel.plugin.node.raster.find_edges", {}, {2}},
        {"krel.plugin.node.raster.delete_pixels", {}, {}},
        {"krel.plugin.node.null_raster", {}, {}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.id);
        PixelGraph g(c.id, randomRaster(4, 4, RGBA8, 1));
        for (const auto& [id, value] : c.settings)
            g.set(id, value);
        // The pass creates the graph cache, and with it the node cache that the layout call below
        // needs.
        g.run();
        NodeCache* cache = g.cache->cacheForNode(g.node, false);
        ASSERT_TRUE(cache);
        ParameterLayout layout("krel.test.layout");
        g.node->layoutParameters(cache, &layout);
        const QList<ParameterViewGroup*> groups = layout.groups();
        // The check for an empty list comes first because last() needs an element; asserting this
        // value further down also protects the title check.
        const bool own = !groups.isEmpty() && groups.last()->parameterIds() == c.lastGroup;
        // Kinds without a group of their own may still have shared groups, but none titled with
        // the kind's id.
        if (c.lastGroup.isEmpty()) {
            for (ParameterViewGroup* group : groups)
                EXPECT_NE(group->title(), translateString(c.id));
            continue;
        }
        ASSERT_TRUE(own);
        EXPECT_EQ(groups.last()->title(),
                  QByteArray(c.id) == TrimRasterNode::IdType ? translate(2) : translateString(c.id));
    }
}

} // namespace placement_kinds_test
} // namespace krel::test
