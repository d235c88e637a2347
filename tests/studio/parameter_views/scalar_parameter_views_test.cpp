// The integer, bool, button and text views on a real node through its
// cache: what they show, what a typed, toggled or dragged edit stores, and
// how many undo steps and previews it leaves.

#include "studio/core/settings.h"
#include "studio/document/scene.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/parameter_views/bool_parameter_view.h"
#include "studio/parameter_views/button_parameter_view.h"
#include "studio/parameter_views/integer_parameter_view.h"
#include "studio/parameter_views/string_parameter_view.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/parameter_spin_box.h"
#include "view_node.h"

#include <QPushButton>

namespace krel::test {
namespace scalar_parameter_views_test {

class ScalarViewTest : public ViewTest
{
protected:
    IntegerParameterView* integerView(int flags = 0)
    {
        return show(new IntegerParameterView(cache, node->kind<IntegerParameter>(IntegerId), flags, 0));
    }
    // Types into the field as a person does: click to enter text, select
    // all, type, Return.
    void typeInto(QLineEdit* edit, const QString& text)
    {
        click(edit);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
    }
};

TEST_F(ScalarViewTest, TheFactoryMakesTheScalarViewsByType)
{
    openNode();
    const struct
    {
        unsigned int id;
        const char* className;
    } rows[] = {{IntegerId, "krel::IntegerParameterView"},
                {BoolId, "krel::BoolParameterView"},
                {ButtonId, "krel::ButtonParameterView"},
                {TextId, "krel::StringParameterView"},
                {WordsId, "krel::OptionParameterView"},
                {PointId, "krel::PointDParameterView"}};
    for (const auto& row : rows) {
        std::unique_ptr<ParameterView> view(
            core().parameters()->createParameterView(cache, node->parameter(row.id), 0));
        ASSERT_NE(view, nullptr) << row.className;
        EXPECT_STREQ(view->metaObject()->className(), row.className);
    }
}

TEST_F(ScalarViewTest, IntegerShowsAndStoresThroughTheScenesInches)
{
    openNode(Inch);
    IntegerParameterView* view = integerView();
    EXPECT_EQ(view->unit(), Inch);
    EXPECT_EQ(view->field()->value(), 2);
    EXPECT_EQ(view->field()->suffix(), QStringLiteral(" in"));
    EXPECT_EQ(node->writes, 0) << "showing never writes";

    const int before = undoSize();
    typeInto(lineEditOf(view->field()), QStringLiteral("3"));
    EXPECT_EQ(stored(IntegerId).toInt(), 216);
    EXPECT_EQ(undoSize(), before + 1);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);

    // The stored value typed again, once the cache holds it: nothing new,
    // and the field shows it.
    settleEvaluation();
    ASSERT_TRUE(spinUntil([&] { return cache->parameterValue(IntegerId).toInt() == 216; }));
    typeInto(lineEditOf(view->field()), QStringLiteral("3"));
    EXPECT_EQ(undoSize(), before + 1);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_EQ(view->field()->value(), 3);

    UndoManager::current()->undo();
    EXPECT_EQ(stored(IntegerId).toInt(), 144);
    EXPECT_TRUE(spinUntil([&] { return view->field()->value() == 2; }));
}

// A scene's last frame typed into its field before the first frame is held
// at the first: the field shows what the scene keeps, and undo gives the
// range back.
TEST_F(ScalarViewTest, ALastFrameTypedBeforeTheFirstIsHeldAtTheFirst)
{
    openNode(Inch);
    auto* scene = dynamic_cast<Scene*>(core().graph());
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->firstFrame(), 0);
    ASSERT_EQ(scene->lastFrame(), 100);
    NodeCache* sceneCache = cacheOf(scene);
    ASSERT_NE(sceneCache, nullptr);
    IntegerParameterView* view =
        show(new IntegerParameterView(
            sceneCache, dynamic_cast<IntegerParameter*>(scene->parameter(Scene::LastFrameParameter)), 0, 0));
    const int before = undoSize();
    typeInto(lineEditOf(view->field()), QStringLiteral("-5"));
    EXPECT_EQ(scene->lastFrame(), 0);
    EXPECT_EQ(scene->firstFrame(), 0);
    EXPECT_TRUE(spinUntil([&] { return view->field()->value() == 0; })) << view->field()->value();
    EXPECT_EQ(undoSize(), before + 1);
    // Typed again once held: nothing changes, and the field still shows
    // the frame kept, not the one typed.
    typeInto(lineEditOf(view->field()), QStringLiteral("-5"));
    EXPECT_EQ(scene->lastFrame(), 0);
    EXPECT_EQ(view->field()->value(), 0);
    EXPECT_EQ(undoSize(), before + 1);

    UndoManager::current()->undo();
    EXPECT_EQ(scene->lastFrame(), 100);
    EXPECT_TRUE(spinUntil([&] { return view->field()->value() == 100; }));
}

TEST_F(ScalarViewTest, IntegerDragStepsGoOnFromTheRunningValue)
{
    openNode();
    IntegerParameterView* view = integerView();
    ASSERT_DOUBLE_EQ(core::settings()->parameterScale(Qt::AltModifier), 0.25);
    const int before = undoSize();
    node->writes = 0;

    // With Alt the field reports a quarter of each 4-pixel step (1), and
    // the view takes a quarter of that: 0.25 a step. Stored values round,
    // so only steps that go on from the running value get anywhere.
    press(lineEditOf(view->field()), Qt::AltModifier);
    EXPECT_TRUE(core::controller()->isPreview());
    for (int i = 0; i < 3; ++i)
        moveBy(QPoint(4, 0), Qt::AltModifier);
    EXPECT_EQ(node->writes, 3);
    EXPECT_EQ(stored(IntegerId).toInt(), 145) << "144.25, 144.5, 144.75 rounded";
    EXPECT_NE(UndoManager::current()->pendingCapture(), nullptr) << "one capture for the whole drag";
    release();
    EXPECT_FALSE(core::controller()->isPreview());
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_EQ(undoSize(), before + 1);
    UndoManager::current()->undo();
    EXPECT_EQ(stored(IntegerId).toInt(), 144);
}

TEST_F(ScalarViewTest, IntegerLockDisablesAndReadOnlyStopsEditing)
{
    openNode();
    IntegerParameterView* view = integerView();
    EXPECT_TRUE(view->field()->isEnabled());
    node->parameter(IntegerId)->setIsLocked(true);
    view->metadataDidUpdate();
    EXPECT_FALSE(view->field()->isEnabled());

    node->parameter(IntegerId)->setIsLocked(false);
    node->readOnly = true;
    view->metadataDidUpdate();
    EXPECT_TRUE(view->field()->isEnabled());
    const int before = undoSize();
    click(lineEditOf(view->field()));
    QTest::keyClicks(lineEditOf(view->field()), QStringLiteral("9"));
    QTest::keyClick(lineEditOf(view->field()), Qt::Key_Return);
    EXPECT_EQ(stored(IntegerId).toInt(), 144) << "editing is off on a read-only view";
    EXPECT_EQ(undoSize(), before);
}

TEST_F(ScalarViewTest, BoolShowsYesAndNoInASheetAndItsNameInTheToolBar)
{
    openNode();
    node->roles[BoolId][Parameter::NameRole] = QStringLiteral("Closed");
    auto* sheet = show(new BoolParameterView(cache, node->kind<BoolParameter>(BoolId), 0, 0));
    auto* bar = show(new BoolParameterView(cache, node->kind<BoolParameter>(BoolId), 2, 0));
    EXPECT_EQ(sheet->button()->text(), QStringLiteral("No"));
    EXPECT_EQ(sheet->button()->styleSheet(), QStringLiteral("border-right: 6px solid red; padding-right:8px;"));
    EXPECT_EQ(bar->button()->text(), QStringLiteral("Closed"));
    EXPECT_EQ(node->writes, 0);

    const int before = undoSize();
    click(sheet->button());
    EXPECT_TRUE(stored(BoolId).toBool());
    EXPECT_EQ(undoSize(), before + 1);
    EXPECT_EQ(sheet->button()->text(), QStringLiteral("Yes"));
    EXPECT_EQ(sheet->button()->styleSheet(), QStringLiteral("border-right: 6px solid green; padding-right:8px;"));
    // The other view follows the model's event without writing.
    const int writes = node->writes;
    EXPECT_TRUE(spinUntil([&] { return bar->button()->isChecked(); }));
    EXPECT_EQ(bar->button()->text(), QStringLiteral("Closed"));
    EXPECT_EQ(bar->button()->styleSheet(), QStringLiteral("border-right: 6px solid green; padding-right:8px;"));
    EXPECT_EQ(node->writes, writes);

    UndoManager::current()->undo();
    EXPECT_FALSE(stored(BoolId).toBool());
    EXPECT_TRUE(spinUntil([&] { return sheet->button()->text() == QStringLiteral("No"); }));
}

TEST_F(ScalarViewTest, AnIconIdKeepsTheNameAsText)
{
    openNode();
    node->roles[BoolId][Parameter::NameRole] = QStringLiteral("Closed");
    node->roles[BoolId][Parameter::IconRole] = QByteArray("krel.core.accept");
    auto* view = show(new BoolParameterView(cache, node->kind<BoolParameter>(BoolId), 0, 0));
    EXPECT_EQ(view->button()->text(), QStringLiteral("Closed"));
    EXPECT_FALSE(view->button()->icon().isNull());
}

TEST_F(ScalarViewTest, EachButtonClickAddsOneWithoutAnUndoStep)
{
    openNode();
    node->roles[ButtonId][Parameter::NameRole] = QStringLiteral("Reseed");
    auto* view = show(new ButtonParameterView(cache, node->kind<ButtonParameter>(ButtonId), 0));
    EXPECT_EQ(view->button()->text(), QStringLiteral("Reseed"));
    const int start = stored(ButtonId).toInt();
    const int before = undoSize();
    // Each press counts from the value the cache answers, so the presses
    // are as far apart as evaluations.
    for (int i = 1; i <= 2; ++i) {
        click(view->button());
        settleEvaluation();
        ASSERT_TRUE(spinUntil([&] { return cache->parameterValue(ButtonId).toInt() == start + i; }));
    }
    EXPECT_EQ(stored(ButtonId).toInt(), start + 2);
    EXPECT_EQ(undoSize(), before);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
}

TEST_F(ScalarViewTest, TextKeepsItsMaximumLengthAndReturnWithoutChangeWritesNothing)
{
    openNode();
    auto* view = show(new StringParameterView(cache, node->kind<StringParameter>(TextId), 0));
    EXPECT_EQ(view->edit()->text(), QStringLiteral("abc"));
    const int before = undoSize();
    click(view->edit());
    QTest::keyClick(view->edit(), Qt::Key_Return);
    EXPECT_EQ(undoSize(), before) << "Return without a change";

    view->edit()->selectAll();
    QTest::keyClicks(view->edit(), QStringLiteral("123456789"));
    EXPECT_EQ(view->edit()->text(), QStringLiteral("12345678"));
    QTest::keyClick(view->edit(), Qt::Key_Return);
    EXPECT_EQ(stored(TextId).toString(), QStringLiteral("12345678"));
    EXPECT_EQ(undoSize(), before + 1);
    // Focus leaving after Return commits the same text again: no step.
    view->edit()->clearFocus();
    settle();
    EXPECT_EQ(undoSize(), before + 1);
    UndoManager::current()->undo();
    EXPECT_TRUE(spinUntil([&] { return view->edit()->text() == QStringLiteral("abc"); }));
}

// An undo takes a node away while its graph is in a pass: the node's cache
// lives until the pass ends and then reports itself clean to its listeners,
// the views of the editor page that is about to be deleted among them. The
// views let go when the node is destroyed, so none reads the node's
// parameters again.
TEST_F(ScalarViewTest, ViewsLetGoOfACacheWhoseNodeIsDestroyedInAPass)
{
    openNode();
    const unsigned int ids[] = {IntegerId, BoolId, TextId, WordsId, PointId, DecimalId};
    std::vector<std::unique_ptr<ParameterView>> views;
    for (unsigned int id : ids) {
        views.emplace_back(core().parameters()->createParameterView(cache, node->parameter(id), 0));
        ASSERT_NE(views.back(), nullptr) << id;
        ASSERT_EQ(views.back()->model(), cache);
    }
    NodeCache* graphCache = core().cache();
    ASSERT_NE(graphCache, nullptr);
    graphCache->setIsEvaluating(true);
    core().graph()->removeNode(node);
    node->destroy();
    delete node;
    node = nullptr;
    ASSERT_EQ(cache->parameter(DecimalId), nullptr) << "the cache outlives its node while the pass runs";
    for (std::size_t i = 0; i < views.size(); ++i)
        EXPECT_EQ(views[i]->model(), nullptr) << ids[i];
    qint32 bits = 1;
    cache->dispatchEvent(CacheClean, &bits, nullptr);
    graphCache->setIsEvaluating(false);
    settle();
    views.clear();
}

// A node takes parameters away and frees them while its editor page waits
// to be rebuilt: an instance whose linked scene is deleted or replaced drops
// its copies of the scene's parameters, one of them under the same id again.
// The pass that follows ends with the cache reporting itself clean; the
// views of the parameters that went let go instead of reading them, and the
// others stay bound and show their values.
TEST_F(ScalarViewTest, ViewsOfParametersTheNodeFreedLetGoWhenTheCacheIsClean)
{
    openNode();
    const unsigned int ids[] = {IntegerId, BoolId, TextId, PointId, DecimalId};
    std::vector<std::unique_ptr<ParameterView>> views;
    for (unsigned int id : ids) {
        views.emplace_back(core().parameters()->createParameterView(cache, node->parameter(id), 0));
        ASSERT_NE(views.back(), nullptr) << id;
    }
    for (unsigned int id : {IntegerId, PointId}) {
        Parameter* going = node->parameter(id);
        node->removeParameter(going);
        delete going;
    }
    node->addParameter(new IntegerParameter(IntegerId, QVariant(72.0), 0x82));
    settleEvaluation();
    qint32 bits = 1;
    cache->dispatchEvent(CacheClean, &bits, nullptr);
    const bool freed[] = {true, false, false, true, false};
    for (std::size_t i = 0; i < views.size(); ++i)
        EXPECT_EQ(views[i]->model(), freed[i] ? nullptr : cache) << ids[i];
    views.clear();
}

} // namespace scalar_parameter_views_test
} // namespace krel::test
