/*
 * Checks the pixels a layer scene composites, reading the scene's raster directly after a pass.
 * The small tests paint solid rectangles and probe chosen pixels for opacity, order, dirty
 * regions, resizing, background, export and clipping. The seeded tests build random scenes and
 * compare the result with a second picture, made by per-pixel arithmetic, by compositing each
 * layer by hand or by an equivalent flat scene. Each test builds its layers first, then makes the
 * cache, runs a pass and only then reads the raster. Later changes need another pass, or a direct
 * processLayers call, before the pixels are read again.
 */
#include "layer_scene_fixture.h"

#include <gtest/gtest.h>

#include "kernel/raster/raster_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>

#include <cmath>
#include <cstdlib>

namespace krel {
namespace raster_compositing_test {

using test::LayerScene;
using test::PaintNode;

// One pixel's four bytes in the order they lie in memory. They are widened to int so that sums and
// differences in the tests cannot wrap at 255.
struct Bgra
{
    int b, g, r, a;
};

// Reads four bytes per pixel and takes scanWidth as the length of a row in bytes, so rows may be
// longer than width * 4. Nothing checks x and y: the caller must keep them inside the raster.
Bgra pixelAt(const Raster* raster, int x, int y)
{
    const unsigned char* p = raster->pixelData() + std::size_t(y) * raster->scanWidth() + std::size_t(x) * 4;
    return Bgra{p[0], p[1], p[2], p[3]};
}

// Opaque colour c over opaque d at opacity o, by hand.
int over(int c, int d, double o)
{
    // Rounds to the nearest integer: over(0, 255, 0.25) is 191.25 and gives 191, while over(255,
    // 255, 0.25) stays 255.
    return int(std::lround(c * o + d * (1.0 - o)));
}

// Empties the scene's dirty bounds: two cleans without a change.
void settle(SceneCache* cache)
{
    for (int i = 0; i < 2; ++i) {
        cache->markWashing();
        cache->markClean();
    }
}

// Fixture with a 60 by 40 scene on opaque white. White reads 255 in every channel, so a red layer
// shows by its green falling to 0, and a green of 255 where red was painted means the layer was
// not drawn.
class Compositing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s.scene.setIsTransparent(false);
        s.scene.setBackgroundColor(Color(1, 1, 1, 0, 1));
    }
    // Gives the layer a solid rectangle of w by h at the given position. The fields are set
    // directly on the node, so the tests call this before makeCache.
    PaintNode* paint(Layer* layer, const Color& color, unsigned int w, unsigned int h, point_d at)
    {
        PaintNode* node = s.addPaint(layer);
        node->color = color;
        node->width = w;
        node->height = h;
        node->position = at;
        return node;
    }
    LayerScene s{60, 40};
};

// Two opacities of 50 give 0.5 * 0.5 = 0.25. Red over white then keeps red at 255 and leaves green
// and blue near 191; the tolerance of 2 allows for 8-bit rounding on the way.
TEST_F(Compositing, OpacityMultipliesThroughTheParents)
{
    Layer* parent = s.addLayer();
    Layer* child = s.addLayer(parent);
    paint(child, Color(1, 0, 0, 0, 1), 10, 10, point_d(5, 5));
    parent->setParameterValue(Layer::OpacityParameter, 50.0);
    child->setParameterValue(Layer::OpacityParameter, 50.0);
    s.makeCache();
    s.pass();
    const Raster* raster = s.sceneRaster();
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->width(), 60u);
    EXPECT_EQ(raster->height(), 40u);
    EXPECT_TRUE(raster->isPremultiplied());
    // The square covers 5 to 14 on both axes, so (8, 8) lies well inside it and (30, 30) shows the
    // background alone.
    const Bgra inside = pixelAt(raster, 8, 8);
    EXPECT_NEAR(inside.r, over(255, 255, 0.25), 2);
    EXPECT_NEAR(inside.g, over(0, 255, 0.25), 2);
    EXPECT_NEAR(inside.b, over(0, 255, 0.25), 2);
    EXPECT_EQ(inside.a, 255);
    const Bgra outside = pixelAt(raster, 30, 30);
    EXPECT_EQ(outside.r, 255);
    EXPECT_EQ(outside.g, 255);
}

// The blue layer covers 0 to 19 on both axes. One green child lies clear of it at y 30 to 34, the
// other inside it at 15 to 19, so only the pixel (16, 16) can tell the render orders apart.
TEST_F(Compositing, TheFirstRootEndsOnTopAndAboveChildrenDrawsTheChildFirst)
{
    Layer* bottom = s.addLayer();
    Layer* top = s.addLayer();
    paint(bottom, Color(0, 0, 1, 0, 1), 20, 20, point_d(0, 0));
    paint(top, Color(1, 0, 0, 0, 1), 10, 10, point_d(5, 5));
    Layer* child = s.addLayer(bottom);
    paint(child, Color(0, 1, 0, 0, 1), 30, 5, point_d(0, 30));
    Layer* covered = s.addLayer(bottom);
    paint(covered, Color(0, 1, 0, 0, 1), 5, 5, point_d(15, 15));
    bottom->setParameterValue(Layer::RenderOrderParameter, 0);
    s.makeCache();
    // The layer added last stands first among the roots. The checks below depend on this: red must
    // win over blue at (7, 7).
    ASSERT_EQ(s.cache->rootLayers().first(), s.layerCache(top));
    s.pass();
    const Raster* raster = s.sceneRaster();
    EXPECT_EQ(pixelAt(raster, 7, 7).r, 255);
    EXPECT_EQ(pixelAt(raster, 2, 2).b, 255);
    EXPECT_EQ(pixelAt(raster, 2, 32).g, 255);
    // Render order 0 ("Above Children"): the layer covers its child.
    EXPECT_EQ(pixelAt(raster, 16, 16).b, 255);
    EXPECT_EQ(pixelAt(raster, 16, 16).g, 0);
    // Order 1 ("Below Children"): the child covers the layer.
    bottom->setParameterValue(Layer::RenderOrderParameter, 1);
    s.cache->markDirty(0x100);
    s.pass();
    EXPECT_EQ(pixelAt(s.sceneRaster(), 16, 16).g, 255);
    EXPECT_EQ(pixelAt(s.sceneRaster(), 16, 16).b, 0);
    // Any other order (only a cache can hold one) draws the children only.
    s.layerCache(bottom)->setValue(Layer::RenderOrderParameter, 5);
    s.cache->markDirty(0x100);
    s.pass();
    // With the blue layer left out, (2, 2) shows the white background, whose green is 255; blue
    // would read 0 there.
    EXPECT_EQ(pixelAt(s.sceneRaster(), 2, 2).g, 255);
    EXPECT_EQ(pixelAt(s.sceneRaster(), 16, 16).g, 255);
}

// The area from 10.2 to 20.2 and 10.7 to 30.7 widens to pixels 10 to 20 across and 10 to 30 down.
// The probes take two opposite corners of that block and the pixels just beyond its edges.
TEST_F(Compositing, OnlyTheDirtyRegionWidenedToWholePixelsIsRedrawn)
{
    Layer* small = s.addLayer();
    paint(small, Color(0, 1, 0, 0, 1), 10, 20, point_d(10.2, 10.7));
    Layer* full = s.addLayer();
    paint(full, Color(1, 0, 0, 0, 1), 60, 40, point_d(0, 0));
    s.makeCache();
    s.pass();
    Raster* raster = s.sceneRaster();
    ASSERT_EQ(pixelAt(raster, 0, 0).r, 255);
    // Blackening the raster behind the cache's back marks every pixel. One that is redrawn takes
    // the red of the full-size layer, one left alone stays at 0.
    raster->fill(Color(0, 0, 0, 0, 1));
    // The bounds left by the first pass must be gone first, or they would cover the whole scene
    // and every probe would be redrawn.
    settle(s.cache.get());
    ASSERT_FALSE(s.cache->dirtyBounds().isValid());
    // Detaching the small layer makes its area, (10.2, 10.7)-(20.2, 30.7),
    // the dirty bounds.
    s.scene.removeChildRelationship(nullptr, small);
    // Called directly, so that only the region from the detached layer is composited. The raster
    // pointer fetched earlier is read again below, so the test relies on the scene drawing into
    // the same raster.
    s.scene.processLayers(s.cache.get(), EvaluationContext());
    struct Probe
    {
        int x, y;
        bool redrawn;
    };
    for (const Probe& p : {Probe{10, 10, true}, Probe{20, 30, true}, Probe{9, 10, false}, Probe{10, 9, false},
                           Probe{21, 30, false}, Probe{20, 31, false}}) {
        EXPECT_EQ(pixelAt(raster, p.x, p.y).r, p.redrawn ? 255 : 0) << p.x << "," << p.y;
    }
}

TEST_F(Compositing, EmptyDirtyBoundsChangeNoPixelButStillRunTheBolts)
{
    Layer* layer = s.addLayer();
    paint(layer, Color(1, 0, 0, 0, 1), 60, 40, point_d(0, 0));
    auto* bolt = new test::HookBolt;
    bolt->init();
    layer->addBolt(bolt);
    s.makeCache();
    s.pass();
    Raster* raster = s.sceneRaster();
    raster->fill(Color(0, 0, 0, 0, 1));
    // QByteArray copies the bytes here, so later drawing into the raster cannot change what is
    // compared.
    const QByteArray before(reinterpret_cast<const char*>(raster->pixelData()),
                            int(raster->scanWidth() * raster->height()));
    // Empties the dirty bounds before the bolt alone is marked dirty. The black fill then shows
    // any pixel that is composited in spite of that, since the layer would paint it red.
    settle(s.cache.get());
    BoltCache* boltCache = s.layerCache(layer)->bolts().first();
    boltCache->markDirty(0x80);
    boltCache->markWashing();
    // The first pass may already have evaluated the bolt, so the count is taken here and only the
    // increase of one is checked.
    const int evaluated = bolt->evaluated.load();
    s.scene.processLayers(s.cache.get(), EvaluationContext());
    const QByteArray after(reinterpret_cast<const char*>(raster->pixelData()),
                           int(raster->scanWidth() * raster->height()));
    EXPECT_EQ(before, after);
    EXPECT_EQ(bolt->evaluated.load(), evaluated + 1);
    boltCache->markClean();
}

TEST_F(Compositing, AResizeMakesANewRasterAndRedrawsEverything)
{
    Layer* layer = s.addLayer();
    paint(layer, Color(1, 0, 0, 0, 1), 5, 5, point_d(0, 0));
    s.makeCache();
    s.pass();
    ASSERT_EQ(s.sceneRaster()->width(), 60u);
    s.scene.resize(size_i(80, 50));
    s.pass();
    // The raster is fetched again after the pass because the resize replaces it; a pointer kept
    // from before must not be used.
    const Raster* second = s.sceneRaster();
    EXPECT_EQ(second->width(), 80u);
    EXPECT_EQ(second->height(), 50u);
    // The raster sits at the negated scene offset, so that its pixels line up with the scene's
    // coordinates after the resize.
    EXPECT_EQ(second->position, point_d(-s.scene.offset().x, -s.scene.offset().y));
    for (LayerCache* lc : s.cache->layers())
        EXPECT_TRUE(lc->dirtyType() & 1u);
    // The background covers the whole new raster.
    EXPECT_EQ(pixelAt(second, 79, 49).g, 255);
}

// The layer has no paint, so the pixel shows the background alone. Switching transparency is all
// that changes between the passes, and the setter must be enough to have the region drawn again.
TEST_F(Compositing, TransparentBackgroundClearsTheRegion)
{
    s.addLayer();
    s.scene.setIsTransparent(true);
    s.makeCache();
    s.pass();
    const Bgra p = pixelAt(s.sceneRaster(), 3, 3);
    // No channel can be negative, so a sum of 0 means that all four are 0.
    EXPECT_EQ(p.a + p.r + p.g + p.b, 0);
    s.scene.setIsTransparent(false);
    s.pass();
    EXPECT_EQ(pixelAt(s.sceneRaster(), 3, 3).r, 255);
    EXPECT_EQ(pixelAt(s.sceneRaster(), 3, 3).a, 255);
}

TEST_F(Compositing, ExportOffSkipsTheLayerOnlyInRendersForOutput)
{
    Layer* layer = s.addLayer();
    paint(layer, Color(1, 0, 0, 0, 1), 10, 10, point_d(0, 0));
    layer->setParameterValue(Layer::ExportParameter, false);
    s.makeCache();
    s.pass();
    EXPECT_EQ(pixelAt(s.sceneRaster(), 2, 2).g, 0);
    // Only the evaluation context differs in the second pass. The scene is marked dirty by hand so
    // that the layer's area is composited again and can lose its red.
    s.cache->markDirty(0x100);
    s.pass(EvaluationContext(bounds_d(), FullQuality, EvaluationTarget(1)));
    EXPECT_EQ(pixelAt(s.sceneRaster(), 2, 2).g, 255);
}

// The bolt's clips flag turns the whole layer into a clipping layer. Its red rectangle covers (2,
// 2), so a green of 255 there shows that it was left out.
TEST_F(Compositing, AClippingLayerIsNeverComposited)
{
    Layer* layer = s.addLayer();
    paint(layer, Color(1, 0, 0, 0, 1), 10, 10, point_d(0, 0));
    auto* bolt = new test::HookBolt;
    bolt->init();
    bolt->clips = true;
    layer->addBolt(bolt);
    s.makeCache();
    s.pass();
    EXPECT_TRUE(s.layerCache(layer)->isClipping());
    EXPECT_EQ(pixelAt(s.sceneRaster(), 2, 2).g, 255);
}

TEST_F(Compositing, AgreesWithAPerPixelReferenceOnASeededCorpus)
{
    // A fixed seed makes a failure repeatable with the same C library. The reference reads the
    // stored shapes, so it holds for whatever numbers rand gives.
    std::srand(7);
    struct Shape
    {
        Color color;
        unsigned int w, h;
        point_d at;
        double opacity;
    };
    QVector<Shape> shapes;
    for (int i = 0; i < 6; ++i) {
        // Sizes run from 5 to 34 by 5 to 24 and positions up to (39, 29), so shapes overlap and
        // may reach past the right and bottom edges. Opacity runs from 10 to 100.
        Shape k{Color(std::rand() % 2, std::rand() % 2, std::rand() % 2, 0, 1), unsigned(5 + std::rand() % 30),
                unsigned(5 + std::rand() % 20), point_d(std::rand() % 40, std::rand() % 30),
                double(10 + std::rand() % 91)};
        Layer* layer = s.addLayer();
        paint(layer, k.color, k.w, k.h, k.at);
        layer->setParameterValue(Layer::OpacityParameter, k.opacity);
        shapes.append(k);
    }
    s.makeCache();
    s.pass();
    const Raster* raster = s.sceneRaster();
    // Each new layer went to the front of the roots, and the first root
    // ends on top: the shapes are drawn in the order they were made.
    for (int y = 0; y < 40; y += 3) {
        for (int x = 0; x < 60; x += 3) {
            // Starts from the white background and keeps full precision. The raster rounds to 8
            // bits as it goes, and over six layers that can add up, hence the tolerance of 3
            // below.
            double rgb[3] = {1, 1, 1};
            for (const Shape& k : shapes) {
                // The left and top edges belong to the shape, the right and bottom ones do not: at
                // x = 5 with width 10 it covers 5 to 14.
                if (x < k.at.x || y < k.at.y || x >= k.at.x + k.w || y >= k.at.y + k.h)
                    continue;
                const double o = k.opacity / 100.0;
                // Source-over for an opaque colour. A red shape at 40 percent over white keeps red
                // at 1 and takes green to 0 * 0.4 + 1 * 0.6 = 0.6, or 153.
                rgb[0] = k.color.red() * o + rgb[0] * (1 - o);
                rgb[1] = k.color.green() * o + rgb[1] * (1 - o);
                rgb[2] = k.color.blue() * o + rgb[2] * (1 - o);
            }
            const Bgra p = pixelAt(raster, x, y);
            EXPECT_NEAR(p.r, rgb[0] * 255, 3) << x << "," << y;
            EXPECT_NEAR(p.g, rgb[1] * 255, 3) << x << "," << y;
            EXPECT_NEAR(p.b, rgb[2] * 255, 3) << x << "," << y;
        }
    }
}

// The composite skips layers that cannot touch the region; every pixel
// must still be what compositing every layer gives. Seeded scenes of odd
// sizes, layers partly or wholly outside, random opacities and
// modes, and a drag to fractional positions whose dirty region is redrawn:
// the picture equals the whole scene composited afresh, layer by layer.
TEST(CompositingCorpus, SkippingLayersOutsideTheRegionChangesNoPixel)
{
    // Mode 0 fills three of the fourteen places, so it is picked more often than any other.
    const unsigned int modes[] = {0, 0, 0, 1, 3, 5, 6, 12, 13, 14, 16, 17, 18, 23};
    for (unsigned int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        const int w = 31 + std::rand() % 70;
        const int h = 17 + std::rand() % 50;
        LayerScene s(w, h);
        s.scene.setIsTransparent(seed % 3 == 0);
        s.scene.setBackgroundColor(Color(0.2, 0.7, 0.4, 0, 1));
        QVector<Layer*> layers;
        for (int i = 0; i < 14; ++i) {
            Layer* layer = s.addLayer();
            PaintNode* node = s.addPaint(layer);
            node->color = Color((std::rand() % 256) / 255.0, (std::rand() % 256) / 255.0, (std::rand() % 256) / 255.0,
                                0, (std::rand() % 256) / 255.0);
            node->width = unsigned(1 + std::rand() % 29);
            node->height = unsigned(1 + std::rand() % 23);
            // From 40 left of the scene to 19 past its right edge, and from 35 above to 14 below.
            // With sizes of at most 29 by 23, some layers miss the scene entirely and are the ones
            // a pass can skip.
            node->position = point_d(std::rand() % (w + 60) - 40, std::rand() % (h + 50) - 35);
            layer->setParameterValue(Layer::OpacityParameter, double(std::rand() % 101));
            layer->setParameterValue(Layer::BlendingModeParameter, int(modes[std::rand() % std::size(modes)]));
            layers.append(layer);
        }
        s.makeCache();
        s.pass();
        // Drag two layers to fractional places: only their areas are redrawn.
        for (int k = 0; k < 2; ++k)
            layers[std::rand() % layers.size()]->setParameterValue(
                Layer::PositionParameter,
                QVariant::fromValue(point_d((std::rand() % 200) / 10.0 - 5.0, (std::rand() % 150) / 10.0 - 5.0)));
        // The picture now mixes pixels kept from the first pass with redrawn ones, so a region
        // that is too small leaves stale pixels and fails the comparison.
        s.pass();
        const Raster* picture = s.sceneRaster();
        ASSERT_NE(picture, nullptr);

        // Same size, format and position as the picture, and fully transparent at first. The
        // background is filled in only for the seeds whose scene is not transparent.
        Raster reference(picture->width(), picture->height(), picture->format(), Color(0.0, 0.0, 0.0, 0.0, 0.0));
        reference.setIsPremultiplied(true);
        reference.position = picture->position;
        if (!(seed % 3 == 0))
            reference.fill(Color(0.2, 0.7, 0.4, 0, 1), bounds_i(0, 0, int(reference.width()), int(reference.height())));
        const QVector<LayerCache*> roots = s.cache->rootLayers();
        // Goes from the last root to the first, since the first must end on top. These layers have
        // no children, so the roots are all there is to draw.
        for (int i = roots.size() - 1; i >= 0; --i) {
            auto* raster = static_cast<Raster*>(roots.at(i)->dataCache(1));
            if (!raster || raster->isNull())
                continue;
            // The position is cut toward zero to a whole pixel, so 4.7 becomes 4 and -4.7 becomes
            // -4. The opacity, a percentage with the parents included, is scaled to between 0 and
            // 1.
            RasterUtilities::composite(&reference, raster,
                                       unsigned(roots.at(i)->integerValue(Layer::BlendingModeParameter)),
                                       point_i(int(std::trunc(raster->position.x)), int(std::trunc(raster->position.y))),
                                       bounds_i(), roots.at(i)->familyOpacity() / 100.0);
        }
        const std::size_t bytes = std::size_t(picture->scanWidth()) * picture->height();
        // Compares byte for byte with no tolerance: a wrongly skipped layer of low opacity may
        // change a channel by only 1.
        EXPECT_EQ(std::memcmp(picture->pixelData(), reference.pixelData(), bytes), 0);
    }
}

// Seeded trees of premultiplied layers (the composite's own source-over),
// with random visibility, opacity, render order and mode, some layers with
// bolts, dragged a few times to whole and fractional places: after each
// drag only the dirty region is composited, and the picture must equal
// every layer composited whole by hand in the tree's order.
TEST(CompositingCorpus, DirtyRegionsOverLayerTreesEqualAWholeComposite)
{
    const unsigned int modes[] = {0, 0, 0, 0, 3, 12, 13};
    const int visibilities[] = {Layer::Parent, Layer::Parent, Layer::Parent, Layer::Always, Layer::Never};
    const double opacities[] = {100.0, 100.0, 73.0, 40.0, 0.0};
    for (unsigned int seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        // The standard fixes the sequence mt19937 gives for a seed, whereas that of rand is up to
        // the C library.
        std::mt19937 rng(seed);
        const int w = 24 + int(rng() % 60);
        const int h = 16 + int(rng() % 40);
        LayerScene s(w, h);
        s.scene.setIsTransparent(seed % 4 == 0);
        s.scene.setBackgroundColor(Color(0.9, 0.3, 0.5, 0, 1));
        QVector<Layer*> layers;
        const int count = 10 + int(rng() % 12);
        for (int i = 0; i < count; ++i) {
            // The first layer is a root; after that about one in three goes under a layer made
            // earlier, so no cycle can arise.
            Layer* parent = !layers.isEmpty() && rng() % 3 == 0 ? layers.at(int(rng() % unsigned(layers.size())))
                                                                 : nullptr;
            Layer* layer = s.addLayer(parent);
            // Some layers only group others and draw nothing of their own.
            if (rng() % 4 != 0) {
                PaintNode* node = s.addPaint(layer);
                node->premultiplied = true;
                node->color = Color((rng() % 256) / 255.0, (rng() % 256) / 255.0, (rng() % 256) / 255.0, 0,
                                    (rng() % 4 == 0 ? 255 : rng() % 256) / 255.0);
                node->width = 1 + unsigned(rng() % 40);
                node->height = 1 + unsigned(rng() % 30);
                // The remainder is turned into an int before the subtraction. The generator's
                // values are unsigned, and 10 - 25 would wrap to a huge number instead of giving
                // -15.
                node->position =
                    point_d(double(int(rng() % unsigned(w + 40)) - 25), double(int(rng() % unsigned(h + 30)) - 20));
            }
            layer->setParameterValue(Layer::VisibilityParameter, visibilities[rng() % std::size(visibilities)]);
            layer->setParameterValue(Layer::OpacityParameter, opacities[rng() % std::size(opacities)]);
            layer->setParameterValue(Layer::RenderOrderParameter, int(rng() % 2));
            layer->setParameterValue(Layer::BlendingModeParameter, int(modes[rng() % std::size(modes)]));
            if (rng() % 5 == 0) {
                auto* bolt = new test::HookBolt;
                bolt->init();
                layer->addBolt(bolt);
            }
            layers.append(layer);
        }
        s.makeCache();
        s.pass();
        // Each drag starts from the picture the one before left behind, so an error in one region
        // can carry over into the next comparison.
        for (int drag = 0; drag < 3; ++drag) {
            SCOPED_TRACE(drag);
            for (int k = 0; k < 2; ++k) {
                // Whole steps move a layer between -20 and 19 across, quarter steps between -5 and
                // 4.75, so both whole and fractional edges come up.
                const double step = rng() % 2 ? 1.0 : 0.25;
                layers[int(rng() % unsigned(layers.size()))]->setParameterValue(
                    Layer::PositionParameter,
                    QVariant::fromValue(point_d(step * (int(rng() % 40) - 20), step * (int(rng() % 30) - 15))));
            }
            s.pass();
            const Raster* picture = s.sceneRaster();
            ASSERT_NE(picture, nullptr);

            // The same layers composited whole, by hand: in the tree's
            // order, each as its chain of parents says, unclipped.
            Raster reference(picture->width(), picture->height(), picture->format(), Color(0.0, 0.0, 0.0, 0.0, 0.0));
            reference.setIsPremultiplied(true);
            reference.position = picture->position;
            if (seed % 4 != 0)
                reference.fill(Color(0.9, 0.3, 0.5, 0, 1),
                               bounds_i(0, 0, int(reference.width()), int(reference.height())));
            // A std::function, because the lambda has to call itself for the children.
            std::function<void(LayerCache*)> draw = [&](LayerCache* c) {
                const int order = c->integerValue(Layer::RenderOrderParameter);
                const auto own = [&] {
                    auto* raster = static_cast<Raster*>(c->dataCache(1));
                    // This return leaves only the inner lambda. The children of a hidden or empty
                    // layer are still visited, as one set to Always may show under a hidden
                    // parent.
                    if (!c->isVisible() || !raster || raster->isNull())
                        return;
                    RasterUtilities::composite(
                        &reference, raster, unsigned(c->integerValue(Layer::BlendingModeParameter)),
                        point_i(int(std::trunc(raster->position.x)), int(std::trunc(raster->position.y))), bounds_i(),
                        c->familyOpacity() / 100.0);
                };
                if (order == 1)
                    own();
                const QVector<LayerCache*> children = c->children();
                for (int i = children.size() - 1; i >= 0; --i)
                    draw(children.at(i));
                if (order == 0)
                    own();
            };
            const QVector<LayerCache*> roots = s.cache->rootLayers();
            for (int i = roots.size() - 1; i >= 0; --i)
                draw(roots.at(i));
            // The byte comparison below needs rows of equal length; otherwise it would compare
            // different pixels or read past the end.
            ASSERT_EQ(reference.scanWidth(), picture->scanWidth());
            EXPECT_EQ(std::memcmp(picture->pixelData(), reference.pixelData(),
                                  std::size_t(picture->scanWidth()) * picture->height()),
                      0);
        }
    }
}

// Seeded trees of layers, one a long chain, with random visibility,
// opacity and render order: the scene composites each layer exactly as a
// flat scene does that draws the same layers in the tree's order, each
// with the visibility and family opacity its chain of parents gives.
class LayerTree : public ::testing::TestWithParam<unsigned>
{
};

// What was painted on a layer of the tree, kept so that the flat scene can paint the same
// rectangle again.
struct TreeLayer
{
    Layer* layer;
    Color color;
    unsigned int width, height;
    point_d at;
};

TEST_P(LayerTree, EachLayerCompositesAsItsChainSays)
{
    std::mt19937 rng(GetParam());
    LayerScene tree{48, 40};
    QVector<TreeLayer> made;
    const int count = 24 + int(rng() % 24);
    for (int i = 0; i < count; ++i) {
        // The first seed nests each layer under the one before: a long chain.
        Layer* parent = nullptr;
        // Seed 1 always takes the newest layer as parent. Other seeds nest about two layers in
        // three, under one picked from all those made so far.
        if (!made.isEmpty() && (GetParam() == 1 || rng() % 3 != 0))
            parent = GetParam() == 1 ? made.last().layer : made.at(int(rng() % unsigned(made.size()))).layer;
        TreeLayer t{tree.addLayer(parent), Color(rng() % 2, rng() % 2, rng() % 2, 0, 1), 4 + unsigned(rng() % 30),
                    4 + unsigned(rng() % 30), point_d(double(rng() % 30), double(rng() % 26))};
        PaintNode* node = tree.addPaint(t.layer);
        node->color = t.color;
        node->width = t.width;
        node->height = t.height;
        node->position = t.at;
        made.append(t);
    }
    const int visibilities[] = {Layer::Parent, Layer::Parent, Layer::Never, Layer::Always};
    const double opacities[] = {100.0, 100.0, 80.0, 50.0, 0.0};
    for (const TreeLayer& t : made) {
        // The divisors 4 and 5 are the lengths of the two arrays above and must change with them.
        t.layer->setParameterValue(Layer::VisibilityParameter, visibilities[rng() % 4]);
        t.layer->setParameterValue(Layer::OpacityParameter, opacities[rng() % 5]);
        t.layer->setParameterValue(Layer::RenderOrderParameter, int(rng() % 2));
    }
    tree.makeCache();
    tree.pass();

    // The order the tree composites in: roots from the last, each layer
    // before its children for order 1 and after them for order 0.
    QVector<LayerCache*> order;
    // Hidden layers are listed too, so that the count can be checked below. A render order other
    // than 0 or 1 would drop its layer from the list and fail that check.
    std::function<void(LayerCache*)> visit = [&](LayerCache* c) {
        const int renderOrder = c->integerValue(Layer::RenderOrderParameter);
        if (renderOrder == 1)
            order.append(c);
        const QVector<LayerCache*> children = c->children();
        for (int i = children.size() - 1; i >= 0; --i)
            visit(children.at(i));
        if (renderOrder == 0)
            order.append(c);
    };
    const QVector<LayerCache*> roots = tree.cache->rootLayers();
    for (int i = roots.size() - 1; i >= 0; --i)
        visit(roots.at(i));
    ASSERT_EQ(order.size(), count);

    // No layer here gets a parent. Each new one goes in front of the roots and so ends on top,
    // which makes the order of adding the order of drawing.
    LayerScene flat{48, 40};
    QVector<QPair<Layer*, LayerCache*>> drawn;
    for (LayerCache* c : order) {
        // Finds the paint by the address of the layer node, since the cache list is in drawing
        // order and the made list in order of creation.
        const auto t = std::find_if(made.begin(), made.end(), [c](const TreeLayer& m) { return m.layer == c->layerNode(); });
        ASSERT_NE(t, made.end());
        Layer* layer = flat.addLayer();
        PaintNode* node = flat.addPaint(layer);
        node->color = t->color;
        node->width = t->width;
        node->height = t->height;
        node->position = t->at;
        drawn.append({layer, c});
    }
    int shown = 0;
    for (const auto& d : drawn) {
        // The visibility worked out from the parents is written as a plain Always or Never, and
        // the family opacity as the layer's own: 80 under a parent of 50 becomes 40.
        d.first->setParameterValue(Layer::VisibilityParameter, d.second->isVisible() ? Layer::Always : Layer::Never);
        d.first->setParameterValue(Layer::OpacityParameter, d.second->familyOpacity());
        shown += d.second->isVisible() && d.second->familyOpacity() > 0.0 ? 1 : 0;
    }
    // Guards against seeds that hide nearly everything, where two almost empty pictures would
    // agree without proving anything. At least three layers must show.
    EXPECT_GT(shown, 2);
    flat.makeCache();
    flat.pass();

    const Raster* got = tree.sceneRaster();
    const Raster* want = flat.sceneRaster();
    ASSERT_TRUE(got && want);
    ASSERT_EQ(got->height(), want->height());
    ASSERT_EQ(got->scanWidth(), want->scanWidth());
    // Both scenes keep the same default background, so any differing byte comes from how the
    // layers were composited.
    EXPECT_EQ(std::memcmp(got->pixelData(), want->pixelData(), std::size_t(got->scanWidth()) * got->height()), 0);
}

// Seed 1 is the only one that builds the long chain; without it in the list that case is no longer
// run.
INSTANTIATE_TEST_SUITE_P(Seeds, LayerTree, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

} // namespace raster_compositing_test
} // namespace krel
