// Clicks of the component selection layer: component clicks with their
// modifiers, layer clicks, clicks on empty canvas, the Q-key anchor, and
// the selected layers with their bounds.

#include "selection_fixture.h"

#include "studio/evaluation/layer_cache.h"
#include "studio/graph/layer.h"
#include "studio/parameters/event_code.h"

#include <gtest/gtest.h>

namespace krel {
namespace selection_click_test {

using test::SelectionScene;

// Two squares side by side as children of one graphic.
Graphic twoChildren()
{
    Graphic root;
    root.addChild(test::rectGraphic(100, 100, 100, 100), trans_affine());
    root.addChild(test::rectGraphic(300, 100, 100, 100), trans_affine());
    // Called once both children are in place, before the graphic is handed to a layer.
    root.recalculate();
    return root;
}

// Counts the modified events and ignores the rest. It lives on the test's stack, so each test
// removes it from the layer before it ends.
class EventCounter : public IEventListener
{
public:
    void receiveEvent(int code, void*, void*, void*) override
    {
        if (code == ViewportSelectionModified)
            ++modified;
    }
    int modified = 0;
};

// One row of the table: the modifiers held during the click, whether the point that was selected
// before remains so, and whether the press is marked as hitting something already selected.
struct PointClick
{
    Qt::KeyboardModifiers modifiers;
    bool stillSelected;
    bool reselect;
};

class PointClicks : public ::testing::TestWithParam<PointClick>
{
};

TEST_P(PointClicks, ASelectedPointFollowsTheModifiers)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(0xC101);
    // Point 0 is selected in advance and then clicked, so each row tests a hit on a selected point
    // and not a fresh selection.
    t.selectComponents(square, PointComponent, {0});
    const point_d corner = t.graphicOf(square)->points[0];
    ViewportMouseEvent press = t.event(QEvent::MouseMove, 0, 0, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    t.press(int(corner.x), int(corner.y), GetParam().modifiers, &press);
    t.release(int(corner.x), int(corner.y), GetParam().modifiers);
    EXPECT_EQ(press.info().pointIndex, 0);
    EXPECT_EQ(t.rootMask(square, PointComponent)[0], GetParam().stillSelected);
    // The press event carries back what was hit. In this table a press that takes the point out of
    // the selection is not marked as a reselect, while one that leaves it in is.
    EXPECT_EQ(press.info().reselect, GetParam().reselect);
    EXPECT_EQ(t.selection.selectionMode(), PointComponent);
}

// Control removes the point, with or without Shift. No modifier, Shift alone and Alt all leave it
// selected.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, PointClicks,
    ::testing::Values(PointClick{Qt::NoModifier, true, true}, PointClick{Qt::ControlModifier, false, false},
                      PointClick{Qt::ShiftModifier | Qt::ControlModifier, false, false},
                      PointClick{Qt::ShiftModifier, true, true}, PointClick{Qt::AltModifier, true, true}));

TEST(SelectionClicks, AnUnselectedPointReplacesTheSelectionAndAnnounces149)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(0xC101);
    // The selection starts on point 2 and the click goes to point 0, so the checks can tell
    // replacing from adding.
    t.selectComponents(square, PointComponent, {2});
    EventCounter counter;
    t.layer->addEventListener(&counter, "test");
    const point_d corner = t.graphicOf(square)->points[0];
    t.click(int(corner.x), int(corner.y));
    const ComponentMask mask = t.rootMask(square, PointComponent);
    EXPECT_TRUE(mask[0]);
    EXPECT_FALSE(mask[2]);
    // One click may announce more than one change, so only a lower limit is checked.
    EXPECT_GE(counter.modified, 1);
    // The bounds follow the committed click.
    EXPECT_EQ(t.layer->selectionBounds(), bounds_d(corner.x, corner.y, corner.x, corner.y));
    // The counter is declared after the scene and destroyed before it, so the layer must let go of
    // it here.
    t.layer->removeEventListener(&counter);
}

TEST(SelectionClicks, ASelectionSetThroughTheManagerMovesTheBoundsAndAnnounces149)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(0xC101);
    t.selectComponents(square, PointComponent, {2});
    const Graphic* g = t.graphicOf(square);
    ASSERT_NE(g, nullptr);
    const point_d third = g->points[2];
    // A single point gives a box without width or height that still lies at the right place. It
    // serves as the known state before the selection changes.
    EXPECT_EQ(t.layer->selectionBounds(), bounds_d(third.x, third.y, third.x, third.y));
    EventCounter counter;
    t.layer->addEventListener(&counter, "test");
    // The same layer, other points: only the component selection changes.
    t.selectComponents(square, PointComponent, {0, 1});
    const point_d a = g->points[0];
    const point_d b = g->points[1];
    // Starts as a box around the first point alone and is then stretched to the second, so the
    // test need not know in which direction the two points lie.
    bounds_d expected(a.x, a.y, a.x, a.y);
    expected.include(b);
    EXPECT_EQ(t.layer->selectionBounds(), expected);
    EXPECT_GE(counter.modified, 1);
    t.layer->removeEventListener(&counter);
}

TEST(SelectionClicks, AltOnASelectedGraphicSelectsItAlone)
{
    SelectionScene t;
    Layer* pair = t.vectorLayer(twoChildren());
    t.show();
    t.layer->setFeatures(0x81060);
    Graphic* root = t.graphicOf(pair);
    // Both children are selected, so keeping only the one that was hit is a visible change.
    t.selectComponents(pair, GraphicComponent, {0, 1});
    ViewportMouseEvent press = t.event(QEvent::MouseMove, 0, 0, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    t.press(150, 150, Qt::AltModifier, &press);
    ASSERT_EQ(press.selectionType(), int(ViewportMouseEvent::GraphicSelection));
    // The press lies inside the first square, from 100 to 200, but the index is read from the hit
    // and not assumed. With two children, 1 - hit is the other one.
    const unsigned int hit = press.info().graphic->childIndex;
    GraphicMask stored = t.maskOf(pair, GraphicComponent);
    const ComponentMask mask = stored.maskForGraphic(root);
    EXPECT_TRUE(mask[hit]);
    EXPECT_FALSE(mask[1 - hit]);
}

TEST(SelectionClicks, ControlOnASelectedPathTogglesItOffAndMarksReselect)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(0x44810);
    ViewportMouseEvent hover = t.event(QEvent::MouseMove, 0, 0, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The hover comes first to learn which path lies under the middle of the square. Its index is
    // needed to select exactly that path before the press.
    t.hover(200, 150, &hover);
    ASSERT_EQ(hover.selectionType(), int(ViewportMouseEvent::PathSelection));
    const unsigned int path = unsigned(hover.info().pathIndex);
    t.selectComponents(square, PathComponent, {path});
    // The press starts from a copy of the hover event and so already carries the hit path.
    ViewportMouseEvent press = hover;
    t.press(200, 150, Qt::ControlModifier, &press);
    // Unlike the point clicks, where Control leaves the mark unset, a path that is toggled off is
    // still marked as a reselect.
    EXPECT_TRUE(press.info().reselect);
    EXPECT_FALSE(t.rootMask(square, PathComponent)[path]);
}

// The first two numbers are how far the release lies from the press, in pixels. The last value
// tells whether the selected point is gone afterwards.
struct EmptyClick
{
    int dx;
    int dy;
    Qt::KeyboardModifiers modifiers;
    bool emptied;
};

class EmptyClicks : public ::testing::TestWithParam<EmptyClick>
{
};

TEST_P(EmptyClicks, AClickOnEmptyCanvasEmptiesTheComponentSelection)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(0xC101);
    // One selected point is enough to see whether the click emptied the components. The press at
    // (800, 400) lies well outside the square, which ends at (300, 200).
    t.selectComponents(square, PointComponent, {1});
    t.press(800, 400, GetParam().modifiers);
    t.release(800 + GetParam().dx, 400 + GetParam().dy, GetParam().modifiers);
    EXPECT_EQ(t.rootMask(square, PointComponent)[1], !GetParam().emptied);
    // Only the components are emptied. The node they belong to stays selected in each of the
    // cases.
    EXPECT_TRUE(t.selection.currentNodeSelection().contains(t.render(square)));
}

// A release one pixel away along a single axis still counts as a click, while one pixel along both
// axes does not. Shift and Control keep the selection even without any movement.
INSTANTIATE_TEST_SUITE_P(Releases, EmptyClicks,
                         ::testing::Values(EmptyClick{0, 0, Qt::NoModifier, true},
                                           EmptyClick{1, 0, Qt::NoModifier, true},
                                           EmptyClick{0, -1, Qt::NoModifier, true},
                                           EmptyClick{1, 1, Qt::NoModifier, false},
                                           EmptyClick{0, 0, Qt::ShiftModifier, false},
                                           EmptyClick{0, 0, Qt::ControlModifier, false}));

TEST(LayerClicks, TheLayerToolSelectsTheTopLevelLayerAndKeepsASelectedGroup)
{
    SelectionScene t;
    Layer* top = t.s.addLayer();
    Layer* middle = t.s.addLayer(top);
    Layer* deep = t.vectorLayer(test::rectGraphic(100, 100, 100, 100), middle);
    t.show();
    t.layer->setFeatures(0xF04042);
    ASSERT_EQ(t.layer->layerSelectionMode(), int(SelectTopLevelLayer));
    // The square belongs to the deepest of three nested layers, but the click has to climb to the
    // outermost one.
    t.click(150, 150);
    EXPECT_EQ(t.selection.currentNodeSelection(), QList<Node*>({top}));

    // With the middle group selected, a press on its content keeps that group and does not climb
    // to the top layer.
    t.selection.setSelection(middle, SelectionReplace);
    t.press(150, 150);
    EXPECT_EQ(t.selection.currentNodeSelection(), QList<Node*>({middle}));

    // Emptied first, so that the press below cannot keep a group that is already selected and has
    // to choose by the new mode.
    t.selection.clearSelection();
    t.c->setLayerSelectionMode(SelectHitLayer);
    t.press(150, 150);
    EXPECT_EQ(t.selection.currentNodeSelection(), QList<Node*>({deep}));
}

TEST(LayerClicks, TheLayerSelectionToolKeepsSeveralOnPressAndOneOnRelease)
{
    SelectionScene t;
    Layer* a = t.vectorLayer(test::rectGraphic(100, 100, 100, 100));
    Layer* b = t.vectorLayer(test::rectGraphic(300, 100, 100, 100));
    t.show();
    t.layer->setFeatures(0x104042);
    t.selection.setSelection(QList<Node*>{a, b}, SelectionReplace);
    // Pressing one of several selected layers leaves all of them selected. Only a release at the
    // same place narrows the selection to the layer that was hit.
    t.press(150, 150);
    EXPECT_EQ(t.selection.currentNodeSelection().size(), 2);
    t.release(150, 150);
    EXPECT_EQ(t.selection.currentNodeSelection(), QList<Node*>({a}));

    t.selection.setSelection(QList<Node*>{a, b}, SelectionReplace);
    // On empty canvas Shift protects the selection, while the plain click that follows clears it.
    t.click(800, 400, Qt::ShiftModifier);
    EXPECT_EQ(t.selection.currentNodeSelection().size(), 2);
    t.click(800, 400);
    EXPECT_TRUE(t.selection.currentNodeSelection().isEmpty());
}

TEST(LayerClicks, PixelLayerSelectionDecidesWhetherATransparentRasterIsChosen)
{
    // Each setting gets a scene of its own, so that no selection carries over from the first round
    // to the second.
    for (bool pixels : {true, false}) {
        SelectionScene t;
        Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 100, 100));
        Layer* raster = t.rasterLayer(Color(1, 0, 0, 0, 0), point_d(0, 0), 400, 400);
        t.show();
        t.layer->setFeatures(0x104042);
        t.layer->setPixelLayerSelection(pixels);
        t.press(150, 150);
        // The raster was added after the square and covers the press with transparent pixels. When
        // pixels are looked at, the press goes through to the square, otherwise it takes the
        // raster.
        EXPECT_EQ(t.selection.currentNodeSelection(), QList<Node*>({pixels ? square : raster})) << pixels;
    }
}

TEST(LayerClicks, WhileLockedPressesSelectNoLayerButComponentClicksWork)
{
    SelectionScene t;
    Layer* a = t.vectorLayer(test::rectGraphic(100, 100, 100, 100));
    // An unselected layer under the press.
    t.vectorLayer(test::rectGraphic(300, 100, 100, 100));
    t.show();
    t.layer->setFeatures(0x104042);
    t.selection.setSelection(a, SelectionReplace);
    t.layer->lockSelection();
    // Hits the second square, which spans 300 to 400. Without the lock this would select that
    // layer, so the unchanged selection is due to the lock.
    t.press(350, 150);
    EXPECT_EQ(t.selection.currentNodeSelection(), QList<Node*>({a}));

    t.layer->setFeatures(0xC101);
    // The lock concerns presses and not the manager: the selection can still be set from code. The
    // click that follows, on the square's corner, selects exactly one point.
    t.selection.setSelection(t.render(a), SelectionReplace);
    t.click(100, 100);
    EXPECT_EQ(t.rootMask(a, PointComponent).toVector(8).size(), 1u);
}

TEST(SelectedLayers, NodesInsideLayersAndLayersThemselvesAreEnteredInSceneOrder)
{
    SelectionScene t;
    Layer* a = t.vectorLayer(test::rectGraphic(100, 100, 100, 100));
    Layer* b = t.vectorLayer(test::rectGraphic(300, 100, 100, 100));
    t.show();
    // Selected in reverse order and in two ways, one through the node inside its layer and one as
    // the layer itself. The result must show neither difference.
    t.selection.setSelection(QList<Node*>{t.render(b), a}, SelectionReplace);
    QList<LayerCache*> expected;
    // The expected list is taken from the scene's own order, so the test does not depend on how
    // the scene sorts its layers.
    for (LayerCache* layer : t.s.cache->layers())
        if (layer->layerNode() == a || layer->layerNode() == b)
            expected.append(layer);
    EXPECT_EQ(t.layer->selectedLayerCaches(), expected);
    EXPECT_EQ(t.layer->selectedLayers().size(), 2);
}

TEST(SelectedLayers, ADeletedLayerCacheLeavesTheTableAndTheHover)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 100, 100));
    t.show();
    t.layer->setFeatures(0x40 | 0x20);
    t.selection.setSelection(t.render(square), SelectionReplace);
    t.hover(150, 150);
    ASSERT_EQ(t.layer->hover().layerCache, t.layerCache(square));
    // The event alone is sent and the cache stays alive. The hover has to drop its graphic as well
    // as the layer cache, because both belong to what is announced as deleted.
    t.layerCache(square)->dispatchEvent(CacheDeleted, nullptr, nullptr);
    EXPECT_TRUE(t.layer->selectedLayerCaches().isEmpty());
    EXPECT_EQ(t.layer->hover().layerCache, nullptr);
    EXPECT_EQ(t.layer->hover().graphic, nullptr);
}

TEST(SelectionBounds, AFilledPointMaskGivesTheBoundsOfAllPoints)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    GraphicMask all(PointComponent);
    // The mask is filled as a whole, without naming a single point. The layer still has to find
    // the real points: a corner at (100, 100) and a size of 200 by 100 give the box that ends at
    // (300, 200).
    all.fill(true);
    t.selection.setComponentSelection(SelectionSet(t.render(square), all), SelectionReplace);
    t.layer->setFeatures(0x1);
    EXPECT_EQ(t.layer->selectionBounds(), bounds_d(100, 100, 300, 200));
}

TEST(SelectionBounds, PointFeaturesGivePointBoundsEvenWhenEmpty)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.selection.setSelection(square, SelectionReplace);
    t.layer->setFeatures(0x1);
    // With the point feature on and no point selected, the bounds stay invalid and do not fall
    // back to the layer's box. That box is still available from selectionLayerBounds, and with the
    // features at 0 below it becomes the answer of selectionBounds too.
    EXPECT_FALSE(t.layer->selectionBounds().isValid());
    EXPECT_FALSE(t.layer->hasSelection());
    const bounds_d family = t.layerCache(square)->globalFamilyBounds(1);
    ASSERT_TRUE(family.isValid());
    EXPECT_EQ(t.layer->selectionLayerBounds(), family);
    t.layer->setFeatures(0);
    EXPECT_EQ(t.layer->selectionBounds(), family);
}

TEST(SelectionBounds, ALayerTakesItsChildLayersAlong)
{
    SelectionScene t;
    Layer* group = t.vectorLayer(test::rectGraphic(0, 0, 10, 10));
    Layer* child = t.vectorLayer(test::rectGraphic(200, 100, 50, 50), group);
    t.show();
    t.selection.setSelection(group, SelectionReplace);
    const bounds_d family = t.layerCache(group)->globalFamilyBounds(1);
    EXPECT_EQ(t.layer->selectionLayerBounds(), family);
    // The group's own square ends at 10 and the child's starts at 200, so the box can only contain
    // the child if child layers are counted.
    EXPECT_TRUE(family.contains(t.layerCache(child)->globalFamilyBounds(1)));
    // A node that is no layer brings only its own bounds.
    t.selection.setSelection(t.render(group), SelectionReplace);
    EXPECT_EQ(t.layer->selectionLayerBounds(), t.cacheOf(t.render(group))->globalBounds(1));
    // The child would push the right edge to 200 or more, so a value below 100 shows that it was
    // left out.
    EXPECT_LT(t.layer->selectionLayerBounds().x2, 100.0);
}

// The selected layers' box is made when asked: it follows a selection
// that grows one layer at a time and shrinks again.
TEST(SelectionBounds, TheLayersBoxFollowsEachChangeOfTheSelection)
{
    SelectionScene t;
    // The third box is the only one left of and below the others, so that adding and removing it
    // changes the union visibly.
    const bounds_d boxes[] = {bounds_d(0, 0, 10, 10), bounds_d(200, 20, 260, 90), bounds_d(-50, 300, -10, 340)};
    QList<Layer*> layers;
    for (const bounds_d& b : boxes)
        layers.append(t.vectorLayer(test::rectGraphic(b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1)));
    t.show();
    // Asking before anything is selected checks the empty case, and it also means that a box has
    // been asked for once before the selection starts to grow.
    EXPECT_FALSE(t.layer->selectionLayerBounds().isValid());
    const auto familyUnion = [&t](const QList<Layer*>& chosen) {
        bounds_d all;
        for (Layer* l : chosen)
            all.include(t.layerCache(l)->globalFamilyBounds(1));
        return all;
    };
    QList<Layer*> chosen;
    for (Layer* l : layers) {
        // The first layer replaces and the others are added. The box is asked for after each step,
        // so a result kept from the step before would show up at once.
        t.selection.setSelection(l, chosen.isEmpty() ? SelectionReplace : SelectionAdd);
        chosen.append(l);
        EXPECT_EQ(t.layer->selectionLayerBounds(), familyUnion(chosen)) << chosen.size();
    }
    const bounds_d three = t.layer->selectionLayerBounds();
    t.selection.setSelection(layers.last(), SelectionRemove);
    chosen.removeLast();
    EXPECT_EQ(t.layer->selectionLayerBounds(), familyUnion(chosen));
    // Without the third layer the left edge moves from its -50 back to the first box, so the box
    // must shrink and not only grow.
    EXPECT_GT(t.layer->selectionLayerBounds().x1, three.x1);
}

TEST(SelectionEvents, FeatureChangesAndNodeModificationsAnnounce149)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 100, 100));
    t.show();
    EventCounter counter;
    t.layer->addEventListener(&counter, "test");
    t.layer->setFeatures(0x1);
    // Listening starts after the scene is shown, so the single event comes from the change of
    // features.
    EXPECT_EQ(counter.modified, 1);
    t.selection.setSelection(t.render(square), SelectionReplace);
    // Selecting the node may announce changes of its own. The count is taken afterwards, so that
    // only the direct call below is measured.
    const int before = counter.modified;
    t.layer->nodesModified();
    EXPECT_EQ(counter.modified, before + 1);
    t.layer->removeEventListener(&counter);
}

TEST(SnapAnchor, QTakesTheHoveredPointFromTheCurrentGraphic)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(0x1 | 0x100);
    t.hover(100, 100);
    ASSERT_EQ(t.layer->hover().pointIndex, 0);
    // A re-evaluation replaces the graphic the hover saw: the anchor comes
    // from the current one when it carries the same id, and from none when
    // the id is gone.
    SceneNodeCache* cache = t.cacheOf(t.render(square));
    // Gives the node a new graphic the way an evaluation does: the data is set between markWashing
    // and markClean. The hover is not told to look again, so it still refers to what it saw
    // before.
    auto replace = [&](const Graphic& g) {
        cache->markWashing();
        cache->setData(1, new Graphic(g), true, 0);
        cache->markClean();
    };
    Graphic moved = test::rectGraphic(110, 120, 200, 100);
    // The same id makes this graphic count as the one under the hover, although its points have
    // moved.
    moved.id = t.graphicOf(square)->id;
    replace(moved);
    t.key(Qt::Key_Q);
    EXPECT_TRUE(t.layer->isSnapAnchorActive());
    // The hover was at (100, 100), but the anchor must be the same point's present place, the
    // corner of the moved graphic.
    EXPECT_EQ(t.layer->snapAnchor(), point_d(110, 120));
    // This graphic has an id of its own. The hovered point cannot be found in it, so pressing Q
    // now also drops the anchor taken before.
    replace(test::rectGraphic(130, 140, 200, 100));
    t.key(Qt::Key_Q);
    EXPECT_FALSE(t.layer->isSnapAnchorActive());

    // A fresh hover over the corner of the newest graphic, at (130, 140), makes Q work again.
    // Hovering empty canvas afterwards and pressing Q switches the anchor off.
    t.hover(100 + 30, 100 + 40);
    ASSERT_EQ(t.layer->hover().pointIndex, 0);
    t.key(Qt::Key_Q);
    EXPECT_TRUE(t.layer->isSnapAnchorActive());
    t.hover(700, 400);
    t.key(Qt::Key_Q);
    EXPECT_FALSE(t.layer->isSnapAnchorActive());
}

TEST(SnapAnchor, WithoutASceneTheLayerOffersNoSceneCandidates)
{
    SelectionScene t;
    t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show(false);
    QVector<SnapResult> results;
    // The point lies exactly on a corner of the square, so only the absence of the scene can
    // explain an empty result.
    t.layer->snap(point_d(100, 100), results, t.c.get());
    EXPECT_TRUE(results.isEmpty());
}

} // namespace selection_click_test
} // namespace krel
