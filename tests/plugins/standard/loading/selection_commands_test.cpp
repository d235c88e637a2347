// Growing and shrinking component selections along spans, and cropping the
// scene to the selection, run by id through the command manager.

#include "scene_commands_fixture.h"

#include "studio/graph/selection_set.h"

#include "kernel/graphic/graphic_mask.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/gui/scene_resize_dialog.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <vector>

namespace krel::test {
namespace selection_commands_test {

// Ids are matched through run(), which gives no result for an id the program does not know. A
// wrong id therefore fails the comparison with Command::Acted instead of passing unnoticed.
const QByteArray kGrow = QByteArrayLiteral("krel.plugin.command.scene.component_select_grow");
const QByteArray kShrink = QByteArrayLiteral("krel.plugin.command.scene.component_select_shrink");
const QByteArray kCrop = QByteArrayLiteral("krel.plugin.command.scene.crop_scene_to_selection");
const QByteArray kSelectAll = QByteArrayLiteral("krel.plugin.command.scene.component_select_all");
const QByteArray kDeselectAll = QByteArrayLiteral("krel.plugin.command.scene.component_deselect_all");
const QByteArray kInverse = QByteArrayLiteral("krel.plugin.command.scene.component_select_inverse");

// An open path of five spans along a zig-zag.
Graphic fiveSpans()
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.moveTo(point_d(10, 10));
    // Odd steps go to y 40 and even ones back to y 10: (10, 10), (40, 40), (70, 10), (100, 40),
    // (130, 10), (160, 40). Six points give spans 0 to 4. The path is not closed, so spans 0 and 4
    // have one neighbour each, which the shrink cases depend on.
    for (int i = 1; i <= 5; ++i)
        builder.lineTo(point_d(10 + 30 * i, i % 2 ? 40 : 10));
    builder.endGraphic();
    return g;
}

// Adds component selections to the scene fixture. The helpers number components by the graphic in
// the layer's cache, so a test calls evaluated() before using them; the test of a layer never
// evaluated builds its mask from the node's own graphic instead.
class SelectionCommands : public SceneCommands
{
protected:
    // The layer's render output, as its cache holds it.
    const Graphic* graphicOf(Layer* layer)
    {
        // The result is null while the node has no cache. The pointer is borrowed from the cache,
        // so it is asked for again at each use and not kept across commands.
        NodeCache* cache = core::cacheManager()->cacheForNode(layer->renderNode(0), true, false);
        return cache ? static_cast<const Graphic*>(cache->defaultOutputData(0)) : nullptr;
    }
    // Selects the layer and, in the mode, the components given.
    void selectComponents(Layer* layer, Component kind, const std::vector<unsigned int>& indices)
    {
        SelectionManager* selection = core::selection();
        // The layer becomes the node selection first, then the mode is set, and the components
        // come last, so neither earlier change can disturb them.
        selection->setSelection(QList<Node*>({layer}), SelectionReplace);
        selection->setSelectionMode(kind);
        GraphicMask mask(kind);
        // The mask is filled against the cached graphic, which is dereferenced unchecked: the
        // layer must have been evaluated. The indices count that graphic's spans or points from 0.
        mask.maskForGraphic(*graphicOf(layer)).fromVector(indices);
        selection->setComponentSelection(SelectionSet(layer, mask), SelectionReplace);
        settle();
    }
    // Reads the selection back as a list of indices, the counterpart of selectComponents. Only
    // spans and points are counted properly here: a kind other than SpanComponent is listed up to
    // the number of points.
    std::vector<unsigned int> componentsOf(Layer* layer, Component kind)
    {
        const Graphic* g = graphicOf(layer);
        GraphicMask mask(core::selection()->retrieveComponentSelection(layer->renderNode(0), kind));
        const unsigned int count = kind == SpanComponent ? unsigned(g->spanCount) : unsigned(g->points.size());
        return mask.maskForGraphic(*g).toVector(count);
    }
};

// The corners form a ring 0-1-2-3-0. Growing from 0 takes 1 and, across the closing span, 3;
// growing again takes 2, the neighbour of both.
TEST_F(SelectionCommands, GrowingOnePointOfAClosedFourPointPathTakesItsNeighboursThenAll)
{
    openScene(true, 300, 200);
    Layer* layer = rectLayer({20, 20, 120, 80}, QStringLiteral("Square"));
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    // Guards the expected indices below: if the rectangle were built with more points, for
    // instance a repeated closing one, the neighbours of point 0 would be numbered differently.
    ASSERT_EQ(graphicOf(layer)->points.size(), 4u);
    selectComponents(layer, PointComponent, {0});
    ASSERT_EQ(componentsOf(layer, PointComponent), (std::vector<unsigned int> {0}));
    EXPECT_EQ(run(kGrow), Command::Acted);
    EXPECT_EQ(componentsOf(layer, PointComponent), (std::vector<unsigned int> {0, 1, 3}));
    EXPECT_EQ(run(kGrow), Command::Acted);
    EXPECT_EQ(componentsOf(layer, PointComponent), (std::vector<unsigned int> {0, 1, 2, 3}));
    EXPECT_EQ(run(kShrink), Command::Acted);
    EXPECT_EQ(componentsOf(layer, PointComponent), (std::vector<unsigned int> {0, 1, 2, 3}))
        << "a closed path with every point selected has no border to shrink";
}

// Shrinking drops a selected span that touches an unselected one. The end of an open path has
// nothing beyond it, so it does not count as a border.
TEST_F(SelectionCommands, ShrinkingSpansOfAnOpenPathKeepsTheFreeEnd)
{
    openScene(true, 300, 200);
    Layer* layer = graphicLayer(fiveSpans(), QStringLiteral("Zig-zag"));
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    ASSERT_EQ(graphicOf(layer)->spanCount, 5u);
    struct Case
    {
        std::vector<unsigned int> from;
        std::vector<unsigned int> shrunk;
    };
    // In {1, 2, 3} span 1 borders 0 and span 3 borders 4, so only 2 stays. In {0, 1, 2} only span
    // 2 has an unselected neighbour, 3; span 0 lies at the free end and stays.
    const Case cases[] = {{{1, 2, 3}, {2}}, {{0, 1, 2}, {0, 1}}};
    for (const Case& c : cases) {
        selectComponents(layer, SpanComponent, c.from);
        EXPECT_EQ(run(kShrink), Command::Acted);
        EXPECT_EQ(componentsOf(layer, SpanComponent), c.shrunk);
    }
    // Growing goes the other way: span 2 takes the spans on both sides of it, 1 and 3.
    selectComponents(layer, SpanComponent, {2});
    EXPECT_EQ(run(kGrow), Command::Acted);
    EXPECT_EQ(componentsOf(layer, SpanComponent), (std::vector<unsigned int> {1, 2, 3}));
}

TEST_F(SelectionCommands, OtherModesAndUnevaluatedLayersKeepTheirSelection)
{
    openScene(true, 300, 200);
    Layer* layer = graphicLayer(fiveSpans(), QStringLiteral("Zig-zag"));
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    selectComponents(layer, SegmentComponent, {0});
    // The whole selection set is compared, since componentsOf has no count for segments. Both
    // commands still answer Acted although they change nothing in this mode.
    const SelectionSet segments = core::selection()->currentSelection();
    EXPECT_EQ(run(kGrow), Command::Acted);
    EXPECT_EQ(run(kShrink), Command::Acted);
    EXPECT_EQ(core::selection()->currentSelection(), segments);
    EXPECT_EQ(core::selection()->selectionMode(), SegmentComponent);
}

TEST_F(SelectionCommands, ALayerNeverEvaluatedKeepsItsSelection)
{
    // Grown before the event loop ever turns, so before any evaluation.
    openScene(true, 300, 200);
    Layer* layer = graphicLayer(fiveSpans(), QStringLiteral("Zig-zag"));
    // The graphic is taken from the static node itself, because no cache holds one yet. For the
    // same reason selectComponents cannot be used here; it also settles, which could start an
    // evaluation.
    auto* content = static_cast<StaticVirudiNode*>(layer->renderNode(0));
    ASSERT_NE(command(kGrow), nullptr);
    const std::shared_ptr<const Graphic> held = content->graphic();
    SelectionManager* selection = core::selection();
    selection->setSelection(QList<Node*>({layer}), SelectionReplace);
    selection->setSelectionMode(SpanComponent);
    GraphicMask mask(SpanComponent);
    mask.maskForGraphic(*held).fromVector({2});
    selection->setComponentSelection(SelectionSet(layer, mask), SelectionReplace);
    // Checks the premise of the test: a cache may exist already, but it must hold nothing when the
    // command runs.
    NodeCache* cache = core::cacheManager()->cacheForNode(content, true, false);
    ASSERT_TRUE(!cache || cache->isEmpty()) << "the layer was evaluated already";
    // Executed directly and not with run(), which settles afterwards, so the selection is read
    // back before the layer can be evaluated.
    EXPECT_EQ(core::commands()->executeCommand(kGrow, {}), Command::Acted);
    GraphicMask now(selection->retrieveComponentSelection(content, SpanComponent));
    EXPECT_EQ(now.maskForGraphic(*held).toVector(5), (std::vector<unsigned int> {2}));
    // Once the event loop turns, the same scene does evaluate, so the empty cache above came from
    // the timing and not from the content.
    ASSERT_TRUE(evaluated());
}

// Edges 10.7, 5.2, 99.9 and 50.5 are cut to 10, 5, 99 and 50, which gives 89 by 45. Rounding would
// move the origin to 11 and the lower edge to 51.
TEST_F(SelectionCommands, LayerModeCropsToTheSelectionTruncatedTowardZero)
{
    openScene(true, 300, 200);
    Layer* layer = rectLayer({10.7, 5.2, 99.9, 50.5}, QStringLiteral("Frame"));
    Layer* other = rectLayer({150, 100, 200, 150}, QStringLiteral("Other"));
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    // The point lies inside Frame and outside Other, so the click selects Frame alone.
    pick({point_d(50, 30)});
    ASSERT_EQ(selected(), QList<Node*>({layer}));
    const bounds_d chosen = m_viewport->selectionLayer()->selectionBounds();
    ASSERT_DOUBLE_EQ(chosen.x1, 10.7);
    ASSERT_DOUBLE_EQ(chosen.y2, 50.5);
    // The layer that is not selected is followed, to show that the crop shifts the whole scene's
    // content and not just the selected layer.
    const point_d otherAt = other->position();
    EXPECT_EQ(run(kCrop), Command::Acted);
    EXPECT_EQ(m_scene->width(), 89);
    EXPECT_EQ(m_scene->height(), 45);
    // The content keeps its place over the cropped area.
    EXPECT_EQ(other->position(), point_d(otherAt.x - 10, otherAt.y - 5));

    // One undo step gives back the size and the layers' places, and redo
    // crops again.
    const int steps = undo()->index();
    undo()->undo();
    settle();
    EXPECT_EQ(m_scene->size(), size_d(300, 200));
    EXPECT_EQ(other->position(), otherAt);
    undo()->redo();
    settle();
    EXPECT_EQ(m_scene->size(), size_d(89, 45));
    EXPECT_EQ(other->position(), point_d(otherAt.x - 10, otherAt.y - 5));

    // Nothing selected: empty bounds leave the scene as it is, and make no
    // step.
    core::selection()->clearSelection();
    settle();
    EXPECT_EQ(run(kCrop), Command::Acted);
    EXPECT_EQ(m_scene->width(), 89);
    // The index was noted after the crop, and the undo and redo brought it back to the same value,
    // so an equal index means the empty crop added no step.
    EXPECT_EQ(undo()->index(), steps);
}

// The resize dialog's new size is one undo step too.
TEST_F(SelectionCommands, TheResizeDialogsSizeIsOneUndoStep)
{
    openScene(true, 300, 200);
    Layer* layer = rectLayer({20, 20, 60, 60}, QStringLiteral("A"));
    ASSERT_TRUE(evaluated());
    // Noted before the resize, so that the undo can be checked to restore the layer's place along
    // with the size.
    const point_d at = layer->position();
    SceneResizeDialog dialog(m_scene);
    dialog.show();
    dialog.widthBox()->setValue(120);
    dialog.heightBox()->setValue(90);
    QTest::mouseClick(dialog.acceptButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(m_scene->size(), size_d(120, 90));
    undo()->undo();
    settle();
    EXPECT_EQ(m_scene->size(), size_d(300, 200));
    EXPECT_EQ(layer->position(), at);
    EXPECT_EQ(layer->parentLayer(), nullptr);
    EXPECT_EQ(m_scene->rootLayers().size(), 1) << "the undo took the resize, not the layer";
    undo()->redo();
    settle();
    EXPECT_EQ(m_scene->size(), size_d(120, 90));
}

// Shares one crop in pixel mode between a raster and a vector scene; the tests then look at what
// it did to the scene.
class PixelCrop : public SelectionCommands
{
protected:
    // A scene of one layer with a pixel selection from (10, 20) to
    // (110, 220), cropped in pixel mode.
    void cropInPixelMode(bool vector)
    {
        // An ASSERT that fails in this helper returns from the helper only, and the calling test
        // goes on with its own checks.
        openScene(vector, 300, 300);
        if (vector)
            rectLayer({20, 20, 60, 60}, QStringLiteral("A"));
        else
            rasterLayer(40, 40, point_d(20, 20), QStringLiteral("A"));
        ASSERT_NE(viewport(), nullptr);
        ASSERT_TRUE(evaluated());
        // With no layer selected, the crop area can come only from the pixel selection.
        core::selection()->clearSelection();
        Color on;
        on.fromQColor(Qt::white);
        // The raster's size and position make the bounds: 10 + 100 = 110 and 20 + 200 = 220, with
        // the far edges exclusive.
        auto* mask = new Raster(100, 200, Gray8, on);
        mask->position = point_d(10, 20);
        m_scene->setPixelSelection(mask);
        ASSERT_TRUE(m_scene->hasPixelSelection());
        ASSERT_EQ(m_scene->pixelSelectionBounds(), bounds_i(10, 20, 110, 220));
        core::selection()->setSelectionMode(Component(64));
        settle();
        // A vector scene has no pixels to crop: nothing to act on.
        EXPECT_EQ(run(kCrop), vector ? Command::Stopped : Command::Acted);
    }
};

TEST_F(PixelCrop, ARasterSceneIsCroppedToItsPixelSelection)
{
    cropInPixelMode(false);
    EXPECT_EQ(m_scene->width(), 100);
    EXPECT_EQ(m_scene->height(), 200);
    // The helper does not return its layer, so it is fetched from the scene; value(0) gives null
    // for an empty list, which the next check catches.
    Layer* layer = m_scene->rootLayers().value(0);
    ASSERT_NE(layer, nullptr);
    const point_d cropped = layer->position();
    undo()->undo();
    settle();
    EXPECT_EQ(m_scene->size(), size_d(300, 300));
    // The crop moved the content by the selection's corner, (10, 20), so the place before it is
    // the cropped one plus that offset. The same pointer is read after the undo, which must
    // therefore keep the layer object.
    EXPECT_EQ(layer->position(), point_d(cropped.x + 10, cropped.y + 20));
}

TEST_F(PixelCrop, AVectorSceneIsLeftAsItIs)
{
    cropInPixelMode(true);
    EXPECT_EQ(m_scene->width(), 300);
    EXPECT_EQ(m_scene->height(), 300);
}

// The command is enabled by a node selection or by a pixel selection, whichever is there. The
// selection mode is not switched here, so the pixels alone make the difference.
TEST_F(SelectionCommands, APixelSelectionEnablesCropWhileNoNodeIsSelected)
{
    openScene(false, 300, 300);
    rasterLayer(40, 40, point_d(20, 20), QStringLiteral("A"));
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    Command* crop = command(kCrop);
    ASSERT_NE(crop, nullptr);
    // This mode ties the command to the node selection, which is why clearing that selection
    // disables it before any pixels are selected.
    EXPECT_EQ(crop->enableMode(), Command::SceneNodeSelection);
    core::selection()->clearSelection();
    settle();
    EXPECT_FALSE(crop->action()->isEnabled());
    Color on;
    on.fromQColor(Qt::white);
    auto* mask = new Raster(50, 50, Gray8, on);
    mask->position = point_d(5, 5);
    m_scene->setPixelSelection(mask);
    settle();
    EXPECT_TRUE(crop->action()->isEnabled());
    // The node selection's own state still counts with the pixel selection.
    crop->changeEnabledState(false);
    EXPECT_TRUE(crop->action()->isEnabled());
    // With the pixels gone, nothing overrides the node selection's state any more, and a further
    // false keeps the command disabled.
    m_scene->setPixelSelection(nullptr);
    settle();
    EXPECT_FALSE(crop->action()->isEnabled());
    crop->changeEnabledState(false);
    EXPECT_FALSE(crop->action()->isEnabled());
}

// In pixel mode the three commands change the pixels and leave the layer
// the pixels are taken from selected.
TEST_F(SelectionCommands, PixelModeCommandsKeepTheSelectedLayer)
{
    openScene(false, 300, 300);
    Layer* layer = rasterLayer(40, 40, point_d(20, 20), QStringLiteral("A"));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    struct Case {
        QByteArray id;
        bool selectsPixels;
        bounds_i bounds;
    };
    // The mask covers (5, 5) to (55, 55), touching no edge of the scene. Its inverse reaches all
    // four edges, so its bounds are the full 300 by 300, the same as for selecting everything.
    const Case cases[] = {
        {kInverse, true, bounds_i(0, 0, 300, 300)},
        {kSelectAll, true, bounds_i(0, 0, 300, 300)},
        {kDeselectAll, false, bounds_i()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        // Each case sets up the layer, the mask and the mode afresh, because the command before it
        // changed the pixel selection.
        core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
        Color on;
        on.fromQColor(Qt::white);
        auto* mask = new Raster(50, 50, Gray8, on);
        mask->position = point_d(5, 5);
        m_scene->setPixelSelection(mask);
        core::selection()->setSelectionMode(Component(64));
        settle();
        EXPECT_EQ(run(c.id), Command::Acted);
        settle();
        EXPECT_EQ(m_scene->hasPixelSelection(), c.selectsPixels);
        // After deselecting there are no pixels to measure, so the bounds are compared only where
        // a selection is expected.
        if (c.selectsPixels) {
            EXPECT_EQ(m_scene->pixelSelectionBounds(), c.bounds);
        }
        EXPECT_EQ(core::selection()->currentNodeSelection(), QList<Node*>({layer}));
    }
}

} // namespace selection_commands_test
} // namespace krel::test
