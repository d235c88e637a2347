// The marquee, lasso and paint selection of the component selection layer
// and the algorithms behind them.

#include "selection_fixture.h"

#include "studio/evaluation/layer_cache.h"
#include "studio/graph/layer.h"

#include <gtest/gtest.h>

namespace krel {
namespace selection_marquee_test {

using test::SelectionScene;

// A square (100, 100)-(300, 200), its render node selected, features set.
class Marquee : public ::testing::Test
{
protected:
    // Call this first in a test: until then the square and the selection layer are null. The layer
    // is added before show(), which builds the caches and evaluates. The marquee then writes its
    // marks to the mask of the selected render node.
    void start(std::uint32_t features)
    {
        square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
        t.show();
        t.layer->setFeatures(features);
        t.selection.setSelection(t.render(square), SelectionReplace);
    }
    bool rect(double x, double y, double w, double h, Qt::KeyboardModifiers mods = Qt::NoModifier,
              bool tolerant = false)
    {
        return t.layer->makeRectSelect(rect_d(x, y, w, h), mods, tolerant);
    }
    // Reads the mask of the root graphic only, which is enough here because the rectangle is drawn
    // straight into the root and has no child graphics.
    std::vector<unsigned int> selected(Component kind)
    {
        return t.rootMask(square, kind).toVector(64);
    }
    // The span whose box is flat along y = 100.
    unsigned int topSpan()
    {
        // The mask numbers spans across the whole graphic, so the position within a segment is
        // added to that segment's start index. The exact comparison with 100 works because the
        // rectangle is built from whole numbers.
        Graphic* g = t.graphicOf(square);
        for (const Segment& segment : g->segments)
            for (std::size_t i = 0; i < segment.spans.size(); ++i)
                if (segment.spans[i].bounds.y1 == 100 && segment.spans[i].bounds.y2 == 100)
                    return segment.startIndex() + unsigned(i);
        return NoIndex;
    }

    SelectionScene t;
    Layer* square = nullptr;
};

// The first box covers x 90 to 310 and y 90 to 110. It holds the top edge entirely but only the
// upper ends of the two sides, so one span is taken without tolerance and three with it; the
// bottom edge at y = 200 stays out.
TEST_F(Marquee, ASpanIsTakenByBothCornersOrWithToleranceByTheOutline)
{
    start(0x14204);
    EXPECT_TRUE(rect(90, 90, 220, 20));
    EXPECT_EQ(selected(SpanComponent), std::vector<unsigned int>({topSpan()}));
    EXPECT_EQ(t.selection.selectionMode(), SpanComponent);
    // The outline crosses the two upright sides as well.
    EXPECT_TRUE(rect(90, 90, 220, 20, Qt::NoModifier, true));
    EXPECT_EQ(selected(SpanComponent).size(), 3u);
    // Crossing only: nothing without tolerance.
    EXPECT_FALSE(rect(150, 50, 10, 300));
    // A marquee without modifiers replaces the selection even when it finds nothing, so the three
    // spans taken before are gone.
    EXPECT_TRUE(selected(SpanComponent).empty());
    // The strip from x 150 to 160 runs past the square above and below, so its outline crosses the
    // top and bottom edges and misses both sides.
    EXPECT_TRUE(rect(150, 50, 10, 300, Qt::NoModifier, true));
    EXPECT_EQ(selected(SpanComponent).size(), 2u);
}

// The same two left corners are boxed again and again, so the count shows the effect of the
// modifiers: plain replaces (2), Shift adds the top right corner (3), Control takes the two
// selected corners out (1) and on the next try puts them back (3), and Shift with Control removes
// them (1).
TEST_F(Marquee, PointsFollowTheModifiers)
{
    start(0xC101);
    Graphic* g = t.graphicOf(square);
    std::vector<unsigned int> left;
    for (unsigned int i = 0; i < g->points.size(); ++i)
        if (g->points[i].x == 100)
            left.push_back(i);
    // The counts below assume that the closed rectangle stores its start corner once; a repeated
    // closing point would shift them.
    ASSERT_EQ(left.size(), 2u);
    auto leftBox = [&](Qt::KeyboardModifiers mods) { return rect(90, 90, 20, 120, mods); };
    EXPECT_TRUE(leftBox(Qt::NoModifier));
    EXPECT_EQ(selected(PointComponent), left);
    EXPECT_TRUE(rect(290, 90, 20, 20, Qt::ShiftModifier));
    EXPECT_EQ(selected(PointComponent).size(), 3u);
    EXPECT_TRUE(leftBox(Qt::ControlModifier));
    EXPECT_EQ(selected(PointComponent).size(), 1u);
    EXPECT_TRUE(leftBox(Qt::ControlModifier));
    EXPECT_EQ(selected(PointComponent).size(), 3u);
    EXPECT_TRUE(leftBox(Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_EQ(selected(PointComponent).size(), 1u);
}

// A mask that covers all four corners is stored with its filled flag set. The second box ends at x
// = 150 and reaches only the two left corners, so replacing the selection must also drop the flag.
TEST_F(Marquee, EveryPointGivesAFilledMask)
{
    start(0xC101);
    EXPECT_TRUE(rect(0, 0, 500, 400));
    EXPECT_TRUE(t.maskOf(square, PointComponent).filled);
    EXPECT_TRUE(rect(0, 0, 150, 400));
    EXPECT_FALSE(t.maskOf(square, PointComponent).filled);
}

// The box lies clear of the square, so the call returns false and the earlier point is dropped.
// The node itself has to stay selected, because the next marquee looks for components in the
// selected nodes.
TEST_F(Marquee, MarkingNothingKeepsTheNodeWithAnEmptyMask)
{
    start(0xC101);
    t.selectComponents(square, PointComponent, {0});
    EXPECT_FALSE(rect(600, 300, 50, 50));
    EXPECT_TRUE(selected(PointComponent).empty());
    EXPECT_TRUE(t.selection.currentNodeSelection().contains(t.render(square)));
}

// The box encloses the whole square and tolerance is on, so nothing about the geometry prevents a
// match. Graphic components are children of another graphic, and this shape sits in the root.
TEST_F(Marquee, TheRootGraphicIsNeverTaken)
{
    start(0x81060);
    EXPECT_FALSE(rect(0, 0, 500, 400, Qt::NoModifier, true));
    EXPECT_FALSE(t.maskOf(square, GraphicComponent).hasSelection());
}

TEST_F(Marquee, AnEllipseAndASelfCrossingLassoUseTheirOwnInsideTests)
{
    start(0xC101);
    // The ellipse's box holds all four corners; the ellipse none of them.
    EXPECT_FALSE(t.layer->makeEllipseSelect(rect_d(100, 100, 200, 100), Qt::NoModifier, false));
    // With radii 150 and 100 around (200, 150), a corner gives (100/150)² + (50/100)² = 0.69,
    // which is below 1 and so inside. The ellipse before had radii 100 and 50, where the same
    // corner gives 1 + 1 = 2.
    EXPECT_TRUE(t.layer->makeEllipseSelect(rect_d(50, 50, 300, 200), Qt::NoModifier, false));
    EXPECT_TRUE(t.maskOf(square, PointComponent).filled);
    // Two overlapping loops: the square's left half lies in both, so the
    // odd-even rule leaves its corners out.
    QPolygonF twice;
    twice << QPointF(90, 90) << QPointF(210, 90) << QPointF(210, 210) << QPointF(90, 210) << QPointF(90, 80)
          << QPointF(320, 80) << QPointF(320, 220) << QPointF(80, 220) << QPointF(80, 90);
    EXPECT_TRUE(t.layer->makePolygonSelect(twice, Qt::NoModifier, false));
    // The two corners at x = 300 lie in the outer loop only, so they are crossed an odd number of
    // times and are taken.
    EXPECT_EQ(selected(PointComponent).size(), 2u);
}

// The rectangle holds both ends of the line, so enclosure alone would select it; a path that is
// not closed is passed over when there is no tolerance.
TEST(OpenPaths, AreNeverTakenByCorners)
{
    SelectionScene t;
    Layer* line = t.vectorLayer(test::openLine(point_d(100, 100), point_d(200, 150)));
    t.show();
    t.layer->setFeatures(0x44810);
    t.selection.setSelection(t.render(line), SelectionReplace);
    EXPECT_FALSE(t.layer->makeRectSelect(rect_d(0, 0, 500, 400), Qt::NoModifier, false));
    EXPECT_FALSE(t.maskOf(line, PathComponent).hasSelection());
}

class LayerMarquee : public ::testing::Test
{
protected:
    // Layers must be added before this call, because show() builds the caches from the scene as it
    // stands.
    void start()
    {
        t.show();
        t.selection.setSelectionMode(LayerComponent);
        t.layer->setFeatures(0x104042);
    }
    // The selection is cleared and the mode set again on each call, so results do not build up
    // from one marquee to the next. The list holds the layers themselves, unlike the component
    // tests, where render nodes are selected.
    QList<Node*> marquee(const rect_d& r, bool tolerant)
    {
        t.selection.clearSelection();
        t.selection.setSelectionMode(LayerComponent);
        t.layer->makeRectSelect(r, Qt::NoModifier, tolerant);
        return t.selection.currentNodeSelection();
    }
    SelectionScene t;
};

TEST_F(LayerMarquee, VectorLayersByEnclosureRastersByOverlapLockedNever)
{
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 100, 100));
    // The colour has alpha 0, which hides a raster from the hover, but the marquee goes by the
    // layer's area and still takes it.
    Layer* raster = t.rasterLayer(Color(1, 0, 0, 0, 0), point_d(300, 100), 50, 50);
    Layer* locked = t.vectorLayer(test::rectGraphic(400, 100, 20, 20));
    locked->setParameterValue(Layer::LockedParameter, true);
    start();
    // Cutting through the square and the raster, enclosing the locked one.
    const rect_d cut(150, 50, 300, 200);
    // The marquee spans x 150 to 450. It holds only the right half of the square (100 to 200), so
    // enclosure fails there, while the raster (300 to 350) is reached. The locked layer lies fully
    // inside and is left out all the same.
    EXPECT_EQ(marquee(cut, false), QList<Node*>({raster}));
    const QList<Node*> tolerant = marquee(cut, true);
    EXPECT_TRUE(tolerant.contains(square));
    EXPECT_TRUE(tolerant.contains(raster));
    EXPECT_FALSE(tolerant.contains(locked));
    EXPECT_TRUE(marquee(rect_d(50, 50, 200, 200), false).contains(square));
}

// A hidden layer cannot be clicked, so the marquee passes it too: moving
// or deleting what was drawn around would otherwise take layers nobody sees.
TEST_F(LayerMarquee, HiddenLayersAndTheLayersOfAHiddenGroupAreNeverTaken)
{
    Layer* shown = t.vectorLayer(test::rectGraphic(100, 100, 20, 20));
    Layer* hidden = t.vectorLayer(test::rectGraphic(150, 100, 20, 20));
    hidden->setParameterValue(Layer::VisibilityParameter, int(Layer::Never));
    Layer* raster = t.rasterLayer(Color(1, 0, 0, 0, 0), point_d(200, 100), 20, 20);
    raster->setParameterValue(Layer::VisibilityParameter, int(Layer::Never));
    Layer* group = t.s.addLayer();
    group->setParameterValue(Layer::VisibilityParameter, int(Layer::Never));
    // The member's own visibility is left alone; it is hidden only through its parent group.
    Layer* member = t.vectorLayer(test::rectGraphic(250, 100, 20, 20), group);
    start();
    const rect_d all(50, 50, 300, 200);
    for (bool tolerant : {false, true}) {
        SCOPED_TRACE(tolerant ? "tolerant" : "enclosing");
        const QList<Node*> taken = marquee(all, tolerant);
        EXPECT_TRUE(taken.contains(shown));
        EXPECT_FALSE(taken.contains(hidden));
        EXPECT_FALSE(taken.contains(raster));
        EXPECT_FALSE(taken.contains(member));
    }
    // Shown again, the group's member is taken as any other layer.
    group->setParameterValue(Layer::VisibilityParameter, int(Layer::Parent));
    // A new visibility value reaches the caches only through an evaluation, so the pass has to run
    // before the marquee is tried again.
    t.s.pass();
    EXPECT_TRUE(marquee(all, false).contains(member));
}

// The marquee from (120, 120) only cuts the 100 to 150 box of this layer, yet it is taken without
// tolerance, where an ordinary vector layer would need to be enclosed. With tolerance there is no
// outline to cross, so nothing is taken.
TEST_F(LayerMarquee, AVectorLayerWithoutGraphicsIsTakenOnlyWhenNotTolerant)
{
    Graphic hidden;
    Graphic child = test::rectGraphic(100, 100, 50, 50);
    child.renderOrder = RenderOrder(2);
    hidden.addChild(child, trans_affine());
    hidden.renderOrder = RenderOrder(2);
    // Bounds are brought up to date after the child and the render orders are in place, before the
    // graphic is handed to the layer.
    hidden.recalculate();
    Layer* empty = t.vectorLayer(hidden);
    start();
    // Without valid layout bounds the layer could not be reached at all and the tolerant check
    // below would pass for the wrong reason.
    ASSERT_TRUE(t.layerCache(empty)->globalLayoutBounds(1).isValid());
    EXPECT_EQ(marquee(rect_d(120, 120, 200, 200), false), QList<Node*>({empty}));
    EXPECT_TRUE(marquee(rect_d(120, 120, 200, 200), true).isEmpty());
}

// ---- Paint ----

class Paint : public Marquee
{
protected:
    // A dab only marks what it touches; the marks enter the selection in commit(), which takes its
    // own modifiers.
    void dab(double x, double y, unsigned int radius, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        t.layer->makePaintPreview(QPointF(x, y), radius, mods);
    }
    void commit(Qt::KeyboardModifiers mods = Qt::NoModifier) { t.layer->commitPaintSelect(mods); }
    unsigned int pointAt(double x, double y)
    {
        Graphic* g = t.graphicOf(square);
        for (unsigned int i = 0; i < g->points.size(); ++i)
            if (g->points[i] == point_d(x, y))
                return i;
        return NoIndex;
    }
};

// The distance must be strictly less than the radius: from (120, 100) to the corner it is exactly
// 20, from (119.5, 100) it is 19.5.
TEST_F(Paint, APointAtExactlyTheRadiusIsNotPainted)
{
    start(0xC101);
    t.selection.setSelectionMode(PointComponent);
    dab(120, 100, 20);
    commit();
    EXPECT_TRUE(selected(PointComponent).empty());
    dab(119.5, 100, 20);
    commit();
    EXPECT_EQ(selected(PointComponent), std::vector<unsigned int>({pointAt(100, 100)}));
}

// The stroke passes over one selected corner and, twice, over an unselected one. Marks are
// collected first and toggled once at commit, so the first corner goes off and the second on;
// toggling per dab would have switched the second off again.
TEST_F(Paint, AControlStrokeTogglesAtCommit)
{
    start(0xC101);
    t.selectComponents(square, PointComponent, {pointAt(100, 100)});
    dab(100, 100, 10, Qt::ControlModifier);
    dab(300, 100, 10, Qt::ControlModifier);
    dab(300, 100, 10, Qt::ControlModifier);
    commit(Qt::ControlModifier);
    EXPECT_EQ(selected(PointComponent), std::vector<unsigned int>({pointAt(300, 100)}));
}

// The first plain dab of a stroke clears the selection, and leftover marks are what tells a later
// dab that a stroke is already under way. The selection put back by hand therefore survives the
// second dab, and the Shift commit adds the marks of both dabs to it: 1 + 2 = 3.
TEST_F(Paint, AnUncommittedDragKeepsItsMarksSoTheNextDragKeepsTheSelection)
{
    start(0xC101);
    t.selectComponents(square, PointComponent, {pointAt(300, 200)});
    dab(100, 100, 10);
    EXPECT_TRUE(selected(PointComponent).empty());
    t.selectComponents(square, PointComponent, {pointAt(300, 200)});
    dab(300, 100, 10);
    EXPECT_EQ(selected(PointComponent), std::vector<unsigned int>({pointAt(300, 200)}));
    commit(Qt::ShiftModifier);
    EXPECT_EQ(selected(PointComponent).size(), 3u);
}

// The brush touches the left edges of both layers, at x = 100 and x = 300. Only the first starts
// out selected, so the commit takes it out and brings the second in.
TEST(PaintLayers, ControlTogglesEachPaintedLayerOnceAtCommit)
{
    SelectionScene t;
    Layer* a = t.vectorLayer(test::rectGraphic(100, 100, 100, 100));
    Layer* b = t.vectorLayer(test::rectGraphic(300, 100, 100, 100));
    t.show();
    t.layer->setFeatures(0x104042);
    t.selection.setSelection(a, SelectionReplace);
    t.selection.setSelectionMode(LayerComponent);
    for (int i = 0; i < 3; ++i) {
        t.layer->makePaintPreview(QPointF(100, 150), 10, Qt::ControlModifier);
        t.layer->makePaintPreview(QPointF(300, 150), 10, Qt::ControlModifier);
    }
    t.layer->commitPaintSelect(Qt::ControlModifier);
    EXPECT_EQ(t.selection.currentNodeSelection(), QList<Node*>({b}));
}

} // namespace selection_marquee_test
} // namespace krel

namespace krel {
namespace selection_marquee_test {

// The kind is set as the selection mode and the features on the layer; the two have to match for
// the dab to mark anything of that kind.
struct PaintKind
{
    Component kind;
    std::uint32_t features;
};

class PaintKinds : public ::testing::TestWithParam<PaintKind>
{
};

// A dab on the middle of the left square's top edge marks the span, its
// segment, the closed path around it, or the child graphic, in the mode's kind.
TEST_P(PaintKinds, ADabMarksWhatLiesWithinTheBrush)
{
    SelectionScene t;
    Graphic root;
    root.addChild(test::rectGraphic(100, 100, 100, 100), trans_affine());
    root.addChild(test::rectGraphic(300, 100, 100, 100), trans_affine());
    root.recalculate();
    Layer* pair = t.vectorLayer(root);
    t.show();
    t.layer->setFeatures(GetParam().features);
    t.selection.setSelection(t.render(pair), SelectionReplace);
    t.selection.setSelectionMode(GetParam().kind);
    // The brush centre is 2 units below the top edge, within the radius of 5, while the nearest
    // corners are about 50 units away and the other square 150.
    t.layer->makePaintPreview(QPointF(150, 102), 5, Qt::NoModifier);
    t.layer->commitPaintSelect(Qt::NoModifier);
    GraphicMask stored = t.maskOf(pair, GetParam().kind);
    Graphic* shown = t.graphicOf(pair);
    Graphic* left = nullptr;
    // The child is looked up by its bounds in the evaluated graphic, since masks are keyed to that
    // one and not to the local root.
    for (Graphic& child : shown->children)
        if (child.bounds.x1 == 100)
            left = &child;
    ASSERT_NE(left, nullptr);
    // A selected child graphic is recorded in its parent's mask under its child index. Spans,
    // segments and paths are recorded in the mask of the child that owns them, hence the separate
    // checks.
    if (GetParam().kind == GraphicComponent) {
        EXPECT_EQ(stored.maskForGraphic(shown).toVector(8), std::vector<unsigned int>({left->childIndex}));
        return;
    }
    EXPECT_EQ(stored.maskForGraphic(left).toVector(64).size(), 1u);
    // Picks whichever child is not the painted one; its mask must have no blocks at all.
    EXPECT_TRUE(stored.maskForGraphic(shown->children.front().childIndex == left->childIndex
                                          ? &shown->children.back()
                                          : &shown->children.front())
                    .blocks.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, PaintKinds,
                         ::testing::Values(PaintKind{SpanComponent, 0x14204}, PaintKind{SegmentComponent, 0x24408},
                                           PaintKind{PathComponent, 0x44810},
                                           PaintKind{GraphicComponent, 0x81060}));

// The first box, 90 to 210, encloses the left child only. The second ends at y = 70, above both,
// and finds nothing. The third lies at y 150 to 170 and encloses neither, but its outline crosses
// the left child's side at x = 200 and the right child's at x = 300, so tolerance takes both.
TEST(GraphicMarquee, TakesAChildByItsBoundsOrWithToleranceByTheOutline)
{
    SelectionScene t;
    Graphic root;
    root.addChild(test::rectGraphic(100, 100, 100, 100), trans_affine());
    root.addChild(test::rectGraphic(300, 100, 100, 100), trans_affine());
    root.recalculate();
    Layer* pair = t.vectorLayer(root);
    t.show();
    t.layer->setFeatures(0x81060);
    t.selection.setSelection(t.render(pair), SelectionReplace);
    EXPECT_TRUE(t.layer->makeRectSelect(rect_d(90, 90, 120, 120), Qt::NoModifier, false));
    GraphicMask stored = t.maskOf(pair, GraphicComponent);
    EXPECT_EQ(stored.maskForGraphic(t.graphicOf(pair)).toVector(8).size(), 1u);
    EXPECT_FALSE(t.layer->makeRectSelect(rect_d(150, 50, 200, 20), Qt::NoModifier, false));
    EXPECT_TRUE(t.layer->makeRectSelect(rect_d(150, 150, 200, 20), Qt::NoModifier, true));
    // maskOf() returns a copy, so the mask has to be fetched again after another marquee.
    stored = t.maskOf(pair, GraphicComponent);
    EXPECT_EQ(stored.maskForGraphic(t.graphicOf(pair)).toVector(8).size(), 2u);
}

// The narrow strip encloses no segment, but it crosses the top and bottom edges, so it succeeds
// only with tolerance. The large box holds everything and must mark as many segments as the
// graphic has.
TEST(SegmentMarquee, TakesSegmentsByTheirBoxOrTheirCrossedSpans)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(0x24408);
    t.selection.setSelection(t.render(square), SelectionReplace);
    EXPECT_FALSE(t.layer->makeRectSelect(rect_d(150, 50, 20, 300), Qt::NoModifier, false));
    EXPECT_TRUE(t.layer->makeRectSelect(rect_d(150, 50, 20, 300), Qt::NoModifier, true));
    EXPECT_EQ(t.selection.selectionMode(), SegmentComponent);
    EXPECT_FALSE(t.rootMask(square, SegmentComponent).blocks.empty());
    EXPECT_TRUE(t.layer->makeRectSelect(rect_d(0, 0, 500, 400), Qt::NoModifier, false));
    EXPECT_EQ(t.rootMask(square, SegmentComponent).toVector(64).size(),
              t.graphicOf(square)->segments.size());
}

} // namespace selection_marquee_test
} // namespace krel

namespace krel {
namespace selection_marquee_test {

// Points exactly on a rectangle's edge or an ellipse's outline are inside.
TEST(ShapeTests, EdgesAndOutlinesCountAsInside)
{
    SelectionScene t;
    Graphic diamond;
    GraphicBuilder b(&diamond);
    b.moveTo(point_d(100, 150));
    b.lineTo(point_d(200, 100));
    b.lineTo(point_d(300, 150));
    b.lineTo(point_d(200, 200));
    b.closeGraphic();
    b.endGraphic();
    Layer* layer = t.vectorLayer(diamond);
    t.show();
    t.layer->setFeatures(0xC101);
    t.selection.setSelection(t.render(layer), SelectionReplace);
    EXPECT_TRUE(t.layer->makeEllipseSelect(rect_d(100, 100, 200, 100), Qt::NoModifier, false));
    EXPECT_TRUE(t.maskOf(layer, PointComponent).filled);
    // Emptying the mask first makes sure that the filled flag checked next comes from the
    // rectangle and not from the ellipse.
    t.selectComponents(layer, PointComponent, {});
    EXPECT_TRUE(t.layer->makeRectSelect(rect_d(100, 100, 200, 100), Qt::NoModifier, false));
    EXPECT_TRUE(t.maskOf(layer, PointComponent).filled);
    // Moving the left edge to 100.5 loses only the corner at x = 100; the other three are still
    // selected, so the call succeeds with a mask that is not filled.
    EXPECT_TRUE(t.layer->makeRectSelect(rect_d(100.5, 100, 200, 100), Qt::NoModifier, false));
    EXPECT_FALSE(t.maskOf(layer, PointComponent).filled);
}

// A tool with both point and span bits always marquee-selects points.
TEST(ShapeTests, PointsWinOverSpans)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(0x8000 | 0x10000);
    t.selection.setSelection(t.render(square), SelectionReplace);
    // The mode starts as spans, so ending in point mode shows that the feature bits choose the
    // kind, not the mode that was active before.
    t.selection.setSelectionMode(SpanComponent);
    EXPECT_TRUE(t.layer->makeRectSelect(rect_d(0, 0, 500, 400), Qt::NoModifier, false));
    EXPECT_EQ(t.selection.selectionMode(), PointComponent);
}

} // namespace selection_marquee_test
} // namespace krel
