// The gradient, text-area, pattern and raster parameter views on a real
// node's parameters through its cache, and the stand-alone editors of
// curve, gradient, raster and text user parameters.

#include "curve_editor_fixture.h"
#include "widget_fixture.h"
#include "kernel/paint/pattern.h"
#include "kernel/raster/raster.h"
#include "studio/commands/undo_manager.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/graph/port.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/parameter_views/curve_parameter_editor.h"
#include "studio/parameter_views/double_parameter_editor.h"
#include "studio/parameter_views/gradient_parameter_editor.h"
#include "studio/parameter_views/gradient_parameter_view.h"
#include "studio/parameter_views/pattern_parameter_view.h"
#include "studio/parameter_views/raster_editor.h"
#include "studio/parameter_views/raster_parameter_view.h"
#include "studio/parameter_views/text_area_parameter_view.h"
#include "studio/parameter_views/text_parameter_editor.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/parameters/string_parameter.h"
#include "studio/parameters/value_parameter.h"
#include "studio/widgets/gradient_dialog.h"
#include "studio/widgets/gradient_editor.h"
#include "studio/widgets/gradient_swatch.h"
#include "studio/widgets/interactive_spin_box.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/krel_spin_box.h"
#include "studio/widgets/krel_text_area.h"
#include "studio/widgets/pattern_editor.h"
#include "studio/widgets/raster_input_dialog.h"
#include "studio/widgets/raster_swatch.h"

#include <QCheckBox>
#include <QDrag>
#include <QFormLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

#include <limits>

namespace krel::test {
namespace image_parameter_views_test {

// Runs parameter views and stand-alone editors against a real node in an open graph. Views read
// and write through the node's cache and show a new value after the next evaluation, while the
// editors are built on the node and its parameter. The test node counts writes and value events,
// which lets a test tell one edit from several and a plain refresh from a write. Many tests follow
// the same path: edit in the widget, check the stored value, count undo steps, undo, and check
// that the widget shows the old value again.
enum ParameterId : unsigned int { Ramp = 2, Fill = 3, Picture = 4, Caption = 5, Shape = 6 };

// Clears the new gradient first, so it holds just these three stops and equals any other gradient
// built here.
Gradient threeStops()
{
    Gradient g;
    g.clear();
    g.addColor(Color(1, 0, 0, 0, 1), 0.0, 0.5);
    g.addColor(Color(0, 1, 0, 0, 1), 0.3, 0.5);
    g.addColor(Color(0, 0, 1, 0, 1), 1.0, 0.5);
    return g;
}

// A node with one parameter of each kind the views show; it counts writes
// and the value events it sends, and can answer read-only.
// Counts the value events a model sends.
struct ValueEventCounter : public IEventListener
{
    // Counts ParameterValueChanged and ignores other codes, so metadata changes such as a lock do
    // not disturb the numbers.
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(sender)
        Q_UNUSED(a)
        Q_UNUSED(b)
        if (code == ParameterValueChanged)
            ++count;
    }
    int count = 0;
};

// The listener is a member of the node itself, so its registration has to begin and end with the
// node's lifetime.
class ImageNode : public Node
{
public:
    ImageNode() : Node("krel.test.image_views", 0)
    {
        // Done before ports and parameters are added to the node.
        init();
        addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Out"), OutputDirection));
        addParameter(new GradientParameter(Ramp, threeStops(), 0x82));
        Pattern pattern;
        pattern.setAlpha(0.5);
        addParameter(new PatternParameter(Fill, pattern, 0x82));
        addParameter(new RasterParameter(Picture, Raster(), 0x82));
        addParameter(new StringParameter(Caption, QStringLiteral("hello"), 0x82));
        FalloffCurve curve(point_d(0, 0), point_d(1, 1));
        addParameter(new CurveParameter(Shape, curve, 0x82));
        // Registered last, so adding the parameters above cannot count as value events.
        addEventListener(&counter, QByteArrayLiteral("ImageNodeTest"));
    }
    // The destructor body runs before members are destroyed, so the counter still exists while it
    // is being unregistered.
    ~ImageNode() override { removeEventListener(&counter); }

    bool setParameterValue(const unsigned int& id, const QVariant& value) override
    {
        // Counts every call, including one the base class then refuses, so a count of 0 means that
        // nobody even tried to write.
        ++writes;
        return Node::setParameterValue(id, value);
    }
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        // Overrides the read-only answer while the flag is set and otherwise asks the base class.
        // Setting the flag notifies nobody, so tests call metadataDidUpdate() on the view
        // afterwards.
        if (role == Parameter::ReadOnlyRole && readOnly)
            return true;
        return Node::parameterData(id, role);
    }
    int valueEvents() const { return counter.count; }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        // A fixed 1 x 1 raster is enough: the tests need an evaluation that completes, not a
        // meaningful image.
        Q_UNUSED(context)
        cache->setData(0, new Raster(1, 1, Gray8, Color()), true, 0);
    }
    // The cast is unchecked, so T must match the kind of parameter the constructor added under
    // this id.
    template <class T>
    T* typed(unsigned int id) const
    {
        return static_cast<T*>(parameter(id));
    }
    // Reads the node's own value and not the cache's, so it is current without a refresh. A value
    // of another type would come back as a default T.
    template <class T>
    T stored(unsigned int id) const
    {
        return parameterValue(id).value<T>();
    }

    ValueEventCounter counter;
    int writes = 0;
    bool readOnly = false;
};

class ImageParameterViewsTest : public CurveEditorFixture
{
protected:
    void SetUp() override
    {
        CurveEditorFixture::SetUp();
        // Both editors keep settings, and leftovers from an earlier test could change their
        // opening state.
        QSettings().remove(QStringLiteral("GradientEditor"));
        QSettings().remove(QStringLiteral("PatternEditor"));
        node = new ImageNode();
        auto* outputs = new GraphOutputsNode();
        outputs->init();
        openGraph({node, outputs});
        Graph* graph = core().graph();
        ASSERT_NE(graph, nullptr);
        // This port comes before the connection, which uses the first data input of the outputs
        // node; value(0) yields null when the list is empty.
        graph->addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Result"), OutputDirection));
        graph->connectPorts(node->defaultOutputPort(), outputs->dataInputPorts().value(0));
        cache = cacheOf(node);
        // A fatal failure in SetUp keeps the test body from running, so tests can use the cache
        // without checking it.
        ASSERT_NE(cache, nullptr);
        settleEvaluation();
    }

    // Dialogs are top-level widgets and can outlive the view that opened them when a test fails
    // early, so they are deleted before the graph is torn down.
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<GradientDialog*>(top) || qobject_cast<RasterInputDialog*>(top))
                delete top;
        CurveEditorFixture::TearDown();
    }

    // A cache shows a written value once it has evaluated again.
    void refresh()
    {
        settleEvaluation();
    }

    // Returns the first visible top-level widget of type T, or null. A dialog that was closed but
    // not yet deleted is passed over.
    template <class T>
    static T* visibleTop()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<T*>(top); found && found->isVisible())
                return found;
        return nullptr;
    }

    // A row counts as shown when the form holds a label with exactly this text; the label's own
    // visibility is not asked. Rows without a label are skipped.
    static bool rowShown(QFormLayout* form, const QString& label)
    {
        for (int row = 0; row < form->rowCount(); ++row)
            if (auto* item = form->itemAt(row, QFormLayout::LabelRole))
                if (auto* text = qobject_cast<QLabel*>(item->widget()); text && text->text() == label)
                    return true;
        return false;
    }

    ImageNode* node = nullptr;
    NodeCache* cache = nullptr;
};

// ---- the gradient view ---------------------------------------------------------

TEST_F(ImageParameterViewsTest, TheGradientRowSwitchesBetweenSwatchAndEditor)
{
    ParameterView* made = core().parameters()->createParameterView(cache, node->parameter(Ramp), 0);
    auto* view = qobject_cast<GradientParameterView*>(made);
    ASSERT_NE(view, nullptr) << "the factory makes the gradient view";
    show(view, QSize(400, 40));
    EXPECT_TRUE(view->isExpandable());
    ASSERT_NE(view->swatch(), nullptr);
    // The view holds either a swatch or an editor, never both in the states checked here. Pointers
    // taken before a switch must be fetched again afterwards.
    EXPECT_EQ(view->editor(), nullptr);
    EXPECT_EQ(view->swatch()->gradient(), threeStops());

    view->setIsExpanded(true);
    view->resize(400, 400);
    refresh();
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(view->swatch(), nullptr);
    EXPECT_GE(view->editor()->minimumHeight(), 100);
    EXPECT_GE(view->editor()->height(), 100);
    EXPECT_EQ(view->editor()->gradient(), threeStops());

    view->setIsExpanded(false);
    refresh();
    ASSERT_NE(view->swatch(), nullptr);
    EXPECT_EQ(view->editor(), nullptr);
    // Building, expanding and collapsing each load the value into a widget; none of that may be
    // taken for a user's edit.
    EXPECT_EQ(node->writes, 0) << "showing writes nothing";
}

TEST_F(ImageParameterViewsTest, ALockedGradientDisablesSwatchOrEditorAndRefreshesEmitValueChanged)
{
    // Locked before either view exists, so both must read the lock while they are being set up.
    node->typed<Parameter>(Ramp)->setIsLocked(true);
    auto* collapsed = show(new GradientParameterView(cache, node->typed<GradientParameter>(Ramp), 0), QSize(300, 30));
    // The qualified call asks QWidget's own state, whatever the swatch class may declare under the
    // same name.
    EXPECT_FALSE(collapsed->swatch()->QWidget::isEnabled());
    auto* expanded = new GradientParameterView(cache, node->typed<GradientParameter>(Ramp), 0);
    expanded->setIsExpanded(true);
    show(expanded, QSize(400, 400));
    EXPECT_FALSE(expanded->editor()->QWidget::isEnabled());
    node->typed<Parameter>(Ramp)->setIsLocked(false);
    // Only the expanded view is told about the unlocking; the collapsed one is updated next, when
    // the node is already read-only.
    expanded->metadataDidUpdate();
    EXPECT_TRUE(expanded->editor()->QWidget::isEnabled());
    node->readOnly = true;
    collapsed->metadataDidUpdate();
    EXPECT_FALSE(collapsed->swatch()->QWidget::isEnabled()) << "read-only";
    node->readOnly = false;

    QSignalSpy changed(collapsed, &ParameterView::valueChanged);
    QSignalSpy expandedChanged(expanded, &ParameterView::valueChanged);
    Gradient other = threeStops();
    other.addColor(Color(1, 1, 1, 0, 1), 0.6, 0.5);
    // Written through the shared cache, so both views must pick up the four-stop gradient without
    // having made the edit.
    ASSERT_TRUE(cache->setParameterValue(Ramp, QVariant::fromValue(other)));
    refresh();
    // A lower bound, since one write may lead to more than one refresh.
    EXPECT_GE(changed.count(), 1) << "each refresh from the model";
    EXPECT_GE(expandedChanged.count(), 1);
    EXPECT_EQ(collapsed->swatch()->gradient(), other);
    EXPECT_EQ(expanded->editor()->gradient(), other);
    const int refreshes = changed.count();
    collapsed->valueDidUpdate(collapsed->value());
    // A direct call has no evaluation in between, so here the count is exact: one update, one
    // signal.
    EXPECT_EQ(changed.count(), refreshes + 1);
}

TEST_F(ImageParameterViewsTest, TheSwatchDialogIsOneUndoStepAndForwardsItsBrackets)
{
    auto* view = show(new GradientParameterView(cache, node->typed<GradientParameter>(Ramp), 0), QSize(300, 30));
    QSignalSpy began(view, &ParameterView::beganEditing);
    QSignalSpy finished(view, &ParameterView::finishedEditing);
    const int steps = undoSize();
    click(view->swatch());
    refresh();
    auto* dialog = visibleTop<GradientDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(began.count(), 1);
    // Three edits inside one pair of brackets. Each writes to the node at once, but they must end
    // up in a single undo step.
    dialog->editor()->flipGradient();
    dialog->editor()->flipGradient();
    dialog->editor()->flipGradient();
    const Gradient flipped = dialog->editor()->gradient();
    // Checked before the dialog is accepted: the node follows the edits live.
    EXPECT_EQ(node->stored<Gradient>(Ramp), flipped);
    click(dialog->acceptButton());
    refresh();
    EXPECT_EQ(finished.count(), 1);
    // No open capture may remain, or later edits would be drawn into this step.
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_EQ(undoSize(), steps + 1) << "one dialog, one step";
    UndoManager::current()->undo();
    refresh();
    EXPECT_EQ(node->stored<Gradient>(Ramp), threeStops()) << "undo restores the value before the dialog";
    EXPECT_EQ(view->swatch()->gradient(), threeStops());
}

TEST_F(ImageParameterViewsTest, TheExpandedEditorWritesWithoutTheSwatchBrackets)
{
    auto* view = new GradientParameterView(cache, node->typed<GradientParameter>(Ramp), 0);
    view->setIsExpanded(true);
    show(view, QSize(400, 400));
    QSignalSpy began(view, &ParameterView::beganEditing);
    QSignalSpy finished(view, &ParameterView::finishedEditing);
    const int steps = undoSize();
    // The editor sits in the row itself and no dialog opens, so there is no beganEditing or
    // finishedEditing around the edit. The click must still make one complete undo step by itself.
    click(view->editor()->flipButton());
    refresh();
    EXPECT_NE(node->stored<Gradient>(Ramp), threeStops());
    EXPECT_EQ(node->stored<Gradient>(Ramp), view->editor()->gradient());
    EXPECT_EQ(began.count(), 0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_EQ(undoSize(), steps + 1);
    UndoManager::current()->undo();
    refresh();
    EXPECT_EQ(node->stored<Gradient>(Ramp), threeStops());
    EXPECT_EQ(view->editor()->gradient(), threeStops()) << "the editor shows the undone value";
}

// ---- the text area -------------------------------------------------------------

TEST_F(ImageParameterViewsTest, TheTextAreaIsFixedAndCommitsOnceWhenChanged)
{
    auto* view = show(new TextAreaParameterView(cache, node->typed<StringParameter>(Caption), 0), QSize(300, 200));
    KrelTextArea* area = view->textArea();
    // Minimum and maximum are both 120, so the 200-high view cannot stretch the area.
    EXPECT_EQ(area->height(), 120);
    EXPECT_EQ(area->minimumHeight(), 120);
    EXPECT_EQ(area->maximumHeight(), 120);
    EXPECT_EQ(area->toPlainText(), QStringLiteral("hello"));
    EXPECT_EQ(area->property("styleClass").toString(), QStringLiteral("parameterField"));

    // A second window that can take the focus, which is what makes the text area commit.
    auto* elsewhere = show(new QLineEdit(), QSize(100, 30));
    const int steps = undoSize();
    // Leaving it unchanged records nothing.
    area->setFocus();
    QApplication::setActiveWindow(view);
    click(area->viewport());
    click(elsewhere);
    refresh();
    EXPECT_EQ(undoSize(), steps);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);

    // Typing and leaving is one step.
    QApplication::setActiveWindow(view);
    click(area->viewport());
    // Typing has to append: "hello" plus " world", a line break and "two" gives the text expected
    // below.
    area->moveCursor(QTextCursor::End);
    QTest::keyClicks(area, QStringLiteral(" world"));
    // Return inserts a line break here and does not commit, unlike in a single-line field.
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, QStringLiteral("two"));
    EXPECT_EQ(node->stored<QString>(Caption), QStringLiteral("hello")) << "nothing is written while typing";
    // Moving the activation and clicking elsewhere both take the focus away, yet only one undo
    // step may result.
    QApplication::setActiveWindow(elsewhere);
    click(elsewhere);
    refresh();
    EXPECT_EQ(node->stored<QString>(Caption), QStringLiteral("hello world\ntwo"));
    EXPECT_EQ(undoSize(), steps + 1);
    UndoManager::current()->undo();
    refresh();
    EXPECT_EQ(node->stored<QString>(Caption), QStringLiteral("hello"));
    EXPECT_EQ(area->toPlainText(), QStringLiteral("hello"));

    node->typed<Parameter>(Caption)->setIsLocked(true);
    view->metadataDidUpdate();
    EXPECT_FALSE(area->isEnabled());
}

// ---- the pattern view ----------------------------------------------------------

TEST_F(ImageParameterViewsTest, EachPatternEditIsOneWriteAndUndoReachesTheEditor)
{
    ParameterView* made = core().parameters()->createParameterView(cache, node->parameter(Fill), 0);
    auto* view = qobject_cast<PatternParameterView*>(made);
    ASSERT_NE(view, nullptr) << "the factory makes the pattern view";
    show(view, QSize(400, 500));
    PatternEditor* editor = view->editor();
    EXPECT_DOUBLE_EQ(editor->pattern().alpha(), 0.5);
    EXPECT_EQ(node->writes, 0);

    int values = 0;
    // Counts the editor's own signal, so reports by the editor can be told apart from writes to
    // the node.
    QObject::connect(editor, &PatternEditor::patternChanged, view, [&] { ++values; });
    const int steps = undoSize();
    // The field works in percent: 25.0 becomes an alpha of 0.25, and the stored 0.5 reads as 50.0
    // after the undo.
    editor->opacityField()->setValue(25.0);
    EXPECT_EQ(values, 1);
    EXPECT_EQ(node->writes, 1) << "one change, one write";
    // The value must keep its own type on the way through the cache; a converted variant would no
    // longer be read as a pattern.
    EXPECT_EQ(cache->parameterValue(Fill).userType(), QMetaType::type("krel::Pattern"));
    EXPECT_DOUBLE_EQ(node->stored<Pattern>(Fill).alpha(), 0.25);
    EXPECT_EQ(undoSize(), steps + 1);

    UndoManager::current()->undo();
    refresh();
    EXPECT_DOUBLE_EQ(node->stored<Pattern>(Fill).alpha(), 0.5);
    EXPECT_DOUBLE_EQ(editor->pattern().alpha(), 0.5) << "the editor shows the restored pattern";
    EXPECT_DOUBLE_EQ(editor->opacityField()->value(), 50.0);
    // If loading the restored pattern emitted patternChanged, the undo would be answered by a new
    // write.
    EXPECT_EQ(values, 1) << "showing it reports nothing";

    // The next edit starts from the restored pattern.
    editor->rotationField()->setValue(90.0);
    const Pattern now = node->stored<Pattern>(Fill);
    EXPECT_DOUBLE_EQ(now.alpha(), 0.5);
    EXPECT_DOUBLE_EQ(now.rotation(), 1.5707963267948966);

    node->typed<Parameter>(Fill)->setIsLocked(true);
    view->metadataDidUpdate();
    EXPECT_FALSE(editor->isEnabled());
    // The lock is lifted before read-only is set, so each of the two has to disable the editor on
    // its own.
    node->typed<Parameter>(Fill)->setIsLocked(false);
    node->readOnly = true;
    view->metadataDidUpdate();
    EXPECT_FALSE(editor->isEnabled());
    node->readOnly = false;
    view->metadataDidUpdate();
    EXPECT_TRUE(editor->isEnabled());
}

TEST_F(ImageParameterViewsTest, APatternViewRefusesANodeDrag)
{
    auto* view = show(new PatternParameterView(cache, node->typed<PatternParameter>(Fill), 0), QSize(400, 500));
    EXPECT_FALSE(view->acceptDrops());
    QMimeData data;
    QByteArray payload;
    {
        QDataStream stream(&payload, QIODevice::WriteOnly);
        stream << qint64(QCoreApplication::applicationPid()) << qint32(1) << node->uniqueId();
    }
    data.setData(QStringLiteral("application/x-krelnode"), payload);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    EXPECT_FALSE(enter.isAccepted());
    // The drop is sent although the enter event was refused, so the view must turn it down by
    // itself too.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(node->writes, 0);
    EXPECT_DOUBLE_EQ(node->stored<Pattern>(Fill).alpha(), 0.5);
}

// ---- the raster view -----------------------------------------------------------

TEST_F(ImageParameterViewsTest, TheExpandedRasterRowShowsPickerSizeAndClear)
{
    ParameterView* made = core().parameters()->createParameterView(cache, node->parameter(Picture), 0);
    auto* view = qobject_cast<RasterParameterView*>(made);
    ASSERT_NE(view, nullptr) << "the factory makes the raster view";
    show(view, QSize(300, 80));
    EXPECT_TRUE(view->isExpandable());
    ASSERT_NE(view->swatch(), nullptr);
    // With flags 0 the swatch is at least 50 high; the next test shows 24 for the flag 0x2.
    EXPECT_EQ(view->swatch()->minimumHeight(), 50);

    view->setIsExpanded(true);
    refresh();
    ASSERT_NE(view->pickerButton(), nullptr);
    ASSERT_NE(view->clearButton(), nullptr);
    EXPECT_EQ(view->swatch(), nullptr);
    EXPECT_EQ(view->pickerButton()->text(), QStringLiteral("Empty"));
    // isHidden() asks whether the button itself was hidden, so the answer does not depend on the
    // windows around it.
    EXPECT_TRUE(view->clearButton()->isHidden());
    EXPECT_EQ(view->pickerButton()->height(), 60);

    QSignalSpy shown(view, &ParameterView::valueChanged);
    ASSERT_TRUE(cache->setParameterValue(Picture, QVariant::fromValue(Raster(640, 480, RGBA8, Color()))));
    refresh();
    EXPECT_EQ(view->pickerButton()->text(), QStringLiteral("(640 x 480)"));
    EXPECT_FALSE(view->pickerButton()->icon().isNull());
    EXPECT_FALSE(view->clearButton()->isHidden());
    EXPECT_GE(shown.count(), 1);
    // A 1 x 1 raster is a real value and must show its size; only a null raster reads as "Empty".
    ASSERT_TRUE(cache->setParameterValue(Picture, QVariant::fromValue(Raster(1, 1, RGBA8, Color()))));
    refresh();
    EXPECT_EQ(view->pickerButton()->text(), QStringLiteral("(1 x 1)"));

    const int steps = undoSize();
    click(view->clearButton());
    refresh();
    // The button's text changes after the cleared value has come back through an evaluation, so
    // the test waits for the text itself.
    spinUntil([view] { return view->pickerButton()->text() == QStringLiteral("Empty"); }, 5000);
    EXPECT_TRUE(node->stored<Raster>(Picture).isNull()) << "clear stores an empty raster";
    // Clearing stores a null Raster inside a variant of the Raster type, not an invalid variant,
    // so readers still find the type they expect.
    EXPECT_EQ(cache->parameterValue(Picture).userType(), qMetaTypeId<Raster>());
    EXPECT_EQ(view->pickerButton()->text(), QStringLiteral("Empty"));
    EXPECT_TRUE(view->pickerButton()->icon().isNull());
    EXPECT_TRUE(view->clearButton()->isHidden());
    EXPECT_EQ(undoSize(), steps + 1);
    UndoManager::current()->undo();
    refresh();
    EXPECT_EQ(view->pickerButton()->text(), QStringLiteral("(1 x 1)"));

    // Collapsing keeps the shown value.
    view->setIsExpanded(false);
    refresh();
    ASSERT_NE(view->swatch(), nullptr);
    // The swatch is created anew on collapsing and must take over the 1 x 1 raster the undo
    // brought back.
    EXPECT_EQ(view->swatch()->raster().width(), 1u);
}

TEST_F(ImageParameterViewsTest, RasterFlagsAndLocksAndNoWriteBack)
{
    auto* compact = show(new RasterParameterView(cache, node->typed<RasterParameter>(Picture), 0x2), QSize(100, 30));
    EXPECT_EQ(compact->swatch()->minimumHeight(), 24) << "flag 0x2 keeps the swatch's own height";

    auto* view = show(new RasterParameterView(cache, node->typed<RasterParameter>(Picture), 0), QSize(300, 80));
    const int writes = node->writes;
    ASSERT_TRUE(cache->setParameterValue(Picture, QVariant::fromValue(Raster(8, 4, RGBA8, Color()))));
    refresh();
    EXPECT_EQ(view->swatch()->raster().width(), 8u);
    // The one write is the test's own through the cache. A second would mean that the swatch
    // reported the raster it had just been given.
    EXPECT_EQ(node->writes, writes + 1) << "showing a raster writes nothing back";

    node->readOnly = true;
    view->metadataDidUpdate();
    EXPECT_FALSE(view->swatch()->isEnabled());
    node->readOnly = false;
    view->setIsExpanded(true);
    view->resize(300, 80);
    refresh();
    node->typed<Parameter>(Picture)->setIsLocked(true);
    view->metadataDidUpdate();
    EXPECT_FALSE(view->pickerButton()->isEnabled());
    // The lock reaches the picker and leaves the clear button alone, so the two states must be
    // checked separately.
    EXPECT_TRUE(view->clearButton()->isEnabled()) << "clear keeps its state";
    node->typed<Parameter>(Picture)->setIsLocked(false);
    view->metadataDidUpdate();
    EXPECT_TRUE(view->pickerButton()->isEnabled());

    // The picker opens the dialog; what it creates is written.
    click(view->pickerButton());
    refresh();
    auto* dialog = visibleTop<RasterInputDialog>();
    ASSERT_NE(dialog, nullptr);
    // Emitting the dialog's signal by hand takes the place of filling in the dialog. The view
    // writes at once, while its button text needs a refresh.
    emit dialog->rasterCreated(Raster(5, 6, RGBA8, Color()));
    EXPECT_EQ(node->stored<Raster>(Picture).width(), 5u);
    refresh();
    EXPECT_EQ(view->pickerButton()->text(), QStringLiteral("(5 x 6)"));
}

// ---- the stand-alone editors ---------------------------------------------------

TEST_F(ImageParameterViewsTest, TheTextLimitShowsAndHidesItsRowAfterAMoment)
{
    QWidget* made = core().parameters()->createEditor(DataText, node, node->parameter(Caption));
    auto* editor = qobject_cast<TextParameterEditor*>(made);
    ASSERT_NE(editor, nullptr) << "the factory makes the text editor";
    show(editor, QSize(300, 300));
    auto* parameter = node->typed<StringParameter>(Caption);
    EXPECT_FALSE(editor->limitButton()->isChecked());
    EXPECT_FALSE(rowShown(editor->formLayout(), QStringLiteral("Max Length")));
    EXPECT_TRUE(rowShown(editor->formLayout(), QStringLiteral("Limit Length")));
    EXPECT_EQ(editor->maxLengthField()->minimum(), 1);

    click(editor->limitButton());
    // The limit applies to the parameter at once and starts at 20, but the row appears later, so
    // value and layout are checked at different times.
    EXPECT_EQ(parameter->maxLength(), 20);
    EXPECT_FALSE(rowShown(editor->formLayout(), QStringLiteral("Max Length"))) << "not yet";
    ASSERT_TRUE(spinUntil([&] { return rowShown(editor->formLayout(), QStringLiteral("Max Length")); }));
    refresh();
    EXPECT_TRUE(editor->limitButton()->isChecked());
    ASSERT_TRUE(rowShown(editor->formLayout(), QStringLiteral("Max Length")));
    EXPECT_EQ(editor->maxLengthField()->value(), 20);
    EXPECT_EQ(editor->textField()->maxLength(), 20);

    // A limit of 0 cannot be entered.
    editor->maxLengthField()->setValue(0);
    EXPECT_EQ(editor->maxLengthField()->value(), 1);

    click(editor->limitButton());
    // No limit is stored as the largest int, so code reading maxLength() needs no special case for
    // it.
    EXPECT_EQ(parameter->maxLength(), std::numeric_limits<int>::max());
    EXPECT_TRUE(rowShown(editor->formLayout(), QStringLiteral("Max Length"))) << "not yet";
    EXPECT_TRUE(spinUntil([&] { return !rowShown(editor->formLayout(), QStringLiteral("Max Length")); }));
    refresh();
    EXPECT_FALSE(rowShown(editor->formLayout(), QStringLiteral("Max Length")));
    EXPECT_EQ(node->writes, 0) << "the limit writes no value";
}

TEST_F(ImageParameterViewsTest, ATextEditSendsAModelEventWhileACurveEditSendsNone)
{
    auto* text = show(new TextParameterEditor(node, node->typed<StringParameter>(Caption)), QSize(300, 200));
    // The editor is already built, so events from setting it up are not part of the difference.
    const int events = node->valueEvents();
    QApplication::setActiveWindow(text);
    click(text->textField());
    text->textField()->selectAll();
    QTest::keyClicks(text->textField(), QStringLiteral("bye"));
    // Return commits the three typed letters as a single value, hence exactly one event.
    QTest::keyClick(text->textField(), Qt::Key_Return);
    refresh();
    EXPECT_EQ(node->stored<QString>(Caption), QStringLiteral("bye"));
    EXPECT_EQ(node->valueEvents(), events + 1) << "event 6 from the model";

    QWidget* made = core().parameters()->createEditor(DataCurve, node, node->parameter(Shape));
    auto* curve = qobject_cast<CurveParameterEditor*>(made);
    ASSERT_NE(curve, nullptr) << "the factory makes the curve editor";
    show(curve, QSize(460, 500));
    refresh();
    // Taken after the editor has been built and refreshed, so a difference could come only from
    // the edit below.
    const int before = node->valueEvents();
    const FalloffCurve start = node->stored<FalloffCurve>(Shape);
    const UniqueId id = firstId(curve->editor());
    // A copy from before the deletion. It differs from the curve left afterwards, so it serves as
    // a real change for the locked case.
    Spline moved = curve->editor()->splineAtIndex(id);
    curve->editor()->selectPoint(id, 1);
    curve->editor()->deletePoints();
    EXPECT_NE(node->stored<FalloffCurve>(Shape), start) << "the parameter took the edit";
    EXPECT_EQ(node->valueEvents(), before) << "without a model event";

    // A locked curve keeps its value.
    node->typed<Parameter>(Shape)->setIsLocked(true);
    const FalloffCurve locked = node->stored<FalloffCurve>(Shape);
    // Changes the spline in the editor and then emits the signal by hand. The editor's curve and
    // the parameter now differ, and the lock must keep the parameter's value.
    curve->editor()->updateSpline(id, moved, Qt::red);
    emit curve->editor()->splineUpdated(id);
    EXPECT_EQ(node->stored<FalloffCurve>(Shape), locked);
}

TEST_F(ImageParameterViewsTest, TheGradientAndRasterEditorsStoreTheirValues)
{
    QWidget* made = core().parameters()->createEditor(DataGradient, node, node->parameter(Ramp));
    auto* gradient = qobject_cast<GradientParameterEditor*>(made);
    ASSERT_NE(gradient, nullptr) << "the factory makes the gradient editor";
    show(gradient, QSize(400, 500));
    EXPECT_EQ(gradient->editor()->gradient(), threeStops());
    const int events = node->valueEvents();
    // The editor writes into the parameter without passing through the node's value setter, so the
    // stored gradient changes while the event count stands still.
    gradient->editor()->flipGradient();
    EXPECT_EQ(node->stored<Gradient>(Ramp), gradient->editor()->gradient());
    EXPECT_EQ(node->valueEvents(), events) << "stored into the parameter directly";
    // The editor is not told of the lock, so the flip still happens in it; the refusal has to come
    // when the value is stored.
    node->typed<Parameter>(Ramp)->setIsLocked(true);
    const Gradient locked = node->stored<Gradient>(Ramp);
    gradient->editor()->flipGradient();
    EXPECT_EQ(node->stored<Gradient>(Ramp), locked) << "a locked gradient keeps its value";
    node->typed<Parameter>(Ramp)->setIsLocked(false);

    made = core().parameters()->createEditor(DataRaster, node, node->parameter(Picture));
    auto* raster = qobject_cast<RasterEditor*>(made);
    ASSERT_NE(raster, nullptr) << "the factory makes the raster editor";
    show(raster, QSize(300, 200));
    // Changing the swatch is enough: the editor listens to it and stores the 9 x 2 raster at once.
    raster->swatch()->setRaster(Raster(9, 2, RGBA8, Color()));
    EXPECT_EQ(node->stored<Raster>(Picture).width(), 9u);
    // The swatch's own raster is stored, not the signal's argument.
    raster->setValue(Raster(3, 3, RGBA8, Color()));
    EXPECT_EQ(node->stored<Raster>(Picture).width(), 9u);
}

TEST_F(ImageParameterViewsTest, TheLimitsFormIsLaidOutOnly)
{
    // This form needs neither node nor cache; a parameter by itself is enough to build it.
    DoubleParameter parameter(1, 0.5, 0x2);
    auto* form = show(new DoubleParameterEditor(&parameter), QSize(300, 300));
    QFormLayout* layout = form->formLayout();
    ASSERT_EQ(layout->rowCount(), 6);
    QStringList labels;
    for (int row = 0; row < 6; ++row)
        labels << qobject_cast<QLabel*>(layout->itemAt(row, QFormLayout::LabelRole)->widget())->text();
    // The labels come in two groups of three, first for the minimum and then for the maximum.
    // "Min" and "Max" each stand on two rows, so a row cannot be found by its label alone.
    EXPECT_EQ(labels, QStringList({"Min", "Min", "Inclusive", "Max", "Max", "Inclusive"}));
    EXPECT_EQ(layout->fieldGrowthPolicy(), QFormLayout::ExpandingFieldsGrow);
    for (QCheckBox* box : form->findChildren<QCheckBox*>()) {
        // The caption stands in the label column, so a text on the box would show it twice.
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_EQ(box->property("styleClass").toString(), QStringLiteral("parameterField"));
    }
    // One number field for each end of the range.
    EXPECT_EQ(form->findChildren<KrelDoubleSpinBox*>().size(), 2);
}

} // namespace image_parameter_views_test
} // namespace krel::test
