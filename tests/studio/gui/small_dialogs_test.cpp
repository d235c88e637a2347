// The pattern, scene-size, user-parameter and layers-to-graph dialogs as a
// user fills them in.

#include "studio/widgets/widget_fixture.h"

#include "kernel/raster/raster.h"
#include "studio/core/core.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/raster_scene.h"
#include "studio/document/selection_manager.h"
#include "studio/document/value_items.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/graph/layer.h"
#include "studio/graph/user_parameter_model.h"
#include "studio/gui/create_pattern_dialog.h"
#include "studio/gui/layers_to_graph_dialog.h"
#include "studio/gui/scene_resize_dialog.h"
#include "studio/gui/user_parameter_dialog.h"
#include "studio/nodes/instance_node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/value_types.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/widgets/button_group.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/palette_item.h"

#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTreeView>

namespace krel::test {
namespace small_dialogs_test {

// Evaluates to nothing, so the parameter dialog can be tried on a node without any rendering.
class PlainNode : public Node
{
public:
    PlainNode() : Node("krel.test.plain", 0) { init(); }
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
};

using SmallDialogsTest = WidgetTest;

// Types as a user would: the old text is selected so that it is replaced, each key passes the
// box's validator, and Tab leaves the field so that the value is committed. setValue() skips the
// validator and clamps instead, which is why several tests try both ways.
static void typeInto(QSpinBox* box, const QString& text)
{
    box->setFocus();
    lineEditOf(box)->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

// Looks at direct children only, not into subfolders or palettes. The argument has to be a
// FolderItem, as the cast's result is used straight away.
static QList<PatternItem*> patternsIn(LibraryItem* folder)
{
    QList<PatternItem*> found;
    for (LibraryItem* child : dynamic_cast<FolderItem*>(folder)->children())
        if (auto* pattern = dynamic_cast<PatternItem*>(child))
            found.append(pattern);
    return found;
}

TEST_F(SmallDialogsTest, APatternLeftAloneKeepsTheRasterSizeInTheRootFolder)
{
    openGraph({});
    Raster raster(64, 64, RGBA8, Color(1, 0, 0, 0, 1));
    QPointer<CreatePatternDialog> dialog = show(new CreatePatternDialog(&raster), QSize(400, 200));
    EXPECT_EQ(dialog->nameEdit()->text(), QStringLiteral("Untitled"));
    EXPECT_EQ(dialog->widthBox()->maximum(), 64);
    EXPECT_EQ(dialog->heightBox()->maximum(), 64);
    // Typing past the raster's size is refused: "500" stops at "50".
    typeInto(dialog->widthBox(), QStringLiteral("500"));
    EXPECT_EQ(dialog->widthBox()->value(), 50);
    // Set from code, the same 500 is clamped to the maximum of 64 instead of being cut short digit
    // by digit. It also puts the width back to the raster's size for the check on the stored
    // pattern.
    dialog->widthBox()->setValue(500);
    EXPECT_EQ(dialog->widthBox()->value(), 64);
    LibraryItem* root = Project::current()->library()->rootFolder();
    EXPECT_EQ(dialog->targetFolder(), root);
    EXPECT_EQ(dialog->paletteButton()->text(), root->name());
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    settle();
    // The dialog deletes itself after accepting, but only once events have run; hence settle()
    // before the QPointer is checked.
    EXPECT_TRUE(dialog.isNull());
    const QList<PatternItem*> patterns = patternsIn(root);
    ASSERT_EQ(patterns.size(), 1);
    EXPECT_EQ(patterns.first()->name(), QStringLiteral("Untitled"));
    EXPECT_EQ(patterns.first()->pattern().raster().width(), 64u);
    EXPECT_EQ(patterns.first()->pattern().raster().height(), 64u);
}

// A name erased before Accept gives the default one: the library shows
// items by name and refuses to rename one to nothing.
TEST_F(SmallDialogsTest, AnErasedPatternNameGivesTheDefaultName)
{
    openGraph({});
    Raster raster(8, 8, RGBA8, Color(1, 0, 0, 0, 1));
    QPointer<CreatePatternDialog> dialog = show(new CreatePatternDialog(&raster), QSize(400, 200));
    dialog->nameEdit()->clear();
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    settle();
    const QList<PatternItem*> patterns = patternsIn(Project::current()->library()->rootFolder());
    ASSERT_EQ(patterns.size(), 1);
    EXPECT_EQ(patterns.first()->name(), QStringLiteral("Untitled"));
}

// No graph is opened here, so there is no project and no folder for a pattern to go to.
TEST_F(SmallDialogsTest, WithoutAProjectThePatternDialogCannotAccept)
{
    Raster raster(8, 8, RGBA8, Color(1, 0, 0, 0, 1));
    QPointer<CreatePatternDialog> dialog = show(new CreatePatternDialog(&raster), QSize(400, 200));
    EXPECT_EQ(dialog->targetFolder(), nullptr);
    EXPECT_FALSE(dialog->acceptButton()->isEnabled());
    // Called directly, since a click would stop at the disabled button. The slot must refuse by
    // itself and leave the dialog open and alive.
    dialog->acceptSlot();
    settle();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SmallDialogsTest, APickedPaletteDeletedMeanwhileSendsThePatternToTheRoot)
{
    openGraph({});
    Library* library = Project::current()->library();
    auto* palette = new PaletteItem();
    palette->setName(QStringLiteral("Warm"));
    library->addItem(palette, library->rootFolder());
    Raster raster(16, 8, RGBA8, Color(0, 1, 0, 0, 1));
    QPointer<CreatePatternDialog> dialog = show(new CreatePatternDialog(&raster), QSize(400, 200));
    dialog->picked(palette);
    EXPECT_EQ(dialog->paletteButton()->text(), QStringLiteral("Warm"));
    // The palette goes away while it is the chosen target. The dialog must not keep using the old
    // pointer: targetFolder() falls back to the root folder, and the pattern is filed there on
    // Accept.
    library->rootFolder()->deleteChild(palette);
    EXPECT_EQ(dialog->targetFolder(), library->rootFolder());
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(patternsIn(library->rootFolder()).size(), 1);
}

TEST_F(SmallDialogsTest, ResizeBoxesClampAndApplyOnAccept)
{
    RasterScene scene;
    scene.initGraph(120, 80, RGBA8);
    auto* dialog = show(new SceneResizeDialog(&scene), QSize(220, 160));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->widthBox()->value(), 120);
    EXPECT_EQ(dialog->widthBox()->maximum(), 16000);
    // The box takes 9999 and refuses the fifth digit, because 99999 is over 16000. Setting the
    // number from code clamps it to 16000 instead.
    typeInto(dialog->widthBox(), QStringLiteral("99999"));
    EXPECT_EQ(dialog->widthBox()->value(), 9999);
    dialog->widthBox()->setValue(99999);
    EXPECT_EQ(dialog->widthBox()->value(), 16000);
    typeInto(dialog->heightBox(), QStringLiteral("0"));
    EXPECT_EQ(dialog->heightBox()->minimum(), 1);
    // The lower end is clamped as well: -5 becomes 1, so a scene cannot be given an empty side.
    dialog->heightBox()->setValue(-5);
    EXPECT_EQ(dialog->heightBox()->value(), 1);
    typeInto(dialog->heightBox(), QStringLiteral("300"));
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    // Both boxes are applied together on Accept: the clamped 16000 and the typed 300.
    EXPECT_EQ(scene.size(), size_d(16000, 300));
    EXPECT_FALSE(dialog->isVisible());

    // With no scene there is nothing to resize, but Accept must still close the dialog.
    SceneResizeDialog orphan(nullptr);
    orphan.show();
    QTest::mouseClick(orphan.acceptButton(), Qt::LeftButton);
    EXPECT_FALSE(orphan.isVisible());
}

// The scene is destroyed while the dialog is open with a changed width. Accept has to notice that
// its scene is gone and close without touching it.
TEST_F(SmallDialogsTest, AResizeDialogWhoseSceneWentAppliesNothing)
{
    auto scene = std::make_unique<RasterScene>();
    scene->initGraph(120, 80, RGBA8);
    auto* dialog = show(new SceneResizeDialog(scene.get()), QSize(220, 160));
    dialog->widthBox()->setValue(300);
    scene.reset();
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SmallDialogsTest, TheUserParameterAddMenuListsTypesWithAnEditor)
{
    auto* node = new PlainNode;
    openGraph({node});
    auto* dialog = show(new UserParameterDialog(node), QSize(600, 500));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("User Parameters"));
    EXPECT_FALSE(dialog->removeButton()->isEnabled());
    ParameterFactory* factory = ParameterFactory::current();
    QStringList expected;
    // The expected names are gathered in the factory's own order, leaving out types without an
    // editor. The lists are compared as a whole, so the menu must keep that order too.
    for (DataType type : factory->dataTypes()) {
        if (factory->typeHasEditor(type))
            expected << ParameterFactory::nameForType(type);
    }
    ASSERT_FALSE(expected.isEmpty());
    QMenu menu;
    dialog->fillAddMenu(&menu);
    QStringList listed;
    for (QAction* action : menu.actions()) {
        listed << action->text();
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    EXPECT_EQ(listed, expected);
    // Each action carries its data type as an integer, which is the form addParameterOfType()
    // takes.
    dialog->addParameterOfType(menu.actions().first()->data().toInt());
    ASSERT_EQ(node->userParameterCount(), 1);

    // Selecting the row shows its editor; removing it empties the panel.
    const QModelIndex row = dialog->model()->index(0, 0);
    dialog->view()->setCurrentIndex(row);
    EXPECT_TRUE(dialog->removeButton()->isEnabled());
    EXPECT_FALSE(dialog->editorPanel()->findChildren<QWidget*>().isEmpty());
    // In Qt the current index and the selection are separate things, so the whole row is selected
    // explicitly before Remove is clicked.
    dialog->view()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::mouseClick(dialog->removeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(node->userParameterCount(), 0);
    EXPECT_FALSE(dialog->removeButton()->isEnabled());
    EXPECT_TRUE(dialog->editorPanel()->findChildren<QWidget*>().isEmpty());
}

TEST_F(SmallDialogsTest, ARowWithoutAParameterDisablesRemoveAndEmptiesTheEditor)
{
    auto* node = new PlainNode;
    openGraph({node});
    auto* dialog = show(new UserParameterDialog(node), QSize(600, 500));
    // Called directly with two invalid indexes, the state a view is in when its current row has
    // gone.
    dialog->currentChanged(QModelIndex(), QModelIndex());
    EXPECT_FALSE(dialog->removeButton()->isEnabled());
    EXPECT_TRUE(dialog->editorPanel()->findChildren<QWidget*>().isEmpty());
    // Without a node there is nothing to add a parameter to, so Add is off from the start.
    UserParameterDialog empty(nullptr);
    EXPECT_FALSE(empty.addButton()->isEnabled());
}

// Layer bounds without evaluating: the trim reads them from here.
class FixedBoundsDialog : public LayersToGraphDialog
{
public:
    FixedBoundsDialog(const QList<Layer*>& layers, bounds_d bounds) : LayersToGraphDialog(layers), m_bounds(bounds) {}

protected:
    // The same bounds are given for any layer asked about, so a test knows the trimmed size and
    // origin beforehand. Default-constructed bounds serve as the invalid case.
    bounds_d layerBounds(Layer*) const override { return m_bounds; }

private:
    bounds_d m_bounds;
};

class LayersToGraphTest : public WidgetTest
{
protected:
    // A raster scene opened for editing, as the command sees it: the
    // instance goes into the active scene, on a layer of its own.
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The dialog remembers its choices under this group, so clearing it makes each test start
        // as a first use.
        QSettings().remove(QStringLiteral("layers-to-graph"));
        registerValueTypes();
        auto* project = new Project(false);
        core().openProject(project);
        scene = new RasterScene;
        scene->initGraph(200, 100, RGBA8);
        scene->setName(QStringLiteral("Source"));
        auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, project->library()->rootFolder());
        item->edit();
        layer = scene->createLayer(nullptr);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use layer
        // without checking it again.
        ASSERT_NE(layer, nullptr);
        // The position differs from the trim origin (10, 20) used below, so a missing or doubled
        // shift would show in the results.
        layer->setPosition(point_d(30, 40));
    }

    RasterScene* scene = nullptr;
    Layer* layer = nullptr;
};

TEST_F(LayersToGraphTest, FirstUseOffersAnEmbeddedRasterWithoutToggles)
{
    QPointer<LayersToGraphDialog> dialog = show(new LayersToGraphDialog({layer}), QSize(300, 200));
    EXPECT_EQ(dialog->typeGroup()->currentIndex(), 0);
    EXPECT_FALSE(dialog->trimButton()->isChecked());
    EXPECT_FALSE(dialog->libraryButton()->isChecked());
    EXPECT_EQ(dialog->nameEdit()->text(), QStringLiteral("Embedded"));
    // The toggle is changed and then cancelled: the choice must not reach the settings, as the
    // last check shows by the key's absence.
    dialog->trimButton()->click();
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("layers-to-graph/trim")));
}

TEST_F(LayersToGraphTest, TrimmingMakesASceneOfTheBoundsAndPlacesTheInstance)
{
    QPointer<LayersToGraphDialog> dialog = show(new FixedBoundsDialog({layer}, bounds_d(10, 20, 110, 70)), QSize(300, 200));
    dialog->trimButton()->click();
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    // Accepting only schedules the dialog's deletion. Until settle() runs it can still be asked
    // for the scene and the instance it made, so those checks have to come first.
    ASSERT_FALSE(dialog.isNull());
    Scene* made = dialog->createdScene();
    auto* instance = dynamic_cast<InstanceNode*>(dialog->instance());
    ASSERT_NE(made, nullptr);
    ASSERT_NE(instance, nullptr);
    // The size is that of the bounds: 110 - 10 = 100 wide and 70 - 20 = 50 high.
    EXPECT_EQ(made->size(), size_d(100, 50));
    EXPECT_EQ(made->name(), QStringLiteral("Embedded"));
    EXPECT_TRUE(instance->isContained());
    EXPECT_EQ(instance->containedNode(), made);
    // The moved layer is the new scene's root layer, shifted by the origin.
    ASSERT_EQ(made->rootLayers().size(), 1);
    // The layer stood at (30, 40); less the origin (10, 20) that leaves (20, 20).
    EXPECT_EQ(made->rootLayers().first()->position(), point_d(20, 20));
    ASSERT_NE(instance->layer(), nullptr);
    // The instance's layer sits at the trim origin, which makes up for the shift inside: (10, 20)
    // plus (20, 20) is (30, 40) again, so the picture does not move in the outer scene.
    EXPECT_EQ(instance->layer()->position(), point_d(10, 20));
    EXPECT_EQ(core::selection()->currentNodeSelection(), QList<Node*>{instance});
    settle();
    EXPECT_TRUE(dialog.isNull());
    QSettings settings;
    // Accept stores the choices for the next use, including those left at their defaults.
    EXPECT_TRUE(settings.value(QStringLiteral("layers-to-graph/trim")).toBool());
    EXPECT_FALSE(settings.value(QStringLiteral("layers-to-graph/library")).toBool());
    EXPECT_EQ(settings.value(QStringLiteral("layers-to-graph/mode")).toInt(), 0);
}

TEST_F(LayersToGraphTest, AddToLibraryMakesOneRootItemAndNoContainedNode)
{
    Library* library = Project::current()->library();
    // Counted beforehand because SetUp has already put the source scene's item into the root
    // folder.
    const int before = dynamic_cast<FolderItem*>(library->rootFolder())->children().size();
    QPointer<LayersToGraphDialog> dialog = show(new FixedBoundsDialog({layer}, bounds_d()), QSize(300, 200));
    dialog->libraryButton()->click();
    dialog->trimButton()->click();
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    ASSERT_FALSE(dialog.isNull());
    auto* instance = dynamic_cast<InstanceNode*>(dialog->instance());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(dynamic_cast<FolderItem*>(library->rootFolder())->children().size(), before + 1);
    EXPECT_FALSE(instance->isContained());
    // The instance reaches the scene through an address in its link parameter here, instead of
    // holding the scene as its contained node.
    EXPECT_FALSE(instance->parameterValue(InstanceNode::LinkParameter).value<GraphAddress>().isEmpty());
    // No valid bounds: the full scene at the origin.
    EXPECT_EQ(dialog->createdScene()->size(), size_d(200, 100));
    ASSERT_EQ(dialog->createdScene()->rootLayers().size(), 1);
    // With the origin at (0, 0) nothing is subtracted, so the layer keeps (30, 40) although
    // trimming was on.
    EXPECT_EQ(dialog->createdScene()->rootLayers().first()->position(), point_d(30, 40));
}

TEST_F(LayersToGraphTest, AnErasedNameGivesTheDefaultName)
{
    // The library option is on here, so the new scene also becomes a library item, for which an
    // empty name would not do.
    QPointer<LayersToGraphDialog> dialog = show(new FixedBoundsDialog({layer}, bounds_d()), QSize(300, 200));
    dialog->libraryButton()->click();
    dialog->nameEdit()->clear();
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    ASSERT_FALSE(dialog.isNull());
    ASSERT_NE(dialog->createdScene(), nullptr);
    EXPECT_EQ(dialog->createdScene()->name(), QStringLiteral("Embedded"));
}

// The move is one step: undo gives the layers back to their scene and takes
// the instance away, redo moves them again. Undoing only the instance would
// leave the layers inside the scene the instance took with it.
TEST_F(LayersToGraphTest, UndoGivesTheMovedLayersBackAndRedoMovesThemAgain)
{
    // The layer is found by name from here on. Moving, undoing and redoing need not keep the same
    // object, so the fixture's pointer is not used again.
    layer->setName(QStringLiteral("Moved"));
    auto rootNames = [this] {
        QStringList names;
        for (Layer* root : scene->rootLayers())
            names << root->name();
        return names;
    };
    const int before = undoSize();
    QPointer<LayersToGraphDialog> dialog = show(new FixedBoundsDialog({layer}, bounds_d(10, 20, 110, 70)), QSize(300, 200));
    dialog->trimButton()->click();
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    settle();
    ASSERT_FALSE(rootNames().contains(QStringLiteral("Moved")));
    // The single root layer left is the one made for the instance.
    ASSERT_EQ(scene->rootLayers().size(), 1);
    // Creating the scene, moving the layers and inserting the instance must add up to one entry;
    // with more, a single undo would stop halfway.
    EXPECT_EQ(undoSize(), before + 1);

    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(rootNames(), QStringList {QStringLiteral("Moved")});
    // All of the scene's nodes are searched, so an instance left behind without a layer would be
    // found as well.
    for (Node* node : scene->nodes())
        EXPECT_EQ(dynamic_cast<InstanceNode*>(node), nullptr) << "the instance is gone";

    UndoManager::current()->redo();
    settle();
    EXPECT_FALSE(rootNames().contains(QStringLiteral("Moved")));
    ASSERT_EQ(scene->rootLayers().size(), 1);
    // Fetched anew through the scene after the redo, since the dialog that knew the first instance
    // is gone by now.
    auto* instance = dynamic_cast<InstanceNode*>(scene->rootLayers().first()->renderNode(0));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(scene->rootLayers().first()->position(), point_d(10, 20));
    auto* inner = dynamic_cast<Scene*>(instance->containedNode());
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->rootLayers().size(), 1);
    EXPECT_EQ(inner->rootLayers().first()->name(), QStringLiteral("Moved"));
}

} // namespace small_dialogs_test
} // namespace krel::test
