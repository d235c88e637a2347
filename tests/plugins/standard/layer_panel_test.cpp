// The layer panel as a person uses it: clicks on the lock, visibility and
// name cells, the rows following the application's selection, the bolt
// cell with its menu and tool tips, the Delete key, renaming in place and
// the panel following the active graph.

#include "layer_panel_fixture.h"

#include "plugins/standard/panels/bolt_menu.h"
#include "studio/core/core.h"

#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/commands/graph_utils.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/krel_line_edit.h"
#include "support/event_loop.h"

#include <QHelpEvent>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

namespace krel::test {
using namespace krel::standard;
namespace layer_panel_test {

class LayerPanelUse : public LayerPanelTest
{
protected:
    // A scene with one layer "A" in the shown panel, and the name editor a
    // double-click on its row opens; null when none opens.
    KrelLineEdit* nameEditorOfANewLayer(Layer** made)
    {
        openScene();
        *made = layer(QStringLiteral("A"));
        showPanel();
        doubleClickCell(*made, 0);
        return tree()->findChild<KrelLineEdit*>();
    }
    // Answers the next pop-up menu once it shows: `answer` gets the menu
    // and the entries it lists, and must close it.
    void answerMenu(std::function<void(QMenu*)> answer)
    {
        m_polls = 0;
        m_menuOpened = false;
        m_answer = std::move(answer);
        QTimer::singleShot(10, this->m_receiver.get(), [this] { pollMenu(); });
    }
    void pollMenu()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (++m_polls < 200)
                QTimer::singleShot(10, m_receiver.get(), [this] { pollMenu(); });
            return;
        }
        m_menuOpened = true;
        m_answer(menu);
    }
    static QStringList entries(const QMenu* menu)
    {
        QStringList list;
        for (QAction* action : menu->actions())
            list << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        return list;
    }
    // Walks the open bolt menu with the keyboard: into "Create Bolt" and
    // onto the first kind.
    static void chooseFirstKind(QMenu* menu)
    {
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Right);
        auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (sub && sub != menu)
            QTest::keyClick(sub, Qt::Key_Return);
        else
            menu->close();
    }
    QPoint boltSpot(Layer* l, int i) const
    {
        const QRect r = cell(l, boltColumn());
        return QPoint(r.left() + i * r.height() + r.height() / 2, r.center().y());
    }
    Bolt* attachBolt(Layer* l, const QString& name)
    {
        registerBoltKind();
        const QList<Bolt*> made = GraphUtils::addBoltToScene(PanelBoltKind, {l});
        if (made.isEmpty())
            return nullptr;
        made.first()->setName(name);
        return made.first();
    }
    void pressEmptySpace()
    {
        QWidget* vp = tree()->viewport();
        const QPoint p(vp->width() / 3, vp->height() - 5);
        QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, p);
        settle();
    }

    int m_polls = 0;
    bool m_menuOpened = false;
    std::function<void(QMenu*)> m_answer;
    // Polls stop with the test.
    std::unique_ptr<QObject> m_receiver = std::make_unique<QObject>();
};

TEST_F(LayerPanelUse, VisibilityCellsCycleAndControlSetsTheWholeFamily)
{
    openScene();
    Layer* group = layer(QStringLiteral("Group"));
    Layer* inner = layer(QStringLiteral("Inner"), group);
    Layer* deeper = layer(QStringLiteral("Deeper"), inner);
    Layer* single = layer(QStringLiteral("Single"));
    showPanel();
    tree()->expandAll();
    settle();
    const int steps = undo()->index();

    const QList<Layer::LayerVisibility> cycle {Layer::Never, Layer::Always, Layer::Parent};
    for (Layer::LayerVisibility expected : cycle) {
        clickCell(single, visibilityColumn());
        EXPECT_EQ(single->visibilty(), expected);
        EXPECT_EQ(model()->indexForLayer(single).siblingAtColumn(visibilityColumn()).data().toInt(), int(expected));
    }
    doubleClickCell(single, visibilityColumn());
    EXPECT_EQ(single->visibilty(), Layer::Always);
    // The model opens no undo step for these edits.
    EXPECT_EQ(undo()->index(), steps);

    // Control with or without Shift: the group's new value everywhere below.
    inner->setVisibility(Layer::Always);
    clickCell(group, visibilityColumn(), Qt::ControlModifier);
    for (Layer* l : {group, inner, deeper})
        EXPECT_EQ(l->visibilty(), Layer::Never) << l->name().toStdString();
    clickCell(group, visibilityColumn(), Qt::ControlModifier | Qt::ShiftModifier);
    for (Layer* l : {group, inner, deeper})
        EXPECT_EQ(l->visibilty(), Layer::Always) << l->name().toStdString();
    EXPECT_EQ(single->visibilty(), Layer::Always);
}

TEST_F(LayerPanelUse, LockCellsInvertAndControlLocksTheSubTree)
{
    openScene();
    Layer* group = layer(QStringLiteral("Group"));
    Layer* inner = layer(QStringLiteral("Inner"), group);
    Layer* deeper = layer(QStringLiteral("Deeper"), inner);
    showPanel();
    tree()->expandAll();
    settle();

    clickCell(inner, lockColumn());
    EXPECT_TRUE(inner->isLocked());
    EXPECT_FALSE(group->isLocked());
    clickCell(inner, lockColumn());
    EXPECT_FALSE(inner->isLocked());

    // Control: every layer of the sub-tree takes the inverse of the clicked
    // one's state.
    deeper->setIsLocked(true);
    clickCell(group, lockColumn(), Qt::ControlModifier);
    for (Layer* l : {group, inner, deeper})
        EXPECT_TRUE(l->isLocked()) << l->name().toStdString();
    clickCell(group, lockColumn(), Qt::ControlModifier);
    for (Layer* l : {group, inner, deeper})
        EXPECT_FALSE(l->isLocked()) << l->name().toStdString();

    // Control-Shift: each layer inverts its own state.
    inner->setIsLocked(true);
    clickCell(group, lockColumn(), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(group->isLocked());
    EXPECT_FALSE(inner->isLocked());
    EXPECT_TRUE(deeper->isLocked());
    EXPECT_TRUE(model()->indexForLayer(group).siblingAtColumn(lockColumn()).data().toBool());
}

TEST_F(LayerPanelUse, RowsMirrorTheSelectionAndParentsShowTheirOutline)
{
    openScene();
    Layer* group = layer(QStringLiteral("Group"));
    Layer* inner = layer(QStringLiteral("Inner"), group);
    Layer* drawn = drawnLayer(QStringLiteral("Drawn"), inner);
    Layer* other = layer(QStringLiteral("Other"));
    showPanel();
    tree()->expandAll();
    settle();

    auto* names = qobject_cast<ChildSelectDelegate*>(tree()->itemDelegateForColumn(0));
    ASSERT_NE(names, nullptr);
    core::selection()->setSelection(static_cast<Node*>(drawn->renderNode(0)), SelectionReplace);
    settle();
    EXPECT_TRUE(rowSelected(drawn));
    EXPECT_FALSE(rowSelected(inner));
    EXPECT_EQ(tree()->anchor(), model()->indexForLayer(drawn));
    EXPECT_TRUE(names->childrenSelected(model()->indexForLayer(group)));
    EXPECT_TRUE(names->childrenSelected(model()->indexForLayer(inner)));
    EXPECT_FALSE(names->childrenSelected(model()->indexForLayer(other)));

    // The outline: two pixels of the highlight colour inside the name cell
    // of each ancestor, none on an unrelated row.
    const QColor highlight = tree()->palette().color(QPalette::Active, QPalette::Highlight);
    auto outlined = [&](Layer* l) {
        const QImage shot = tree()->viewport()->grab().toImage();
        const QRect r = cell(l, 0);
        return QColor(shot.pixel(r.center().x(), r.top() + 1)) == highlight
            && QColor(shot.pixel(r.center().x(), r.bottom() - 1)) == highlight;
    };
    EXPECT_TRUE(outlined(group));
    EXPECT_TRUE(outlined(inner));
    EXPECT_FALSE(outlined(other));

    core::selection()->clearSelection();
    settle();
    EXPECT_FALSE(rowSelected(drawn));
    EXPECT_FALSE(names->childrenSelected(model()->indexForLayer(group)));
    EXPECT_FALSE(outlined(group));
}

// A layer made for a node that draws nothing (a parameter node, as the
// node menu gives one a layer of its own): selecting the node lights its
// layer's row, and selecting another layer puts that row out again.
TEST_F(LayerPanelUse, TheRowOfALayersParameterNodeFollowsThatNodesSelection)
{
    openScene();
    Layer* calc = layer(QStringLiteral("Calc"));
    auto* parameterNode = new Node(QByteArrayLiteral("krel.test.parameter_node"), 0);
    parameterNode->init();
    m_scene->insertNode(parameterNode);
    parameterNode->setLayer(calc);
    Layer* other = drawnLayer(QStringLiteral("Other"));
    showPanel();
    ASSERT_EQ(parameterNode->layer(), calc);

    core::selection()->setSelection(parameterNode, SelectionReplace);
    settle();
    EXPECT_TRUE(rowSelected(calc));
    EXPECT_FALSE(rowSelected(other));

    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, cell(other, 0).center());
    settle();
    ASSERT_EQ(core::selection()->currentNodeSelection(), QList<Node*>{other});
    EXPECT_TRUE(rowSelected(other));
    EXPECT_FALSE(rowSelected(calc)) << "the row of the node no longer selected went out";

    // The layer and its node selected together, the node alone goes: the
    // layer, still selected, keeps its row.
    core::selection()->setSelection(QList<Node*>{calc, parameterNode}, SelectionReplace);
    settle();
    core::selection()->setSelection(parameterNode, SelectionToggle);
    settle();
    ASSERT_EQ(core::selection()->currentNodeSelection(), QList<Node*>{calc});
    EXPECT_TRUE(rowSelected(calc));
}

TEST_F(LayerPanelUse, SelectedRowsStayLitWhenUndoAndRedoMoveTheirLayers)
{
    openScene();
    Layer* a = layer(QStringLiteral("A"));
    Layer* b = layer(QStringLiteral("B"));
    showPanel();
    core::selection()->setSelection(static_cast<Node*>(a), SelectionReplace);
    settle();
    ASSERT_TRUE(rowSelected(a));

    // A dropped onto B's row becomes B's child.
    std::unique_ptr<QMimeData> data(model()->mimeData({model()->indexForLayer(a)}));
    ASSERT_TRUE(model()->dropMimeData(data.get(), Qt::MoveAction, -1, 0, model()->indexForLayer(b)));
    settle();
    ASSERT_EQ(a->parentLayer(), b);
    EXPECT_TRUE(rowSelected(a));

    undo()->undo();
    settle();
    ASSERT_EQ(a->parentLayer(), nullptr);
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(rowSelected(a));

    undo()->redo();
    settle();
    ASSERT_EQ(a->parentLayer(), b);
    EXPECT_TRUE(rowSelected(a));
}

TEST_F(LayerPanelUse, PressesOnNamesChangeTheApplicationsSelection)
{
    Scene* scene = openScene();
    Layer* a = layer(QStringLiteral("A"));
    Layer* b = drawnLayer(QStringLiteral("B"));
    Layer* c = layer(QStringLiteral("C"));
    Layer* d = layer(QStringLiteral("D"));
    Layer* child = layer(QStringLiteral("Child"), d);
    showPanel();
    tree()->expandAll();
    settle();

    clickCell(a, 0);
    EXPECT_EQ(selected(), QList<Node*>({a}));
    EXPECT_TRUE(rowSelected(a));
    clickCell(c, 0, Qt::ShiftModifier);
    EXPECT_EQ(selected().size(), 3);
    for (Layer* l : {a, b, c})
        EXPECT_TRUE(l->isSelected()) << l->name().toStdString();
    // A press on a row already selected keeps the others, so that a drag
    // would carry them all; the release of a plain click narrows the
    // selection to that row.
    pressCell(b, 0);
    EXPECT_EQ(selected().size(), 3);
    releaseCell(b, 0);
    EXPECT_EQ(selected(), QList<Node*>({b}));
    EXPECT_TRUE(rowSelected(b));
    EXPECT_FALSE(rowSelected(a));
    EXPECT_FALSE(rowSelected(c));
    // Control extends again.
    clickCell(a, 0);
    clickCell(c, 0, Qt::ShiftModifier);
    EXPECT_EQ(selected().size(), 3);
    // Control toggles one row.
    clickCell(b, 0, Qt::ControlModifier);
    EXPECT_FALSE(b->isSelected());
    EXPECT_FALSE(rowSelected(b));
    // Shift under another parent than the anchor does nothing.
    clickCell(a, 0);
    const QList<Node*> before = selected();
    clickCell(child, 0, Qt::ShiftModifier);
    EXPECT_EQ(selected(), before);
    // Alt takes the layer's render node.
    clickCell(b, 0, Qt::AltModifier);
    EXPECT_EQ(selected(), QList<Node*>({b->renderNode(0)}));
    EXPECT_TRUE(rowSelected(b));
    // Alt on a layer without a render node takes the layer.
    clickCell(c, 0, Qt::AltModifier);
    EXPECT_EQ(selected(), QList<Node*>({c}));
    // A press below the rows takes the scene.
    pressEmptySpace();
    EXPECT_EQ(selected(), QList<Node*>({scene}));
    EXPECT_FALSE(rowSelected(c));
}

// Selections of many layers made in one request (as Select All makes
// them), in any order, with runs, gaps, children of a group and render
// nodes standing for their layers: the marked rows are exactly the chosen
// ones after every change, and a plain click still finds its anchor.
TEST_F(LayerPanelUse, RowsFollowSelectionsOfManyLayersMadeAtOnce)
{
    openScene();
    QList<Layer*> layers;
    for (int i = 0; i < 40; ++i)
        layers.append(i % 10 == 0 ? drawnLayer(QStringLiteral("L%1").arg(i)) : layer(QStringLiteral("L%1").arg(i)));
    Layer* group = layers.at(7);
    for (int i = 0; i < 12; ++i)
        layers.append(layer(QStringLiteral("C%1").arg(i), group));
    showPanel();
    tree()->expandAll();
    settle();

    // A layer drawn through a render node is chosen through it.
    auto nodeOf = [](Layer* l) { return l->renderNode(0) ? static_cast<Node*>(l->renderNode(0)) : static_cast<Node*>(l); };
    std::mt19937 random(11);
    const SelectionMode modes[] = {SelectionReplace, SelectionAdd, SelectionRemove, SelectionToggle};
    for (int round = 0; round < 40; ++round) {
        QList<Node*> pick;
        const unsigned int share = 1 + random() % 4;
        for (Layer* l : layers)
            if (random() % share == 0)
                pick.append(nodeOf(l));
        std::shuffle(pick.begin(), pick.end(), random);
        core::selection()->setSelection(pick, modes[round == 0 ? 0 : random() % 4]);
        settle();
        for (Layer* l : layers)
            ASSERT_EQ(rowSelected(l), nodeOf(l)->isSelected()) << "round " << round << ", " << l->name().toStdString();
    }
    // A row newly selected becomes the anchor a Shift click extends from.
    core::selection()->clearSelection();
    core::selection()->setSelection(QList<Node*>({layers.at(3)}), SelectionReplace);
    settle();
    EXPECT_EQ(tree()->anchor(), model()->indexForLayer(layers.at(3)));
    clickCell(layers.at(5), 0, Qt::ShiftModifier);
    EXPECT_EQ(selected().size(), 3);
    for (int i = 0; i < layers.size(); ++i)
        EXPECT_EQ(rowSelected(layers.at(i)), i >= 3 && i <= 5) << i;
}

// A plain click on one row of a multiple selection selects that row alone,
// whichever way the selection was made; Control and Shift clicks extend it.
TEST_F(LayerPanelUse, APlainClickNarrowsAMultipleSelectionToItsRow)
{
    openScene();
    Layer* a = layer(QStringLiteral("A"));
    Layer* b = drawnLayer(QStringLiteral("B"));
    Layer* c = layer(QStringLiteral("C"));
    showPanel();
    settle();

    clickCell(a, 0);
    clickCell(c, 0, Qt::ControlModifier);
    EXPECT_EQ(selected().size(), 2);
    clickCell(c, 0);
    EXPECT_EQ(selected(), QList<Node*>({c}));

    core::selection()->setSelection(QList<Node*>({a, b, c}), SelectionReplace);
    settle();
    clickCell(a, 0);
    EXPECT_EQ(selected(), QList<Node*>({a}));
    EXPECT_FALSE(rowSelected(b) || rowSelected(c));

    // Released over another row, the press was no click on its row.
    clickCell(b, 0, Qt::ShiftModifier);
    clickCell(c, 0, Qt::ShiftModifier);
    ASSERT_EQ(selected().size(), 3);
    pressCell(a, 0);
    releaseCell(c, 0);
    EXPECT_EQ(selected().size(), 3);
}

TEST_F(LayerPanelUse, ANameIsEditedInPlaceByDoubleClick)
{
    Layer* a = nullptr;
    KrelLineEdit* editor = nameEditorOfANewLayer(&a);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("A"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(a->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(model()->indexForLayer(a).data().toString(), QStringLiteral("Renamed"));
}

TEST_F(LayerPanelUse, AnEmptiedNameEditorLeavesTheNameAsItWas)
{
    Layer* a = nullptr;
    KrelLineEdit* editor = nameEditorOfANewLayer(&a);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    ASSERT_TRUE(editor->text().isEmpty());
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(a->name(), QStringLiteral("A"));
    EXPECT_EQ(model()->indexForLayer(a).data().toString(), QStringLiteral("A"));
}

TEST_F(LayerPanelUse, ANodeGraphMadeActiveEmptiesTheTreeAndTheSceneComesBackAsItWas)
{
    Scene* scene = openScene();
    Layer* open = layer(QStringLiteral("Open"));
    layer(QStringLiteral("Inside"), open);
    showPanel();
    tree()->expand(model()->indexForLayer(open));
    settle();
    ASSERT_EQ(model()->sceneGraph(), scene);
    EXPECT_EQ(tree()->sceneGraph(), scene);

    Library* library = Project::current()->library();
    NodeLibraryItem* sceneItem = nullptr;
    for (LibraryItem* item : library->rootFolder()->children())
        if (auto* nodeItem = dynamic_cast<NodeLibraryItem*>(item))
            if (nodeItem->node() == scene)
                sceneItem = nodeItem;
    ASSERT_NE(sceneItem, nullptr);
    auto* graph = new Graph("krel.test.widget_graph", Node::GraphAttribute);
    graph->init();
    auto* graphItem = new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QStringLiteral("Graph"));
    library->addItem(graphItem, library->rootFolder());
    graphItem->edit();
    settle();
    EXPECT_EQ(model()->sceneGraph(), nullptr);
    EXPECT_EQ(tree()->sceneGraph(), nullptr);
    EXPECT_EQ(model()->rowCount(), 0);

    sceneItem->edit();
    settle();
    EXPECT_EQ(model()->sceneGraph(), scene);
    EXPECT_EQ(model()->rowCount(), 1);
    EXPECT_TRUE(tree()->isExpanded(model()->indexForLayer(open)));
}

TEST_F(LayerPanelUse, TheBoltCellSelectsBoltsAndNamesThem)
{
    openScene();
    Layer* a = layer(QStringLiteral("A"));
    showPanel();
    Bolt* first = attachBolt(a, QStringLiteral("First bolt"));
    Bolt* second = attachBolt(a, QStringLiteral("Second bolt"));
    ASSERT_NE(second, nullptr);
    settle();

    clickCell(a, boltColumn(), Qt::NoModifier, Qt::LeftButton, boltSpot(a, 1));
    EXPECT_EQ(selected(), QList<Node*>({second}));
    clickCell(a, boltColumn(), Qt::NoModifier, Qt::LeftButton, boltSpot(a, 0));
    EXPECT_EQ(selected(), QList<Node*>({first}));
    // Past the last bolt: nothing stays selected.
    clickCell(a, boltColumn(), Qt::NoModifier, Qt::LeftButton, boltSpot(a, 3));
    EXPECT_TRUE(selected().isEmpty());

    QWidget* vp = tree()->viewport();
    for (int i : {0, 1}) {
        QHelpEvent tip(QEvent::ToolTip, boltSpot(a, i), vp->mapToGlobal(boltSpot(a, i)));
        QApplication::sendEvent(vp, &tip);
        settle();
        EXPECT_EQ(QToolTip::text(), i ? QStringLiteral("Second bolt") : QStringLiteral("First bolt"));
    }
    QHelpEvent empty(QEvent::ToolTip, boltSpot(a, 4), vp->mapToGlobal(boltSpot(a, 4)));
    QApplication::sendEvent(vp, &empty);
    EXPECT_TRUE(spinUntil([] { return !QToolTip::isVisible(); }, 3000));
}

TEST_F(LayerPanelUse, AKindChosenFromALayersBoltMenuAttachesOneSelectedBoltInOneStep)
{
    openScene();
    registerBoltKind();
    Layer* a = layer(QStringLiteral("A"));
    Layer* b = layer(QStringLiteral("B"));
    showPanel();
    core::selection()->setSelection(static_cast<Node*>(b), SelectionReplace);
    settle();
    const QByteArray before = record();
    const int steps = undo()->index();

    QStringList shown;
    QStringList kinds;
    answerMenu([&](QMenu* menu) {
        shown = entries(menu);
        for (QAction* action : menu->actions())
            if (action->menu())
                for (QAction* kind : action->menu()->actions())
                    kinds << kind->data().toString();
        chooseFirstKind(menu);
    });
    clickCell(a, boltColumn(), Qt::NoModifier, Qt::RightButton, boltSpot(a, 0));
    EXPECT_TRUE(m_menuOpened);
    EXPECT_EQ(shown, QStringList({QStringLiteral("Create Bolt"), QStringLiteral("Delete (off)")}));
    EXPECT_TRUE(kinds.contains(QString::fromLatin1(PanelBoltKind)));
    ASSERT_EQ(a->bolts().size(), 1);
    EXPECT_TRUE(b->bolts().isEmpty());
    EXPECT_EQ(selected(), QList<Node*>({a->bolts().first()}));
    EXPECT_EQ(undo()->index(), steps + 1);
    undo()->undo();
    settle();
    EXPECT_TRUE(a->bolts().isEmpty());
    EXPECT_EQ(record(), before);
}

TEST_F(LayerPanelUse, ABoltDeletedFromItsMenuComesBackAtItsPlaceOnUndo)
{
    openScene();
    Layer* a = layer(QStringLiteral("A"));
    showPanel();
    Bolt* first = attachBolt(a, QStringLiteral("First"));
    attachBolt(a, QStringLiteral("Second"));
    ASSERT_NE(first, nullptr);
    const QUuid id = first->uniqueId();
    settle();
    const QByteArray before = record();

    QStringList shown;
    answerMenu([&](QMenu* menu) {
        shown = entries(menu);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        if (QApplication::activePopupWidget() == menu)
            menu->close();
    });
    clickCell(a, boltColumn(), Qt::NoModifier, Qt::RightButton, boltSpot(a, 0));
    EXPECT_TRUE(m_menuOpened);
    EXPECT_EQ(shown, QStringList({QStringLiteral("Create Bolt"), QStringLiteral("Delete")}));
    ASSERT_EQ(a->bolts().size(), 1);
    EXPECT_EQ(a->bolts().first()->name(), QStringLiteral("Second"));
    EXPECT_TRUE(selected().isEmpty());

    undo()->undo();
    settle();
    ASSERT_EQ(a->bolts().size(), 2);
    EXPECT_EQ(a->boltAtIndex(0)->uniqueId(), id);
    EXPECT_EQ(record(), before);
}

TEST_F(LayerPanelUse, WithoutBoltKindsCreateBoltIsEmpty)
{
    openScene();
    Layer* a = layer(QStringLiteral("A"));
    PluginFactory* application = PluginFactory::installed();
    {
        PluginFactory empty;
        PluginFactory::install(&empty);
        BoltMenu menu(a, nullptr);
        PluginFactory::install(application);
        ASSERT_NE(menu.createMenu(), nullptr);
        EXPECT_EQ(menu.createMenu()->title(), QStringLiteral("Create Bolt"));
        EXPECT_TRUE(menu.createMenu()->actions().isEmpty());
        EXPECT_FALSE(menu.deleteAction()->isEnabled());
    }
    EXPECT_EQ(PluginFactory::installed(), application);
}

TEST_F(LayerPanelUse, TheDeleteKeyTakesBoltsFirstThenTheLayersOfTheSelection)
{
    openScene();
    Layer* a = layer(QStringLiteral("A"));
    Layer* b = drawnLayer(QStringLiteral("B"));
    Layer* c = layer(QStringLiteral("C"));
    showPanel();
    Bolt* bolt = attachBolt(a, QStringLiteral("Bolt"));
    ASSERT_NE(bolt, nullptr);
    settle();
    core().gui()->activatePanel(m_panel);
    settle();

    const QByteArray withBolt = record();
    const int steps = undo()->index();
    core::selection()->setSelection(QList<Node*>({bolt, c}), SelectionReplace);
    settle();
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_Delete);
    settle();
    EXPECT_TRUE(a->bolts().isEmpty());
    EXPECT_EQ(rootNames(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(undo()->index(), steps + 1);
    undo()->undo();
    settle();
    EXPECT_EQ(record(), withBolt);

    // Content of a layer selected: its layer goes.
    core::selection()->setSelection(static_cast<Node*>(b->renderNode(0)), SelectionReplace);
    settle();
    tree()->deleteAction()->trigger();
    settle();
    EXPECT_EQ(rootNames(), QStringList({"A", "C"}));
    EXPECT_EQ(model()->rowCount(), 2);
    undo()->undo();
    settle();
    EXPECT_EQ(record(), withBolt);
    EXPECT_EQ(model()->rowCount(), 3);
}

// Rows taken out hand the current row on as item views do, to the row
// above them, and the panel keeps it in view: for one row, and for many
// rows taken out in one step.
TEST_F(LayerPanelUse, DeletedRowsHandTheCurrentRowOnAndKeepItInView)
{
    openScene();
    QList<Layer*> made;
    for (int i = 0; i < 60; ++i)
        made.append(layer(QStringLiteral("L%1").arg(i)));
    showPanel();
    core().gui()->activatePanel(m_panel);
    settle();
    ASSERT_GT(tree()->verticalScrollBar()->maximum(), 0) << "the rows must not all fit";
    const auto currentInView = [this] {
        const QModelIndex at = tree()->currentIndex();
        return at.isValid() && tree()->viewport()->rect().intersects(tree()->visualRect(at));
    };

    tree()->scrollTo(model()->indexForLayer(made[40]));
    settle();
    clickCell(made[40], 0);
    ASSERT_EQ(tree()->currentIndex(), model()->indexForLayer(made[40]));
    tree()->verticalScrollBar()->setValue(0);
    settle();
    tree()->deleteAction()->trigger();
    ASSERT_TRUE(spinUntil([&] { return model()->rowCount() == 59; }));
    settle();
    EXPECT_EQ(tree()->currentIndex(), model()->indexForLayer(made[39]));
    EXPECT_TRUE(currentInView());

    // Thirty rows at once, the current one among them.
    tree()->scrollTo(model()->indexForLayer(made[20]));
    settle();
    clickCell(made[20], 0);
    QList<Node*> many;
    for (int i = 10; i < 40; ++i)
        many.append(made[i]);
    core::selection()->setSelection(many, SelectionReplace);
    settle();
    ASSERT_EQ(selected().size(), 30);
    tree()->verticalScrollBar()->setValue(tree()->verticalScrollBar()->maximum());
    settle();
    tree()->deleteAction()->trigger();
    ASSERT_TRUE(spinUntil([&] { return model()->rowCount() == 29; }));
    settle();
    EXPECT_EQ(tree()->currentIndex(), model()->indexForLayer(made[9]));
    EXPECT_TRUE(currentInView());
    undo()->undo();
    settle();
    EXPECT_EQ(model()->rowCount(), 59);
}

TEST_F(LayerPanelUse, ClosingTheProjectLeavesTheOpenPanelEmpty)
{
    openScene();
    Layer* a = drawnLayer(QStringLiteral("A"));
    layer(QStringLiteral("B"), a);
    showPanel();
    tree()->expandAll();
    settle();
    core().closeProject(false);
    settle();
    EXPECT_EQ(model()->sceneGraph(), nullptr);
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(model()->columnCount(), 5);
    // Painting and the preview timer find nothing left behind.
    EXPECT_FALSE(tree()->viewport()->grab().isNull());
    model()->thumbnailTimeout();
}

} // namespace layer_panel_test
} // namespace krel::test
