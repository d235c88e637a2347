#include "render_fixtures.h"

#include "kernel/render/graphic_renderer.h"

#include <QRandomGenerator>

#include <atomic>
#include <thread>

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

// Renders `g` on a thread of its own and sets the request as soon as the
// render has begun. False when the render ended before it saw the request
// (the caller tries again).
bool renderStoppedOnAThread(const Graphic& g, Buffer& buf)
{
    RenderCancel request;
    GraphicRenderer r;
    r.setCancel(&request);
    std::atomic<bool> begun {false};
    std::atomic<bool> ended {false};
    std::thread worker([&] {
        begun.store(true, std::memory_order_release);
        r.render_pre(buf.rows, const_cast<Graphic*>(&g), trans_affine(), bounds_d());
        ended.store(true, std::memory_order_release);
    });
    while (!begun.load(std::memory_order_acquire))
        std::this_thread::yield();
    const bool early = !ended.load(std::memory_order_acquire);
    request.cancel();
    worker.join();
    return early;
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

    bool stoppedMidway = false;
    for (int attempt = 0; attempt < 8 && !stoppedMidway; ++attempt) {
        Buffer buf(Side, Side);
        if (!renderStoppedOnAThread(g, buf))
            continue;
        int drawn = 0;
        while (drawn < count && childDrawn(buf, drawn))
            ++drawn;
        if (drawn == count)
            continue;
        stoppedMidway = true;
        for (int i = drawn; i < count; ++i)
            ASSERT_FALSE(childDrawn(buf, i)) << "child " << i << " drawn after child " << drawn << " was not";
    }
    EXPECT_TRUE(stoppedMidway) << "the render never stopped before its end";
}

TEST(StoppedRenderMidway, AStoppedLayerIsNeverComposited)
{
    const int count = int(PerRow * PerRow);
    const Graphic g = grid(count, Parent::Faded, 9);
    Buffer full(Side, Side);
    {
        GraphicRenderer r;
        r.render_pre(full.rows, const_cast<Graphic*>(&g), trans_affine(), bounds_d());
    }
    ASSERT_FALSE(full.allZero());
    bool stoppedMidway = false;
    for (int attempt = 0; attempt < 8 && !stoppedMidway; ++attempt) {
        Buffer buf(Side, Side);
        // A request that came while the finished layer was composited
        // leaves the whole picture: that render was not stopped.
        if (!renderStoppedOnAThread(g, buf) || buf.bytes == full.bytes)
            continue;
        stoppedMidway = true;
        EXPECT_TRUE(buf.allZero()) << "the half-drawn layer reached the buffer";
    }
    EXPECT_TRUE(stoppedMidway) << "the render never stopped before its end";
}

} // namespace render_cancel_test
