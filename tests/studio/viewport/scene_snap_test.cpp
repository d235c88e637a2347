// A scene cache asked to snap for a viewport snaps at that viewport's scale
// and within the scene area it shows.

#include "selection_fixture.h"

#include "studio/evaluation/scene_cache.h"
#include "studio/evaluation/snap_source.h"

#include <gtest/gtest.h>

namespace krel {
namespace scene_snap_test {

using test::SelectionScene;

TEST(SceneCacheSnap, ReadsTheViewportsScaleAndVisibleArea)
{
    SelectionScene t;
    Layer* box = t.rasterLayer(Color(1, 0, 0, 0, 1), point_d(100, 100), 40, 60);
    box->setName(QStringLiteral("Box"));
    t.show();
    SceneCache* cache = t.s.cache.get();
    ASSERT_NE(cache, nullptr);
    // One unit right of the box's left edge at scale 1, then zoomed in far
    // enough that the edge is no longer within the tolerance.
    const point_d near(101, 200);
    for (double scale : {1.0, 8.0}) {
        t.c->setScale(scale);
        QVector<SnapResult> viaViewport;
        cache->snap(near, viaViewport, t.c.get());
        QVector<SnapResult> direct;
        cache->snapToLayers(near, direct, t.c->scale(), t.c->visibleSceneBounds());
        EXPECT_EQ(viaViewport, direct) << scale;
        if (scale == 1.0) {
            EXPECT_FALSE(direct.isEmpty());
        }
    }
    QVector<SnapResult> none;
    cache->snap(near, none, nullptr);
    EXPECT_TRUE(none.isEmpty());
}

} // namespace scene_snap_test
} // namespace krel
