// Which layers a point or a marquee reaches, from the layers' family bounds
// of the last pass, and the bounds lines a scene offers for snapping.

#include "layer_scene_fixture.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace layer_picking_test {

// A root layer 20 x 20 at the origin holding a child 10 x 10 at the origin.
struct Family
{
    Family()
    {
        root = s.addLayer();
        child = s.addLayer(root);
        PaintNode* big = s.addPaint(root);
        big->width = big->height = 20;
        PaintNode* small = s.addPaint(child);
        small->width = small->height = 10;
        s.makeCache();
        s.pass();
    }
    LayerCache* cache(Layer* layer) const { return s.layerCache(layer); }

    LayerScene s{200, 200};
    Layer* root = nullptr;
    Layer* child = nullptr;
};

TEST(LayerPicking, TheRootsMarginDoesNotReachItsChildren)
{
    Family f;
    ASSERT_EQ(f.cache(f.root)->globalFamilyBounds(1), bounds_d(0, 0, 20, 20));
    // Inside both: the deepest layer.
    EXPECT_EQ(f.s.cache->topLayerAtPoint(point_d(5, 5), 0, 0), f.cache(f.child));
    // Two units left of both: the root's margin of 3 lets the point in, the
    // child has no margin.
    EXPECT_EQ(f.s.cache->topLayerAtPoint(point_d(-2, 5), 0, 0), f.cache(f.root));
    // Inside the root, two units right of the child.
    EXPECT_EQ(f.s.cache->topLayerAtPoint(point_d(12, 5), 0, 0), f.cache(f.root));
    EXPECT_EQ(f.s.cache->topLayerAtPoint(point_d(-4, 5), 0, 0), nullptr);
}

// A root without content of its own leads to the layers it holds; between
// them the roots below it are searched on.
TEST(LayerPicking, AGroupWithoutContentLeadsToItsChildren)
{
    LayerScene s{200, 200};
    Layer* below = s.addLayer();
    PaintNode* wide = s.addPaint(below);
    wide->width = 100;
    wide->height = 20;
    Layer* group = s.addLayer();
    Layer* left = s.addLayer(group);
    Layer* right = s.addLayer(group);
    PaintNode* a = s.addPaint(left);
    a->width = a->height = 10;
    PaintNode* b = s.addPaint(right);
    b->width = b->height = 10;
    b->position = point_d(80, 0);
    s.makeCache();
    s.pass();
    ASSERT_EQ(s.scene.rootLayers().first(), group) << "the group is the top root";
    EXPECT_EQ(s.cache->topLayerAtPoint(point_d(5, 5), 0, 0), s.layerCache(left));
    EXPECT_EQ(s.cache->topLayerAtPoint(point_d(85, 5), 0, 0), s.layerCache(right));
    EXPECT_EQ(s.cache->topLayerAtPoint(point_d(45, 5), 0, 0), s.layerCache(below));
}

TEST(LayerPicking, LockedLayersAreLeftOutOnlyWhenAsked)
{
    Family f;
    f.child->setIsLocked(true);
    EXPECT_EQ(f.s.cache->topLayerAtPoint(point_d(5, 5), SceneCache::InteractableOnly, 0), f.cache(f.root));
    f.root->setIsLocked(true);
    EXPECT_EQ(f.s.cache->topLayerAtPoint(point_d(5, 5), SceneCache::InteractableOnly, 0), nullptr);
    // Without the flag locked layers are found like any other.
    EXPECT_EQ(f.s.cache->topLayerAtPoint(point_d(5, 5), 0, 0), f.cache(f.child));
}

TEST(LayerPicking, ALockedIsolatedLayerGivesNothingEvenOverAnotherLayer)
{
    Family f;
    Layer* other = f.s.addLayer();
    PaintNode* paint = f.s.addPaint(other);
    paint->position = point_d(100, 100);
    f.s.pass();
    f.s.scene.isolateLayer(other);
    EXPECT_EQ(f.s.cache->topLayerAtPoint(point_d(105, 105), 0, 0), f.cache(other));
    // The isolated layer's children and the other roots are not searched.
    EXPECT_EQ(f.s.cache->topLayerAtPoint(point_d(5, 5), 0, 0), nullptr);
    other->setIsLocked(true);
    EXPECT_EQ(f.s.cache->topLayerAtPoint(point_d(105, 105), 0, 0), nullptr);
    EXPECT_EQ(f.s.cache->topLayerAtPoint(point_d(5, 5), 0, 0), nullptr);
}

TEST(LayerPicking, LayersAtAPointListChildrenBeforeTheirGroup)
{
    Family f;
    EXPECT_EQ(f.s.cache->layersAtPoint(point_d(5, 5), 0.0, 0, 0),
              (QVector<LayerCache*>{f.cache(f.child), f.cache(f.root)}));
    EXPECT_EQ(f.s.cache->layersAtPoint(point_d(15, 5), 0.0, 0, 0), (QVector<LayerCache*>{f.cache(f.root)}));
    // The tolerance grows every family's bounds.
    EXPECT_EQ(f.s.cache->layersAtPoint(point_d(12, 5), 2.5, 0, 0),
              (QVector<LayerCache*>{f.cache(f.child), f.cache(f.root)}));
    EXPECT_TRUE(f.s.cache->layersAtPoint(point_d(25, 5), 2.0, 0, 0).isEmpty());
    f.root->setIsLocked(true);
    EXPECT_EQ(f.s.cache->layersAtPoint(point_d(5, 5), 0.0, SceneCache::InteractableOnly, 0),
              (QVector<LayerCache*>{f.cache(f.child)}));
}

struct MarqueeCase
{
    rect_i rect;
    int flags;
    // 0: nothing, 1: the root alone, 2: the child alone.
    int expected;
};

class Marquee : public ::testing::TestWithParam<MarqueeCase>
{
};

TEST_P(Marquee, SelectsByContainmentOrOverlap)
{
    Family f;
    const MarqueeCase c = GetParam();
    QVector<LayerCache*> expected;
    if (c.expected == 1)
        expected.append(f.cache(f.root));
    else if (c.expected == 2)
        expected.append(f.cache(f.child));
    EXPECT_EQ(f.s.cache->layersWithinRect(c.rect, c.flags, 0), expected);
}

INSTANTIATE_TEST_SUITE_P(
    LayerPicking, Marquee,
    ::testing::Values(
        // The whole family, drawn from either corner.
        MarqueeCase{rect_i(-1, -1, 30, 30), 0, 1}, MarqueeCase{rect_i(29, 29, -30, -30), 0, 1},
        // Cuts through the root and holds the child: the child alone.
        MarqueeCase{rect_i(-1, -1, 12, 12), 0, 2}, MarqueeCase{rect_i(11, 11, -12, -12), 0, 2},
        // With flag 1 the cut root is taken and its children are not.
        MarqueeCase{rect_i(-1, -1, 12, 12), SceneCache::Overlapping, 1},
        MarqueeCase{rect_i(15, 15, 2, 2), SceneCache::Overlapping, 1},
        // Touching the edge is an overlap.
        MarqueeCase{rect_i(20, 5, 3, 3), SceneCache::Overlapping, 1},
        // Nowhere near.
        MarqueeCase{rect_i(50, 50, 10, 10), SceneCache::Overlapping, 0},
        MarqueeCase{rect_i(15, 15, 2, 2), 0, 0}));

TEST(LayerPicking, ALockedLayerTakesItsSubtreeOutOfAMarquee)
{
    Family f;
    f.root->setIsLocked(true);
    EXPECT_TRUE(f.s.cache->layersWithinRect(rect_i(-1, -1, 12, 12), SceneCache::InteractableOnly, 0).isEmpty());
    EXPECT_EQ(f.s.cache->layersWithinRect(rect_i(-1, -1, 12, 12), 0, 0), (QVector<LayerCache*>{f.cache(f.child)}));
}

// A layer 4 wide and 10 high at (10, 20).
struct SnapScene
{
    SnapScene()
    {
        layer = s.addLayer();
        layer->setName(QStringLiteral("Box"));
        PaintNode* paint = s.addPaint(layer);
        paint->width = 4;
        paint->height = 10;
        paint->position = point_d(10, 20);
        s.makeCache();
        s.pass();
    }
    QVector<SnapResult> snap(const point_d& p, double scale = 1.0,
                             const bounds_d& visible = bounds_d(-1000, -1000, 1000, 1000)) const
    {
        QVector<SnapResult> out;
        s.cache->snapToLayers(p, out, scale, visible);
        return out;
    }
    LayerScene s{200, 200};
    Layer* layer = nullptr;
};

TEST(LayerSnapping, TheLeftEdgeWinsOverTheCentre)
{
    SnapScene f;
    ASSERT_EQ(f.s.cache->cacheForLayer(f.layer)->globalBounds(1), bounds_d(10, 20, 14, 30));
    // x 12 is the centre, 2 from the left edge; y 27 is 2 from the centre
    // and 3 from the bottom: the centre is tried first.
    const QVector<SnapResult> results = f.snap(point_d(12, 27));
    ASSERT_EQ(results.size(), 2);
    const SnapResult& h = results.at(0);
    EXPECT_EQ(h.kind, 3);
    EXPECT_EQ(h.label, QStringLiteral("Box Bounds"));
    EXPECT_EQ(h.point, point_d(10, 27));
    EXPECT_EQ(h.reference, point_d(10, 25));
    EXPECT_DOUBLE_EQ(h.distance, 2.0);
    EXPECT_DOUBLE_EQ(h.angle, 90.0);
    EXPECT_DOUBLE_EQ(h.tolerance, 4.0);
    const SnapResult& v = results.at(1);
    EXPECT_EQ(v.label, QStringLiteral("Box Center"));
    EXPECT_EQ(v.point, point_d(12, 25));
    EXPECT_EQ(v.reference, point_d(12, 25));
    EXPECT_DOUBLE_EQ(v.distance, 2.0);
    EXPECT_DOUBLE_EQ(v.angle, 0.0);
}

TEST(LayerSnapping, TheToleranceShrinksAsTheViewZoomsIn)
{
    SnapScene f;
    // At scale 2 the tolerance is 2: x 12 is no longer near the left edge
    // (|10 - 12| = 2 is not below it) but is the centre.
    const QVector<SnapResult> results = f.snap(point_d(12, 100), 2.0);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.at(0).label, QStringLiteral("Box Center"));
    EXPECT_DOUBLE_EQ(results.at(0).tolerance, 2.0);
}

TEST(LayerSnapping, NothingWithoutAUsableViewOrLayer)
{
    SnapScene f;
    EXPECT_TRUE(f.snap(point_d(12, 27), 0.0).isEmpty());
    EXPECT_TRUE(f.snap(point_d(12, 27), -1.0).isEmpty());
    EXPECT_TRUE(f.snap(point_d(12, 27), 1.0, bounds_d(500, 500, 600, 600)).isEmpty());
    EXPECT_TRUE(f.snap(point_d(12, 27), 1.0, bounds_d()).isEmpty());
    f.layer->setIsSnapEnabled(false);
    EXPECT_TRUE(f.snap(point_d(12, 27)).isEmpty());
}

TEST(LayerSnapping, ALayerWithoutWidthGivesNoResults)
{
    LayerScene s(200, 200);
    Layer* layer = s.addLayer();
    PaintNode* paint = s.addPaint(layer);
    paint->width = 0;
    s.makeCache();
    s.pass();
    QVector<SnapResult> out;
    s.cache->snapToLayers(point_d(0, 0), out, 1.0, bounds_d(-10, -10, 10, 10));
    EXPECT_TRUE(out.isEmpty());
}

} // namespace layer_picking_test
} // namespace krel::test
