// The colour and material parameter views on a real node's parameters
// through its cache, the colour definition editor, the file view, and the
// numbered grid in which mask indexes are picked.

#include "curve_editor_fixture.h"
#include "widget_fixture.h"
#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"
#include "studio/commands/undo_manager.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/graph/port.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/parameter_views/color_editor.h"
#include "studio/parameter_views/color_parameter_view.h"
#include "studio/parameter_views/file_parameter_view.h"
#include "studio/parameter_views/mask_selection_widget.h"
#include "studio/parameter_views/material_parameter_view.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/parameters/value_parameter.h"
#include "studio/widgets/color_selector_widget.h"
#include "studio/widgets/color_wheel.h"
#include "studio/widgets/color_wheel_swatch.h"
#include "studio/widgets/interactive_spin_box.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/material_fill_widget.h"
#include "studio/widgets/stroke_editor.h"

#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

#include <cmath>
#include <memory>

namespace krel::test {
namespace paint_parameter_views_test {

// Tests parameter views on a node in an open graph, so that an edit travels from the widget
// through the node's cache to the node and the undo stack, and comes back as a shown value.
// PaintNode counts the writes and value events that reach it, which tells showing a value from
// storing one. The fixture connects the node to the graph's outputs and takes its cache, and
// refresh() is called before widgets are compared with the model. The mask grid tests at the end
// use no node: they press and drag over numbered cells of known geometry.
enum ParameterId : unsigned int { Tint = 2, Look = 3, Source = 4 };

// Counts value changes only and lets events with other codes pass unnoticed.
struct ValueEventCounter : public IEventListener
{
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

// Colours in different forms compare by what they show.
QRgb shown(const Color& c)
{
    // Eight bits a channel absorb the small differences left by converting a colour in the
    // selector, where comparing the doubles exactly could fail.
    return QColor(c).rgba();
}

// Gives the fill colour, gradient, pattern and inherit flag recognisable values, so that a test
// which edits one part can check that the others were kept.
Material storedLook()
{
    Material m;
    m.setFillColor(Color(0.2, 0.4, 0.6, 0, 1));
    Gradient g;
    // Cleared first, so that the two stops added below are the only ones.
    g.clear();
    g.addColor(Color(1, 0, 0, 0, 1), 0.0, 0.5);
    g.addColor(Color(0, 0, 1, 0, 1), 1.0, 0.5);
    m.setFillGradient(g);
    Pattern p;
    p.setAlpha(0.25);
    m.setFillPattern(p);
    // The flag has to start out true, or a test could not see that an edit clears it.
    m.setInherit(true);
    return m;
}

// A node with a colour and a material parameter; it counts writes and can
// answer read-only.
class PaintNode : public Node
{
public:
    PaintNode() : Node("krel.test.paint_views", 0)
    {
        init();
        addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Out"), OutputDirection));
        addParameter(new ColorParameter(Tint, Color(0, 0.5, 0, 0, 1), 0x82));
        addParameter(new MaterialParameter(Look, storedLook(), 0x82));
        addParameter(new FileParameter(Source, QStringLiteral("/tmp/in.png"), 0, QByteArray(), 0x82));
        // The listener is a member of the node, registered here and taken off again in the
        // destructor.
        addEventListener(&counter, QByteArrayLiteral("PaintNodeTest"));
    }
    // Members are destroyed before the base class destructor runs, so the counter has to be
    // deregistered here while it still exists.
    ~PaintNode() override { removeEventListener(&counter); }

    // Counts calls, including any that the base class turns down, and returns the base's answer
    // unchanged.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override
    {
        ++writes;
        return Node::setParameterValue(id, value);
    }
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        // Only the read-only question is answered here, and only while the flag is set; otherwise
        // the base class decides.
        if (role == Parameter::ReadOnlyRole && readOnly)
            return true;
        return Node::parameterData(id, role);
    }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        cache->setData(0, new Raster(1, 1, Gray8, Color()), true, 0);
    }
    template <class T>
    T* typed(unsigned int id) const
    {
        // The cast is unchecked: the caller has to name the class the parameter was created with,
        // or a base of it such as Parameter.
        return static_cast<T*>(parameter(id));
    }
    // Read with the view's own conversion, which gives the default colour for a value of another
    // type.
    Color tint() const { return ColorParameterView::colorOf(parameterValue(Tint)); }
    Material look() const { return parameterValue(Look).value<Material>(); }

    ValueEventCounter counter;
    // Calls of setParameterValue() on the node, as opposed to the change events in counter; the
    // colour editor test needs both to stay still.
    int writes = 0;
    bool readOnly = false;
};

class PaintParameterViewsTest : public CurveEditorFixture
{
protected:
    void SetUp() override
    {
        CurveEditorFixture::SetUp();
        // Removed before any selector exists, so that settings stored by an earlier run cannot
        // decide what it shows.
        QSettings().remove(QStringLiteral("ColorSelectorWidget"));
        node = new PaintNode();
        auto* outputs = new GraphOutputsNode();
        outputs->init();
        openGraph({node, outputs});
        Graph* graph = core().graph();
        ASSERT_NE(graph, nullptr);
        graph->addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Result"), OutputDirection));
        // The outputs node is asked for its input only after the graph has been given the port
        // above. If there were no input, value(0) would give null and not fail.
        graph->connectPorts(node->defaultOutputPort(), outputs->dataInputPorts().value(0));
        cache = cacheOf(node);
        ASSERT_NE(cache, nullptr);
        refresh();
    }

    void refresh()
    {
        settleEvaluation();
    }

    PaintNode* node = nullptr;
    NodeCache* cache = nullptr;
};

// ---- the colour view -----------------------------------------------------------

TEST_F(PaintParameterViewsTest, TheFactoryMakesTheColourAndMaterialViewsAndTheColourEditor)
{
    ParameterFactory* factory = core().parameters();
    // These views are never shown or given a parent, so the test owns and deletes them.
    std::unique_ptr<QWidget> colour(factory->createParameterView(cache, node->parameter(Tint), 0));
    EXPECT_NE(qobject_cast<ColorParameterView*>(colour.get()), nullptr);
    std::unique_ptr<QWidget> look(factory->createParameterView(cache, node->parameter(Look), 0));
    EXPECT_NE(qobject_cast<MaterialParameterView*>(look.get()), nullptr);
    // An editor is chosen by data type, a view by the parameter alone.
    std::unique_ptr<QWidget> editor(factory->createEditor(DataColor, cache, node->parameter(Tint)));
    EXPECT_NE(qobject_cast<ColorEditor*>(editor.get()), nullptr);
}

TEST_F(PaintParameterViewsTest, TheColourRowSwitchesBetweenSwatchAndEmbeddedSelector)
{
    auto* view = show(new ColorParameterView(cache, node->typed<ColorParameter>(Tint), 0), QSize(300, 30));
    EXPECT_GE(view->minimumWidth(), 50);
    EXPECT_TRUE(view->isExpandable());
    ASSERT_NE(view->swatch(), nullptr);
    // Only one of the two children exists at a time: the accessor of the other returns null until
    // the row is expanded or collapsed.
    EXPECT_EQ(view->selector(), nullptr);
    EXPECT_EQ(view->swatch()->color(), node->tint());

    // Expanded while already visible, so the row has to swap its child in place.
    view->setIsExpanded(true);
    view->resize(400, 300);
    refresh();
    ASSERT_NE(view->selector(), nullptr);
    EXPECT_EQ(view->swatch(), nullptr);
    EXPECT_EQ(view->selector()->parts(), 45);
    EXPECT_GE(view->selector()->minimumHeight(), 72);
    EXPECT_GE(view->selector()->height(), 72);
    EXPECT_EQ(shown(view->selector()->color()), shown(node->tint()));
    EXPECT_EQ(node->writes, 0) << "showing writes nothing";
}

TEST_F(PaintParameterViewsTest, LockedOrReadOnlyDisablesOnlyTheSwatch)
{
    node->typed<Parameter>(Tint)->setIsLocked(true);
    auto* collapsed = show(new ColorParameterView(cache, node->typed<ColorParameter>(Tint), 0), QSize(300, 30));
    // The qualified call asks for QWidget's own enabled state, whatever the swatch class may
    // declare under that name.
    EXPECT_FALSE(collapsed->swatch()->QWidget::isEnabled());
    auto* expanded = new ColorParameterView(cache, node->typed<ColorParameter>(Tint), 0);
    expanded->setIsExpanded(true);
    show(expanded, QSize(400, 300));
    EXPECT_TRUE(expanded->selector()->QWidget::isEnabled()) << "the embedded selector stays enabled";
    node->typed<Parameter>(Tint)->setIsLocked(false);
    // Called by hand so that the view reads the lock again.
    collapsed->metadataDidUpdate();
    EXPECT_TRUE(collapsed->swatch()->QWidget::isEnabled());
    // The lock is off by now, so only this flag can disable the swatch below.
    node->readOnly = true;
    collapsed->metadataDidUpdate();
    EXPECT_FALSE(collapsed->swatch()->QWidget::isEnabled()) << "read-only";
}

TEST_F(PaintParameterViewsTest, ADragInTheEmbeddedSelectorWritesEveryColourAsOneStep)
{
    auto* view = new ColorParameterView(cache, node->typed<ColorParameter>(Tint), 0);
    view->setIsExpanded(true);
    show(view, QSize(400, 320));
    ColorSelectorWidget* selector = view->selector();
    ASSERT_NE(selector, nullptr);
    // The wheel is chosen explicitly, since the drag below needs points on its ring.
    selector->setFieldMode(ColorSelectorWidget::Wheel);
    refresh();
    ColorWheel* wheel = selector->wheel();
    ASSERT_NE(wheel, nullptr);
    ASSERT_TRUE(wheel->isVisible());
    QSignalSpy began(view, &ParameterView::beganEditing);
    QSignalSpy finished(view, &ParameterView::finishedEditing);

    const Color before = node->tint();
    const int steps = undoSize();
    const QPointF centre(wheel->width() / 2, wheel->height() / 2);
    // Halfway between the two edges of the ring, so rounding to whole pixels does not leave it:
    // radii of 80 and 100, for example, give 90.
    const double radius = 0.5 * (wheel->innerRadius() + wheel->outerRadius());
    auto ringPoint = [&](double degrees) {
        const double a = degrees * M_PI / 180.0;
        // The sine is subtracted because y grows downwards in a widget. At 90 degrees the point is
        // therefore straight above the centre, at centre.y() - radius.
        return QPoint(int(std::lround(centre.x() + radius * std::cos(a))),
                      int(std::lround(centre.y() - radius * std::sin(a))));
    };
    pressAt(wheel, ringPoint(10));
    // The press opens the editing bracket; its end is counted after the release.
    EXPECT_EQ(began.count(), 1);
    EXPECT_EQ(shown(node->tint()), shown(selector->color())) << "the pressed colour is written";
    const int writesAtPress = node->writes;
    for (double degrees : {40.0, 80.0, 120.0, 160.0}) {
        dragTo(wheel, ringPoint(degrees));
        EXPECT_EQ(shown(node->tint()), shown(selector->color())) << "every colour of the drag is written";
    }
    // At least one write for each of the four moves; a move may cause more than one.
    EXPECT_GE(node->writes, writesAtPress + 4);

    // A value arriving from elsewhere while the drag lasts leaves the
    // selector's own state alone.
    const Color dragged = selector->color();
    const double hue = wheel->hue();
    // White has no hue of its own, so a selector that followed the model in mid-drag would lose
    // the hue being dragged.
    ASSERT_TRUE(cache->setParameterValue(Tint, QVariant::fromValue(Color(1, 1, 1, 0, 1))));
    EXPECT_EQ(selector->color(), dragged);
    EXPECT_DOUBLE_EQ(wheel->hue(), hue);
    dragTo(wheel, ringPoint(200));
    releaseAt(wheel, ringPoint(200));
    refresh();
    EXPECT_EQ(finished.count(), 1);
    // No capture is left open after the release, so later edits do not join this step.
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_EQ(undoSize(), steps + 1) << "one drag, one step";
    UndoManager::current()->undo();
    refresh();
    EXPECT_EQ(shown(node->tint()), shown(before)) << "undo restores the value before the drag";
    EXPECT_EQ(shown(selector->color()), shown(before)) << "after the drag the selector follows the model again";
}

TEST_F(PaintParameterViewsTest, TheColourEditorSwatchSetsTheValueWithoutAnEvent)
{
    auto* parameter = node->typed<ColorParameter>(Tint);
    auto* editor = show(new ColorEditor(cache, parameter), QSize(300, 200));
    ASSERT_NE(editor->swatch(), nullptr);
    EXPECT_EQ(editor->swatch()->color(), node->tint());
    // Three counts are taken before the change, one each for value events, node writes and undo
    // steps, and all must stay the same.
    const int events = node->counter.count;
    const int writes = node->writes;
    const int steps = undoSize();
    const Color blue(0, 0, 1, 0, 1);
    emit editor->swatch()->colorChanged(blue);
    settle();
    // Read from the parameter itself: the editor sets the value there without going through the
    // node.
    EXPECT_EQ(ColorParameterView::colorOf(parameter->value()), blue);
    EXPECT_EQ(node->counter.count, events) << "no value event";
    EXPECT_EQ(node->writes, writes) << "no model write";
    EXPECT_EQ(undoSize(), steps);
}

// ---- the material view ---------------------------------------------------------

TEST_F(PaintParameterViewsTest, AStrokeThicknessChangeKeepsTheFillAndIsOneStep)
{
    auto* view = show(new MaterialParameterView(cache, node->typed<MaterialParameter>(Look), 0), QSize(400, 500));
    const Material before = node->look();
    // Stops if the flag is not set, because the check that an edit clears it would then prove
    // nothing.
    ASSERT_TRUE(before.inherit());
    const int steps = undoSize();
    QSignalSpy began(view, &ParameterView::beganEditing);
    QSignalSpy finished(view, &ParameterView::finishedEditing);

    // The thickness field is the stroke editor's first number field.
    const auto fields = view->strokeEditor()->findChildren<InteractiveDoubleSpinBox*>();
    ASSERT_FALSE(fields.isEmpty());
    InteractiveDoubleSpinBox* thickness = fields.first();
    // An offset from the stored thickness makes sure that the field really changes.
    thickness->setValue(before.stroke().thickness() + 3.0);
    refresh();

    const Material after = node->look();
    EXPECT_DOUBLE_EQ(after.stroke().thickness(), before.stroke().thickness() + 3.0);
    EXPECT_EQ(after.fillColor(), before.fillColor());
    EXPECT_EQ(after.fillGradient(), before.fillGradient());
    EXPECT_EQ(after.fillPattern(), before.fillPattern());
    EXPECT_EQ(after.fill(), before.fill());
    EXPECT_FALSE(after.inherit()) << "an edit clears the inherit flag";
    // A single change in the field opens and closes its own bracket, so it ends up as one undo
    // step.
    EXPECT_EQ(began.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(undoSize(), steps + 1);
    UndoManager::current()->undo();
    refresh();
    EXPECT_DOUBLE_EQ(node->look().stroke().thickness(), before.stroke().thickness());
    // Undo restores the whole material, including the flag that the edit cleared.
    EXPECT_TRUE(node->look().inherit());
}

TEST_F(PaintParameterViewsTest, ABracketedChangeIsOneUndoStepHoweverManyWrites)
{
    auto* view = show(new MaterialParameterView(cache, node->typed<MaterialParameter>(Look), 0), QSize(400, 500));
    const Material before = node->look();
    const int steps = undoSize();
    // The signals are emitted by hand in place of a drag. The bracket opened by the fill widget
    // also takes in the change from the stroke fill widget, so three colour writes make one step.
    emit view->fillWidget()->beginEditing();
    emit view->fillWidget()->colorChanged(Color(1, 0, 0, 0, 1));
    emit view->fillWidget()->colorChanged(Color(0, 1, 0, 0, 1));
    emit view->strokeFillWidget()->colorChanged(Color(0, 0, 1, 0, 1));
    emit view->fillWidget()->endEditing();
    refresh();
    EXPECT_EQ(node->look().fillColor(), Color(0, 1, 0, 0, 1));
    EXPECT_EQ(node->look().strokeColor(), Color(0, 0, 1, 0, 1));
    EXPECT_EQ(view->fillWidget()->solidColor(), Color(0, 1, 0, 0, 1)) << "the widgets follow the value";
    EXPECT_EQ(undoSize(), steps + 1);
    UndoManager::current()->undo();
    refresh();
    EXPECT_EQ(node->look().fillColor(), before.fillColor());
    EXPECT_EQ(node->look().strokeColor(), before.strokeColor());

    // Auto close is its own setter and leaves the inherit flag alone.
    emit view->fillWidget()->autoCloseChanged(true);
    refresh();
    EXPECT_TRUE(node->look().autoClose());
    // The undo above brought back the stored look with its flag set, so a cleared flag here could
    // only come from auto close.
    EXPECT_TRUE(node->look().inherit());
}

TEST_F(PaintParameterViewsTest, OnlyTheFillWidgetHasAutoCloseAndLockingDisablesTheSubEditors)
{
    auto* view = show(new MaterialParameterView(cache, node->typed<MaterialParameter>(Look), 0), QSize(400, 500));
    // The two fill widgets are set up as opposites: the fill has auto close and no stroke options,
    // the stroke the reverse.
    EXPECT_TRUE(view->fillWidget()->showAutoClose());
    EXPECT_FALSE(view->strokeFillWidget()->showAutoClose());
    EXPECT_FALSE(view->fillWidget()->showStrokeOptions());
    EXPECT_TRUE(view->strokeFillWidget()->showStrokeOptions());
    EXPECT_TRUE(view->fillWidget()->isEnabled());
    node->typed<Parameter>(Look)->setIsLocked(true);
    view->metadataDidUpdate();
    // Unlike the colour row, which leaves its embedded selector enabled, a locked material
    // disables all three of its editors.
    EXPECT_FALSE(view->fillWidget()->isEnabled());
    EXPECT_FALSE(view->strokeFillWidget()->isEnabled());
    EXPECT_FALSE(view->strokeEditor()->isEnabled());
}

TEST_F(PaintParameterViewsTest, ValuesOfAnotherTypeShowAsTheDefaults)
{
    // Both conversions are static, so they are checked without a view: a string, an invalid
    // variant and a number all fall back to the default.
    EXPECT_EQ(ColorParameterView::colorOf(QVariant(QStringLiteral("no colour"))), Color());
    EXPECT_EQ(ColorParameterView::colorOf(QVariant()), Color());
    const Material fallback = MaterialParameterView::materialOf(QVariant(42));
    EXPECT_EQ(fallback.fillColor(), Material().fillColor());
    EXPECT_EQ(fallback.inherit(), Material().inherit());
}

// ---- the file view -------------------------------------------------------------

TEST_F(PaintParameterViewsTest, ReturnStoresTheExactTextAndValuesFromElsewhereDoNotWrite)
{
    ParameterView* made = core().parameters()->createParameterView(cache, node->parameter(Source), 0);
    auto* view = qobject_cast<FileParameterView*>(made);
    ASSERT_NE(view, nullptr) << "the factory makes the file view";
    show(view, QSize(300, 30));
    KrelLineEdit* edit = view->pathEdit();
    EXPECT_EQ(edit->text(), QStringLiteral("/tmp/in.png"));
    EXPECT_EQ(edit->property("styleClass").toString(), QStringLiteral("parameterField"));
    EXPECT_EQ(view->fileButton()->text(), QStringLiteral("File"));

    const int steps = undoSize();
    // Keyboard focus needs an active window, so the view is made active before the field gets the
    // focus.
    QApplication::setActiveWindow(view);
    edit->setFocus();
    // With everything selected, the typed text replaces the old path and is not added to it.
    edit->selectAll();
    // The leading blanks and the space before the extension must survive, and the file need not
    // exist.
    QTest::keyClicks(edit, QStringLiteral("  no such/file .txt"));
    QTest::keyClick(edit, Qt::Key_Return);
    refresh();
    EXPECT_EQ(node->parameterValue(Source).toString(), QStringLiteral("  no such/file .txt"));
    EXPECT_EQ(undoSize(), steps + 1);

    UndoManager::current()->undo();
    refresh();
    EXPECT_EQ(edit->text(), QStringLiteral("/tmp/in.png")) << "the undone value replaces the text";
    const int writes = node->writes;
    ASSERT_TRUE(cache->setParameterValue(Source, QVariant(QStringLiteral("/elsewhere"))));
    refresh();
    EXPECT_EQ(edit->text(), QStringLiteral("/elsewhere"));
    // The one write is the test's own call on the cache; showing the new value in the field adds
    // none.
    EXPECT_EQ(node->writes, writes + 1) << "showing a value writes nothing";

    node->typed<Parameter>(Source)->setIsLocked(true);
    view->metadataDidUpdate();
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(view->fileButton()->isEnabled()) << "the chooser stays reachable";
}

TEST_F(PaintParameterViewsTest, TheFileButtonStartsTheParameterChooser)
{
    auto* parameter = node->typed<FileParameter>(Source);
    auto* view = show(new FileParameterView(cache, parameter, 0), QSize(300, 30));
    QStringList titles;
    // The starter is static and stands in for the chooser: it answers at once, inside the click.
    FileParameterView::setPickSessionStarter([&titles](FileParameter* picked) {
        titles.append(picked->title());
        // What the chooser does with an answer.
        picked->applyChoice(QStringLiteral("/chosen/folder"));
    });
    parameter->setOptions(FileParameter::FolderOption, true);
    click(view->fileButton());
    // The title depends on this option at the moment of the click, so the same button asks first
    // for a folder and then for a file.
    parameter->setOptions(FileParameter::FolderOption, false);
    click(view->fileButton());
    // Reset before the test ends, because the function refers to the local list and would
    // otherwise stay set for later views.
    FileParameterView::setPickSessionStarter({});
    refresh();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Select Folder"), QStringLiteral("Select File")}));
    EXPECT_EQ(node->parameterValue(Source).toString(), QStringLiteral("/chosen/folder"));
    EXPECT_EQ(view->pathEdit()->text(), QStringLiteral("/chosen/folder")) << "the choice comes back as a value";
}

// ---- the mask selection grid ---------------------------------------------------

class MaskSelectionWidgetTest : public CurveEditorFixture
{
protected:
    // The 25 indexes 0 to 24 fill two rows of ten and half of a third.
    MaskSelectionWidget* grid()
    {
        // 10 columns of 20-pixel cells: cell k's centre is at a known point.
        auto* widget = new MaskSelectionWidget();
        widget->setMaximum(25);
        return show(widget, QSize(200, 100));
    }
    // Centre of cell k, also for numbers past the maximum: cell 12 is in column 2 of row 1, at
    // (50, 30), and cell 28 at (170, 50).
    static QPoint cell(int k) { return QPoint(20 * (k % 10) + 10, 20 * (k / 10) + 10); }
    // Both ends are included, and a first above last gives an empty list.
    static QVector<unsigned int> range(unsigned int first, unsigned int last)
    {
        QVector<unsigned int> out;
        for (unsigned int i = first; i <= last; ++i)
            out.append(i);
        return out;
    }
};

TEST_F(MaskSelectionWidgetTest, DragsSelectTheRangeBetweenPressAndMouseEitherWay)
{
    MaskSelectionWidget* widget = grid();
    ASSERT_EQ(widget->cellSize(), QSize(20, 20));
    EXPECT_GE(widget->minimumHeight(), 100);
    QSignalSpy changed(widget, &MaskSelectionWidget::selectionChanged);

    pressAt(widget, cell(3));
    EXPECT_EQ(widget->selectedIndices(), range(3, 3));
    dragTo(widget, cell(7));
    EXPECT_EQ(widget->selectedIndices(), range(3, 7)) << "every move selects the range";
    dragTo(widget, cell(12));
    EXPECT_EQ(widget->selectedIndices(), range(3, 12));
    // The selection changes with every move, but the signal waits for the release, so a drag
    // reports once.
    EXPECT_EQ(changed.count(), 0) << "reported at the release only";
    releaseAt(widget, cell(12));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(widget->selectedIndices(), range(3, 12));

    // The same two cells in the other order must give the same ascending list.
    pressAt(widget, cell(12));
    dragTo(widget, cell(3));
    releaseAt(widget, cell(3));
    EXPECT_EQ(widget->selectedIndices(), range(3, 12)) << "a backward drag selects the range between";

    // A drag past the last index stops at it.
    pressAt(widget, cell(20));
    dragTo(widget, cell(28));
    releaseAt(widget, cell(28));
    // Index 28 is past the last valid one, so the range from 20 is cut to 20 to 24.
    EXPECT_EQ(widget->selectedIndices(), range(20, 24));
}

TEST_F(MaskSelectionWidgetTest, CellsPastTheMaximumDoNotExist)
{
    MaskSelectionWidget* widget = grid();
    widget->resize(200, 140);
    settle();
    QSignalSpy hover(widget, &MaskSelectionWidget::hoverIndex);
    hoverAt(widget, cell(4));
    EXPECT_EQ(widget->hoveredIndex(), 4);
    hoverAt(widget, cell(30));
    EXPECT_EQ(widget->hoveredIndex(), -1) << "hovering cell 30 gives no index";
    // One signal for entering cell 4 and one for leaving it are expected; the check also protects
    // last() from an empty list.
    ASSERT_GE(hover.count(), 2);
    EXPECT_EQ(hover.last().at(0).toInt(), 4) << "the signal carries the index left";

    // Something has to be selected beforehand, or the press on the missing cell would have nothing
    // to clear.
    widget->setSelectedIndices({1, 2});
    pressAt(widget, cell(30));
    releaseAt(widget, cell(30));
    EXPECT_TRUE(widget->selectedIndices().isEmpty()) << "a press on cell 30 clears and selects nothing";

    QSignalSpy changed(widget, &MaskSelectionWidget::selectionChanged);
    widget->setSelectedIndices({3, 40});
    // Index 40 is dropped and 3 is kept, with a single signal for the whole call.
    EXPECT_EQ(widget->selectedIndices(), range(3, 3));
    EXPECT_EQ(changed.count(), 1);

    QSignalSpy toggled(widget, &MaskSelectionWidget::indexToggled);
    QSignalSpy selected(widget, &MaskSelectionWidget::indexSelected);
    QSignalSpy deselected(widget, &MaskSelectionWidget::indexDeselected);
    widget->toggleIndex(40);
    EXPECT_EQ(toggled.count(), 0);
    widget->toggleIndex(5);
    // Index 5 was off and gets selected, 3 was on and gets deselected, so one signal of each kind
    // is expected and 5 alone remains.
    widget->toggleIndex(3);
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(deselected.count(), 1);
    EXPECT_EQ(widget->selectedIndices(), range(5, 5));

    widget->setHoverIndex(30);
    EXPECT_EQ(widget->hoveredIndex(), -1);
    widget->setHoverIndex(6);
    EXPECT_EQ(widget->hoveredIndex(), 6);
}

TEST_F(MaskSelectionWidgetTest, SelectRangeModesAndMaximumChanges)
{
    MaskSelectionWidget* widget = grid();
    widget->selectRange(2, 4, MaskSelectionWidget::Add);
    // Adding 2 to 4 and then toggling 4 to 6 switches 4 off and 5 and 6 on, which leaves 2, 3, 5,
    // 6.
    widget->selectRange(4, 6, MaskSelectionWidget::Toggle);
    EXPECT_EQ(widget->selectedIndices(), (QVector<unsigned int>{2, 3, 5, 6}));
    widget->selectRange(20, 99, MaskSelectionWidget::Replace);
    EXPECT_EQ(widget->selectedIndices(), range(20, 24)) << "the range is cut at the last index";
    // Here the first index is above the last: Replace still drops the old selection but puts
    // nothing in its place.
    widget->selectRange(9, 8, MaskSelectionWidget::Replace);
    EXPECT_TRUE(widget->selectedIndices().isEmpty()) << "an empty range only clears";
    widget->setSelectedIndices({1});
    widget->setMaximum(25);
    EXPECT_EQ(widget->selectedIndices(), range(1, 1)) << "the same maximum changes nothing";
    widget->setMaximum(5);
    // A different maximum clears the whole selection, even index 1, which would still be valid
    // below 5.
    EXPECT_TRUE(widget->selectedIndices().isEmpty());
    widget->selectRange(0, 100, MaskSelectionWidget::Add);
    EXPECT_EQ(widget->selectedIndices(), range(0, 4));
    // With a maximum of 0 there is no last index to cut at, so no range may select anything.
    widget->setMaximum(0);
    widget->selectRange(0, 3, MaskSelectionWidget::Add);
    EXPECT_TRUE(widget->selectedIndices().isEmpty());
}

} // namespace paint_parameter_views_test
} // namespace krel::test
