// The bolts that place layers (align, align children, padding, linear
// layout, scale to fit), evaluated in raster scenes through the layer
// caches: they move and scale the layers' cached values and never the
// layers' own parameters.

#include "layout_scene_support.h"

#include "plugins/layout/align_bolt.h"
#include "plugins/layout/align_children_bolt.h"
#include "plugins/layout/linear_layout_bolt.h"
#include "plugins/layout/padding_bolt.h"
#include "plugins/layout/scale_to_fit_bolt.h"

#include "studio/core/core.h"
#include "studio/evaluation/layout_offset.h"
#include "studio/parameters/event_code.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

#include <gtest/gtest.h>

#include <cmath>

namespace krel::test {
namespace placement_bolts_test {

// Builds small raster scenes out of painted boxes of known size, attaches layout bolts, runs a
// pass and compares the boxes and values read from the layer caches with coordinates worked out by
// hand. The placement tests follow one order: layers and paint nodes, then the bolt and its
// numbered parameters, then pass(), then the cache reads, because the caches show a change only
// after a pass. ChildrenScene, Column and FitScene hold set-ups that several tests share, and a
// test builds its own instance, so no state carries over. Tests that pass twice check that a
// changed bolt parameter takes effect. The tests of parameter names use a bare bolt without a
// scene.
point_d positionParameter(Layer* layer)
{
    return layer->parameterValue(Layer::PositionParameter).value<point_d>();
}

// ---- Align ----

struct AlignCase
{
    // 0 aligns to the parent's content, 1 to the scene. A layer without a parent ends up on the
    // scene even with 0.
    int to;
    // 0 leaves x alone, 1 is left, 2 is centre, 3 is right.
    int horizontal;
    // Same coding on the other axis: 0 leaves y alone, 1 is top, 2 is centre, 3 is bottom.
    int vertical;
    // Distance kept from the edge the box is aligned to. At the right edge of a 200 wide parent, a
    // 50 wide box with padding 10 starts at 200 - 50 - 10 = 140.
    double padding;
    // Expected family box in the parent's space after the pass.
    double x1, y1;
};

class AlignBoltPlacement : public ::testing::TestWithParam<AlignCase>
{
};

// The expected corners are in the parent's space, so the parent's own offset of (20, 10) must not
// show up in the cases that align to the parent.
TEST_P(AlignBoltPlacement, MovesTheFamilyBoxOntoTheTarget)
{
    const AlignCase c = GetParam();
    RasterBoltScene s;
    Layer* parent = s.addLayer(nullptr, {20, 10});
    s.paint(parent, 200, 100);
    Layer* layer = s.addLayer(parent, {10, 30});
    s.paint(layer, 50, 20);
    layout::AlignBolt* bolt = s.attach<layout::AlignBolt>(layer);
    // The ids are those of the bolt: 4 is the target, 2 the horizontal and 3 the vertical
    // alignment, 5 the padding. They have to be set before the pass that reads them.
    bolt->setParameterValue(4, c.to);
    bolt->setParameterValue(2, c.horizontal);
    bolt->setParameterValue(3, c.vertical);
    bolt->setParameterValue(5, c.padding);
    s.pass();
    LayerCache* cache = s.layerCache(layer);
    // The family bounds are in the layer's own space; the cached local transform, which holds the
    // moved position, carries them into the parent's space where the target was given.
    const bounds_d box = cache->localTransform().mapBounds(cache->familyLayoutBounds(1));
    EXPECT_DOUBLE_EQ(box.x1, c.x1);
    EXPECT_DOUBLE_EQ(box.y1, c.y1);
    // Only the cached value moved.
    EXPECT_EQ(positionParameter(layer), point_d(10, 30));
}

// Parent content 0..200 × 0..100 in its own space; the layer's box 50 × 20
// starts at (10, 30). The scene is 400 × 300 with the parent at (20, 10).
INSTANTIATE_TEST_SUITE_P(
    Cases, AlignBoltPlacement,
    ::testing::Values(AlignCase{0, 2, 0, 0.0, 75, 30},      // the defaults: centred, y kept
                      AlignCase{0, 3, 0, 10.0, 140, 30},    // right edge 10 inside
                      AlignCase{0, 1, 1, 5.0, 5, 5},        // left and top with padding
                      AlignCase{0, 0, 3, 0.0, 10, 80},      // bottom only
                      AlignCase{0, 0, 2, 0.0, 10, 40},      // vertical centre only
                      AlignCase{1, 2, 2, 0.0, 175, 140}));  // the scene's bounds in the parent's space

// The target parameter stays at its default 0, the parent, which this layer lacks. Comparing the
// centres of both boxes keeps the check independent of where the scene's bounds begin.
TEST(AlignBolt, ARootLayerAlignsToTheScene)
{
    RasterBoltScene s(400, 300);
    Layer* layer = s.addLayer(nullptr, {7, 9});
    s.paint(layer, 40, 20);
    // Only the vertical axis needs setting, since horizontal centring is already the default.
    s.attach<layout::AlignBolt>(layer)->setParameterValue(3, 2);
    s.pass();
    const bounds_d scene = s.scene.bounds();
    const bounds_d box = s.sceneBoundsOf(layer);
    EXPECT_DOUBLE_EQ((box.x1 + box.x2) / 2, (scene.x1 + scene.x2) / 2);
    EXPECT_DOUBLE_EQ((box.y1 + box.y2) / 2, (scene.y1 + scene.y2) / 2);
    EXPECT_EQ(positionParameter(layer), point_d(7, 9));
}

// Two reasons for not moving are checked in one pass: a layer with no painted content has no box
// to align, and parameter 1 switches the bolt off. With its default centring the bolt would
// otherwise change x in both layers.
TEST(AlignBolt, AnEmptyLayerOrADisabledBoltStaysWhereItIs)
{
    RasterBoltScene s;
    Layer* empty = s.addLayer(nullptr, {3, 4});
    s.attach<layout::AlignBolt>(empty);
    Layer* off = s.addLayer(nullptr, {5, 6});
    s.paint(off, 10, 10);
    s.attach<layout::AlignBolt>(off)->setParameterValue(1, false);
    s.pass();
    EXPECT_EQ(s.cachedPosition(empty), point_d(3, 4));
    EXPECT_EQ(s.cachedPosition(off), point_d(5, 6));
}

// Once a bolt has placed its layer, changing the bolt places the layer
// afresh from the layer's own position: switched off, or "None" on the
// axis it moved, the layer stands where its parameters say.
struct AlignChange
{
    // Id of the one bolt parameter that changes between the two passes; the others keep the values
    // of the first pass.
    unsigned int id;
    QVariant value;
    double x, y;
};

class AlignBoltChange : public ::testing::TestWithParam<AlignChange>
{
};

// Guards against offsets piling up: if the second pass started from the cached position of the
// first, a switched-off bolt would leave the layer at (180, 140) instead of (7, 9).
TEST_P(AlignBoltChange, PlacesTheLayerFromItsOwnPosition)
{
    const AlignChange c = GetParam();
    RasterBoltScene s(400, 300);
    Layer* layer = s.addLayer(nullptr, {7, 9});
    s.paint(layer, 40, 20);
    layout::AlignBolt* bolt = s.attach<layout::AlignBolt>(layer);
    bolt->setParameterValue(3, 2);
    s.pass();
    // Centred in 400 × 300, a 40 × 20 box starts at (400 - 40) / 2 = 180 and (300 - 20) / 2 = 140.
    // The test stops here if that fails, because the second pass proves nothing unless the first
    // one moved the layer.
    ASSERT_EQ(s.cachedPosition(layer), point_d(180, 140));
    bolt->setParameterValue(c.id, c.value);
    s.pass();
    EXPECT_EQ(s.cachedPosition(layer), point_d(c.x, c.y));
    EXPECT_EQ(positionParameter(layer), point_d(7, 9));
}

// Each axis is undone separately: with the horizontal alignment off x returns to 7 while y stays
// centred at 140, and the other way round. Padding counts only against an edge, so 10 does not
// shift a centred box.
INSTANTIATE_TEST_SUITE_P(Cases, AlignBoltChange,
                         ::testing::Values(AlignChange {1, false, 7, 9},          // switched off
                                           AlignChange {2, 0, 7, 140},            // no horizontal alignment
                                           AlignChange {3, 0, 180, 9},            // no vertical alignment
                                           AlignChange {2, 1, 0, 140},            // left instead of centre
                                           AlignChange {5, 10.0, 180, 140}));     // padding keeps the centre


// The ids and defaults are relied on by the other tests, which set parameters by number and leave
// out those whose default suits them.
TEST(AlignBolt, OffersItsParametersInOrderWithTheirNames)
{
    layout::AlignBolt bolt;
    // A bolt made by hand needs init() before its parameters are read; attach() does this for
    // bolts placed on a layer.
    bolt.init();
    EXPECT_EQ(bolt.nodeType(), QByteArray("krel.plugin.bolt.align"));
    EXPECT_TRUE(bolt.attributes() & 0x20000);
    EXPECT_EQ(bolt.parameterData(4, Parameter::NameRole).toString(), QStringLiteral("Align To"));
    EXPECT_EQ(bolt.parameterData(2, Parameter::NameRole).toString(), QStringLiteral("Horizontal Alignment"));
    EXPECT_EQ(bolt.parameterData(3, Parameter::NameRole).toString(), QStringLiteral("Vertical Alignment"));
    EXPECT_EQ(bolt.parameterData(5, Parameter::NameRole).toString(), QStringLiteral("Padding"));
    EXPECT_EQ(bolt.parameterValue(4).toInt(), 0);
    EXPECT_EQ(bolt.parameterValue(2).toInt(), 2);
    EXPECT_EQ(bolt.parameterValue(3).toInt(), 0);
    EXPECT_EQ(bolt.parameterValue(5).toDouble(), 0.0);
    EXPECT_TRUE(bolt.parameterValue(1).toBool());
}

// ---- Align children ----

struct ChildrenScene
{
    // A layer whose content spans x 200..400 in the scene, scaled as told,
    // with children 50 wide (in scene units) at given x.
    explicit ChildrenScene(double scale = 100.0)
    {
        // Painted sizes are divided by the factor so that scaling brings them back to the same
        // scene size. At scale 200 the factor is 2: the layer paints 100 wide and a child 25,
        // which show as 200 and 50.
        const double factor = scale / 100.0;
        layer = s.addLayer(nullptr, {200, 20});
        layer->setParameterValue(Layer::ScaleParameter, QVariant::fromValue(point_d(scale, scale)));
        s.paint(layer, unsigned(200 / factor), unsigned(100 / factor));
        for (double x : {0.0, 30.0}) {
            // The y offset is taken from the number of children added so far, giving 10 and then
            // 20, so the two children can be told apart when y must be kept.
            Layer* child = s.addLayer(layer, {x, 10.0 * (children.size() + 1)});
            s.paint(child, unsigned(50 / factor), 10);
            children.append(child);
        }
        bolt = s.attach<layout::AlignChildrenBolt>(layer);
    }
    RasterBoltScene s;
    Layer* layer = nullptr;
    QVector<Layer*> children;
    layout::AlignChildrenBolt* bolt = nullptr;
};

// The content spans 200 to 400 with its middle at 300, so a 50 wide child runs from 275 to 325. A
// padding of 7.5 must give the same result as none.
TEST(AlignChildrenBolt, CenterPutsEachChildInTheMiddleWhateverItsPadding)
{
    for (double padding : {0.0, 7.5}) {
        ChildrenScene c;
        c.bolt->setParameterValue(2, 1);
        c.bolt->setParameterValue(3, padding);
        c.s.pass();
        for (Layer* child : c.children) {
            const bounds_d b = c.s.sceneBoundsOf(child);
            EXPECT_DOUBLE_EQ(b.x1, 275.0) << padding;
            EXPECT_DOUBLE_EQ(b.x2, 325.0) << padding;
        }
    }
}

// Parameter 2 set to 2 means right, and the padding is taken off the content's right edge: 400 - 5
// = 395. The children differ in y, so a bolt that also moved them vertically would be caught.
TEST(AlignChildrenBolt, RightWithPaddingEndsEveryChildInsideAndKeepsY)
{
    ChildrenScene c;
    c.bolt->setParameterValue(2, 2);
    c.bolt->setParameterValue(3, 5.0);
    QVector<double> ys;
    c.s.pass();
    for (int i = 0; i < c.children.size(); ++i) {
        const bounds_d b = c.s.sceneBoundsOf(c.children.at(i));
        EXPECT_DOUBLE_EQ(b.x2, 395.0);
        EXPECT_DOUBLE_EQ(b.y1, 20.0 + 10.0 * (i + 1));
        EXPECT_EQ(positionParameter(c.children.at(i)).y, 10.0 * (i + 1));
    }
}

// Parameter 2 is left at its default, which is the left edge; with padding 4 the children start at
// 200 + 4 = 204.
TEST(AlignChildrenBolt, LeftPutsChildrenOnTheLeftEdge)
{
    ChildrenScene c;
    c.bolt->setParameterValue(3, 4.0);
    c.s.pass();
    for (Layer* child : c.children)
        EXPECT_DOUBLE_EQ(c.s.sceneBoundsOf(child).x1, 204.0);
}

// The offset is measured in the scene and applied in the child's parent
// space: under a scaled layer the child still lands centred.
TEST(AlignChildrenBolt, UnderAScaledLayerTheChildLandsCentredInTheScene)
{
    for (double scale : {200.0, 50.0}) {
        ChildrenScene c(scale);
        c.bolt->setParameterValue(2, 1);
        c.s.pass();
        // Confirms that the compensated paint size really ends at 400 for this scale, as the
        // expected 275 and 325 depend on it.
        ASSERT_DOUBLE_EQ(c.s.layerCache(c.layer)->globalSceneBounds(1).x2, 400.0);
        for (Layer* child : c.children) {
            const bounds_d b = c.s.sceneBoundsOf(child);
            EXPECT_NEAR(b.x1, 275.0, 1e-9) << scale;
            EXPECT_NEAR(b.x2, 325.0, 1e-9) << scale;
        }
    }
}

// Turned by 90 degrees, the 100 × 200 content is 200 wide in the scene, and a move to the scene's
// right runs along the layer's own y axis. A bolt that changed the child's local x would miss the
// edge. The tolerance allows for rounding in the rotation.
TEST(AlignChildrenBolt, UnderARotatedParentTheChildMovesAlongTheSceneAxis)
{
    RasterBoltScene s;
    Layer* root = s.addLayer(nullptr, {0, 0});
    root->setParameterValue(Layer::RotationParameter, 90.0);
    Layer* layer = s.addLayer(root, {0, 0});
    s.paint(layer, 100, 200);
    Layer* child = s.addLayer(layer, {10, 10});
    s.paint(child, 20, 20);
    s.attach<layout::AlignChildrenBolt>(layer)->setParameterValue(2, 2);
    s.pass();
    const bounds_d p = s.layerCache(layer)->globalSceneBounds(1);
    const bounds_d b = s.sceneBoundsOf(child);
    EXPECT_NEAR(b.x2, p.x2, 1e-9);
    EXPECT_NEAR(b.x2 - b.x1, 20.0, 1e-9);
}

// The layer has a child but paints nothing itself, so there is no target edge. The child's own
// content does not stand in for it.
TEST(AlignChildrenBolt, ALayerWithoutContentMovesNoChild)
{
    RasterBoltScene s;
    Layer* layer = s.addLayer(nullptr, {50, 50});
    Layer* child = s.addLayer(layer, {3, 3});
    s.paint(child, 10, 10);
    s.attach<layout::AlignChildrenBolt>(layer)->setParameterValue(2, 2);
    s.pass();
    EXPECT_EQ(s.cachedPosition(child), point_d(3, 3));
}

// ---- Padding ----

TEST(PaddingBolt, OneValueForAllSidesOrFourSeparateOnes)
{
    // The single value and the four sides are set together, so each pass shows which of them the
    // switch in parameter 3 selects and that the others are ignored.
    RasterBoltScene s;
    Layer* layer = s.addLayer();
    s.paint(layer, 10, 10);
    layout::PaddingBolt* bolt = s.attach<layout::PaddingBolt>(layer);
    bolt->setParameterValue(2, 8.0);
    bolt->setParameterValue(6, 1.0);
    bolt->setParameterValue(7, 2.0);
    bolt->setParameterValue(4, 3.0);
    bolt->setParameterValue(5, 4.0);
    s.pass();
    EXPECT_EQ(s.layerCache(layer)->padding(), LayoutOffset(8.0));
    bolt->setParameterValue(3, true);
    s.pass();
    // Fixes the order of the offset's arguments as top, bottom, left, right, which differs from
    // the order of the ids 6, 7, 4, 5. Four different values make a swapped pair visible.
    EXPECT_EQ(s.layerCache(layer)->padding(), LayoutOffset(1.0, 2.0, 3.0, 4.0));
    // Without the bolt the layer's own reset stands.
    bolt->setParameterValue(1, false);
    s.pass();
    EXPECT_EQ(s.layerCache(layer)->padding(), LayoutOffset(0.0));
}

TEST(PaddingBolt, NamesItsParameters)
{
    layout::PaddingBolt bolt;
    bolt.init();
    EXPECT_EQ(bolt.parameterData(3, Parameter::NameRole).toString(), QStringLiteral("Use Seperate Values"));
    EXPECT_EQ(bolt.parameterData(6, Parameter::NameRole).toString(), QStringLiteral("Top"));
    EXPECT_EQ(bolt.parameterData(7, Parameter::NameRole).toString(), QStringLiteral("Bottom"));
    EXPECT_EQ(bolt.parameterData(4, Parameter::NameRole).toString(), QStringLiteral("Left"));
    EXPECT_EQ(bolt.parameterData(5, Parameter::NameRole).toString(), QStringLiteral("Right"));
    EXPECT_EQ(bolt.parameterData(2, Parameter::NameRole).toString(), translate(9));
}

// ---- Linear layout ----

struct Column
{
    // A layer with content at O = (10, 20), 200 × 200, and three children
    // 50 wide and 20, 30, 40 high at scattered positions.
    Column()
    {
        layer = s.addLayer(nullptr, {0, 0});
        s.paint(layer, 200, 200, {10, 20});
        // The starting y values 100, 7 and 0 run against the child order, so a correct stack shows
        // that children are placed by their order in the layer and not by where they stood.
        const point_d at[3] = {{0, 100}, {5, 7}, {3, 0}};
        const unsigned int heights[3] = {20, 30, 40};
        for (int i = 0; i < 3; ++i) {
            Layer* child = s.addLayer(layer, at[i]);
            s.paint(child, 50, heights[i]);
            children.append(child);
        }
        bolt = s.attach<layout::LinearLayoutBolt>(layer);
    }
    // Top edge of a child in the layer's space, read from the cached transform; valid after a
    // pass.
    double top(int i) { return s.layerCache(children.at(i))->localTransform().mapBounds(
                            s.layerCache(children.at(i))->familyLayoutBounds(1)).y1; }
    RasterBoltScene s;
    Layer* layer = nullptr;
    QVector<Layer*> children;
    layout::LinearLayoutBolt* bolt = nullptr;
};

// The stack begins at the content's top, 20. The next tops add the height before them and the gap:
// 20 + 20 + 10 = 50, then 50 + 30 + 10 = 90.
TEST(LinearLayoutBolt, AColumnStacksChildrenWithTheSpacing)
{
    Column c;
    c.bolt->setParameterValue(3, 10.0);
    c.s.pass();
    EXPECT_DOUBLE_EQ(c.top(0), 20.0);
    EXPECT_DOUBLE_EQ(c.top(1), 50.0);
    EXPECT_DOUBLE_EQ(c.top(2), 90.0);
    // "None": x stays.
    EXPECT_DOUBLE_EQ(c.s.cachedPosition(c.children.at(1)).x, 5.0);
    EXPECT_EQ(positionParameter(c.children.at(0)), point_d(0, 100));
}

// The padding comes on top of the spacing: the second child starts at 20 + 20 + 10 + 5 = 55, and
// the third at 55 + 30 + 5 + 10 = 100. The child's padding bolt must have been evaluated before
// the layer's layout uses it.
TEST(LinearLayoutBolt, AChildsPaddingWidensItsPlace)
{
    Column c;
    c.bolt->setParameterValue(3, 10.0);
    layout::PaddingBolt* padding = c.s.attach<layout::PaddingBolt>(c.children.at(1));
    padding->setParameterValue(3, true);
    padding->setParameterValue(6, 5.0);
    padding->setParameterValue(7, 5.0);
    c.s.pass();
    EXPECT_DOUBLE_EQ(c.top(0), 20.0);
    EXPECT_DOUBLE_EQ(c.top(1), 55.0);
    EXPECT_DOUBLE_EQ(c.top(2), 100.0);
}

// The children take 20 + 30 + 40 = 90 of the 200 high box, and the remaining 110 is shared by two
// gaps of 55. The spacing of 999 is there to show that it is ignored.
TEST(LinearLayoutBolt, AutospacingFillsTheBox)
{
    Column c;
    c.bolt->setParameterValue(5, true);
    c.bolt->setParameterValue(3, 999.0);
    c.s.pass();
    EXPECT_DOUBLE_EQ(c.top(0), 20.0);
    EXPECT_DOUBLE_EQ(c.top(1), 20.0 + 20 + 55);
    EXPECT_DOUBLE_EQ(c.top(2), 20.0 + 20 + 55 + 30 + 55);
    EXPECT_DOUBLE_EQ(c.top(2) + 40, 220.0);
}

// Counting the empty fourth child would split the 110 into three gaps. It is skipped instead, so
// the gaps remain 55 and the child keeps its position.
TEST(LinearLayoutBolt, AutospacingLeavesChildrenWithoutExtentOut)
{
    Column c;
    Layer* empty = c.s.addLayer(c.layer, {1, 1});
    c.bolt->setParameterValue(5, true);
    c.s.pass();
    EXPECT_DOUBLE_EQ(c.top(1), 20.0 + 20 + 55);
    EXPECT_DOUBLE_EQ(c.top(2) + 40, 220.0);
    EXPECT_EQ(c.s.cachedPosition(empty), point_d(1, 1));
}

// Without painted content there is no box to fill, hence no gap to compute, and the child is left
// in place.
TEST(LinearLayoutBolt, AutospacingInALayerWithoutContentDoesNothing)
{
    RasterBoltScene s;
    Layer* layer = s.addLayer();
    Layer* child = s.addLayer(layer, {4, 4});
    s.paint(child, 10, 10);
    s.attach<layout::LinearLayoutBolt>(layer)->setParameterValue(5, true);
    s.pass();
    EXPECT_EQ(s.cachedPosition(child), point_d(4, 4));
}

struct AlignmentCase
{
    // 0 stacks in a column, 1 lines the children up in a row.
    int direction;
    int horizontal;
    int vertical;
    // Expected box of the second child (50 × 30) in the layer's space.
    double x1, y1;
};

class LinearLayoutAlignment : public ::testing::TestWithParam<AlignmentCase>
{
};

// Only the alignment across the stacking direction counts: the horizontal one in a column, the
// vertical one in a row. The case with vertical 3 in a column therefore keeps x at 5, and
// horizontal 3 in a row keeps y at 7.
TEST_P(LinearLayoutAlignment, AlignsTheOtherAxisInTheBox)
{
    const AlignmentCase a = GetParam();
    Column c;
    c.bolt->setParameterValue(2, a.direction);
    c.bolt->setParameterValue(6, a.horizontal);
    c.bolt->setParameterValue(7, a.vertical);
    c.bolt->setParameterValue(3, 10.0);
    c.s.pass();
    LayerCache* second = c.s.layerCache(c.children.at(1));
    const bounds_d b = second->localTransform().mapBounds(second->familyLayoutBounds(1));
    EXPECT_DOUBLE_EQ(b.x1, a.x1);
    EXPECT_DOUBLE_EQ(b.y1, a.y1);
}

// The box is 10..210 × 20..220; a row puts the second child after the
// first (50 wide) and the gap.
INSTANTIATE_TEST_SUITE_P(Cases, LinearLayoutAlignment,
                         ::testing::Values(AlignmentCase{0, 1, 0, 10, 50}, AlignmentCase{0, 2, 0, 85, 50},
                                           AlignmentCase{0, 3, 0, 160, 50}, AlignmentCase{0, 0, 3, 5, 50},
                                           AlignmentCase{1, 0, 0, 70, 7}, AlignmentCase{1, 0, 1, 70, 20},
                                           AlignmentCase{1, 0, 2, 70, 105}, AlignmentCase{1, 0, 3, 70, 190},
                                           AlignmentCase{1, 3, 0, 70, 7}));

// The content starts at -2.5, which gives the child a negative half; rounding halves upwards would
// yield -2 rather than -3. The x of 10.5 becomes 11 although the column does not align it, so both
// coordinates are rounded.
TEST(LinearLayoutBolt, PixelPerfectRoundsHalvesAwayFromZero)
{
    RasterBoltScene s;
    Layer* layer = s.addLayer();
    s.paint(layer, 100, 100, {0, -2.5});
    Layer* child = s.addLayer(layer, {10.5, 40});
    s.paint(child, 10, 10);
    layout::LinearLayoutBolt* bolt = s.attach<layout::LinearLayoutBolt>(layer);
    s.pass();
    EXPECT_EQ(s.cachedPosition(child), point_d(10.5, -2.5));
    bolt->setParameterValue(8, true);
    s.pass();
    EXPECT_EQ(s.cachedPosition(child), point_d(11, -3));
}

// With a gap of 20 the tops become 20 + 20 + 20 = 60 and 60 + 30 + 20 = 110. Turning the same
// column into a row must then place the third child by widths instead of heights.
TEST(LinearLayoutBolt, ANewSpacingLaysOutAgainAtTheNextPass)
{
    Column c;
    c.bolt->setParameterValue(3, 10.0);
    c.s.pass();
    ASSERT_DOUBLE_EQ(c.top(2), 90.0);
    EXPECT_TRUE(c.bolt->setParameterValue(3, 20.0));
    c.s.pass();
    EXPECT_DOUBLE_EQ(c.top(1), 60.0);
    EXPECT_DOUBLE_EQ(c.top(2), 110.0);
    c.bolt->setParameterValue(2, 1);
    c.s.pass();
    EXPECT_DOUBLE_EQ(c.s.layerCache(c.children.at(2))->localTransform().mapBounds(
                         c.s.layerCache(c.children.at(2))->familyLayoutBounds(1)).x1,
                     10.0 + 50 + 20 + 50 + 20);
}

// Receives the events a node dispatches.
class EventLog : public IEventListener
{
public:
    void receiveEvent(int code, void*, void*, void*) override { codes.append(code); }
    QVector<int> codes;
};

// Lets the bolt fill a temporary parameter sheet, then picks the group titled with the bolt's
// translated node type and returns its ids in display order. The result is empty if no group has
// that title.
QVector<unsigned int> shownIds(RasterBoltScene& s, Layer* layer, Bolt* bolt)
{
    // The braces matter: with parentheses this line would declare a function instead of an object.
    ParameterLayout sheet{QByteArray()};
    bolt->layoutParameters(s.boltCache(layer, bolt), &sheet);
    const QList<ParameterViewGroup*> groups = sheet.findChildren<ParameterViewGroup*>();
    for (ParameterViewGroup* group : groups)
        if (group->groupTitle() == translateString(bolt->nodeType()))
            return group->parameterIds();
    return {};
}

TEST(LinearLayoutBolt, TheShownParametersFollowDirectionAndAutospacing)
{
    Column c;
    c.s.pass();
    EventLog log;
    c.bolt->addEventListener(&log, "test");
    // A column shows the horizontal alignment, id 6, and a row the vertical one, id 7. Autospacing
    // hides the fixed spacing, id 3, as it has no effect then.
    EXPECT_EQ(shownIds(c.s, c.layer, c.bolt), (QVector<unsigned int>{2, 5, 8, 3, 4, 6}));
    c.bolt->setParameterValue(2, 1);
    EXPECT_TRUE(log.codes.contains(LayoutChanged));
    EXPECT_EQ(shownIds(c.s, c.layer, c.bolt), (QVector<unsigned int>{2, 5, 8, 3, 4, 7}));
    // Cleared so that the next check sees only events caused by the next change.
    log.codes.clear();
    c.bolt->setParameterValue(5, true);
    EXPECT_TRUE(log.codes.contains(LayoutChanged));
    EXPECT_EQ(shownIds(c.s, c.layer, c.bolt), (QVector<unsigned int>{2, 5, 8, 4, 7}));
    log.codes.clear();
    // Parameter 4 does not decide which parameters are shown, so changing it must not announce a
    // new layout.
    c.bolt->setParameterValue(4, 3.0);
    EXPECT_FALSE(log.codes.contains(LayoutChanged));
    // The log is destroyed before the scene, being declared later, so it has to be taken off the
    // bolt while both still exist.
    c.bolt->removeEventListener(&log);
}

// ---- Scale to fit ----

struct FitScene
{
    // The parent's scale enlarges target and child alike, so the fit factor the bolt finds should
    // not depend on it.
    explicit FitScene(double parentScale = 100.0)
    {
        parent = s.addLayer(nullptr, {50, 20});
        parent->setParameterValue(Layer::ScaleParameter, QVariant::fromValue(point_d(parentScale, parentScale)));
        s.paint(parent, 200, 100);
        layer = s.addLayer(parent, {10, 10});
        bolt = s.attach<layout::ScaleToFitBolt>(layer);
    }
    RasterBoltScene s;
    Layer* parent = nullptr;
    Layer* layer = nullptr;
    layout::ScaleToFitBolt* bolt = nullptr;
};

// Parameter 2 set to false turns off the vertical fit. The width grows by 200 / 40 = 5, while
// height and top keep the values the parent's scale alone gives, for instance 60 and 40 at scale
// 200.
TEST(ScaleToFitBolt, FitHorizontalOnlyMatchesTheParentsWidthAndLeftEdge)
{
    for (double parentScale : {100.0, 200.0}) {
        FitScene f(parentScale);
        f.s.paint(f.layer, 40, 30);
        f.bolt->setParameterValue(2, false);
        f.s.pass();
        const bounds_d target = f.s.sceneBoundsOf(f.parent);
        const bounds_d b = f.s.sceneBoundsOf(f.layer);
        EXPECT_NEAR(b.x1, target.x1, 1e-9) << parentScale;
        EXPECT_NEAR(b.x2, target.x2, 1e-9) << parentScale;
        EXPECT_NEAR(b.y2 - b.y1, 30.0 * parentScale / 100, 1e-9) << parentScale;
        EXPECT_NEAR(b.y1, 20 + 10 * parentScale / 100, 1e-9) << parentScale;
        EXPECT_EQ(f.layer->parameterValue(Layer::ScaleParameter).value<point_d>(), point_d(100, 100));
    }
}

// The factor is the target's extent over the padded box's, and the padded
// box's near edge goes onto the target's.
TEST(ScaleToFitBolt, PaddingKeepsTheContentInsideTheNearEdge)
{
    FitScene f;
    f.s.paint(f.layer, 40, 30);
    f.bolt->setParameterValue(2, false);
    f.bolt->setParameterValue(4, 5.0);
    f.s.pass();
    const bounds_d target = f.s.sceneBoundsOf(f.parent);
    const bounds_d b = f.s.sceneBoundsOf(f.layer);
    EXPECT_NEAR(b.x1 - 5, target.x1, 1e-9);
    EXPECT_NEAR(b.x2 - b.x1, 40.0 * 200 / 50, 1e-9);
    EXPECT_NEAR(b.y2 - b.y1, 30.0, 1e-9);
}

// The axes are scaled independently, 200 / 40 = 5 across and 100 / 30 down, so the proportions of
// the content are not kept.
TEST(ScaleToFitBolt, BothAxesFillTheParent)
{
    FitScene f;
    f.s.paint(f.layer, 40, 30);
    f.s.pass();
    const bounds_d target = f.s.sceneBoundsOf(f.parent);
    const bounds_d b = f.s.sceneBoundsOf(f.layer);
    EXPECT_NEAR(b.x1, target.x1, 1e-9);
    EXPECT_NEAR(b.y1, target.y1, 1e-9);
    EXPECT_NEAR(b.x2, target.x2, 1e-9);
    EXPECT_NEAR(b.y2, target.y2, 1e-9);
}

// A zero width would make the horizontal factor a division by zero. That axis keeps 100 percent
// while the other still fits, and the finite check catches an infinity or NaN reaching the
// position.
TEST(ScaleToFitBolt, AnAxisWithoutExtentStaysUnscaled)
{
    FitScene f;
    f.s.paint(f.layer, 0, 30);
    f.s.pass();
    const point_d scale = f.s.layerCache(f.layer)->pointValue(Layer::ScaleParameter);
    EXPECT_EQ(scale.x, 100.0);
    EXPECT_NEAR(scale.y, 100.0 * 100 / 30, 1e-9);
    const point_d position = f.s.cachedPosition(f.layer);
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y));
}

// With no parent the scene is the target; 400 / 40 and 300 / 30 both give a factor of 10.
TEST(ScaleToFitBolt, ARootLayerFillsTheScene)
{
    RasterBoltScene s(400, 300);
    Layer* layer = s.addLayer(nullptr, {5, 5});
    s.paint(layer, 40, 30);
    s.attach<layout::ScaleToFitBolt>(layer);
    s.pass();
    const bounds_d scene = s.scene.bounds();
    const bounds_d b = s.sceneBoundsOf(layer);
    EXPECT_NEAR(b.x1, scene.x1, 1e-9);
    EXPECT_NEAR(b.y2, scene.y2, 1e-9);
}

// No paint node is added to the layer, so there is no extent to divide by, and both cached values
// must equal the parameters.
TEST(ScaleToFitBolt, AnEmptyLayerIsLeftAlone)
{
    FitScene f;
    f.s.pass();
    EXPECT_EQ(f.s.cachedPosition(f.layer), point_d(10, 10));
    EXPECT_EQ(f.s.layerCache(f.layer)->pointValue(Layer::ScaleParameter), point_d(100, 100));
}

} // namespace placement_bolts_test
} // namespace krel::test
