/*
 * Checks the pictures three viewport layers make of a scene: the raster copy, the vector layer's
 * rendering with its kept and worker-made pictures, and the outline mask of a pixel selection. A
 * fixture builds a scene and its cache and hands the cache to a viewport controller, which passes
 * it on to the layers. Vector graphics reach their layer through a cache controller installed on
 * the viewport controller class; the test then paints into an image and compares pixels, often
 * with a second layer that keeps nothing. The installed cache controller and the strip thread
 * count are shared by the whole process, so a test that sets them has to put them back.
 */
#include "viewport_test_support.h"

#include "support/event_loop.h"

#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/graphic_scene_layer.h"
#include "studio/viewport/pixel_selection_layer.h"
#include "studio/viewport/raster_scene_layer.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"

#include <QColorSpace>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace krel {
namespace scene_picture_layers_test {

// A scene whose output is a vector graphic.
class VectorScene : public Scene
{
public:
    VectorScene() : Scene(QByteArrayLiteral("krel.test.vector_scene"), 0) {}
    void init() override
    {
        Scene::init();
        // The local port is only a pattern: the scene gets a clone, so nothing refers to the local
        // after init returns. Its graphic data type is what makes this a vector scene for the
        // layers.
        const Port output(nullptr, DataGraphic, 1, QString(), OutputDirection);
        addDataPort(output.clone());
    }
    // Evaluation produces nothing here; tests using this class place the graphic in a cache
    // controller themselves.
    void processLayers(SceneCache*, const EvaluationContext&) const override {}
};

// The vector counterpart of the raster scene fixture: 400 by 300, with the pixel format open
// because the renderer's buffer layout depends on it.
struct ShownVectorScene
{
    explicit ShownVectorScene(PixelFormat format = RGBA8)
    {
        scene.initGraph(400, 300, format);
        cacheOwner.reset(scene.createCache(nullptr));
    }
    SceneCache* cache() const { return dynamic_cast<SceneCache*>(cacheOwner.get()); }
    // Declared before the cache so that the cache is destroyed first, while its scene still
    // exists.
    VectorScene scene;
    std::unique_ptr<NodeCache> cacheOwner;
};

// A buffer of 4-byte pixels filled with one marker value.
struct Buffer
{
    // The marker makes untouched pixels recognisable afterwards. The row accessor points into the
    // byte vector, so the vector must keep its storage: resizing it, or copying the whole struct,
    // would leave the rows pointing at the old bytes.
    Buffer(int w, int h, quint32 marker = 0x5A5A5A5A) : width(w), height(h), bytes(std::size_t(w) * h * 4)
    {
        for (std::size_t i = 0; i < bytes.size(); i += 4)
            std::memcpy(&bytes[i], &marker, 4);
        rows = row_accessor<unsigned char>(bytes.data(), unsigned(w), unsigned(h), w * 4);
    }
    // The rows are packed without padding: in a buffer 12 wide, pixel (2, 1) starts at byte (1 *
    // 12 + 2) * 4 = 56.
    const unsigned char* at(int x, int y) const { return bytes.data() + (std::size_t(y) * width + x) * 4; }
    int width;
    int height;
    std::vector<unsigned char> bytes;
    row_accessor<unsigned char> rows;
};

// The fixed seed gives the same bytes on each call for the same size and format, so a failure can
// be repeated. Alpha is random too. Rows are stepped by the scan width, which need not equal width
// times pixel size.
Raster makeRaster(int w, int h, PixelFormat format)
{
    Raster r(unsigned(w), unsigned(h), format, Color());
    QRandomGenerator random(7);
    for (int y = 0; y < h; ++y) {
        unsigned char* row = r.pixelData() + std::size_t(y) * r.scanWidth();
        for (unsigned i = 0; i < unsigned(w) * r.pitch(); ++i)
            row[i] = static_cast<unsigned char>(random.bounded(256));
    }
    return r;
}

// Writes one 16-bit channel through memcpy, because the byte address is not typed or promised to
// be aligned as a word. The pitch is the size of a pixel in bytes, and each channel takes two.
void setWord(Raster& r, int x, int y, int channel, quint16 v)
{
    std::memcpy(r.pixelData() + std::size_t(y) * r.scanWidth() + std::size_t(x) * r.pitch() + channel * 2, &v, 2);
}

// ---- Raster copy --------------------------------------------------------

TEST(RasterSceneCopy, EqualColourSpacesCopyRgba8BitExactInEveryStripLayout)
{
    // Neither the raster nor the view is given a colour space, so the two compare equal and the
    // bytes must pass through unconverted.
    const Raster r = makeRaster(300, 120, RGBA8);
    // One thread gives a single strip, eight may split the rows; a seam error between strips would
    // show only in the second run.
    for (int threads : {1, 8}) {
        setStripThreadCount(threads);
        Buffer buffer(300, 120);
        ASSERT_TRUE(RasterSceneLayer::copyRaster(r, bounds_d(0, 0, 300, 120), point_i(0, 0), buffer.rows,
                                                 QColorSpace()));
        for (int y = 0; y < 120; ++y)
            ASSERT_EQ(std::memcmp(buffer.at(0, y), r.pixelData() + std::size_t(y) * r.scanWidth(), 300 * 4), 0)
                << "row " << y << " threads " << threads;
    }
    // The forced count is global and would otherwise carry over into the tests that follow.
    setStripThreadCount(-1);
}

TEST(RasterSceneCopy, DifferentColourSpacesMapEveryPixelThroughTheTransform)
{
    Raster r = makeRaster(130, 90, RGBA8);
    r.colorSpace = QColorSpace(QColorSpace::SRgb);
    const QColorSpace view(QColorSpace::DisplayP3);
    // The reference is Qt's own transform applied one pixel at a time, independent of how the copy
    // groups pixels or rows.
    const QColorTransform t = r.colorSpace.transformationToColorSpace(view);
    for (int threads : {1, 8}) {
        setStripThreadCount(threads);
        Buffer buffer(130, 90);
        ASSERT_TRUE(RasterSceneLayer::copyRaster(r, bounds_d(0, 0, 130, 90), point_i(0, 0), buffer.rows, view));
        int wrong = 0;
        QStringList firstWrong;
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 130; ++x) {
                const unsigned char* s = r.pixelData() + std::size_t(y) * r.scanWidth() + x * 4;
                // The bytes lie in memory as blue, green, red, alpha, so index 2 supplies red and
                // index 0 blue. The result is read back in the same order.
                const QRgb expected = t.map(qRgba(s[2], s[1], s[0], s[3]));
                const unsigned char* o = buffer.at(x, y);
                const QRgb got = qRgba(o[2], o[1], o[0], o[3]);
                // Mismatches are counted and only the first three are written out, so a broken
                // conversion gives one readable message and not thousands.
                if (got != expected && firstWrong.size() < 3)
                    firstWrong << QStringLiteral("%1 %2 -> %3").arg(qRgba(s[2], s[1], s[0], s[3]), 8, 16).arg(got, 8, 16).arg(expected, 8, 16);
                wrong += got != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << threads << " " << firstWrong.join(QStringLiteral(", ")).toStdString();
    }
    setStripThreadCount(-1);
}

TEST(RasterSceneCopy, WordsAndGreysBecomeBytesAndRgbFormatsLeaveTheBuffer)
{
    Raster grey16(2, 1, Gray16, Color());
    setWord(grey16, 0, 0, 0, 65535);
    // The low end of the range: 127 is less than half of 257, the word step of one byte level, so
    // it becomes 0. Grey carries no alpha, and the copy fills in 255.
    setWord(grey16, 1, 0, 0, 127);
    Buffer buffer(2, 1);
    ASSERT_TRUE(RasterSceneLayer::copyRaster(grey16, bounds_d(0, 0, 2, 1), point_i(0, 0), buffer.rows, QColorSpace()));
    EXPECT_EQ(std::vector<int>(buffer.at(0, 0), buffer.at(0, 0) + 4), std::vector<int>({255, 255, 255, 255}));
    EXPECT_EQ(std::vector<int>(buffer.at(1, 0), buffer.at(1, 0) + 4), std::vector<int>({0, 0, 0, 255}));

    Raster rgba16(1, 1, RGBA16, Color());
    // A word is divided by 257 and rounded: 2570 gives 10, and 5269 is 20.5 levels and gives 21,
    // where dropping the low byte would give 20. The last word shows that a zero alpha stays zero.
    const quint16 words[4] = {257 * 10, 257 * 20 + 129, 65535, 0};
    for (int c = 0; c < 4; ++c)
        setWord(rgba16, 0, 0, c, words[c]);
    Buffer b16(1, 1);
    ASSERT_TRUE(RasterSceneLayer::copyRaster(rgba16, bounds_d(0, 0, 1, 1), point_i(0, 0), b16.rows, QColorSpace()));
    EXPECT_EQ(std::vector<int>(b16.at(0, 0), b16.at(0, 0) + 4), std::vector<int>({10, 21, 255, 0}));

    Raster grey8 = makeRaster(1, 1, Gray8);
    Buffer b8(1, 1);
    ASSERT_TRUE(RasterSceneLayer::copyRaster(grey8, bounds_d(0, 0, 1, 1), point_i(0, 0), b8.rows, QColorSpace()));
    const int g = grey8.pixelData()[0];
    EXPECT_EQ(std::vector<int>(b8.at(0, 0), b8.at(0, 0) + 4), std::vector<int>({g, g, g, 255}));

    // Formats with three channels are refused: the call returns false and must not have written a
    // single byte before deciding so.
    for (PixelFormat f : {RGB8, RGB16}) {
        const Raster rgb = makeRaster(3, 3, f);
        Buffer untouched(3, 3);
        const std::vector<unsigned char> before = untouched.bytes;
        EXPECT_FALSE(RasterSceneLayer::copyRaster(rgb, bounds_d(0, 0, 3, 3), point_i(0, 0), untouched.rows,
                                                  QColorSpace()));
        EXPECT_EQ(untouched.bytes, before);
    }
}

TEST(RasterSceneCopy, TheSceneOffsetMovesTheCopyAndNothingLandsOutsideTheBuffer)
{
    Raster r = makeRaster(10, 10, RGBA8);
    Buffer buffer(12, 12);
    const std::vector<unsigned char> before = buffer.bytes;
    // The offset is added to the raster's position: its first pixel lands on buffer pixel (2, 1),
    // while (0, 0) lies outside the copy and keeps the marker.
    ASSERT_TRUE(RasterSceneLayer::copyRaster(r, bounds_d(0, 0, 10, 10), point_i(2, 1), buffer.rows, QColorSpace()));
    EXPECT_EQ(std::memcmp(buffer.at(2, 1), r.pixelData(), 4), 0);
    EXPECT_EQ(std::memcmp(buffer.at(0, 0), before.data(), 4), 0);

    // Larger than the buffer, moved by its origin and by the offset: the
    // copy is clipped to the buffer (ASan watches the rest).
    Raster big = makeRaster(40, 40, RGBA8);
    big.position = point_d(-5, -7);
    Buffer small(8, 8);
    // The clip reaches far beyond the raster on all sides, so the edge of the buffer alone limits
    // this copy.
    ASSERT_TRUE(
        RasterSceneLayer::copyRaster(big, bounds_d(-100, -100, 100, 100), point_i(3, 4), small.rows, QColorSpace()));
    // Buffer pixel (0, 0) is scene pixel (-3, -4): raster pixel (2, 3).
    EXPECT_EQ(std::memcmp(small.at(0, 0), big.pixelData() + 3 * big.scanWidth() + 2 * 4, 4), 0);
    // An offset of -1000 moves the raster's columns, scene x from -5 to 35, wholly left of the
    // buffer. No pixel is left to copy, and the result is false.
    Buffer tiny(8, 8);
    EXPECT_TRUE(
        RasterSceneLayer::copyRaster(big, bounds_d(0, 0, 40, 40), point_i(-1000, 500), tiny.rows, QColorSpace())
        == false);

    // A clip that misses the raster paints nothing and does not fail.
    Buffer missed(12, 12);
    const std::vector<unsigned char> missedBefore = missed.bytes;
    EXPECT_FALSE(RasterSceneLayer::copyRaster(r, bounds_d(50, 50, 60, 60), point_i(0, 0), missed.rows, QColorSpace()));
    EXPECT_EQ(missed.bytes, missedBefore);
}

// ---- Attaching scenes ----------------------------------------------------

struct TwoSceneLayers
{
    // Both layers sit on one controller, so a single scene switch reaches both, and each has to
    // decide for itself whether the scene is its kind.
    TwoSceneLayers()
    {
        test::resizeViewport(c, 800, 600);
        raster = new RasterSceneLayer();
        vector = new GraphicSceneLayer();
        c.addLayer(raster, ViewportController::AboveCategory);
        c.addLayer(vector, ViewportController::AboveCategory);
    }
    // Declared before the two plain pointers it serves: the layers added to the controller go when
    // it goes, and a worker test below relies on that to destroy a layer early.
    ViewportController c{nullptr};
    RasterSceneLayer* raster = nullptr;
    GraphicSceneLayer* vector = nullptr;
};

TEST(SceneLayers, EachEnablesOnlyForItsKindOfSceneAndANullSceneDisablesBoth)
{
    test::ShownScene rasterScene(640, 480);
    ShownVectorScene vectorScene;
    test::LayerEventRecorder recorder;
    TwoSceneLayers view;
    EXPECT_FALSE(view.raster->isEnabled());
    EXPECT_FALSE(view.vector->isEnabled());
    view.raster->addEventListener(&recorder, "recorder");

    view.c.setCache(rasterScene.cache(), GraphAddress());
    EXPECT_TRUE(view.raster->isEnabled());
    EXPECT_FALSE(view.vector->isEnabled());
    EXPECT_EQ(view.raster->bounds(), bounds_i(0, 0, 640, 480));
    bool sized = false;
    for (const auto& e : recorder.events)
        sized = sized || e.code == ViewportLayerResized;
    EXPECT_TRUE(sized);

    // Goes straight from the raster scene to the vector scene, with no empty state between, so one
    // layer must let go in the same switch in which the other takes over.
    view.c.setCache(vectorScene.cache(), GraphAddress());
    EXPECT_FALSE(view.raster->isEnabled());
    EXPECT_TRUE(view.vector->isEnabled());

    view.c.setCache(nullptr, GraphAddress());
    EXPECT_FALSE(view.raster->isEnabled());
    EXPECT_FALSE(view.vector->isEnabled());
    view.raster->removeEventListener(&recorder);
}

// A scene node that holds a nested scene's cache below its own.
class NestingNode : public SceneNode
{
public:
    NestingNode() : SceneNode(QByteArrayLiteral("krel.test.nesting_node"), 0) {}
};

TEST(SceneLayers, LeavingANestedSceneClearsTheIsolationItSetAbove)
{
    test::ShownScene outer(640, 480);
    Layer* layer = outer.scene.createLayer(nullptr);
    auto* holder = new NestingNode;
    outer.scene.insertNode(holder);
    // The holder has to lie in a layer: its cache then has a layer cache, and that is what the
    // outer scene is expected to isolate.
    layer->addNode(holder);
    NodeCache* holderCache = outer.cacheOwner->cacheForNode(holder, true);
    ASSERT_NE(holderCache, nullptr);
    ASSERT_NE(holderCache->layerCache(), nullptr);
    test::ViewportScene innerScene(100, 80);
    // Created below the holder's cache. That parent link is the way from the nested scene up to
    // the enclosing one, where the isolation is set.
    std::unique_ptr<NodeCache> inner(innerScene.createCache(holderCache));
    auto* innerCache = dynamic_cast<SceneCache*>(inner.get());
    ASSERT_NE(innerCache, nullptr);

    // A layer added while a nested scene is shown is handed that scene's
    // own cache (a scene switch hands layers the root cache).
    ViewportController c{nullptr};
    test::resizeViewport(c, 800, 600);
    c.setIsolationMode(IsolationDim);
    c.setCache(innerCache, GraphAddress());
    auto* raster = new RasterSceneLayer();
    c.addLayer(raster, ViewportController::AboveCategory);
    ASSERT_TRUE(raster->isEnabled());
    EXPECT_EQ(outer.cache()->isolationMode(), IsolationDim) << "the enclosing scene dims the rest";
    EXPECT_EQ(outer.cache()->isolatedLayer(), holderCache->layerCache());

    // The raster layer now moves to the outer scene itself and must take back the isolation it set
    // there, or the scene would stay dimmed around one layer.
    c.setCache(outer.cache(), GraphAddress());
    EXPECT_EQ(outer.cache()->isolatedLayer(), nullptr) << "the root scene shows all its layers again";
    c.setCache(nullptr, GraphAddress());
    // The nested cache hangs below the holder's cache, so it is deleted while the outer cache
    // still stands, and after the controller has let go of both.
    inner.reset();
}

TEST(SceneLayers, ACleanEventRedrawsTheWholeSceneOnlyForTheWholeSceneBit)
{
    ShownVectorScene vectorScene;
    // Declared before the layers: they tell their listeners when deleted.
    test::LayerEventRecorder recorder;
    TwoSceneLayers view;
    view.c.setCache(vectorScene.cache(), GraphAddress());
    ASSERT_TRUE(view.vector->isEnabled());
    view.vector->addEventListener(&recorder, "recorder");
    // Leaves no dirty area of the layer's own pending, so that the redraw recorded next comes from
    // the event alone.
    view.vector->markClean();
    view.vector->markClean();

    // The bit that asks for the whole scene. The expected rectangle is the whole 800 by 600 view
    // and not the 400 by 300 scene.
    int bits = 0x100;
    view.vector->receiveEvent(CacheClean, vectorScene.cache(), &bits, nullptr);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events.front().rect, bounds_i(0, 0, 800, 600));

    recorder.events.clear();
    view.vector->markClean();
    view.vector->markClean();
    // A value without the whole-scene bit: the layer must now work from the cache's dirty bounds.
    bits = 0x2;
    // A fresh cache's dirty bounds are the scene; one clean keeps them as
    // the last dirty bounds, a second clears them.
    vectorScene.cache()->markClean();
    const bounds_d dirty = vectorScene.cache()->dirtyBounds();
    ASSERT_TRUE(dirty.isValid());
    view.vector->receiveEvent(CacheClean, vectorScene.cache(), &bits, nullptr);
    ASSERT_EQ(recorder.events.size(), 1u);
    const bounds_d mapped = view.vector->sceneTransform().mapBounds(dirty);
    // The mapped bounds are cut to whole pixels and clamped to the view, since a scene may reach
    // past the view's edges.
    const bounds_i expected(std::max(0, int(mapped.x1)), std::max(0, int(mapped.y1)), std::min(800, int(mapped.x2)),
                            std::min(600, int(mapped.y2)));
    EXPECT_EQ(recorder.events.front().rect, expected);

    recorder.events.clear();
    view.vector->markClean();
    view.vector->markClean();
    vectorScene.cache()->markClean();
    ASSERT_FALSE(vectorScene.cache()->dirtyBounds().isValid());
    view.vector->receiveEvent(CacheClean, vectorScene.cache(), &bits, nullptr);
    EXPECT_TRUE(recorder.events.empty()) << "empty dirty bounds redraw nothing";

    view.vector->receiveEvent(CacheDeleted, vectorScene.cache(), nullptr, nullptr);
    EXPECT_FALSE(view.vector->isEnabled());
    view.vector->removeEventListener(&recorder);
    // The cache was not really deleted: it must not keep the layer.
    vectorScene.cache()->removeEventListener(view.vector);
}

// Builds a closed square of four straight spans, filled blue and without a stroke, so a test can
// recognise its pixels by colour.
Graphic filledSquare(double x, double y, double side)
{
    Graphic g;
    const point_d pts[4] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    g.addPoint(pts[0]);
    std::vector<Span> spans;
    std::uint32_t previous = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        // Each span adds its own end point, except the last, which returns to point 0. Adding a
        // fifth point at the same place would leave the outline open.
        const std::uint32_t end = i == 3 ? 0u : g.addPoint(pts[i + 1]);
        spans.emplace_back(i, previous, end, pts[i], pts[(i + 1) % 4]);
        previous = end;
    }
    // The spans are brought up to date before the segment is made from them, and the graphic after
    // that, as each step builds on the one before.
    for (Span& s : spans)
        s.recalculate();
    g.createSegment(spans);
    g.recalculate();
    Material m;
    m.setFillColor(Color(0.0, 0.0, 1.0, 0.0, 1.0));
    m.setStrokeFill(NoFill);
    g.material = m;
    return g;
}

TEST(SceneLayers, TheVectorLayerFillsTheSceneAndRendersThePublishedGraphic)
{
    ShownVectorScene vectorScene;
    TwoSceneLayers view;
    view.c.setCache(vectorScene.cache(), GraphAddress());
    ASSERT_TRUE(view.vector->isEnabled());
    CacheController cacheController;
    Graphic root;
    root.addChild(filledSquare(100, 100, 50), trans_affine());
    root.recalculate();
    root.rebuildBounds(true);
    // Writes the output straight into the controller, so no evaluation pool or thread is needed.
    // The controller gets its own copy of the graphic.
    const_cast<CacheData&>(cacheController.cacheData()).assign(DataGraphic, new Graphic(root), true);

    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0, 255, 0));
    // Nothing published yet: nothing painted.
    {
        // Painter and row accessor work on the same image. The scope ends the painter before
        // pixels are read back.
        QPainter painter(&image);
        row_accessor<unsigned char> rows(image.bits(), 800, 600, image.bytesPerLine());
        view.vector->paint(&painter, rows, trans_affine::translation(200, 100), bounds_d(0, 0, 800, 600));
    }
    EXPECT_EQ(image.pixelColor(250, 150), QColor(0, 255, 0));

    ViewportController::installCacheController(&cacheController);
    {
        QPainter painter(&image);
        row_accessor<unsigned char> rows(image.bits(), 800, 600, image.bytesPerLine());
        // The scene is shifted by (200, 100). Pixel (325, 225) is therefore scene (125, 125), the
        // middle of the square; (210, 110) is scene (10, 10), plain background; and (100, 50)
        // falls at (-100, -50), outside the scene.
        view.vector->paint(&painter, rows, trans_affine::translation(200, 100), bounds_d(0, 0, 800, 600));
    }
    ViewportController::installCacheController(nullptr);
    EXPECT_EQ(image.pixelColor(100, 50), QColor(0, 255, 0)) << "outside the scene";
    EXPECT_NE(image.pixelColor(210, 110), QColor(0, 255, 0)) << "the scene is filled";
    const QColor inside = image.pixelColor(325, 225);
    EXPECT_GT(inside.blue(), 200) << "the square at scene (100, 100)-(150, 150)";
    EXPECT_LT(inside.green(), 50);
}

// ---- Kept pictures ---------------------------------------------------------

// `count` squares seeded over the scene, each a child graphic.
Graphic scatteredSquares(int count, quint32 seed)
{
    // The seed decides the picture, so two seeds give two different graphics of the same size.
    // Sides run from 4 to just under 34, so a square starting near 380 can reach past the scene's
    // 400 units and gets cut at its edge.
    Graphic root;
    QRandomGenerator random(seed);
    for (int i = 0; i < count; ++i)
        root.addChild(filledSquare(random.bounded(380.0), random.bounded(280.0), 4 + random.bounded(30.0)),
                      trans_affine());
    root.recalculate();
    root.rebuildBounds(true);
    return root;
}

// One vector layer showing a published graphic, painted as the canvas
// paints it: the picture's area cleared, then the layer's paint.
struct KeptPictureView
{
    // Attaches the scene and installs the cache controller, which has no scene of its own: publish
    // sets its output by hand. The destructor must uninstall it before the member is destroyed.
    explicit KeptPictureView(PixelFormat format) : shown(format)
    {
        view.c.setCache(shown.cache(), GraphAddress());
        ViewportController::installCacheController(&controller);
    }
    ~KeptPictureView() { ViewportController::installCacheController(nullptr); }
    void publish(const Graphic& g)
    {
        // A new Graphic object with each call, so a later publish is a new output to the layer.
        const_cast<CacheData&>(controller.cacheData()).assign(DataGraphic, new Graphic(g), true);
    }
    static void paintInto(GraphicSceneLayer* layer, QImage& image, const trans_affine& t, const bounds_d& clip)
    {
        QPainter painter(&image);
        // Source mode writes the transparent colour over what is there; blending it would leave
        // the old pixels. The clearing matters because a new QImage holds arbitrary bytes and a
        // kept picture is reused only over an unchanged background.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(image.rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        row_accessor<unsigned char> rows(image.bits(), unsigned(image.width()), unsigned(image.height()),
                                         image.bytesPerLine());
        layer->paint(&painter, rows, t, clip);
    }
    // What a layer that keeps nothing paints for the same request.
    QImage fresh(const QSize& size, const trans_affine& t, const bounds_d& clip)
    {
        TwoSceneLayers other;
        other.c.setCache(shown.cache(), GraphAddress());
        // The first number is the size from which a picture is kept, the second the size from
        // which a worker renders it. With both at the largest value neither applies, and the layer
        // draws on this thread. The tests use (1, largest) to keep without a worker and (1, 1) to
        // bring the worker in.
        other.vector->setLargeGraphicSizes(std::size_t(-1), std::size_t(-1));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        paintInto(other.vector, image, t, clip);
        return image;
    }
    ShownVectorScene shown;
    TwoSceneLayers view;
    CacheController controller;
};

// Names the one input that differs between the first and the second paint; Pixels stands for what
// the buffer held before the layer painted.
enum class KeptChange { Nothing, Graphic, Transform, Size, Clip, Pixels };

struct KeptCase
{
    const char* name;
    KeptChange change;
    PixelFormat format;
};

class KeptScenePicture : public ::testing::TestWithParam<KeptCase>
{
};

TEST_P(KeptScenePicture, ARepaintReusesThePictureOnlyWhileNothingChanged)
{
    const KeptCase& c = GetParam();
    KeptPictureView v(c.format);
    // Every graphic counts as large here.
    v.view.vector->setLargeGraphicSizes(1, std::size_t(-1));
    // With the second limit at its maximum the render stays on this thread, so the counters can be
    // read as soon as paint returns.
    v.publish(scatteredSquares(300, 7));
    const trans_affine t(1.5, 0, 0, 1.5, 20, 10);
    const bounds_d clip(0, 0, 800, 600);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    KeptPictureView::paintInto(v.view.vector, image, t, clip);
    ASSERT_EQ(v.view.vector->renderCount(), 1);
    // Checked before anything changes: keeping a picture must not alter the first paint either.
    ASSERT_EQ(image, v.fresh(image.size(), t, clip));

    trans_affine t2 = t;
    bounds_d clip2 = clip;
    QSize size = image.size();
    switch (c.change) {
    case KeptChange::Nothing: break;
    case KeptChange::Graphic: v.publish(scatteredSquares(300, 8)); break;
    // A pan of a single pixel, from 20 to 21, is already enough to make the kept picture useless.
    case KeptChange::Transform: t2 = trans_affine(1.5, 0, 0, 1.5, 21, 10); break;
    case KeptChange::Size: size = QSize(640, 480); break;
    // Here a smaller area asks for a new render, while the worker test further down expects the
    // worker's whole picture to serve a part of the view.
    case KeptChange::Clip: clip2 = bounds_d(100, 80, 500, 400); break;
    case KeptChange::Pixels: break;
    }
    QImage again(size, QImage::Format_ARGB32_Premultiplied);
    if (c.change == KeptChange::Pixels) {
        // What the host left in the buffer differs from the first time.
        QPainter painter(&again);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Clears like paintInto and then adds an opaque patch. The scene starts at (20, 10), so
        // the patch lies partly under it, and a picture kept over a transparent background would
        // show wrong pixels there.
        painter.fillRect(again.rect(), Qt::transparent);
        painter.fillRect(QRect(0, 0, 40, 40), QColor(10, 20, 30, 255));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        row_accessor<unsigned char> rows(again.bits(), unsigned(again.width()), unsigned(again.height()),
                                         again.bytesPerLine());
        v.view.vector->paint(&painter, rows, t2, clip2);
    } else {
        KeptPictureView::paintInto(v.view.vector, again, t2, clip2);
    }
    const bool reused = c.change == KeptChange::Nothing;
    // The counters tell reuse from rendering, which the pixels cannot: an unchanged repaint leaves
    // one render and one reuse, any change gives two renders and no reuse.
    EXPECT_EQ(v.view.vector->renderCount(), reused ? 1 : 2);
    EXPECT_EQ(v.view.vector->reuseCount(), reused ? 1 : 0);
    if (c.change == KeptChange::Pixels) {
        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        {
            // The fresh helper clears the whole buffer, so it cannot supply the patched
            // background. A new layer repeats the same steps; it has no earlier picture and must
            // render.
            TwoSceneLayers other;
            other.c.setCache(v.shown.cache(), GraphAddress());
            QPainter painter(&expected);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(expected.rect(), Qt::transparent);
            painter.fillRect(QRect(0, 0, 40, 40), QColor(10, 20, 30, 255));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            row_accessor<unsigned char> rows(expected.bits(), unsigned(expected.width()),
                                             unsigned(expected.height()), expected.bytesPerLine());
            other.vector->paint(&painter, rows, t2, clip2);
        }
        EXPECT_EQ(again, expected);
    } else {
        EXPECT_EQ(again, v.fresh(size, t2, clip2)) << "pixel for pixel what a fresh paint gives";
    }
    // And the picture kept after the change serves the next paint.
    QImage third(size, QImage::Format_ARGB32_Premultiplied);
    // Only the pixels are checked, not the counters: in the Pixels case the background has changed
    // back to fully transparent, so this paint is not a plain repeat.
    KeptPictureView::paintInto(v.view.vector, third, t2, clip2);
    EXPECT_EQ(third, v.fresh(size, t2, clip2));
}

// The Wide cases repeat a check with a scene of 16 bits a channel, whose renderer cannot draw
// directly into the view's 4-byte pixels.
INSTANTIATE_TEST_SUITE_P(
    Changes, KeptScenePicture,
    ::testing::Values(KeptCase{"Nothing", KeptChange::Nothing, RGBA8},
                      KeptCase{"NothingWide", KeptChange::Nothing, RGBA16},
                      KeptCase{"Graphic", KeptChange::Graphic, RGBA8},
                      KeptCase{"Transform", KeptChange::Transform, RGBA8},
                      KeptCase{"TransformWide", KeptChange::Transform, RGBA16},
                      KeptCase{"Size", KeptChange::Size, RGBA8}, KeptCase{"Clip", KeptChange::Clip, RGBA8},
                      KeptCase{"Pixels", KeptChange::Pixels, RGBA8}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

TEST(KeptScenePicture, ASmallGraphicKeepsNothingAndRendersEachPaint)
{
    KeptPictureView v(RGBA8);
    v.publish(scatteredSquares(30, 3));
    // The size limits are left at their defaults, and 30 squares fall below them: two identical
    // paints mean two renders.
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 2; ++i)
        KeptPictureView::paintInto(v.view.vector, image, trans_affine(), bounds_d(0, 0, 400, 300));
    EXPECT_EQ(v.view.vector->renderCount(), 2);
    EXPECT_EQ(v.view.vector->reuseCount(), 0);
}

// A vector scene whose pass publishes a copy of the graphic it holds.
class PublishingVectorScene : public VectorScene
{
public:
    void processLayers(SceneCache* cache, const EvaluationContext&) const override
    {
        // Each pass publishes a new copy, so the held graphic can be replaced between passes
        // without touching an output a layer is still drawing.
        cache->setData(1, new Graphic(held), true, 0);
    }
    Graphic held;
};

TEST(KeptScenePicture, AVeryLargeGraphicRendersOnAWorkerAndItsPictureIsThenShown)
{
    PublishingVectorScene scene;
    scene.initGraph(400, 300, RGBA8);
    scene.held = scatteredSquares(300, 5);
    std::unique_ptr<NodeCache> owner(scene.createCache(nullptr));
    auto* sceneCache = dynamic_cast<SceneCache*>(owner.get());
    ASSERT_NE(sceneCache, nullptr);
    QThread thread;
    EvaluationPool pool;
    // The pool moves to its thread before that thread starts, so its work runs there and not on
    // the test's thread.
    pool.moveToThread(&thread);
    thread.start();
    CacheController controller;
    controller.setEvaluationPool(&pool);
    controller.setCache(sceneCache);
    // Waits for an output and for the end of the pass; an output alone could still be replaced by
    // the running evaluation.
    ASSERT_TRUE(test::spinUntil([&] { return controller.cacheData().data() && !controller.isEvaluating(); }));
    // The worker draws after paint has returned, so it needs a shared hold on the graphic and not
    // a pointer into the controller.
    ASSERT_NE(controller.sharedGraphicOutput(), nullptr);

    TwoSceneLayers view;
    view.c.setCache(sceneCache, GraphAddress());
    ViewportController::installCacheController(&controller);
    // Every graphic is very large here.
    view.vector->setLargeGraphicSizes(1, 1);
    const trans_affine t(1.25, 0, 0, 1.25, 30, 20);
    const bounds_d whole(0, 0, 800, 600);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    KeptPictureView::paintInto(view.vector, image, t, whole);
    EXPECT_TRUE(view.vector->isRenderingInBackground());
    // A render counts from its start, not from its end, so the count is already 1 while the worker
    // is busy.
    EXPECT_EQ(view.vector->renderCount(), 1);
    // Asking again while it renders starts nothing more.
    KeptPictureView::paintInto(view.vector, image, t, whole);
    EXPECT_EQ(view.vector->renderCount(), 1);

    // Listening begins after the paints that started the render, so a redraw recorded here belongs
    // to the render's end. Without that request the view would not know that there is a picture to
    // show.
    test::LayerEventRecorder redraws;
    view.vector->addEventListener(&redraws, QByteArrayLiteral("test"));
    ASSERT_TRUE(test::spinUntil([&] { return !view.vector->isRenderingInBackground(); }));
    view.vector->removeEventListener(&redraws);
    EXPECT_TRUE(std::any_of(redraws.events.begin(), redraws.events.end(),
                            [](const test::LayerEvent& e) { return e.code == RedrawRequested; }))
        << "the finished render asks for a redraw";
    // The first paint that can show the worker's pixels: one more reuse and no new render.
    KeptPictureView::paintInto(view.vector, image, t, whole);
    EXPECT_EQ(view.vector->renderCount(), 1);
    EXPECT_EQ(view.vector->reuseCount(), 1);

    TwoSceneLayers fresh;
    fresh.c.setCache(sceneCache, GraphAddress());
    fresh.vector->setLargeGraphicSizes(std::size_t(-1), std::size_t(-1));
    QImage expected(800, 600, QImage::Format_ARGB32_Premultiplied);
    KeptPictureView::paintInto(fresh.vector, expected, t, whole);
    EXPECT_EQ(image, expected) << "pixel for pixel what a paint on this thread gives";

    // A part of the view asked again shows the worker's pixels of that part
    // without rendering.
    const bounds_d part(100, 80, 500, 400);
    QImage again(800, 600, QImage::Format_ARGB32_Premultiplied);
    KeptPictureView::paintInto(view.vector, again, t, part);
    EXPECT_EQ(view.vector->renderCount(), 1);
    EXPECT_EQ(view.vector->reuseCount(), 2);
    // The clip from (100, 80) to (500, 400) is the copied rectangle at (100, 80) of 400 by 320.
    // The rest is left out, since this paint was not asked for it.
    EXPECT_EQ(again.copy(100, 80, 400, 320), expected.copy(100, 80, 400, 320));

    // The order matters: uninstall the controller, take the cache from both views and from the
    // controller, then cancel and wait for the jobs while their thread still runs. The thread is
    // stopped last and waited for, because a QThread must not be destroyed while it is running.
    ViewportController::installCacheController(nullptr);
    view.c.setCache(nullptr, GraphAddress());
    fresh.c.setCache(nullptr, GraphAddress());
    controller.setCache(nullptr);
    pool.cancelAllJobs();
    pool.waitForIdle();
    thread.quit();
    thread.wait();
}

// A vector scene evaluated by a cache controller on a thread of its own and
// shown by a vector layer for which every graphic is very large; the
// layer's worker comes from a pool of one thread that a gate holds shut
// until the test opens it.
struct WorkerPictureView
{
    WorkerPictureView()
    {
        scene.initGraph(400, 300, RGBA8);
        scene.held = scatteredSquares(300, 1);
        owner.reset(scene.createCache(nullptr));
        sceneCache = dynamic_cast<SceneCache*>(owner.get());
        pool.moveToThread(&thread);
        thread.start();
        controller.setEvaluationPool(&pool);
        controller.setCache(sceneCache);
        view.c.setCache(sceneCache, GraphAddress());
        ViewportController::installCacheController(&controller);
        // Both limits at 1 send each paint that needs new pixels to the worker.
        view.vector->setLargeGraphicSizes(1, 1);
        // With one thread, a single waiting task is enough to hold back all renders queued behind
        // it, which makes their order certain.
        workers.setMaxThreadCount(1);
        view.vector->setWorkerPool(&workers);
    }
    ~WorkerPictureView()
    {
        // Releases more than the tests acquire, so that a gate task still waiting after a failed
        // assertion can finish; otherwise waiting for the pool on the next line would not return.
        gate.release(8);
        workers.waitForDone();
        ViewportController::installCacheController(nullptr);
        view.c.setCache(nullptr, GraphAddress());
        controller.setCache(nullptr);
        pool.cancelAllJobs();
        pool.waitForIdle();
        thread.quit();
        thread.wait();
    }
    // True only when an output exists and nothing is about to replace it: no pass is running, the
    // scene is not dirty, and the timer that would start the next pass is idle.
    bool settled() const
    {
        return controller.cacheData().data() && !controller.isEvaluating() && !sceneCache->isDirty()
               && !controller.evaluationTimer()->isActive();
    }
    // The scene's pass publishes `g` from now on; true once it did.
    bool publish(const Graphic& g)
    {
        // Read before the scene is marked dirty, so that a pass finishing quickly is still seen as
        // a change.
        const quint64 before = controller.outputSerial();
        // The pass reads this graphic on another thread, so it may be replaced only while no pass
        // runs. Callers wait for the settled state first, and a successful publish ends in it
        // again.
        scene.held = g;
        sceneCache->markDirty(int(NodeCache::DirtyEvaluate));
        return test::spinUntil([&] { return settled() && controller.outputSerial() != before; });
    }
    void closeGate()
    {
        // The semaphore starts at zero, so the task blocks until a test releases it. Waiting until
        // the thread is active makes sure that the gate, and not a render, occupies it.
        workers.start(QRunnable::create([this] { gate.acquire(); }));
        ASSERT_TRUE(test::spinUntil([&] { return workers.activeThreadCount() == 1; }));
    }
    // What a layer that renders on this thread paints for the request.
    QImage drawnHere(const trans_affine& t, const bounds_d& clip)
    {
        // A second layer on the same cache, with both limits out of reach, draws at once and does
        // not need the closed worker pool.
        TwoSceneLayers here;
        here.c.setCache(sceneCache, GraphAddress());
        here.vector->setLargeGraphicSizes(std::size_t(-1), std::size_t(-1));
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        KeptPictureView::paintInto(here.vector, image, t, clip);
        here.c.setCache(nullptr, GraphAddress());
        return image;
    }

    PublishingVectorScene scene;
    std::unique_ptr<NodeCache> owner;
    SceneCache* sceneCache = nullptr;
    QThread thread;
    EvaluationPool pool;
    CacheController controller;
    TwoSceneLayers view;
    QThreadPool workers;
    QSemaphore gate;
};

TEST(WorkerScenePicture, ARunOfNewOutputsStopsTheStaleRendersAndShowsOnlyTheLast)
{
    WorkerPictureView v;
    ASSERT_TRUE(test::spinUntil([&] { return v.settled(); }));
    GraphicSceneLayer* layer = v.view.vector;
    const trans_affine t(1.25, 0, 0, 1.25, 30, 20);
    const bounds_d whole(0, 0, 800, 600);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    v.closeGate();
    KeptPictureView::paintInto(layer, image, t, whole);
    ASSERT_TRUE(layer->isRenderingInBackground());
    // A weak pointer watches the first output without keeping it alive, so its end shows that the
    // controller and the stopped render have both let go.
    const std::weak_ptr<const Graphic> firstCopy = v.controller.sharedGraphicOutput();
    ASSERT_FALSE(firstCopy.expired());
    // Outputs arrive faster than the worker draws: each one's paint stops
    // the render of the one before and starts its own at once.
    const int outputs = 6;
    // The first output was seeded with 1 by the fixture, so the loop runs from 2 to 6 and output i
    // brings the render count to i. In the end six renders have started and five of them are
    // stale.
    for (int i = 2; i <= outputs; ++i) {
        ASSERT_TRUE(v.publish(scatteredSquares(300, quint32(i))));
        KeptPictureView::paintInto(layer, image, t, whole);
        EXPECT_TRUE(layer->isRenderingInBackground());
        EXPECT_EQ(layer->renderCount(), i);
    }
    // The gate is still shut, so none of these renders has begun. Stopping must free the graphic
    // at once, not when the worker reaches the task; otherwise a run of large outputs would pile
    // up in memory.
    EXPECT_TRUE(firstCopy.expired()) << "a render stopped before it began still holds its output copy";
    test::LayerEventRecorder redraws;
    layer->addEventListener(&redraws, QByteArrayLiteral("test"));
    v.gate.release();
    ASSERT_TRUE(test::spinUntil([&] { return !layer->isRenderingInBackground(); }));
    // The stopped renders are counted only after the gate opens, so the test waits for 6 - 1 = 5.
    ASSERT_TRUE(test::spinUntil([&] { return layer->stoppedRenderCount() == outputs - 1; }));
    v.workers.waitForDone();
    // Delivers whatever the worker has posted, so that a redraw wrongly requested by a stale
    // render would be recorded before the count.
    QCoreApplication::processEvents();
    layer->removeEventListener(&redraws);
    EXPECT_EQ(std::count_if(redraws.events.begin(), redraws.events.end(),
                            [](const test::LayerEvent& e) { return e.code == RedrawRequested; }),
              1)
        << "only the last output's render asks to be shown";
    EXPECT_EQ(layer->stoppedRenderCount(), outputs - 1);

    KeptPictureView::paintInto(layer, image, t, whole);
    EXPECT_EQ(layer->renderCount(), outputs) << "the last render's pixels are shown, not rendered again";
    EXPECT_EQ(layer->reuseCount(), 1);
    EXPECT_EQ(image, v.drawnHere(t, whole)) << "pixel for pixel what a paint on this thread gives";
}

TEST(WorkerScenePicture, APanStopsTheRenderOfTheViewLeftAndAPaintDrawnHereStopsItToo)
{
    WorkerPictureView v;
    ASSERT_TRUE(test::spinUntil([&] { return v.settled(); }));
    GraphicSceneLayer* layer = v.view.vector;
    const bounds_d whole(0, 0, 800, 600);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    v.closeGate();
    KeptPictureView::paintInto(layer, image, trans_affine(1.25, 0, 0, 1.25, 30, 20), whole);
    // The same view asked again, whole or in part, keeps its render.
    KeptPictureView::paintInto(layer, image, trans_affine(1.25, 0, 0, 1.25, 30, 20), bounds_d(10, 10, 200, 100));
    EXPECT_EQ(layer->renderCount(), 1);
    // A shift of 40 pixels to the right makes it another view: the waiting render no longer fits
    // and a second one starts.
    const trans_affine panned(1.25, 0, 0, 1.25, 70, 20);
    KeptPictureView::paintInto(layer, image, panned, whole);
    EXPECT_EQ(layer->renderCount(), 2);
    // The graphic no longer counts as very large: the paint draws it here,
    // and the worker's render of it is stopped.
    layer->setLargeGraphicSizes(1, std::size_t(-1));
    const trans_affine zoomed(2.0, 0, 0, 2.0, 0, 0);
    KeptPictureView::paintInto(layer, image, zoomed, whole);
    // The paint has already put its pixels into the image, so no background render may remain that
    // could later replace them.
    EXPECT_FALSE(layer->isRenderingInBackground());
    EXPECT_EQ(layer->renderCount(), 3);
    v.gate.release();
    // Two renders had gone to the worker, for the first view and for the panned one, and both must
    // end as stopped. The third was drawn on this thread.
    ASSERT_TRUE(test::spinUntil([&] { return layer->stoppedRenderCount() == 2; }));
    // Compared after the stopped tasks have passed through the worker, so a late write by one of
    // them would show.
    EXPECT_EQ(image, v.drawnHere(zoomed, whole));
}

TEST(WorkerScenePicture, LeavingTheSceneOrDestroyingTheLayerStopsItsRender)
{
    WorkerPictureView v;
    ASSERT_TRUE(test::spinUntil([&] { return v.settled(); }));
    const trans_affine t(1.25, 0, 0, 1.25, 30, 20);
    const bounds_d whole(0, 0, 800, 600);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    GraphicSceneLayer* layer = v.view.vector;
    v.closeGate();
    KeptPictureView::paintInto(layer, image, t, whole);
    ASSERT_TRUE(layer->isRenderingInBackground());
    test::LayerEventRecorder redraws;
    layer->addEventListener(&redraws, QByteArrayLiteral("test"));
    // Leaves the scene while the render still waits behind the gate. The layer must report at once
    // that nothing is rendering, before the worker has run the task.
    v.view.c.setCache(nullptr, GraphAddress());
    EXPECT_FALSE(layer->isRenderingInBackground());
    v.gate.release();
    ASSERT_TRUE(test::spinUntil([&] { return layer->stoppedRenderCount() == 1; }));
    layer->removeEventListener(&redraws);
    // A stopped render may not ask for a redraw: the layer has no scene left to show.
    EXPECT_TRUE(std::none_of(redraws.events.begin(), redraws.events.end(),
                             [](const test::LayerEvent& e) { return e.code == RedrawRequested; }));

    // A layer destroyed while its render waits: the render stops and
    // nothing reaches the layer that is gone.
    {
        TwoSceneLayers other;
        other.c.setCache(v.sceneCache, GraphAddress());
        other.vector->setLargeGraphicSizes(1, 1);
        // Shares the fixture's pool, so this layer's render also queues behind the gate, and the
        // end of the scope destroys the layer before its task can start.
        other.vector->setWorkerPool(&v.workers);
        v.closeGate();
        KeptPictureView::paintInto(other.vector, image, t, whole);
        ASSERT_TRUE(other.vector->isRenderingInBackground());
    }
    v.gate.release();
    v.workers.waitForDone();
    // Gives a message addressed to the destroyed layer the chance to arrive. There is nothing to
    // compare; the test holds if this runs without a crash.
    QCoreApplication::processEvents();
}

// Scenes of wider or narrower pixels render into a buffer of their own
// layout: a 16-bit renderer must never write into the view's 4-byte rows.
struct FormatCase
{
    PixelFormat format;
    // Every format draws: scenes without alpha as opaque colour (they once
    // showed nothing).
    bool draws;
};

class OtherPixelFormats : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(OtherPixelFormats, TheSquareShowsAndNothingOutsideTheAskedAreaChanges)
{
    ShownVectorScene vectorScene(GetParam().format);
    TwoSceneLayers view;
    view.c.setCache(vectorScene.cache(), GraphAddress());
    CacheController cacheController;
    Graphic root;
    root.addChild(filledSquare(100, 100, 50), trans_affine());
    root.recalculate();
    root.rebuildBounds(true);
    const_cast<CacheData&>(cacheController.cacheData()).assign(DataGraphic, new Graphic(root), true);
    ViewportController::installCacheController(&cacheController);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    // Opaque green differs from both the scene's fill and the blue square, so a pixel still green
    // was not painted.
    image.fill(QColor(0, 255, 0));
    {
        QPainter painter(&image);
        row_accessor<unsigned char> rows(image.bits(), 800, 600, image.bytesPerLine());
        // The scene lands on (200, 100) to (600, 400), inside the asked area of (150, 50) to (700,
        // 500), so the square shows whole.
        view.vector->paint(&painter, rows, trans_affine::translation(200, 100), bounds_d(150, 50, 700, 500));
    }
    ViewportController::installCacheController(nullptr);
    EXPECT_EQ(image.pixelColor(100, 50), QColor(0, 255, 0)) << "outside the scene";
    EXPECT_EQ(image.pixelColor(720, 520), QColor(0, 255, 0)) << "outside the asked area";
    const QColor inside = image.pixelColor(325, 225);
    if (GetParam().draws) {
        EXPECT_GT(inside.blue(), 200) << "the square at scene (100, 100)-(150, 150)";
        EXPECT_LT(inside.green(), 50);
    } else {
        EXPECT_EQ(inside, image.pixelColor(210, 110));
    }
}

// Covers both wider and narrower pixels than the view's four bytes, with and without alpha, since
// each needs its own conversion into the view's rows.
INSTANTIATE_TEST_SUITE_P(Formats, OtherPixelFormats,
                         ::testing::Values(FormatCase{RGBA16, true}, FormatCase{Gray16, true},
                                           FormatCase{Gray8, true}, FormatCase{RGB16, true},
                                           FormatCase{RGB8, true}));

// ---- Pixel selection -------------------------------------------------------

struct SelectionView
{
    // View and scene have the same size, with scale 1 and no offset, so a scene pixel is a view
    // pixel and the tests can use one set of coordinates.
    SelectionView() : shown(400, 300)
    {
        test::followViewTransform(c);
        test::resizeViewport(c, 400, 300);
        c.setCache(shown.cache(), GraphAddress());
        c.setScale(1.0);
        c.setOffset(point_d(0, 0));
        test::updateViewTransform(c);
        layer = new PixelSelectionLayer();
        layer->init();
        c.addLayer(layer, ViewportController::AboveCategory);
    }
    void selectPixel(int x, int y)
    {
        // A selection is itself a grey raster in which 255 means selected; its position places it
        // in the scene.
        auto* r = new Raster(1, 1, Gray8, Color());
        r->pixelData()[0] = 255;
        r->position = point_d(x, y);
        shown.scene.setPixelSelection(r);
    }
    // The image is thrown away: painting is what brings the mask up to date, and the tests read
    // the mask.
    void paint()
    {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        row_accessor<unsigned char> rows(image.bits(), 400, 300, image.bytesPerLine());
        layer->paint(&painter, rows, c.transform(), bounds_d(0, 0, 400, 300));
    }
    test::ShownScene shown;
    ViewportController c{nullptr};
    PixelSelectionLayer* layer = nullptr;
};

TEST(PixelSelectionLayer, OneSelectedPixelGivesFourOuterNeighboursAndACentreOfFour)
{
    SelectionView view;
    view.selectPixel(100, 100);
    EXPECT_TRUE(view.layer->isAnimating());
    view.paint();
    const Raster* mask = view.layer->mask();
    ASSERT_NE(mask, nullptr);
    // One pixel with a margin of 3 on each side gives 1 + 2 * 3 = 7, so the selected pixel sits at
    // (3, 3).
    ASSERT_EQ(mask->width(), 7u);
    ASSERT_EQ(mask->height(), 7u);
    auto at = [mask](int x, int y) { return int(mask->pixelData()[std::size_t(y) * mask->scanWidth() + x]); };
    // The filter adds the four direct neighbours, subtracts four times the pixel itself and keeps
    // the low byte. The centre gives 0 - 4 * 255 = -1020, whose low byte is 4. A direct neighbour
    // gives 255, and a diagonal one sees no selected pixel and gives 0.
    EXPECT_EQ(at(3, 3), 4);
    EXPECT_EQ(at(2, 3), 255);
    EXPECT_EQ(at(4, 3), 255);
    EXPECT_EQ(at(3, 2), 255);
    EXPECT_EQ(at(3, 4), 255);
    EXPECT_EQ(at(2, 2), 0);
    EXPECT_EQ(at(0, 0), 0);
}

TEST(PixelSelectionLayer, TheEdgeFilterGivesTheSameRowsInOneStripOrSeveral)
{
    Raster mask(240, 90, Gray8, Color());
    for (int y = 0; y < 90; ++y)
        std::memset(mask.pixelData() + std::size_t(y) * mask.scanWidth(), 0, 240);
    // Selected pixels on the last row, at the right edge and in the middle.
    for (int x = 200; x < 240; ++x)
        mask.pixelData()[89 * mask.scanWidth() + x] = 255;
    // A lone pixel well inside, besides the run that touches the mask's right and bottom edges.
    mask.pixelData()[40 * mask.scanWidth() + 120] = 255;
    std::vector<std::vector<unsigned char>> results;
    for (int threads : {1, 6}) {
        setStripThreadCount(threads);
        // Source and result are separate rasters: each pixel needs its neighbours unfiltered, also
        // those in another strip.
        Raster edges(240, 90, Gray8, Color());
        PixelSelectionLayer::edgeFilter(mask, edges);
        std::vector<unsigned char> all;
        for (int y = 0; y < 90; ++y) {
            const unsigned char* row = edges.pixelData() + std::size_t(y) * edges.scanWidth();
            all.insert(all.end(), row, row + 240);
        }
        results.push_back(all);
        // The last row's rightmost pixel: one selected neighbour (left);
        // above is clear and outside counts 0: 255 - 4 * 255 = -765.
        EXPECT_EQ(all[89 * 240 + 239], static_cast<unsigned char>(-765 & 0xFF)) << threads;
        // One row higher nothing is selected except the pixel below, so the sum is 255 - 0. The
        // low byte of -765 in the check above is 3.
        EXPECT_EQ(all[88 * 240 + 239], 255) << threads;
    }
    setStripThreadCount(-1);
    EXPECT_EQ(results[0], results[1]);
}

TEST(PixelSelectionLayer, ThePhaseRunsDownToMinusNineAndBack)
{
    PixelSelectionLayer layer;
    std::vector<double> phases;
    for (int i = 0; i < 11; ++i) {
        // The phase is read before the step, so eleven readings show the start value, nine steps
        // down and the return to 0.
        phases.push_back(layer.phase());
        layer.nextFrame();
    }
    EXPECT_EQ(phases, std::vector<double>({0, -1, -2, -3, -4, -5, -6, -7, -8, -9, 0}));
}

TEST(PixelSelectionLayer, ASelectionScrolledOutFreesTheMask)
{
    SelectionView view;
    view.selectPixel(100, 100);
    view.paint();
    ASSERT_NE(view.layer->mask(), nullptr);
    // Scrolled far to the left: the selection lies right of the view.
    view.layer->updateSceneTransform(trans_affine::translation(-5000, 0), 1.0);
    // The layer is told about the move separately from the new transform, and this marks the mask
    // as out of date. The mask itself is dealt with in the next paint, which finds no selected
    // pixel in view and frees it.
    view.layer->viewportWasOffset();
    EXPECT_TRUE(view.layer->needsRebuild());
    view.paint();
    EXPECT_EQ(view.layer->mask(), nullptr);
    EXPECT_FALSE(view.layer->maskBounds().isValid());
}

TEST(PixelSelectionLayer, ASelectionRunningPastTheViewDrawsNoOutlineAlongTheViewsBorder)
{
    SelectionView view;
    // From inside the view on the left and top to far past its right and
    // bottom: the outline shows only on the left and top.
    auto* r = new Raster(800, 600, Gray8, Color());
    // Fully selected and 800 by 600 at (50, 40), it runs to (850, 640), far past the 400 by 300
    // view.
    for (unsigned y = 0; y < r->height(); ++y)
        std::memset(r->pixelData() + std::size_t(y) * r->scanWidth(), 255, r->width());
    r->position = point_d(50, 40);
    view.shown.scene.setPixelSelection(r);
    view.paint();
    const Raster* mask = view.layer->mask();
    ASSERT_NE(mask, nullptr);
    const int left = int(std::floor(view.layer->maskBounds().x1));
    const int top = int(std::floor(view.layer->maskBounds().y1));
    // The mask has its own origin, so view coordinates are shifted by its left and top before
    // indexing.
    auto at = [&](int x, int y) {
        return int(mask->pixelData()[std::size_t(y - top) * mask->scanWidth() + std::size_t(x - left)]);
    };
    // The outline lies one pixel outside the selection, at 50 - 1 = 49 and 40 - 1 = 39. These four
    // bounds also make sure that the reads below stay inside the mask.
    ASSERT_LE(left, 49);
    ASSERT_LE(top, 39);
    ASSERT_GE(view.layer->maskBounds().x2, 400.0);
    ASSERT_GE(view.layer->maskBounds().y2, 300.0);
    // The selection's own edges.
    EXPECT_EQ(at(49, 100), 255);
    EXPECT_EQ(at(100, 39), 255);
    // Every shown pixel right of and below them is quiet, the view's last
    // column and row too.
    int marked = 0;
    // Starts at 51 and 41 because the selection's own first column and row are not zero: three
    // selected neighbours give 765 - 1020 = -255, low byte 1. Further in, four neighbours cancel
    // out to 0. The last column and row stay at 0 only if the mask counts the selected pixels just
    // beyond the view.
    for (int y = 41; y < 300; ++y)
        for (int x = 51; x < 400; ++x)
            marked += at(x, y) != 0;
    EXPECT_EQ(marked, 0);
}

TEST(PixelSelectionLayer, OnlyThePixelModeEnablesTheLayer)
{
    PixelSelectionLayer layer;
    layer.selectionModeChanged(Component(32));
    EXPECT_FALSE(layer.isEnabled());
    layer.selectionModeChanged(Component(PixelSelectionLayer::PixelSelectionMode));
    EXPECT_TRUE(layer.isEnabled());
    // The first mode checks that the layer stays off, this one that it is switched off again after
    // having been on.
    layer.selectionModeChanged(Component(1));
    EXPECT_FALSE(layer.isEnabled());
}

// Reads the raster scene layer's resize events as their listeners do: a
// pointer to the scene's width and height.
class SceneSizeReader : public IEventListener
{
public:
    void receiveEvent(int code, void*, void* a, void*) override
    {
        if (code == ViewportLayerResized && a) {
            // The payload is untyped: two ints, width then height. They are copied at once, so the
            // reader keeps no pointer into the sender.
            const int* size = static_cast<const int*>(a);
            sizes.push_back(size_i(size[0], size[1]));
        }
    }
    std::vector<size_i> sizes;
};

TEST(SceneLayers, NewSceneBoundsAnnounceTheRasterScenesSizeInItsOwnForm)
{
    test::ShownScene rasterScene(640, 480);
    SceneSizeReader reader;
    TwoSceneLayers view;
    view.c.setCache(rasterScene.cache(), GraphAddress());
    ASSERT_TRUE(view.raster->isEnabled());
    // Attached after the scene is shown, so the sizes recorded belong to the resize below.
    view.raster->addEventListener(&reader, "reader");
    // On a scene resize the controller hands every layer the view's size;
    // the raster layer's listeners must still read its scene's.
    rasterScene.scene.resize(size_i(640, 480));
    view.raster->removeEventListener(&reader);
    // Without this check the loop below would pass even if no event had arrived.
    ASSERT_FALSE(reader.sizes.empty());
    for (const size_i& size : reader.sizes)
        EXPECT_EQ(size, size_i(640, 480));
}

} // namespace scene_picture_layers_test
} // namespace krel
