// What the component selection layer finds under the pointer, and what a
// click selects with it.

#include "selection_fixture.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/graph/layer.h"
#include "studio/parameters/event_code.h"

#include <gtest/gtest.h>

#include <cmath>

namespace krel {
namespace selection_hit_test {

using test::SelectionScene;

// A row gives the bits for setFeatures, the view pixel to hover over and the selection type
// expected there. The type is an int so that it compares directly with what selectionType()
// returns.
struct HitCase
{
    std::uint32_t features;
    int x;
    int y;
    int type;
};

class HitTypes : public ::testing::TestWithParam<HitCase>
{
};

// The square spans x 100 to 300 and y 100 to 200, so (100, 100) is a corner, (200, 100) the middle
// of the top edge and (200, 150) the centre, 50 units from the nearest edge. The expected type
// also serves as a truth value: NoSelection has to be zero for the layer cache check to expect
// null.
TEST_P(HitTypes, TheFeatureBitsDecideWhatTheHoverFinds)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(GetParam().features);
    // This event is only a placeholder; hover() overwrites it with the event the controller has
    // handled, which carries the hit.
    ViewportMouseEvent e(QEvent::MouseMove, point_i(0, 0), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    t.hover(GetParam().x, GetParam().y, &e);
    EXPECT_EQ(e.selectionType(), GetParam().type);
    const ViewportMouseEvent::SceneInfo hit = e.info();
    EXPECT_EQ(hit.layerCache, GetParam().type ? t.layerCache(square) : nullptr);
    const ViewportMouseEvent::SceneInfo hover = t.layer->hover();
    EXPECT_EQ(hover.layerCache, hit.layerCache);
    switch (GetParam().type) {
    case ViewportMouseEvent::PointSelection:
        EXPECT_GE(hit.pointIndex, 0);
        break;
    case ViewportMouseEvent::SpanSelection:
        EXPECT_GE(hit.spanIndex, 0);
        // The pointer at x = 200 is halfway along an edge from 100 to 300, so the parameter is
        // (200 - 100) / 200 = 0.5. Only the size of the normal's y is checked, which leaves the
        // side it points to open.
        EXPECT_NEAR(hit.spanParameter, 0.5, 1e-3);
        EXPECT_NEAR(std::fabs(hit.normal.y), 1.0, 1e-6);
        EXPECT_NEAR(hit.normal.x, 0.0, 1e-6);
        break;
    case ViewportMouseEvent::SegmentSelection:
        EXPECT_GE(hit.segmentIndex, 0);
        EXPECT_GE(hit.spanIndex, 0);
        break;
    case ViewportMouseEvent::PathSelection:
        EXPECT_GE(hit.pathIndex, 0);
        break;
    case ViewportMouseEvent::GraphicSelection:
    case ViewportMouseEvent::LayerSelection:
        // A hit on the whole graphic or layer names no single point, so the index stays -1, while
        // the graphic is the very object held by the layer's cache, compared by address.
        EXPECT_EQ(hit.pointIndex, -1);
        EXPECT_EQ(hit.graphic, t.graphicOf(square));
        break;
    default:
        break;
    }
}

// The rows at (200, 150) differ only in their bits: 0x40 finds something there together with 0x20
// or 0x2, but nothing alone. In the last row the nearest corner is about 112 units away, so the
// point bit finds nothing either.
INSTANTIATE_TEST_SUITE_P(
    Features, HitTypes,
    ::testing::Values(HitCase{0x1, 100, 100, ViewportMouseEvent::PointSelection},
                      HitCase{0x4, 200, 100, ViewportMouseEvent::SpanSelection},
                      HitCase{0x8, 200, 100, ViewportMouseEvent::SegmentSelection},
                      HitCase{0x10, 200, 150, ViewportMouseEvent::PathSelection},
                      HitCase{0x40 | 0x20, 200, 150, ViewportMouseEvent::GraphicSelection},
                      HitCase{0x40 | 0x2, 200, 150, ViewportMouseEvent::LayerSelection},
                      HitCase{0x40, 200, 150, ViewportMouseEvent::NoSelection},
                      HitCase{0x1, 200, 150, ViewportMouseEvent::NoSelection}));

// The margin is in view pixels, so at scale 2 it is worth 8 / 2 = 4 scene units around a point,
// while the layer's bounds grow by only 2. A point outside the bounds has to pass both limits,
// which makes the reach shorter outside than inside.
TEST(SelectionHit, AMarginOfEightAtScaleTwoGivesToleranceFourAndABoxMarginOfTwo)
{
    Settings settings;
    Settings* slot = &settings;
    core::installServices(&slot, nullptr, nullptr);
    settings.setValue("krel.settings.gui.viewport_margin", 8.0);
    SelectionScene t;
    t.vectorLayer(test::rectGraphic(450, 200, 100, 100));
    t.show();
    t.c->setScale(2.0);
    t.layer->setFeatures(0x1);
    const trans_affine view = t.layer->sceneTransform();
    // Rounding to whole pixels moves a probe by at most half a pixel, or 0.25 units at scale 2.
    // The probes stay at least 0.5 units away from the limits of 4 and 2, so rounding cannot
    // change a result.
    auto at = [&](double x, double y) {
        const point_d p = view.map(point_d(x, y));
        ViewportMouseEvent e(QEvent::MouseMove, point_i(0, 0), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        t.hover(int(std::lround(p.x)), int(std::lround(p.y)), &e);
        return e.selectionType();
    };
    // Inside the bounds, 3.5 units from the corner: only a tolerance of 4 reaches it.
    EXPECT_EQ(at(453.5, 200), ViewportMouseEvent::PointSelection);
    // Outside the bounds by 3: within the tolerance, beyond the box margin.
    EXPECT_EQ(at(447, 200), ViewportMouseEvent::NoSelection);
    // 1.5 units outside passes the box margin of 2 and the tolerance of 4.
    EXPECT_EQ(at(448.5, 200), ViewportMouseEvent::PointSelection);
    // The installed slot points at locals of this test, so it is cleared before they go out of
    // scope.
    core::installServices(nullptr, nullptr, nullptr);
}

// Both runs hover the same pixel, well inside the raster's 100 to 150 square, and differ only in
// alpha, so the pixel's transparency alone decides between a layer hit and none.
TEST(SelectionHit, ATransparentRasterPixelIsNotHit)
{
    for (double alpha : {0.0, 1.0}) {
        SelectionScene t;
        Layer* raster = t.rasterLayer(Color(1, 0, 0, 0, alpha), point_d(100, 100), 50, 50);
        t.show();
        t.layer->setFeatures(0x40 | 0x2);
        ViewportMouseEvent e(QEvent::MouseMove, point_i(0, 0), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        t.hover(120, 120, &e);
        EXPECT_EQ(e.selectionType(), alpha > 0 ? int(ViewportMouseEvent::LayerSelection) : 0) << alpha;
        EXPECT_EQ(e.info().layerCache, alpha > 0 ? t.layerCache(raster) : nullptr) << alpha;
    }
}

// The selection holds the render node of the left layer, yet the lock admits that layer as a
// candidate. The same pixel (450, 150) is tried before and after unlocking, which shows that the
// lock, not the position, kept the right layer out.
TEST(SelectionHit, WhileLockedOnlySelectedLayersAreCandidates)
{
    SelectionScene t;
    Layer* left = t.vectorLayer(test::rectGraphic(100, 100, 100, 100));
    Layer* right = t.vectorLayer(test::rectGraphic(400, 100, 100, 100));
    t.show();
    t.layer->setFeatures(0x40 | 0x20);
    t.selection.setSelection(t.render(left), SelectionReplace);
    t.layer->lockSelection();
    ViewportMouseEvent e(QEvent::MouseMove, point_i(0, 0), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    t.hover(450, 150, &e);
    EXPECT_EQ(e.selectionType(), 0);
    EXPECT_EQ(t.layer->hover().layerCache, nullptr);
    t.hover(150, 150, &e);
    EXPECT_EQ(e.selectionType(), int(ViewportMouseEvent::GraphicSelection));
    EXPECT_EQ(e.info().layerCache, t.layerCache(left));
    t.layer->unlockSelection();
    t.hover(450, 150, &e);
    EXPECT_EQ(e.info().layerCache, t.layerCache(right));
}

TEST(SelectionHit, AnUnchangedHoverRecordRequestsNoRedraw)
{
    SelectionScene t;
    t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(0x1);
    test::LayerEventRecorder recorder;
    t.layer->addEventListener(&recorder, "test");
    // The count runs over all events since the listener was added, so later checks compare with an
    // earlier total, not with zero.
    auto redraws = [&] {
        return std::count_if(recorder.events.begin(), recorder.events.end(),
                             [](const test::LayerEvent& e) { return e.code == RedrawRequested; });
    };
    t.hover(101, 101);
    const auto afterFirst = redraws();
    EXPECT_GE(afterFirst, 1);
    // The pointer has moved, but the corner at (100, 100) is still the point found, so the hover
    // record stays equal and no redraw is asked for. Leaving for (400, 400) changes the record
    // again.
    t.hover(100, 101);
    EXPECT_EQ(redraws(), afterFirst);
    t.hover(400, 400);
    EXPECT_GT(redraws(), afterFirst);
    // The recorder is declared after the scene and so destroyed before it; the layer must not keep
    // a pointer to it.
    t.layer->removeEventListener(&recorder);
}

} // namespace selection_hit_test
} // namespace krel
