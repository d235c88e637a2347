// A node's output as one raster: fitted to bounds, brought to 8-bit RGBA by
// the strip kernels, drawn from a vector scene at the fitting scale, and
// rendered in the background when the node has no cache yet.

#include "layer_scene_fixture.h"
#include "pool_thread.h"
#include "tests/support/graph_pass.h"

#include "studio/core/scratch_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/graph_render_utils.h"
#include "studio/evaluation/graphic_size.h"
#include "studio/evaluation/render_waiter.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/document/raster_scene.h"
#include "studio/nodes/node_library_item.h"

#include "kernel/raster/strips.h"

#include <gtest/gtest.h>

#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include <array>
#include <cstring>
#include <limits>

namespace krel::test {
namespace graph_render_utils_test {

// Default-constructed bounds, passed where a test wants the output at its own size and not fitted
// to anything.
const bounds_d Unset;

// The length of `in` is the number of channels written per pixel: one for the grey formats, three
// without alpha, four with it. `out` has four entries in each case, because the result is RGBA8.
struct KernelCase
{
    PixelFormat format;
    std::vector<quint16> in;  // one pixel, channels in storage order
    std::array<int, 4> out;   // B, G, R, A
};

class Kernels : public ::testing::TestWithParam<KernelCase>
{
};

// Fills a w x h raster with copies of the case's pixel, so a test can look at any position and
// expect the same four bytes. Rows are stepped by scanWidth and pixels by pitch, both in bytes, so
// nothing assumes that rows are packed tightly.
Raster onePixelRaster(const KernelCase& c, unsigned w = 1, unsigned h = 1)
{
    Raster r(w, h, c.format, Color(0.0, 0.0, 0.0, 0.0, 0.0));
    const PixelFormatInfo info = pixelFormatInfo(c.format);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            unsigned char* p = r.pixelData() + std::size_t(y) * r.scanWidth() + std::size_t(x) * info.pitch();
            for (std::size_t k = 0; k < c.in.size(); ++k) {
                if (info.channelSize == 16) {
                    const quint16 v = c.in[k];
                    // The destination is a plain byte pointer, so the 16-bit value is copied in as
                    // bytes and not stored through a cast pointer. Channel k starts at byte 2 * k.
                    std::memcpy(p + 2 * k, &v, 2);
                } else {
                    p[k] = static_cast<unsigned char>(c.in[k]);
                }
            }
        }
    return r;
}

// Runs each case at two sizes, since a converter that splits its work could be right on one pixel
// and wrong further down.
TEST_P(Kernels, ConvertEveryPixelToRGBA8)
{
    const KernelCase c = GetParam();
    // 200 x 100 is cut into strips; every pixel must come out the same.
    for (unsigned side : {1u, 200u}) {
        // side / 2 + 1 keeps the height above zero: side 1 gives 1 x 1 and side 200 gives 200 x
        // 101.
        Raster source = onePixelRaster(c, side, side / 2 + 1);
        // A position other than the origin, so the check below fails if the conversion drops it.
        source.position = point_d(3, 4);
        std::unique_ptr<Raster> out(convertToRGBA8(source));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->format(), RGBA8);
        EXPECT_EQ(out->width(), source.width());
        EXPECT_EQ(out->height(), source.height());
        EXPECT_EQ(out->position, source.position);
        // Only the four corners are compared, which takes in the first and the last row. In the 1
        // x 1 case all four are the same pixel.
        for (unsigned y : {0u, out->height() - 1})
            for (unsigned x : {0u, out->width() - 1}) {
                const unsigned char* p = out->pixelData() + std::size_t(y) * out->scanWidth() + x * 4;
                EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), c.out) << side << " at " << x << "," << y;
            }
    }
}

// The 16-bit cases sit on the rounding edges of value / 257. 385 / 257 is 1.498 and gives 1, while
// 386 / 257 is 1.502 and gives 2; likewise 128 gives 0 and 129 gives 1, and an alpha of 32768
// gives 128. A kernel that only kept the high byte would fail on 386, whose high byte is 1.
INSTANTIATE_TEST_SUITE_P(
    GraphRenderUtils, Kernels,
    ::testing::Values(KernelCase{RGBA16, {65535, 128, 127, 32768}, {255, 0, 0, 128}},
                      KernelCase{RGBA16, {257, 385, 386, 0}, {1, 1, 2, 0}},
                      KernelCase{Gray8, {77}, {77, 77, 77, 255}},
                      KernelCase{Gray16, {129}, {1, 1, 1, 255}},
                      KernelCase{Gray16, {65535}, {255, 255, 255, 255}},
                      // Formats without alpha come out opaque, never unfilled.
                      KernelCase{RGB8, {10, 20, 30}, {10, 20, 30, 255}},
                      KernelCase{RGB16, {65535, 128, 257}, {255, 0, 1, 255}}));

// A node whose cache holds the raster it is given on output 1.
struct HeldRaster
{
    // The cache is made by the node and then given its output by hand, so renderCache can be
    // tested without any evaluation.
    explicit HeldRaster(Raster* raster) : node(DataRaster)
    {
        cache.reset(node.createCache(nullptr));
        cache->setData(1, raster, true, 0);
    }
    // destroy() runs while node and cache both still exist. The unique_ptr then deletes the cache
    // before the node goes, because it is declared after it; keep that member order.
    ~HeldRaster() { cache->destroy(); }
    PaintNode node;
    std::unique_ptr<NodeCache> cache;
};

// The 16-bit pixel is converted and nothing else changes: size and position stay those of the
// source. Green is 128, which rounds to 0, so byte 1 tells a real conversion from a plain fill.
TEST(GraphRenderUtils, ASixteenBitOutputIsConvertedAtItsOwnSize)
{
    KernelCase c{RGBA16, {65535, 128, 65535, 65535}, {255, 0, 255, 255}};
    auto* raster = new Raster(onePixelRaster(c, 30, 20));
    raster->position = point_d(-5, 6);
    HeldRaster held(raster);
    // Starts as false so that the true expected below can only come from renderCache. True means
    // the caller must free the result, hence the unique_ptr around it.
    bool owned = false;
    std::unique_ptr<Raster> out(renderCache(held.cache.get(), Unset, &owned, RGBA8));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(owned);
    EXPECT_EQ(out->format(), RGBA8);
    EXPECT_EQ(out->width(), 30u);
    EXPECT_EQ(out->height(), 20u);
    EXPECT_EQ(out->position, point_d(-5, 6));
    EXPECT_EQ(out->pixelData()[1], 0);
    EXPECT_EQ(out->pixelData()[0], 255);
}

// Even when the format already matches, the caller gets a raster of its own and not the cache's
// pointer. Otherwise the unique_ptr here would delete a raster the cache still holds.
TEST(GraphRenderUtils, AnRGBA8OutputIsAnUnconvertedCopy)
{
    auto* raster = new Raster(12, 7, RGBA8, Color(0.0, 1.0, 0.0, 0.0, 1.0));
    HeldRaster held(raster);
    bool owned = false;
    std::unique_ptr<Raster> out(renderCache(held.cache.get(), Unset, &owned, RGBA8));
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out.get(), raster);
    EXPECT_EQ(std::memcmp(out->pixelData(), raster->pixelData(), raster->scanWidth() * raster->height()), 0);
    // Another requested format leaves the output in its own.
    std::unique_ptr<Raster> grey(renderCache(held.cache.get(), Unset, &owned, Gray8));
    // The source is RGBA8 and the request is Gray8, yet RGBA8 comes back: the format argument is
    // no general conversion, so callers must check the format they receive.
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->format(), RGBA8);
}

// The scale is the smaller of 96 / 400 and 96 / 200, that is 0.24, which gives 96 x 48. A raster
// result shrinks to the fitted size and is not padded to the bounds, unlike the vector scene
// further down.
TEST(GraphRenderUtils, BoundsFitARasterKeepingItsAspect)
{
    HeldRaster held(new Raster(400, 200, RGBA8, Color(0.0, 0.0, 1.0, 0.0, 1.0)));
    bool owned = false;
    std::unique_ptr<Raster> out(renderCache(held.cache.get(), bounds_d(0, 0, 96, 96), &owned, RGBA8));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), 96u);
    EXPECT_EQ(out->height(), 48u);
}

// A node with no drawable output gives null and leaves the owned flag as it was, so a caller has
// nothing to free.
TEST(GraphRenderUtils, AnOutputThatIsNeitherRasterNorVectorGivesNull)
{
    Node plain("krel.test.plain", 0);
    plain.init();
    std::unique_ptr<NodeCache> cache(plain.createCache(nullptr));
    ASSERT_NE(cache, nullptr);
    bool owned = false;
    EXPECT_EQ(renderCache(cache.get(), Unset, &owned, RGBA8), nullptr);
    EXPECT_FALSE(owned);
    cache->destroy();
}

// A graphic scene of 200 x 100 whose one layer fills it with red.
struct VectorScene
{
    // Builds the scene, evaluates it once and leaves a clean cache, so tests can call renderCache
    // straight away. The blue background and the red layer make it possible to tell from one pixel
    // which of the two was drawn.
    VectorScene(bool transparent)
    {
        ensureValueTypes();
        registerLayerCacheKinds();
        scene.initGraph(200, 100, RGBA8);
        scene.setIsTransparent(transparent);
        scene.setBackgroundColor(Color(0.0, 0.0, 1.0, 0.0, 1.0));
        Layer* layer = scene.createLayer(nullptr);
        auto* node = new PaintNode(DataGraphic);
        Raster red(200, 100, RGBA8, Color(1.0, 0.0, 0.0, 0.0, 1.0));
        node->graphic.addRaster(red, point_d(0, 0));
        // The node goes into the scene first, then into the layer, and is named last as the
        // layer's render node with its output 1.
        scene.insertNode(node);
        layer->addNode(node);
        layer->setRenderNode(node, 1);
        cache.reset(static_cast<SceneCache*>(scene.createCache(nullptr)));
        // The pass runs to its end here, before any test reads the cache; renderCache is handed a
        // cache and not a node, so the output has to be there already.
        test::runControllerPass(cache.get());
        cache->markClean();
    }
    ~VectorScene() { cache->destroy(); }
    GraphicScene scene;
    std::unique_ptr<SceneCache> cache;
};

// Works for four-byte pixels only and checks no range. The bytes are in B, G, R, A order, so index
// 2 is red and index 3 is alpha.
const unsigned char* pixel(const Raster& r, int x, int y)
{
    return r.pixelData() + std::size_t(y) * r.scanWidth() + std::size_t(x) * 4;
}

// Here the result takes the full 96 x 96 of the bounds, although the scene fills only the rows
// above 48. The rest shows the background: clear for a transparent scene, blue for an opaque one.
TEST(GraphRenderUtils, AVectorSceneIsDrawnAtTheFittingScale)
{
    for (bool transparent : {true, false}) {
        VectorScene v(transparent);
        bool owned = false;
        std::unique_ptr<Raster> out(renderCache(v.cache.get(), bounds_d(0, 0, 96, 96), &owned, RGBA8));
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(owned);
        EXPECT_EQ(out->width(), 96u);
        EXPECT_EQ(out->height(), 96u);
        // The scene covers 96 x 48 at scale 0.48.
        EXPECT_GT(pixel(*out, 2, 2)[2], 200);
        // Just inside the scene's bottom right corner at 96 x 48, so a scale that is too small
        // would leave this pixel unpainted. The loose limit of 200 allows for blending near the
        // edges.
        EXPECT_GT(pixel(*out, 93, 45)[2], 200);
        const unsigned char* below = pixel(*out, 48, 70);
        if (transparent) {
            EXPECT_EQ(below[3], 0);
        } else {
            EXPECT_EQ(below[3], 255);
            EXPECT_EQ(below[0], 255);
        }
    }
}

// Without bounds the scale is 1. The very last pixel is checked, so a drawing that stops short of
// the scene's far corner is noticed.
TEST(GraphRenderUtils, UnsetBoundsDrawTheSceneAtItsSize)
{
    VectorScene v(true);
    bool owned = false;
    std::unique_ptr<Raster> out(renderCache(v.cache.get(), Unset, &owned, RGBA8));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), 200u);
    EXPECT_EQ(out->height(), 100u);
    EXPECT_GT(pixel(*out, 199, 99)[3], 200);
}

// Stands in for the application object's project-closing signal.
class ProjectSignals : public QObject
{
    Q_OBJECT
signals:
    // Tests emit this by hand. Because Q_OBJECT stands in a .cpp file, the generated .moc has to
    // be included at the end of that file, or the signal has no definition.
    void projectWillClose(krel::Project* project);
};

// A project with a raster scene in its library, the application's services
// installed for the background path, and a pool on its own thread.
struct ProjectRender : ::testing::Test
{
    // The project is made current and the manager gets its pool before the services are installed,
    // so a request finds both in place. `scene` and `graph` point to the same object, seen through
    // two types.
    ProjectRender()
    {
        project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        project->scratchManager()->init();
        manager->setEvaluationPool(&pools.pool);
        GraphRenderUtils::installServices(manager.get(), &application);
        ensureValueTypes();
        registerLayerCacheKinds();
        scene = new RasterScene();
        scene->initGraph(6, 4, RGBA8);
        graph = scene;
        auto* node = new ChainNode(QStringLiteral("Chain"));
        graph->insertNode(node);
        members.append(node);
        item = new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, project->library()->rootFolder());
    }
    // The short spin lets queued events run while their targets exist. Then the services are
    // withdrawn before the manager they point to is deleted, and the manager goes before the
    // project, whose nodes its caches were made for.
    ~ProjectRender() override
    {
        spinFor(20);
        GraphRenderUtils::installServices(nullptr, nullptr);
        manager.reset();
        Project::setCurrent(nullptr);
        project.reset();
    }

    // Declared first and so destroyed last, which keeps the pool's thread there until everything
    // that may use it is gone.
    PoolThread pools;
    std::unique_ptr<Project> project;
    std::unique_ptr<CacheManager> manager = std::make_unique<CacheManager>();
    RasterScene* scene = nullptr;
    Graph* graph = nullptr;
    QVector<ChainNode*> members;
    NodeLibraryItem* item = nullptr;
    ProjectSignals application;
};

// Follows a background render through its whole life: no cache at first, a temporary one during
// the render, one delivery, and no cache left at the end.
TEST_F(ProjectRender, ANodeWithoutACacheIsRenderedInTheBackground)
{
    ASSERT_EQ(manager->cacheForNode(graph, true, false), nullptr);
    int calls = 0;
    QSize size;
    // The GraphRenderUtils object is a temporary that is gone after this statement, so a pending
    // render must not depend on it. The callback reads the size during the call and does not keep
    // the pointer.
    GraphRenderUtils().rasterFromNode(graph, Unset, [&](Raster* r) {
        ++calls;
        size = r ? QSize(int(r->width()), int(r->height())) : QSize();
    });
    // Nothing may arrive before the event loop runs; the caller can rely on returning from the
    // request first.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
    EXPECT_EQ(size, QSize(6, 4));
    spinFor(30);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(spinUntil([&] { return manager->cacheCount() == 0; }));
    // Looking up with these arguments must not create a cache, which the count of 0 on the next
    // line confirms.
    EXPECT_EQ(manager->cacheForNode(graph, true, false), nullptr);
    EXPECT_EQ(manager->cacheCount(), 0);
}

// The node belongs to no graph and still gets rendered. Parameter 2 is set to 3 and the raster is
// expected to be 1 x 3, so the result must come from a real evaluation with that value.
TEST_F(ProjectRender, ANodeThatIsNotAGraphIsEvaluatedThroughThePool)
{
    auto* loose = new ChainNode(QStringLiteral("Loose"));
    loose->setParameterValue(2, 3.0);
    int calls = 0;
    QSize size;
    GraphRenderUtils().rasterFromNode(loose, Unset, [&](Raster* r) {
        ++calls;
        size = r ? QSize(int(r->width()), int(r->height())) : QSize();
    });
    ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
    EXPECT_EQ(size, QSize(1, 3));
    EXPECT_TRUE(spinUntil([&] { return manager->cacheCount() == 0; }));
    spinFor(20);
    // The test owns this node. It waits until the manager holds no cache and then spins a little
    // longer, since a late event could still refer to the node.
    delete loose;
}

// With a finished cache the callback runs inside rasterFromNode, so the checks below need no spin.
// The Gray8 output still arrives as RGBA8.
TEST_F(ProjectRender, AnExistingCacheIsReadAtOnce)
{
    NodeCache* cache = manager->createCache(members.first());
    ASSERT_NE(cache, nullptr);
    cache->setData(1, new Raster(5, 4, Gray8, Color()), true, 0);
    int calls = 0;
    unsigned width = 0;
    GraphRenderUtils().rasterFromNode(members.first(), Unset, [&](Raster* r) {
        ++calls;
        width = r ? r->width() : 0;
        EXPECT_EQ(r ? r->format() : PixelFormat(0), RGBA8);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(width, 5u);
}

// The evaluating flag is set by hand to imitate a pass that someone else is running. The request
// must hold back until the flag is cleared, though the cache already has a raster.
TEST_F(ProjectRender, ACacheInAPassIsReadOnlyAfterThePass)
{
    NodeCache* cache = manager->createCache(members.first());
    ASSERT_NE(cache, nullptr);
    cache->setData(1, new Raster(5, 4, Gray8, Color()), true, 0);
    cache->setIsEvaluating(true);
    int calls = 0;
    GraphRenderUtils().rasterFromNode(members.first(), Unset, [&](Raster* r) { calls += r ? 1 : 0; });
    spinFor(40);
    EXPECT_EQ(calls, 0);
    // The owner's cache is read, not replaced.
    EXPECT_EQ(manager->cacheForNode(members.first(), true, false), cache);
    cache->setIsEvaluating(false);
    ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
    spinFor(20);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager->cacheForNode(members.first(), true, false), cache);
}

// No events run between the request and the signal, so the render is certain to be still waiting.
// Closing must both drop the callback and remove the cache that the request had created at once.
TEST_F(ProjectRender, ClosingTheProjectCancelsAWaitingRender)
{
    int calls = 0;
    GraphRenderUtils().rasterFromNode(graph, Unset, [&](Raster*) { ++calls; });
    ASSERT_EQ(manager->cacheCount(), 1);
    emit application.projectWillClose(project.get());
    spinFor(60);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(manager->cacheCount(), 0);
}

// A vector scene of 200 x 100 with one red layer, drawn as a library icon;
// the graphic output counts as very large from a size of one, and the
// worker comes from a pool of one thread that a gate holds shut until the
// test opens it.
struct LargeVectorRender : ProjectRender
{
    // The base fixture is complete by now, so manager and services exist. With a single worker
    // thread, one blocked task is enough to hold up every drawing queued after it. The worker pool
    // is a static setting and has to be put back by the destructor.
    LargeVectorRender()
    {
        vector = new GraphicScene();
        vector->initGraph(200, 100, RGBA8);
        vector->setIsTransparent(true);
        layer = vector->createLayer(nullptr);
        auto* node = new PaintNode(DataGraphic);
        Raster red(200, 100, RGBA8, Color(1.0, 0.0, 0.0, 0.0, 1.0));
        node->graphic.addRaster(red, point_d(0, 0));
        vector->insertNode(node);
        layer->addNode(node);
        layer->setRenderNode(node, 1);
        workers.setMaxThreadCount(1);
        RenderWaiter::setWorkerPool(&workers);
    }
    // Releasing the gate first matters when a failed assertion ended a test with it shut, as
    // waitForDone would then never return. The static settings are restored before `workers` is
    // destroyed, and the scene is deleted only once no cache is left for it.
    ~LargeVectorRender() override
    {
        gate.release(8);
        workers.waitForDone();
        RenderWaiter::setWorkerPool(nullptr);
        RenderWaiter::setLargeGraphicSize(WorkerGraphicSize);
        spinUntil([&] { return manager->cacheCount() == 0; });
        delete vector;
    }
    // Waits until the blocking task occupies the only thread, so later drawings are sure to queue
    // behind it. Each call takes one permit, so one gate.release() opens it again. A failed ASSERT
    // leaves only this helper, not the test.
    void closeGate()
    {
        workers.start(QRunnable::create([this] { gate.acquire(); }));
        ASSERT_TRUE(spinUntil([&] { return workers.activeThreadCount() == 1; }));
    }
    // Renders the icon and keeps its pixels; counts the deliveries.
    void renderIcon()
    {
        // The lambda holds `this`, so the fixture must outlive the delivery. Pixels are copied
        // because the raster is used only during the call; a 96 x 96 icon gives 96 * 96 * 4 =
        // 36864 bytes.
        GraphRenderUtils().rasterFromNode(vector, bounds_d(0, 0, 96, 96), [this](Raster* r) {
            ++calls;
            pixels = r ? QByteArray(reinterpret_cast<const char*>(r->pixelData()), int(r->scanWidth() * r->height()))
                       : QByteArray();
        });
    }
    // The waiter's cache has its output and no change is pending.
    bool settled() const
    {
        // Says only that evaluation is over, not that a picture was delivered. It is false before
        // the cache exists and again after it is removed, so tests ask while the gate is shut.
        NodeCache* cache = manager->cacheForNode(vector, true, false);
        return cache && !cache->isDirty() && !cache->isEvaluating() && !cache->isInPass();
    }
    // The icon drawn on the GUI thread as it is now.
    QByteArray drawnHere()
    {
        // No graphic can reach this limit, so nothing goes to a worker. The limit stays in force
        // afterwards: a test must set it back to 1 before it wants a worker again, and `calls` has
        // gone up by one.
        RenderWaiter::setLargeGraphicSize(std::numeric_limits<std::size_t>::max());
        const int before = calls;
        renderIcon();
        spinUntil([&] { return calls == before + 1; });
        return pixels;
    }

    GraphicScene* vector = nullptr;
    Layer* layer = nullptr;
    QThreadPool workers;
    QSemaphore gate;
    int calls = 0;
    QByteArray pixels;
};

// Draws the same icon once on the worker and once on the GUI thread and compares them byte by
// byte.
TEST_F(LargeVectorRender, AVeryLargeGraphicIsDrawnOnAWorkerAsTheGuiThreadDrawsIt)
{
    RenderWaiter::setLargeGraphicSize(1);
    closeGate();
    renderIcon();
    ASSERT_TRUE(spinUntil([&] { return settled(); }));
    // Completed and handed to the worker, which the gate holds.
    EXPECT_EQ(calls, 0);
    gate.release();
    ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
    // Copied now, because drawnHere() overwrites `pixels`.
    const QByteArray fromWorker = pixels;
    ASSERT_EQ(fromWorker.size(), 96 * 96 * 4);
    // The first render's cache must be gone, so that the second request starts afresh.
    ASSERT_TRUE(spinUntil([&] { return manager->cacheCount() == 0; }));
    EXPECT_EQ(drawnHere(), fromWorker);
    EXPECT_EQ(calls, 2);
}

// The gate opens while the cache is still being brought up to date, so the worker finishes a
// picture that is already out of date. Only the picture with the new opacity may be delivered.
TEST_F(LargeVectorRender, AChangeWhileTheWorkerDrawsDropsTheStalePicture)
{
    const QByteArray opaque = drawnHere();
    ASSERT_TRUE(spinUntil([&] { return manager->cacheCount() == 0; }));
    RenderWaiter::setLargeGraphicSize(1);
    closeGate();
    // drawnHere() has already counted one delivery, so the count starts again.
    calls = 0;
    renderIcon();
    ASSERT_TRUE(spinUntil([&] { return settled(); }));
    layer->setParameterValue(Layer::OpacityParameter, 50.0);
    NodeCache* cache = manager->cacheForNode(vector, true, false);
    ASSERT_NE(cache, nullptr);
    ASSERT_TRUE(cache->isDirty() || cache->isEvaluating());
    gate.release();
    ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
    const QByteArray delivered = pixels;
    EXPECT_NE(delivered, opaque);
    ASSERT_TRUE(spinUntil([&] { return manager->cacheCount() == 0; }));
    EXPECT_EQ(calls, 1);
    // The opacity is still 50, so a fresh drawing is the right reference for what was delivered.
    EXPECT_EQ(drawnHere(), delivered);
}

// Unlike the test before, the gate stays shut until the newer output is finished too. Two drawings
// are then queued, and the older one has to give up before it draws.
TEST_F(LargeVectorRender, ANewerOutputStopsTheDrawingOfTheOlderOneAndOnlyTheNewerIsDelivered)
{
    const QByteArray opaque = drawnHere();
    ASSERT_TRUE(spinUntil([&] { return manager->cacheCount() == 0; }));
    RenderWaiter::setLargeGraphicSize(1);
    closeGate();
    calls = 0;
    renderIcon();
    ASSERT_TRUE(spinUntil([&] { return settled(); }));
    // The counter is static and carries over from earlier tests, so only its increase is compared.
    const int stoppedBefore = RenderWaiter::stoppedDrawingCount();
    // The older output's drawing waits at the gate while the newer output
    // completes and is handed to a drawing of its own.
    layer->setParameterValue(Layer::OpacityParameter, 50.0);
    NodeCache* cache = manager->cacheForNode(vector, true, false);
    ASSERT_NE(cache, nullptr);
    // Confirms that the change has taken hold. Without it the next wait could succeed at once on
    // the older output, and only one drawing would be queued.
    ASSERT_TRUE(cache->isDirty() || cache->isEvaluating());
    ASSERT_TRUE(spinUntil([&] { return settled(); }));
    EXPECT_EQ(calls, 0);
    gate.release();
    ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
    EXPECT_EQ(RenderWaiter::stoppedDrawingCount(), stoppedBefore + 1) << "the older drawing never drew";
    const QByteArray delivered = pixels;
    EXPECT_NE(delivered, opaque);
    ASSERT_TRUE(spinUntil([&] { return manager->cacheCount() == 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(drawnHere(), delivered);
}

// The drawing is still behind the gate when the signal arrives, so it starts only after being
// cancelled. waitForDone ends the worker's part, and the event loop then gets its chance to
// deliver anything that was queued.
TEST_F(LargeVectorRender, ClosingTheProjectStopsAWaitingDrawing)
{
    RenderWaiter::setLargeGraphicSize(1);
    closeGate();
    renderIcon();
    ASSERT_TRUE(spinUntil([&] { return settled(); }));
    const int stoppedBefore = RenderWaiter::stoppedDrawingCount();
    emit application.projectWillClose(project.get());
    gate.release();
    workers.waitForDone();
    // Whatever the worker handed back has been delivered, or dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(RenderWaiter::stoppedDrawingCount(), stoppedBefore + 1);
    EXPECT_EQ(calls, 0);
}

// A plain TEST, so no project or services are installed. It also depends on ProjectRender having
// reset the current project when it was torn down.
TEST(GraphRenderUtils, WithoutAProjectNothingIsEverDelivered)
{
    ASSERT_EQ(Project::current(), nullptr);
    ChainNode node;
    int calls = 0;
    GraphRenderUtils().rasterFromNode(&node, Unset, [&](Raster*) { ++calls; });
    spinFor(30);
    EXPECT_EQ(calls, 0);
}

} // namespace graph_render_utils_test
} // namespace krel::test

#include "graph_render_utils_test.moc"
