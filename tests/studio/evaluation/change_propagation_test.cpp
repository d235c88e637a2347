// Every kind of change reaches the picture under the live cache controller:
// after an edit of a parameter, a connection, a parameter link, a
// raster's content, a layer's transform, the layer order or a bolt, and
// once the controller has settled, the scene's picture is the one a fresh
// evaluation of the same scene gives, and every cache of the scene is
// clean.

#include "layer_scene_fixture.h"
#include "pool_thread.h"

#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_iterator.h"
#include "studio/graph/bolt.h"
#include "studio/graph/layer.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "support/raster_layer_scene.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace krel::test {
namespace change_propagation_test {

// Paints the left half of its input over with a grey of parameter 2.
class ShadeNode : public SceneNode
{
public:
    ShadeNode() : SceneNode("krel.test.propagation.shade", 0)
    {
        ensureValueTypes();
        init();
        addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("In"), InputDirection, Port::Optional));
        addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Out"), OutputDirection));
        addExposedParameter(DoubleParameter::createBounded(2, QVariant(0.25), 0.0, 1.0, 0x82));
    }
    void evaluate(NodeCache* cache, const EvaluationContext&) const override
    {
        const auto* in = static_cast<const Raster*>(cache->data(0, 0));
        auto* out = in ? new Raster(*in) : new Raster(8, 8, RGBA8, Color(0, 0, 0, 0, 1));
        const double level = cache->doubleValue(2);
        out->fill(Color(level, level, level, 0, 1), bounds_i(0, 0, int(out->width() / 2), int(out->height())));
        cache->setData(1, out, true, 0);
    }
};

// Hands its parameter 5 to whatever is linked to it.
class LevelNode : public SceneNode
{
public:
    LevelNode() : SceneNode("krel.test.propagation.level", 0)
    {
        ensureValueTypes();
        init();
        addExposedParameter(new DoubleParameter(5, QVariant(0.75), 0x82));
    }
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
};

// Places its layer at the point of parameter 2 once the layer is rendered,
// as layout bolts move theirs.
class PlaceBolt : public Bolt
{
public:
    PlaceBolt() : Bolt("krel.test.propagation.place", 0)
    {
        ensureValueTypes();
        init();
        addParameter(new PointDParameter(2, point_d(5, 5), 0x82));
    }
    void evaluateBeforeLayer(BoltCache* cache) const override
    {
        auto* layer = dynamic_cast<LayerCache*>(cache->layerCache());
        if (!layer)
            return;
        layer->setValue(Layer::PositionParameter, QVariant::fromValue(cache->pointValue(2)));
    }
};

Raster* solid(unsigned int width, unsigned int height, const Color& color)
{
    return new Raster(width, height, RGBA8, color);
}

// Two root layers, the first with a child carrying a bolt:
//   front: raster A -> shade (its level linked from a level node)
//   back:  raster B, and its child: raster C placed by a bolt.
struct LiveScene
{
    LiveScene()
    {
        ensureValueTypes();
        registerLayerCacheKinds();
        scene.initGraph(60, 40, RGBA8);
        back = scene.createLayer(nullptr);
        front = scene.createLayer(nullptr);
        child = scene.createLayer(nullptr);
        child->setParentLayer(back, 0);

        a = source(front, solid(30, 20, Color(1, 0, 0, 0, 1)), false);
        shade = new ShadeNode;
        scene.insertNode(shade);
        front->addNode(shade);
        front->setRenderNode(shade, 1);
        scene.connectPorts(a->defaultOutputPort(), shade->dataPort(0));
        level = new LevelNode;
        scene.insertNode(level);
        scene.connectPorts(level->parameterPort(5, OutputDirection), shade->parameterPort(2, InputDirection));

        b = source(back, solid(40, 30, Color(0, 0, 1, 0, 1)), true);
        back->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(10, 5)));
        c = source(child, solid(10, 10, Color(0, 1, 0, 0, 1)), true);
        bolt = new PlaceBolt;
        child->addBolt(bolt);

        cache.reset(static_cast<SceneCache*>(scene.createCache(nullptr)));
        controller.setEvaluationPool(&pools.pool);
        // No edit is made while a pass runs: each pass leaves every cache
        // clean, and none is needed after it.
        QObject::connect(&controller, &CacheController::evalComplete, [this] {
            ++completions;
            CacheIterator it(cache.get());
            while (NodeCache* c = it.next())
                if (c->dirtyType() != 0)
                    dirtyAfterPasses.append(QStringLiteral("pass %1: %2 %3 0x%4")
                                                .arg(completions)
                                                .arg(QString::fromLatin1(c->nodeType()), c->nodeName())
                                                .arg(c->dirtyType(), 0, 16));
        });
    }
    ~LiveScene()
    {
        controller.setCache(nullptr);
        if (cache)
            cache->destroy();
    }
    StaticRasterNode* source(Layer* layer, Raster* raster, bool render)
    {
        auto* node = new StaticRasterNode(raster);
        node->init();
        scene.insertNode(node);
        layer->addNode(node);
        if (render)
            layer->setRenderNode(node, 1);
        return node;
    }

    bool settled() const
    {
        return !controller.isEvaluating() && !controller.evaluationTimer()->isActive() && !cache->isDirty();
    }
    // Waits for the controller to finish what the edits asked for.
    bool settle() { return spinUntil([this] { return settled(); }); }

    // The picture of a new cache of the same scene after one pass.
    std::unique_ptr<Raster> freshPicture()
    {
        std::unique_ptr<SceneCache> fresh(static_cast<SceneCache*>(scene.createCache(nullptr)));
        runScenePass(fresh.get());
        const auto* out = static_cast<const Raster*>(fresh->defaultOutputData());
        std::unique_ptr<Raster> copy(out ? new Raster(*out) : nullptr);
        fresh->destroy();
        return copy;
    }
    const Raster* livePicture() const
    {
        const CacheData& data = controller.cacheData();
        return data.dataType() == DataRaster ? static_cast<const Raster*>(data.data()) : nullptr;
    }

    void expectFreshPicture(const std::string& when)
    {
        std::unique_ptr<Raster> fresh = freshPicture();
        const Raster* live = livePicture();
        ASSERT_NE(fresh, nullptr) << when;
        ASSERT_NE(live, nullptr) << when;
        ASSERT_EQ(live->width(), fresh->width()) << when;
        ASSERT_EQ(live->height(), fresh->height()) << when;
        EXPECT_EQ(live->position, fresh->position) << when;
        bool same = true;
        for (unsigned int y = 0; y < live->height() && same; ++y) {
            const unsigned char* l = live->pixelData() + std::size_t(y) * live->scanWidth();
            const unsigned char* f = fresh->pixelData() + std::size_t(y) * fresh->scanWidth();
            same = std::memcmp(l, f, std::size_t(live->width()) * live->pitch()) == 0;
        }
        EXPECT_TRUE(same) << when << ": the live picture differs from a fresh evaluation";
    }
    void expectEveryCacheClean(const std::string& when)
    {
        EXPECT_TRUE(dirtyAfterPasses.isEmpty()) << when << ": " << dirtyAfterPasses.join(QStringLiteral(", ")).toStdString();
        dirtyAfterPasses.clear();
        CacheIterator it(cache.get());
        while (NodeCache* c = it.next())
            EXPECT_EQ(c->dirtyType(), 0u) << when << ": " << c->nodeType().constData() << " "
                                          << c->nodeName().toStdString();
        for (LayerCache* layer : cache->layers())
            for (BoltCache* boltCache : layer->bolts())
                EXPECT_EQ(boltCache->dirtyType(), 0u) << when << ": the bolt of " << layer->nodeName().toStdString();
    }

    PoolThread pools;
    RasterScene scene;
    Layer* back = nullptr;
    Layer* front = nullptr;
    Layer* child = nullptr;
    StaticRasterNode* a = nullptr;
    StaticRasterNode* b = nullptr;
    StaticRasterNode* c = nullptr;
    ShadeNode* shade = nullptr;
    LevelNode* level = nullptr;
    PlaceBolt* bolt = nullptr;
    std::unique_ptr<SceneCache> cache;
    CacheController controller;
    int completions = 0;
    QStringList dirtyAfterPasses;
};

struct Edit
{
    const char* name;
    std::function<void(LiveScene&)> apply;
};

class ChangePropagation : public ::testing::TestWithParam<Edit>
{
};

TEST_P(ChangePropagation, TheSettledPictureIsAFreshEvaluation)
{
    LiveScene s;
    s.controller.setCache(s.cache.get());
    ASSERT_TRUE(spinUntil([&s] { return s.completions > 0 && s.settled(); }));
    s.expectFreshPicture("first pass");
    s.expectEveryCacheClean("first pass");

    GetParam().apply(s);
    ASSERT_TRUE(s.settle());
    s.expectFreshPicture(GetParam().name);
    s.expectEveryCacheClean(GetParam().name);

    // A second change of the same kind after a settled pass.
    GetParam().apply(s);
    ASSERT_TRUE(s.settle());
    s.expectFreshPicture(std::string(GetParam().name) + " again");
    s.expectEveryCacheClean(std::string(GetParam().name) + " again");
}

int flips = 0;

INSTANTIATE_TEST_SUITE_P(
    Sources, ChangePropagation,
    ::testing::Values(
        Edit{"Parameter",
             [](LiveScene& s) {
                 const double now = s.level->parameterValue(5).toDouble();
                 s.level->setParameterValue(5, now > 0.5 ? 0.2 : 0.9);
             }},
        Edit{"Connection",
             [](LiveScene& s) {
                 Port* in = s.shade->dataPort(0);
                 const bool fromA = in->firstConnection() == s.a->defaultOutputPort();
                 s.scene.disconnectPort(in);
                 s.scene.connectPorts((fromA ? s.b : s.a)->defaultOutputPort(), in);
             }},
        // Linked, the shade takes the level's value; unlinked, its own
        // value again, not the last one it was handed.
        Edit{"ParameterLink",
             [](LiveScene& s) {
                 Port* in = s.shade->parameterPort(2, InputDirection);
                 if (in->isConnected())
                     s.scene.disconnectPort(in);
                 else
                     s.scene.connectPorts(s.level->parameterPort(5, OutputDirection), in);
             }},
        Edit{"RasterContent",
             [](LiveScene& s) {
                 ++flips;
                 s.a->setRaster(solid(24 + unsigned(flips % 2) * 6, 16, Color(0.5, 0, 1, 0, 1)));
                 s.c->setRaster(solid(8, 12 + unsigned(flips % 2), Color(1, 1, 0, 0, 1)));
             }},
        Edit{"LayerTransform",
             [](LiveScene& s) {
                 const point_d at = s.back->parameterValue(Layer::PositionParameter).value<point_d>();
                 s.back->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(at.x + 7, at.y + 3)));
             }},
        Edit{"LayerOrder", [](LiveScene& s) { s.scene.moveLayerToIndex(s.front, s.front->index() == 0 ? 1 : 0); }},
        Edit{"Bolt",
             [](LiveScene& s) {
                 const point_d at = s.bolt->parameterValue(2).value<point_d>();
                 s.bolt->setParameterValue(2, QVariant::fromValue(point_d(at.x + 9, at.y + 4)));
             }}),
    [](const ::testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

} // namespace change_propagation_test
} // namespace krel::test
