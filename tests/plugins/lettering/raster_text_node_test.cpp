// The raster text node: the raster it makes for its "Bounds" (origin, size
// and pixel format), where the lines of text land in it, the alignment and
// colour they are drawn with, the empty raster of bounds that cover nothing,
// and the record that reads back byte for byte.

#include "lettering_fixture.h"

#include "plugins/lettering/raster_text_node_cache.h"

#include "studio/document/raster_scene.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/parameter_views/font_parameter_view.h"
#include "studio/parameter_views/text_area_parameter_view.h"

#include <QDataStream>
#include <QFile>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace krel::test {
namespace raster_text_node_test {

// Most tests here set parameters through draw(), which evaluates a lone node and returns a copy of
// its raster, and then look for ink with small helpers built on pixelAt(). Those helpers read
// 8-bit BGRA only, so the tests that put the node into a scene of another format evaluate it by
// hand and read the stored bytes. That path has a fixed order: create the cache, init it,
// evaluate, read the output, destroy the cache, delete it. The rest check the area calculation,
// the stored record, and the parameters and their views.
struct Drawn
{
    // False when the node could not be made, the pass failed or there was no output. An output
    // that is an empty raster still counts as true.
    bool ok = false;
    Raster raster;
};

// The node's raster after one pass on the evaluation pool, outside any
// scene, with the given values over DejaVu Sans.
Drawn draw(const QHash<unsigned int, QVariant>& values)
{
    Drawn result;
    // The raster is copied out before the graph that owns the node's cache goes away, so the
    // result can be kept and compared with later ones.
    result.ok = evaluateLone(
        lettering::RasterTextNode::IdType, lettering::RasterTextNode::FontParameter, values,
        [](const LetteringGraph& g, Node* node) { return g.raster(node); }, result.raster);
    return result;
}

// The last two numbers are a width and a height, not a far corner: (10.5, 20.2, 100, 50) ends at
// (110.5, 70.2).
QVariant boundsOf(double x, double y, double w, double h)
{
    return QVariant::fromValue(rect_d(x, y, w, h));
}

// Straight BGRA of an 8-bit raster; zeros outside it.
struct Pixel
{
    int b = 0, g = 0, r = 0, a = 0;
};
Pixel pixelAt(const Raster& raster, unsigned int i, unsigned int j)
{
    Pixel p;
    // Any format other than RGBA8 reads as clear too, so the ink helpers below would find nothing
    // in such a raster.
    if (raster.format() != RGBA8 || i >= raster.width() || j >= raster.height())
        return p;
    // Rows lie scanWidth() bytes apart, which may be more than width times 4. Pixel (5, 2) is at 2
    // * scanWidth() + 20. The casts make the products std::size_t before they can overflow.
    const unsigned char* at = raster.pixelData() + std::size_t(j) * raster.scanWidth() + std::size_t(i) * 4;
    p.b = at[0];
    p.g = at[1];
    p.r = at[2];
    p.a = at[3];
    return p;
}

// Whether any pixel of the row (or column) between the limits has ink.
bool rowHasInk(const Raster& raster, unsigned int j)
{
    // Any alpha above 0 counts, so the faint edge pixels of a smoothed letter are ink as well.
    for (unsigned int i = 0; i < raster.width(); ++i)
        if (pixelAt(raster, i, j).a > 0)
            return true;
    return false;
}
bool columnHasInk(const Raster& raster, unsigned int i, unsigned int top, unsigned int bottom)
{
    // The row `bottom` itself is not read, and a limit below the raster is cut to its height.
    for (unsigned int j = top; j < bottom && j < raster.height(); ++j)
        if (pixelAt(raster, i, j).a > 0)
            return true;
    return false;
}

// The first rows of each run of inked rows.
std::vector<unsigned int> inkRunStarts(const Raster& raster)
{
    // A row starts a run when it has ink and the row above had none. Ink in rows 5 to 18 and 35 to
    // 48 gives 5 and 35; ink in row 0 counts as a start because `inside` begins false.
    std::vector<unsigned int> starts;
    bool inside = false;
    for (unsigned int j = 0; j < raster.height(); ++j) {
        const bool ink = rowHasInk(raster, j);
        if (ink && !inside)
            starts.push_back(j);
        inside = ink;
    }
    return starts;
}

bool samePixels(const Raster& a, const Raster& b)
{
    // The raster's position is not compared, only size, format and pixels.
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format())
        return false;
    // Compared row by row over the bytes that hold pixels, as the two rasters may differ in row
    // length and in the padding after each row. At 120 pixels of 4 bytes that is 480 bytes a row.
    for (unsigned int j = 0; j < a.height(); ++j)
        if (std::memcmp(a.pixelData() + std::size_t(j) * a.scanWidth(),
                        b.pixelData() + std::size_t(j) * b.scanWidth(), std::size_t(a.width()) * a.pitch())
            != 0)
            return false;
    return true;
}

TEST(RasterTextNode, TheDefaultsDrawBlackTextAtTheTopLeftOfA300SquareAtTheOrigin)
{
    const Drawn d = draw({});
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.raster.width(), 300u);
    EXPECT_EQ(d.raster.height(), 300u);
    EXPECT_EQ(d.raster.format(), RGBA8) << "outside any scene the text is drawn in 8-bit colour";
    EXPECT_EQ(d.raster.position, point_d(0.0, 0.0));

    // "Text" at 72 fills the top band from the left edge; the rest is clear.
    int inkTop = 0;
    int inkElsewhere = 0;
    int darkest = 0;
    for (unsigned int j = 0; j < 300; ++j)
        for (unsigned int i = 0; i < 300; ++i) {
            const Pixel p = pixelAt(d.raster, i, j);
            if (p.a == 0)
                continue;
            // Row 100 is the dividing line: one line of text at 72 has to end above it.
            if (j < 100)
                ++inkTop;
            else
                ++inkElsewhere;
            // Colour is checked only where the pixel is fully covered. Smoothed edge pixels count
            // as ink, but their colour is left alone; the sum of 3 allows for rounding.
            if (p.a == 255) {
                EXPECT_LE(p.r + p.g + p.b, 3) << i << "," << j;
                ++darkest;
            }
        }
    // Loose lower bounds: they prove that real text was drawn without fixing the exact shape of
    // the letters.
    EXPECT_GT(inkTop, 1000);
    EXPECT_GT(darkest, 100);
    EXPECT_EQ(inkElsewhere, 0);
    EXPECT_TRUE(columnHasInk(d.raster, 5, 0, 100)) << "the first letter starts at the left edge";
    EXPECT_FALSE(columnHasInk(d.raster, 290, 0, 300));
}

TEST(RasterTextNode, TheBoundsSetTheOriginAndTheSizeInWholePixels)
{
    const Drawn d = draw({{lettering::RasterTextNode::BoundsParameter, boundsOf(10.5, 20.2, 100, 50)},
                          {lettering::RasterTextNode::FontSizeParameter, 12.0}});
    ASSERT_TRUE(d.ok);
    // The area grows outward to whole pixels. Across, 10.5 to 110.5 becomes 10 to 111, so 101
    // wide; down, 20.2 to 70.2 becomes 20 to 71, so 51 high.
    EXPECT_EQ(d.raster.position, point_d(10.0, 20.0));
    EXPECT_EQ(d.raster.width(), 101u);
    EXPECT_EQ(d.raster.height(), 51u);
    EXPECT_TRUE(rowHasInk(d.raster, 8));
}

TEST(RasterTextNode, AFractionalSizeIsDrawnAtTheNearestWholeSize)
{
    // Text and bounds are the same in all three drawings, so any difference in the pixels comes
    // from the size alone.
    const QHash<unsigned int, QVariant> base = {{lettering::RasterTextNode::TextParameter, QStringLiteral("Hamburg")},
                                                {lettering::RasterTextNode::BoundsParameter, boundsOf(0, 0, 120, 30)}};
    auto withSize = [&](double size) {
        QHash<unsigned int, QVariant> values = base;
        values.insert(lettering::RasterTextNode::FontSizeParameter, size);
        return draw(values);
    };
    const Drawn fractional = withSize(12.6);
    const Drawn whole = withSize(13.0);
    const Drawn smaller = withSize(12.0);
    ASSERT_TRUE(fractional.ok && whole.ok && smaller.ok);
    EXPECT_TRUE(samePixels(fractional.raster, whole.raster));
    // 12.6 rounds to 13. The unequal comparison with 12 shows that one step in size is visible at
    // all, so the equality above is not just two blank rasters.
    EXPECT_FALSE(samePixels(fractional.raster, smaller.raster));
}

TEST(RasterTextNode, LinesStartOneSizeAndGapApart)
{
    // DejaVu Sans has no leading of its own at 20 pt: the line rectangles
    // start at 0, 30 and 60, and each line's ink sits at the same depth in
    // its rectangle.
    ASSERT_EQ(QFontMetrics(QFont(QStringLiteral("DejaVu Sans"), 20)).leading(), 0);
    // The size of 20 and the gap of 10 make 30 from line to line. The same letter on each line
    // makes the ink start at the same depth, so the distance between runs is the distance between
    // lines.
    const Drawn d = draw({{lettering::RasterTextNode::FontParameter, dejaVuSans(20)},
                          {lettering::RasterTextNode::TextParameter, QStringLiteral("X\nX\nX")},
                          {lettering::RasterTextNode::FontSizeParameter, 20.0},
                          {lettering::RasterTextNode::LeadingParameter, 10.0},
                          {lettering::RasterTextNode::BoundsParameter, boundsOf(0, 0, 60, 120)}});
    ASSERT_TRUE(d.ok);
    const std::vector<unsigned int> starts = inkRunStarts(d.raster);
    // Fatal, because the next lines index three entries. It also shows that clear rows separate
    // the lines.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[1] - starts[0], 30u);
    EXPECT_EQ(starts[2] - starts[1], 30u);
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 20));
    EXPECT_LT(starts[0], unsigned(metrics.height())) << "the first line's rectangle starts at y 0";
    // The top of an X lies its own height above the baseline, and the baseline lies one ascent
    // below the line's top. One pixel is allowed for rounding. The cast to int keeps the
    // comparison signed.
    EXPECT_GE(int(starts[0]), metrics.ascent() - metrics.tightBoundingRect(QStringLiteral("X")).height() - 1);
}

TEST(RasterTextNode, HorizontalAlignmentPlacesEveryLineInTheRaster)
{
    struct Case
    {
        int alignment;
        bool inkNearLeft;
        bool inkNearRight;
    };
    // Left, centre and right: ink must appear in the matching strip of the 200 wide raster and in
    // neither of the others.
    for (const Case& c : {Case{0, true, false}, Case{1, false, false}, Case{2, false, true}}) {
        // The lines have different lengths, so a block aligned as a whole would not put both of
        // them at the right edge or in the middle.
        const Drawn d = draw({{lettering::RasterTextNode::FontParameter, dejaVuSans(20)},
                              {lettering::RasterTextNode::TextParameter, QStringLiteral("II\nI")},
                              {lettering::RasterTextNode::FontSizeParameter, 20.0},
                              {lettering::RasterTextNode::BoundsParameter, boundsOf(0, 0, 200, 80)},
                              {lettering::RasterTextNode::HorizontalAlignmentParameter, c.alignment}});
        ASSERT_TRUE(d.ok);
        // Both lines follow the alignment, each on its own.
        for (unsigned int line = 0; line < 2; ++line) {
            // Size 20 plus the default gap of 10 starts the lines at rows 0 and 30. Looking at 28
            // rows each keeps one line's ink out of the other's result.
            const unsigned int top = line * 30;
            bool left = false;
            bool right = false;
            bool middle = false;
            // The strips are columns 0 to 9 and 190 to 199; the middle one below is 90 to 109.
            for (unsigned int i = 0; i < 10; ++i) {
                left = left || columnHasInk(d.raster, i, top, top + 28);
                right = right || columnHasInk(d.raster, 199 - i, top, top + 28);
            }
            for (unsigned int i = 90; i < 110; ++i)
                middle = middle || columnHasInk(d.raster, i, top, top + 28);
            EXPECT_EQ(left, c.inkNearLeft) << c.alignment << " line " << line;
            EXPECT_EQ(right, c.inkNearRight) << c.alignment << " line " << line;
            EXPECT_EQ(middle, c.alignment == 1) << c.alignment << " line " << line;
        }
    }
}

TEST(RasterTextNode, TheFillColourAndAnUnreadableFontApply)
{
    const Drawn red = draw({{lettering::RasterTextNode::FillColorParameter,
                             QVariant::fromValue(Color(1.0, 0.0, 0.0, 0.0, 1.0))}});
    ASSERT_TRUE(red.ok);
    int opaque = 0;
    for (unsigned int j = 0; j < 100; ++j)
        for (unsigned int i = 0; i < 300; ++i) {
            const Pixel p = pixelAt(red.raster, i, j);
            // Only fully covered pixels have to be pure red, as in the test of the defaults.
            if (p.a == 255) {
                ++opaque;
                EXPECT_EQ(p.r, 255);
                EXPECT_EQ(p.g + p.b, 0);
            }
        }
    // Without this the loop would also pass on a raster with no opaque pixel.
    EXPECT_GT(opaque, 100);

    // Both fonts replace the DejaVu Sans that is set first, because the given values are applied
    // after it. A font text that cannot be read must draw exactly like no font at all.
    const Drawn fallback = draw({{lettering::RasterTextNode::FontParameter, QString()}});
    const Drawn unreadable = draw({{lettering::RasterTextNode::FontParameter, QStringLiteral(",,,")}});
    ASSERT_TRUE(fallback.ok && unreadable.ok);
    EXPECT_TRUE(samePixels(fallback.raster, unreadable.raster));
    // Two blank rasters would be equal too, so ink is required as well.
    EXPECT_TRUE(rowHasInk(unreadable.raster, 40));
}

TEST(RasterTextNode, BoundsThatCoverNothingGiveAnEmptyRaster)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Negative and zero sizes, values that are not a number, an infinite origin and an origin far
    // outside any pixel range all have to end the same way.
    for (const rect_d& r : {rect_d(0, 0, -100, 50), rect_d(0, 0, 100, -1), rect_d(5, 5, 0, 50),
                            rect_d(5, 5, 50, 0), rect_d(0, 0, nan, 50), rect_d(nan, 0, 50, 50),
                            rect_d(0, -inf, 50, 50), rect_d(1e300, 0, 50, 50)}) {
        const Drawn d = draw({{lettering::RasterTextNode::BoundsParameter, QVariant::fromValue(r)}});
        // The pass itself succeeds and there is an output; it is the raster in it that is empty. A
        // missing output would fail here.
        ASSERT_TRUE(d.ok) << r.x1 << " " << r.y1 << " " << r.x2 << " " << r.y2;
        EXPECT_TRUE(d.raster.isNull()) << r.x1 << " " << r.y1 << " " << r.x2 << " " << r.y2;
        EXPECT_EQ(d.raster.pixelData(), nullptr);
    }
}

TEST(RasterTextNode, TheAreaOfLargeBoundsStopsAtTheRasterLimit)
{
    // The area is asked for directly, so no raster of this size is allocated. The left edge -0.5
    // goes down to -1, the width is cut to the limit, and rows 3 to 5 give a height of 2.
    const lettering::RasterTextArea huge = lettering::rasterTextArea(rect_d(-0.5, 3.0, 1e12, 2.0));
    ASSERT_TRUE(huge.valid);
    EXPECT_EQ(huge.left, -1);
    EXPECT_EQ(huge.top, 3);
    EXPECT_EQ(huge.width, Raster::MaxDimension);
    EXPECT_EQ(huge.height, 2u);
    // A tiny positive size still covers the pixel it touches.
    const lettering::RasterTextArea tiny = lettering::rasterTextArea(rect_d(2.25, 2.25, 0.5, 0.5));
    // From 2.25 to 2.75 the area grows to 2 to 3, which is one pixel each way.
    ASSERT_TRUE(tiny.valid);
    EXPECT_EQ(tiny.width, 1u);
    EXPECT_EQ(tiny.height, 1u);
    // 3e9 is beyond the largest signed 32-bit number, 2147483647. Such an origin is refused,
    // whereas a width that is too large is only cut.
    EXPECT_FALSE(lettering::rasterTextArea(rect_d(0, 3e9, 10, 10)).valid);
    // The parameter stores an infinite size as the largest double; the area
    // itself refuses both.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(lettering::rasterTextArea(rect_d(0, 0, 50, inf)).valid);
    EXPECT_FALSE(lettering::rasterTextArea(rect_d(0, 0, -inf, 50)).valid);
    EXPECT_FALSE(lettering::rasterTextArea(rect_d(inf, 0, 50, 50)).valid);
}

TEST(RasterTextNode, InASceneTheRasterTakesTheScenesPixelFormat)
{
    ensureLetteringKinds();
    for (PixelFormat format : {RGBA8, RGBA16, RGB8, Gray8}) {
        RasterScene scene;
        scene.initGraph(300, 300, format);
        Node* node = Node::makeKind(lettering::RasterTextNode::IdType, true);
        ASSERT_NE(node, nullptr);
        // The node has to be in the scene before it is evaluated, since the scene's format is what
        // the output is checked against.
        scene.insertNode(node);
        node->setParameterValue(lettering::RasterTextNode::FontParameter, dejaVuSans());
        // White, so that a grey raster without alpha shows the text too.
        node->setParameterValue(lettering::RasterTextNode::FillColorParameter,
                                QVariant::fromValue(Color(1.0, 1.0, 1.0, 0.0, 1.0)));
        // No pool takes part here: the node is evaluated directly on the test's own thread, with a
        // cache that the test creates and has to release.
        NodeCache* cache = node->createCache(nullptr);
        cache->init();
        node->evaluate(cache, EvaluationContext());
        const auto* out = static_cast<const Raster*>(cache->data(lettering::RasterTextNode::OutputPort, 0));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->format(), format);
        EXPECT_EQ(out->position, point_d(0.0, 0.0));
        EXPECT_EQ(out->width(), 300u);
        EXPECT_EQ(out->height(), 300u);
        // Something was drawn at the top left and nothing at the bottom
        // right; the bytes are read as stored, whatever the format.
        auto inked = [out](unsigned int top, unsigned int bottom) {
            for (unsigned int j = top; j < bottom; ++j) {
                const unsigned char* row = out->pixelData() + std::size_t(j) * out->scanWidth();
                // Only the bytes that hold pixels are looked at, not the padding that may follow
                // them in a row.
                for (std::size_t k = 0; k < std::size_t(out->width()) * out->pitch(); ++k)
                    if (row[k] != 0)
                        return true;
            }
            return false;
        };
        // Fatal, because the lambda reads through this pointer.
        ASSERT_NE(out->pixelData(), nullptr);
        EXPECT_TRUE(inked(0, 100)) << format;
        // The text ends above row 100, so the lower half must be all zero bytes. This also shows
        // that a format without alpha starts from a cleared background.
        EXPECT_FALSE(inked(150, 300)) << format;
        // The cache is destroyed and deleted while the node and its scene still exist; the scene
        // goes at the end of each round.
        cache->destroy();
        delete cache;
    }
}

// Red text is stored in the raster's red channel whatever the word size:
// both colour formats keep blue, green, red, alpha in memory.
TEST(RasterTextNode, RedTextLandsInTheRedChannelOfEightAndSixteenBitScenes)
{
    ensureLetteringKinds();
    for (PixelFormat format : {RGBA8, RGBA16}) {
        RasterScene scene;
        scene.initGraph(200, 120, format);
        Node* node = Node::makeKind(lettering::RasterTextNode::IdType, true);
        ASSERT_NE(node, nullptr);
        scene.insertNode(node);
        node->setParameterValue(lettering::RasterTextNode::FontParameter, dejaVuSans());
        node->setParameterValue(lettering::RasterTextNode::FillColorParameter,
                                QVariant::fromValue(Color(1.0, 0.0, 0.0, 0.0, 1.0)));
        NodeCache* cache = node->createCache(nullptr);
        cache->init();
        node->evaluate(cache, EvaluationContext());
        const auto* out = static_cast<const Raster*>(cache->data(lettering::RasterTextNode::OutputPort, 0));
        ASSERT_NE(out, nullptr);
        ASSERT_NE(out->pixelData(), nullptr);
        // Bytes per channel: 2 for the 16-bit format, 1 for the 8-bit one.
        const std::size_t channel = format == RGBA16 ? 2 : 1;
        double red = 0.0;
        double blue = 0.0;
        for (unsigned int j = 0; j < out->height(); ++j) {
            const unsigned char* row = out->pixelData() + std::size_t(j) * out->scanWidth();
            for (unsigned int i = 0; i < out->width(); ++i) {
                const unsigned char* px = row + std::size_t(i) * out->pitch();
                auto value = [&](int c) {
                    // `c` counts channels, not bytes: red is index 2, which is byte 4 of a 16-bit
                    // pixel and byte 2 of an 8-bit one. Both are scaled to 0..1 so that one limit
                    // fits both formats.
                    return channel == 2 ? double(reinterpret_cast<const std::uint16_t*>(px)[c]) / 65535.0
                                        : double(px[c]) / 255.0;
                };
                blue += value(0);
                red += value(2);
            }
        }
        // The sum must be worth more than ten fully red pixels. With red and blue swapped, the
        // sums would trade places and both checks would fail.
        EXPECT_GT(red, 10.0) << format;
        EXPECT_EQ(blue, 0.0) << format;
        cache->destroy();
        delete cache;
    }
}

TEST(RasterTextNode, TheRecordReadsBackToTheSameBytesAndCutRecordsFailCleanly)
{
    ensureLetteringKinds();
    std::unique_ptr<Node> node(Node::makeKind(lettering::RasterTextNode::IdType, true));
    ASSERT_NE(node, nullptr);
    // Text, size, leading and wrapping are set away from their defaults, so a value that was lost
    // on the way and fell back to its default would be noticed.
    node->setParameterValue(lettering::RasterTextNode::FontParameter, dejaVuSans(20));
    node->setParameterValue(lettering::RasterTextNode::TextParameter, QStringLiteral("two\nlines"));
    node->setParameterValue(lettering::RasterTextNode::BoundsParameter, boundsOf(1.5, -2, 40, 30));
    node->setParameterValue(lettering::RasterTextNode::FontSizeParameter, 20.5);
    node->setParameterValue(lettering::RasterTextNode::LeadingParameter, 4.0);
    node->setParameterValue(lettering::RasterTextNode::SpacingParameter, 1.5);
    node->setParameterValue(lettering::RasterTextNode::HorizontalAlignmentParameter, 2);
    node->setParameterValue(lettering::RasterTextNode::VerticalAlignmentParameter, 1);
    node->setParameterValue(lettering::RasterTextNode::WrapTextParameter, false);
    node->setParameterValue(lettering::RasterTextNode::FillColorParameter, QVariant::fromValue(Color(0.2, 0.4, 0.6, 0.0, 0.5)));
    const QByteArray bytes = recordOf(node.get());
    ASSERT_FALSE(bytes.isEmpty());

    QDataStream in(bytes);
    // Starts as null, so that the pointer handed to `copy` is valid to own even if the stream
    // never sets it.
    Node* read = nullptr;
    in >> read;
    std::unique_ptr<Node> copy(read);
    ASSERT_EQ(in.status(), QDataStream::Ok);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(recordOf(copy.get()), bytes);
    // The same ids as in the table of names in the next test; 8 is in neither. Equal bytes alone
    // would not show a value that is missing from the record.
    for (unsigned int id : {2u, 3u, 4u, 5u, 6u, 7u, 9u, 10u, 11u, 12u})
        EXPECT_EQ(copy->parameterValue(id), node->parameterValue(id)) << id;

    // Every third length from 0 up to just short of the whole record. Nothing is expected of the
    // result: the test passes if reading a cut record and deleting what came out does not crash.
    for (int size = 0; size < bytes.size(); size += 3) {
        QDataStream cut(bytes.left(size));
        Node* partial = nullptr;
        cut >> partial;
        delete partial;
    }
}

TEST(RasterTextNode, ParametersNamesPortAndCacheViews)
{
    ensureLetteringKinds();
    std::unique_ptr<Node> node(Node::makeKind(lettering::RasterTextNode::IdType, true));
    ASSERT_NE(node, nullptr);
    // The mask leaves the node free to have other attributes as well.
    EXPECT_EQ(node->attributes() & Node::RasterInput, Node::RasterInput);
    EXPECT_EQ(node->parameterValue(lettering::RasterTextNode::TextParameter).toString(), QStringLiteral("Text"));
    EXPECT_DOUBLE_EQ(node->parameterValue(lettering::RasterTextNode::FontSizeParameter).toDouble(), 72.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(lettering::RasterTextNode::LeadingParameter).toDouble(), 10.0);
    EXPECT_TRUE(node->parameterValue(lettering::RasterTextNode::WrapTextParameter).toBool());
    const struct
    {
        unsigned int id;
        const char* name;
    } names[] = {{4, "Font"},
                 {2, "Text"},
                 {3, "Bounds"},
                 {5, "Font Size"},
                 {6, "Leading"},
                 {7, "Character Spacing"},
                 {10, "Horizontal Alignment"},
                 {9, "Vertical Alignment"},
                 {11, "Wrap Text"},
                 {12, "Fill Color"}};
    for (const auto& n : names)
        EXPECT_EQ(node->parameterData(n.id, Parameter::NameRole).toString(), QString::fromLatin1(n.name)) << n.id;
    // The node offers no gizmo layer, so callers have to accept null.
    EXPECT_EQ(static_cast<SceneNode*>(node.get())->createGizmoLayer(nullptr), nullptr);

    std::unique_ptr<NodeCache> cache(node->createCache(nullptr));
    ASSERT_NE(dynamic_cast<lettering::RasterTextNodeCache*>(cache.get()), nullptr);
    std::unique_ptr<ParameterView> text(
        cache->createParameterView(lettering::RasterTextNode::TextParameter, SheetTarget, cache.get(), 0));
    std::unique_ptr<ParameterView> font(
        cache->createParameterView(lettering::RasterTextNode::FontParameter, SheetTarget, cache.get(), 0));
    EXPECT_NE(dynamic_cast<TextAreaParameterView*>(text.get()), nullptr);
    EXPECT_NE(dynamic_cast<FontParameterView*>(font.get()), nullptr);
    // A plain number gets an ordinary view, which shows that the text area is chosen for the text
    // parameter and not for all of them.
    std::unique_ptr<ParameterView> size(
        cache->createParameterView(lettering::RasterTextNode::FontSizeParameter, SheetTarget, cache.get(), 0));
    EXPECT_EQ(dynamic_cast<TextAreaParameterView*>(size.get()), nullptr);
    // The views were made with the cache as their host, so they are released before it is
    // destroyed.
    size.reset();
    font.reset();
    text.reset();
    cache->destroy();
}

// Writes the node-record seed of the raster text node: run with
// --gtest_also_run_disabled_tests and KREL_LETTERING_SEED_DIR naming the
// node-record corpus folder.
TEST(RasterTextNodeSeeds, DISABLED_WriteNodeRecordSeed)
{
    const QString dir = qEnvironmentVariable("KREL_LETTERING_SEED_DIR");
    // Fatal, because an empty folder would make the path below point into the root of the file
    // system.
    ASSERT_FALSE(dir.isEmpty());
    ensureLetteringKinds();
    std::unique_ptr<Node> node(Node::makeKind(lettering::RasterTextNode::IdType, true));
    ASSERT_NE(node, nullptr);
    node->setParameterValue(lettering::RasterTextNode::TextParameter, QStringLiteral("AB\nC"));
    node->setParameterValue(lettering::RasterTextNode::BoundsParameter, boundsOf(10.5, 20.2, 100, 50));
    // Opening for writing alone empties an existing file, so a new run replaces the old seed.
    QFile file(dir + QStringLiteral("/lettering_raster_text"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(recordOf(node.get()));
}

} // namespace raster_text_node_test
} // namespace krel::test
