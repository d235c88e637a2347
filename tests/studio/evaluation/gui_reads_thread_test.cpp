// What the GUI thread reads of a cache while a pass on a worker thread may
// be writing it: the upstream output a node just added by the user takes
// its defaults from, and the bounds the selection gizmos follow. The
// thread checker holds both sides to the caches' rules.

#include "layer_scene_fixture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace krel {
namespace gui_reads_thread_test {

using test::LayerScene;
using test::PaintNode;
using test::SceneCacheService;

const QByteArray ProbeKind = QByteArrayLiteral("krel.test.guireads.probe");

// Takes the upstream raster's width as its default when added.
class ProbeNode : public SceneNode
{
public:
    ProbeNode() : SceneNode(ProbeKind, 0)
    {
        init();
        addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("In"), InputDirection));
        addDataPort(new Port(nullptr, DataRaster, 2, QStringLiteral("Out"), OutputDirection));
    }
    void initDefaultConnection(void* upstream, NodeCache* cache) override
    {
        SceneNode::initDefaultConnection(upstream, cache);
        const auto* raster = static_cast<const Raster*>(upstream);
        seenWidth = raster ? int(raster->width()) : -1;
    }
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
    int seenWidth = 0;
};

TEST(GuiReadsThreads, ANodeAddedDuringAWorkerPassTakesItsDefaultsFromThePublishedOutput)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    PaintNode* paint = s.addPaint(layer);
    paint->width = 12;
    s.makeCache();
    s.pass();
    SceneCacheService service(s);

    auto* probe = new ProbeNode;
    s.scene.insertNode(probe);
    layer->addNode(probe);
    ASSERT_TRUE(s.scene.connectPorts(paint->defaultOutputPort(), probe->defaultInputPort()));

    // The upstream node is evaluated again, its output entry rewritten,
    // while the user adds the probe after it.
    const int before = paint->evaluations.load();
    paint->dispatchEvent(NodeDirty, nullptr, nullptr);
    s.pass(EvaluationContext(), true, [&] { probe->initAfterUserAdded(); });
    EXPECT_GT(paint->evaluations.load(), before);
    EXPECT_EQ(probe->seenWidth, 12);

    // Outside a pass the entry itself is read.
    probe->seenWidth = 0;
    probe->initAfterUserAdded();
    EXPECT_EQ(probe->seenWidth, 12);
}

TEST(GuiReadsThreads, BoundsReadDuringAWorkerPassAreWholeValues)
{
    LayerScene s;
    Layer* layer = s.addLayer();
    PaintNode* paint = s.addPaint(layer, DataGraphic);
    s.makeCache();
    s.pass();
    auto* cache = dynamic_cast<SceneNodeCache*>(s.cache->cacheForNode(paint, true));
    ASSERT_NE(cache, nullptr);

    for (int round = 0; round < 4; ++round) {
        paint->dispatchEvent(NodeDirty, nullptr, nullptr);
        s.pass(EvaluationContext(), true, [&] {
            for (int i = 0; i < 50; ++i) {
                // What the selection gizmos read when the selection changes.
                (void)cache->globalBounds(1);
                (void)cache->layoutBounds(1);
                (void)cache->dirtyRect(1);
            }
        });
    }
    EXPECT_GE(paint->evaluations.load(), 4);
}

} // namespace gui_reads_thread_test
} // namespace krel
