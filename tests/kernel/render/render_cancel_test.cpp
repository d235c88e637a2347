#include "render_fixtures.h"

#include "kernel/render/graphic_renderer.h"

#include <QRandomGenerator>

#include <limits>

namespace render_cancel_test {

using namespace krel;
using namespace krel::test;

// How the children's parent draws them: straight into the buffer, through
// a faded layer, or through a layer clipped by the parent's shape.
enum class Parent { Plain, Faded, Clipping };

constexpr unsigned Side = 256;
constexpr unsigned Cell = 4;
constexpr unsigned PerRow = Side / Cell;

// `count` children, child i a 2 x 2 square in cell i of a grid of 4-pixel
// cells, in a seeded colour; the parent a rectangle over the whole grid.
Graphic grid(int count, Parent parent, quint32 seed)
{
    Graphic root = rectangle(0, 0, Side, Side);
    paintFill(root, rgb(0.2, 0.3, 0.4));
    // The parent first, its children over it.
    root.renderOrder = RenderOrder::BelowChildren;
    if (parent == Parent::Faded)
        root.opacity = 0.5;
    if (parent == Parent::Clipping)
        root.clipMode = ClipMode::ClipAndDraw;
    QRandomGenerator random(seed);
    for (int i = 0; i < count; ++i) {
        const double x = double((unsigned(i) % PerRow) * Cell) + 1.0;
        const double y = double((unsigned(i) / PerRow % PerRow) * Cell) + 1.0;
        Graphic square = rectangle(x, y, x + 2.0, y + 2.0);
        paintFill(square, rgb(random.generateDouble(), random.generateDouble(), random.generateDouble()));
        root.addChild(std::move(square), trans_affine());
    }
    root.recalculate();
    root.rebuildBounds(true);
    return root;
}

struct CancelCase
{
    const char* name;
    Parent parent;
    PixelFormat format;
    bool premultiplied;
};

class StoppedRender : public ::testing::TestWithParam<CancelCase>
{
};

TEST_P(StoppedRender, ARequestSetBeforeDrawsNothingAndOneNeverSetChangesNoPixel)
{
    const CancelCase& c = GetParam();
    const Graphic g = grid(600, c.parent, 11);
    const unsigned bpc = c.format == RGBA16 ? 2 : 1;
    const trans_affine t(0.9, 0.1, -0.1, 0.9, 12.5, 3.25);
    const auto draw = [&](GraphicRenderer& r, Buffer& buf) {
        r.setFormat(c.format);
        if (c.premultiplied)
            r.render_pre(buf.rows, const_cast<Graphic*>(&g), t, bounds_d());
        else
            r.render(buf.rows, const_cast<Graphic*>(&g), t, bounds_d());
    };
    Buffer plain(Side, Side, bpc);
    GraphicRenderer without;
    draw(without, plain);
    ASSERT_FALSE(plain.allZero());

    RenderCancel unset;
    GraphicRenderer watching;
    watching.setCancel(&unset);
    Buffer watched(Side, Side, bpc);
    draw(watching, watched);
    EXPECT_FALSE(watching.isCancelled());
    EXPECT_EQ(watched.bytes, plain.bytes) << "a request never set changes nothing";

    RenderCancel set;
    set.cancel();
    GraphicRenderer stopped;
    stopped.setCancel(&set);
    Buffer none(Side, Side, bpc);
    draw(stopped, none);
    EXPECT_TRUE(stopped.isCancelled());
    EXPECT_TRUE(none.allZero()) << "nothing is drawn once the request is set";
}

INSTANTIATE_TEST_SUITE_P(
    Parents, StoppedRender,
    ::testing::Values(CancelCase {"Plain", Parent::Plain, RGBA8, true},
                      CancelCase {"PlainStraight", Parent::Plain, RGBA8, false},
                      CancelCase {"PlainWide", Parent::Plain, RGBA16, true},
                      CancelCase {"Faded", Parent::Faded, RGBA8, true},
                      CancelCase {"FadedStraight", Parent::Faded, RGBA8, false},
                      CancelCase {"Clipping", Parent::Clipping, RGBA8, true},
                      CancelCase {"ClippingWide", Parent::Clipping, RGBA16, false}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// A request that says "stop" from its `after`-th question on: a stop that
// lands at a chosen place inside the render, the same on every run.
class StopAfter : public RenderCancel
{
public:
    explicit StopAfter(int after) : m_left(after) {}
    bool isCancelled() const override
    {
        ++m_asked;
        return m_left-- <= 0;
    }
    int asked() const { return m_asked; }

private:
    mutable int m_left;
    mutable int m_asked = 0;
};

// How many questions a whole render of `g` asks.
int questionsOf(const Graphic& g, unsigned side, const trans_affine& t = trans_affine())
{
    StopAfter never(std::numeric_limits<int>::max());
    GraphicRenderer r;
    r.setCancel(&never);
    Buffer buf(side, side);
    r.render_pre(buf.rows, const_cast<Graphic*>(&g), t, bounds_d());
    return never.asked();
}

void renderStoppedAfter(int after, const Graphic& g, Buffer& buf, const trans_affine& t = trans_affine())
{
    StopAfter request(after);
    GraphicRenderer r;
    r.setCancel(&request);
    r.render_pre(buf.rows, const_cast<Graphic*>(&g), t, bounds_d());
    EXPECT_TRUE(r.isCancelled());
}

// Where in a render of `questions` questions the stops land: at the first
// questions, early, in the middle, and at the last graphic or path.
std::vector<int> stopPlaces(int questions)
{
    return {0, 1, 2, 3, questions / 10, questions / 2, questions - 3};
}

bool childDrawn(const Buffer& buf, int i)
{
    const unsigned x = (unsigned(i) % PerRow) * Cell + 1;
    const unsigned y = (unsigned(i) / PerRow % PerRow) * Cell + 1;
    return buf.at(x, y) != buf.at(x - 1, y - 1);
}

TEST(StoppedRenderMidway, TheChildrenDrawnAreThoseBeforeTheStopAndNoneAfter)
{
    // One child per cell of a grid of 64 x 64: each lands on pixels of
    // its own, over the parent's fill.
    const int count = int(PerRow * PerRow);
    const Graphic g = grid(count, Parent::Plain, 5);
    Buffer full(Side, Side);
    {
        GraphicRenderer r;
        r.render_pre(full.rows, const_cast<Graphic*>(&g), trans_affine(), bounds_d());
    }
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(childDrawn(full, i)) << i;
    const int questions = questionsOf(g, Side);
    ASSERT_GT(questions, count) << "the render asks at least once per child";

    int lastDrawn = -1;
    for (int after : stopPlaces(questions)) {
        SCOPED_TRACE(after);
        Buffer buf(Side, Side);
        renderStoppedAfter(after, g, buf);
        int drawn = 0;
        while (drawn < count && childDrawn(buf, drawn))
            ++drawn;
        EXPECT_LT(drawn, count) << "the render ran to its end";
        EXPECT_GE(drawn, lastDrawn) << "a later stop drew fewer children";
        lastDrawn = drawn;
        for (int i = drawn; i < count; ++i)
            ASSERT_FALSE(childDrawn(buf, i)) << "child " << i << " drawn after child " << drawn << " was not";
        // What was drawn is what the whole render drew there.
        for (int i = 0; i < drawn; ++i) {
            const unsigned x = (unsigned(i) % PerRow) * Cell + 1;
            const unsigned y = (unsigned(i) / PerRow % PerRow) * Cell + 1;
            ASSERT_EQ(buf.at(x, y), full.at(x, y)) << i;
        }
    }
    EXPECT_GT(lastDrawn, count / 2) << "a stop late in the render drew most children";
}

TEST(StoppedRenderMidway, AStoppedLayerIsNeverComposited)
{
    const int count = int(PerRow * PerRow);
    const Graphic g = grid(count, Parent::Faded, 9);
    const int questions = questionsOf(g, Side);
    // The last question is the one before the layer's composite.
    std::vector<int> places = stopPlaces(questions);
    places.push_back(questions - 1);
    for (int after : places) {
        SCOPED_TRACE(after);
        Buffer buf(Side, Side);
        renderStoppedAfter(after, g, buf);
        EXPECT_TRUE(buf.allZero()) << "the half-drawn layer reached the buffer";
    }
    Buffer whole(Side, Side);
    renderStoppedAfter(questions, g, whole);
    EXPECT_FALSE(whole.allZero()) << "a request that never says stop in time leaves the picture";
}

// One graphic of a square path in each 4-pixel cell of a grid of `perRow`
// cells a side, in cell order, as merged clones make it.
Graphic mergedGrid(unsigned perRow)
{
    Graphic g;
    for (unsigned i = 0; i < perRow * perRow; ++i) {
        const double x = double((i % perRow) * Cell) + 1.0;
        const double y = double((i / perRow) * Cell) + 1.0;
        const point_d corners[4] = {point_d(x, y), point_d(x + 2.0, y), point_d(x + 2.0, y + 2.0),
                                    point_d(x, y + 2.0)};
        std::uint32_t at[4];
        for (int k = 0; k < 4; ++k)
            at[k] = g.addPoint(corners[k]);
        std::vector<Span> spans;
        for (int k = 0; k < 4; ++k)
            spans.emplace_back(std::uint32_t(4 * i + unsigned(k)), at[k], at[(k + 1) % 4], corners[k],
                               corners[(k + 1) % 4]);
        for (Span& span : spans)
            span.recalculate();
        g.createSegment(spans);
    }
    g.recalculate();
    paintFill(g, rgb(0.9, 0.5, 0.1));
    return g;
}

TEST(StoppedRenderMidway, AGraphicOfManyPathsStopsBetweenThemAndDrawsNoPathInPart)
{
    // Turned a little, so that no square takes the closed form of an
    // axis-aligned rectangle: each path goes through the rasteriser.
    const trans_affine turned = trans_affine::rotation(0.001);
    const unsigned perRow = 64;
    const unsigned side = perRow * Cell;
    const int count = int(perRow * perRow);
    const Graphic g = mergedGrid(perRow);
    ASSERT_GT(g.compoundPaths.size(), std::size_t(count / 2));
    const auto square = [&](const Buffer& buf, int i) {
        const unsigned x = (unsigned(i) % perRow) * Cell + 1;
        const unsigned y = (unsigned(i) / perRow) * Cell + 1;
        std::vector<std::array<unsigned, 4>> pixels;
        for (unsigned dy = 0; dy < 2; ++dy)
            for (unsigned dx = 0; dx < 2; ++dx)
                pixels.push_back(buf.at(x + dx, y + dy));
        return pixels;
    };
    Buffer full(side, side);
    {
        GraphicRenderer r;
        r.render_pre(full.rows, const_cast<Graphic*>(&g), turned, bounds_d());
    }
    const std::vector<std::array<unsigned, 4>> untouched(4, std::array<unsigned, 4> {0, 0, 0, 0});
    for (int i = 0; i < count; ++i)
        ASSERT_NE(square(full, i), untouched) << i;

    const int questions = questionsOf(g, side, turned);
    ASSERT_GT(questions, count) << "the render asks at least once per path";
    bool stoppedAmongThePaths = false;
    for (int after : stopPlaces(questions)) {
        SCOPED_TRACE(after);
        Buffer buf(side, side);
        renderStoppedAfter(after, g, buf, turned);
        int drawn = 0;
        for (int i = 0; i < count; ++i) {
            const auto got = square(buf, i);
            drawn += got == untouched ? 0 : 1;
            EXPECT_TRUE(got == untouched || got == square(full, i)) << "square " << i << " drawn in part";
        }
        EXPECT_LT(drawn, count) << "the render ran to its end";
        stoppedAmongThePaths = stoppedAmongThePaths || drawn > 0;
    }
    EXPECT_TRUE(stoppedAmongThePaths) << "no stop landed between two paths";
}

} // namespace render_cancel_test
