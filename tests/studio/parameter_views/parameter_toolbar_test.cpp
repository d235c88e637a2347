// The tool options bar and the row labels of parameter groups, on real
// widgets: what each parameter puts on the bar, the spacers, clearing, and
// the label's name, tool tip and disclosure arrow.

#include "sheet_support.h"
#include "studio/parameter_views/parameter_toolbar.h"
#include "studio/parameter_views/parameter_view_label.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/widgets/arrow_widget.h"
#include "studio/widgets/widget_fixture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>

namespace krel::test {
namespace parameter_toolbar_test {

// Puts parameters of several kinds on a real tool options bar, and builds row labels for them,
// then inspects the widgets that come out. One SheetModel holds the parameters under these ids,
// and its names, flags and lists decide what the bar and the labels find there. The bar tests read
// the widgets back in layout order through items(). The label fixture derives from the bar fixture
// to reuse the model and adds owned labels and views. Whatever refers to the model is freed before
// it.
enum Ids : unsigned int { Press = 1, Plain = 2, Alone = 3, Both = 4, Hidden = 5, Spot = 6, Width = 7 };

class ParameterToolbarTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        model.add(new ButtonParameter(Press, 0));
        // Plain, Alone, Both and Hidden are the same kind of parameter with the same value, so
        // differences between them on the bar come from the model's viewFlags and noView.
        model.add(new Parameter(Plain, QVariant(1), 0, 1, DataCustom, "krel.test.plain"));
        model.add(new Parameter(Alone, QVariant(1), 0, 1, DataCustom, "krel.test.plain"));
        model.add(new Parameter(Both, QVariant(1), 0, 1, DataCustom, "krel.test.plain"));
        model.add(new Parameter(Hidden, QVariant(1), 0, 1, DataCustom, "krel.test.plain"));
        model.add(new PointDParameter(Spot, point_d(1, 2), 0));
        model.add(new DoubleParameter(Width, QVariant(3.0), 0));
        model.names = {{Press, "Go"}, {Plain, "Plain"}, {Alone, "Alone"}, {Both, "Both"}, {Hidden, "Hidden"},
                       {Spot, "Spot"}, {Width, "Width"}};
        // Alone with 1 is expected without a label. Both with 3 also has bit 2 set and is expected
        // with one, like Plain, which has no entry here.
        model.viewFlags = {{Alone, 1}, {Both, 3}};
        model.noView = {Hidden};
    }

    void TearDown() override
    {
        // The views go before their model.
        bar.reset();
        WidgetTest::TearDown();
    }

    // Replacing the pointer deletes the previous bar, so a loop can call this for an empty bar
    // each time. Pointers to the old bar's widgets are dead afterwards.
    ParameterToolbar* makeBar()
    {
        bar = std::make_unique<ParameterToolbar>();
        return bar.get();
    }

    // The widgets on the bar in order, as the bar's layout holds them.
    QList<QWidget*> items() const
    {
        // Layout items that hold no widget are skipped. Tests for a truly empty bar therefore ask
        // the layout's own count().
        QList<QWidget*> widgets;
        QLayout* layout = bar->layout();
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget* w = layout->itemAt(i)->widget())
                widgets.append(w);
        return widgets;
    }

    // Comparing the meta-object accepts a bare QWidget and refuses subclasses such as QLabel,
    // which qobject_cast would let through. Equal minimum and maximum pin the width.
    static bool isFixedSpacer(QWidget* w, int width)
    {
        return w->metaObject() == &QWidget::staticMetaObject && w->minimumWidth() == width &&
               w->maximumWidth() == width && w->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed &&
               w->sizePolicy().verticalPolicy() == QSizePolicy::Fixed;
    }

    // Anything but a QLabel gives an empty string, so a wrong widget shows up as a failed
    // comparison and not as a crash.
    static QString labelText(QWidget* w)
    {
        auto* label = qobject_cast<QLabel*>(w);
        return label ? label->text() : QString();
    }

    // Declared before the bar: members are destroyed in reverse order, so the model outlives the
    // bar on that path too.
    SheetModel model;
    std::unique_ptr<ParameterToolbar> bar;
};

TEST_F(ParameterToolbarTest, TheBarIs36PixelsHighWithSpacing4)
{
    ParameterToolbar* b = makeBar();
    EXPECT_EQ(b->minimumHeight(), 36);
    EXPECT_EQ(b->maximumHeight(), 36);
    EXPECT_EQ(b->layout()->spacing(), 4);
    EXPECT_EQ(b->property("styleClass").toString(), QStringLiteral("parameterToolbar"));
    show(b, QSize(600, 36));
    b->addParameter(&model, Width);
    settle();
    // The height has to hold once the bar is filled as well, when the view on it asks for an
    // expanding height.
    EXPECT_EQ(b->height(), 36);
}

TEST_F(ParameterToolbarTest, EachParameterAddsItsLabelViewAndGap)
{
    struct Case
    {
        unsigned int id;
        bool label;
    };
    const Case cases[] = {{Press, false}, {Plain, true}, {Alone, false}, {Both, true}, {Width, true}};
    for (const Case& c : cases) {
        // A fresh bar for each case, so the count below covers one parameter.
        makeBar();
        bar->addParameter(&model, c.id);
        const QList<QWidget*> widgets = items();
        // Three widgets are label, view and gap; two are view and gap.
        ASSERT_EQ(widgets.size(), c.label ? 3 : 2) << "id " << c.id;
        int at = 0;
        if (c.label) {
            EXPECT_EQ(labelText(widgets[0]), model.names.value(c.id));
            EXPECT_EQ(widgets[0]->property("styleClass").toString(), QStringLiteral("parameterToolbar"));
            // The view follows the label when there is one and comes first otherwise. The gap is
            // then at + 1, which the size check above has shown to exist.
            at = 1;
        }
        auto* view = qobject_cast<ParameterView*>(widgets[at]);
        ASSERT_NE(view, nullptr) << "id " << c.id;
        EXPECT_EQ(view->id(), c.id);
        EXPECT_EQ(view->model(), &model);
        // Tested as a bit because other flags may be set beside it. Alone has 1 in the model,
        // without this bit, so the bar has to add it.
        EXPECT_TRUE(view->flags() & 2) << "a bar's view has the tool-bar flag";
        EXPECT_EQ(view->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
        EXPECT_EQ(view->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        EXPECT_EQ(view->property("styleClass").toString(), QStringLiteral("parameterToolbar"));
        EXPECT_TRUE(isFixedSpacer(widgets[at + 1], 6));
    }
}

TEST_F(ParameterToolbarTest, AParameterWithoutAViewAddsNothingAtAll)
{
    makeBar();
    bar->addParameter(&model, Hidden);
    // No parameter has the id 77. An unknown id is treated like one without a view: no label, no
    // gap, no crash.
    bar->addParameter(&model, 77);
    EXPECT_EQ(bar->layout()->count(), 0);
    bar->addParameter(&model, Plain);
    bar->addParameter(&model, Hidden);
    // The three are Plain's label, view and gap; Hidden leaves no trace behind them either.
    EXPECT_EQ(items().size(), 3);
}

TEST_F(ParameterToolbarTest, SpacersAreFixedGapsOrAStretch)
{
    makeBar();
    bar->addSpacer(10);
    // A negative width asks for the stretch. Zero does not: it gives a fixed spacer no pixels
    // wide.
    bar->addSpacer(-1);
    bar->addSpacer(0);
    const QList<QWidget*> widgets = items();
    ASSERT_EQ(widgets.size(), 3);
    EXPECT_TRUE(isFixedSpacer(widgets[0], 10));
    EXPECT_EQ(widgets[1]->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(widgets[1]->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    EXPECT_TRUE(isFixedSpacer(widgets[2], 0));

    // The stretch takes the room the bar has over.
    show(bar.get(), QSize(500, 36));
    bar->addParameter(&model, Plain);
    settle();
    // The fixed widths 10, 0 and 6 and the five spacings of 4 between six widgets take 36 of the
    // 500 pixels. Margins aside, the stretch passes 300 as long as label and view stay under 164
    // together.
    EXPECT_GT(widgets[1]->width(), 300);
}

TEST_F(ParameterToolbarTest, ClearingEmptiesTheBarAndDeletesItsWidgets)
{
    show(makeBar(), QSize(600, 36));
    bar->addParameter(&model, Plain);
    bar->addParameter(&model, Width);
    bar->addSpacer(-1);
    settle();
    QList<QPointer<QWidget>> made;
    for (QWidget* w : items())
        made.append(w);
    // Three widgets for each of the two parameters and one for the stretch.
    ASSERT_EQ(made.size(), 7);
    bar->clearParameters();
    EXPECT_EQ(bar->layout()->count(), 0);
    // No event loop runs between clearing and this check, so the widgets have to be deleted at
    // once and not by a deferred delete.
    for (const QPointer<QWidget>& w : made)
        EXPECT_TRUE(w.isNull());
    // A widget keeps its actions apart from its layout, so an empty layout alone would not show
    // that they are gone.
    EXPECT_TRUE(bar->actions().isEmpty());

    // Filled again, the bar shows only the new parameter.
    bar->addParameter(&model, Both);
    settle();
    EXPECT_EQ(items().size(), 3);
    EXPECT_EQ(labelText(items().first()), QStringLiteral("Both"));
    // The bar was already on screen when this was added, and a child added to a visible parent
    // does not show by itself.
    EXPECT_TRUE(items().first()->isVisible());
}

class ParameterViewLabelTest : public ParameterToolbarTest
{
protected:
    void TearDown() override
    {
        // A label can refer to a view, and both refer to the model, so they go in the order
        // labels, views, base fixture.
        labels.clear();
        views.clear();
        ParameterToolbarTest::TearDown();
    }

    // An empty text leaves the name to the model; any other text replaces it.
    ParameterViewLabel* label(unsigned int id, const QString& text = QString())
    {
        labels.emplace_back(std::make_unique<ParameterViewLabel>(&model, id, text, -1));
        return labels.back().get();
    }
    ParameterView* view(unsigned int id)
    {
        // Made without a parent widget, so the list is the view's one owner.
        views.emplace_back(model.createParameterView(id, SheetTarget, nullptr, 0));
        return views.back().get();
    }
    static QLabel* nameOf(ParameterViewLabel* l) { return l->findChild<QLabel*>(); }
    // The arrow is found even in labels that do not show it, because it is hidden there and not
    // left out.
    static ArrowWidget* arrowOf(ParameterViewLabel* l) { return l->findChild<ArrowWidget*>(); }

    std::vector<std::unique_ptr<ParameterViewLabel>> labels;
    std::vector<std::unique_ptr<ParameterView>> views;
};

TEST_F(ParameterViewLabelTest, TheNameSitsRightAlignedAgainstTheView)
{
    model.tips = {{Width, "How wide"}};
    ParameterViewLabel* l = label(Width);
    auto* row = qobject_cast<QHBoxLayout*>(l->layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->contentsMargins(), QMargins(0, 4, 6, 4));
    ASSERT_EQ(row->count(), 3);
    EXPECT_EQ(row->itemAt(1)->widget(), arrowOf(l));
    EXPECT_EQ(row->itemAt(2)->widget(), nameOf(l));
    QLabel* name = nameOf(l);
    EXPECT_EQ(name->text(), QStringLiteral("Width"));
    EXPECT_EQ(name->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(name->toolTip(), QStringLiteral("How wide"));
    EXPECT_EQ(name->property("styleClass").toString(), QStringLiteral("parameter-label"));
    EXPECT_TRUE(name->isEnabled());
    EXPECT_EQ(l->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);

    // Shown wide, the name ends at the right edge.
    show(l, QSize(240, 30));
    settle();
    // The right margin is 6 and QRect::right() is one less than the true edge, so a name flush
    // with the margin ends at 233. The bound of 232 leaves one pixel of slack.
    EXPECT_GE(name->geometry().right(), 240 - 6 - 2);
    // With the right end at 232 or more, this also shows that the name has real width and is not
    // squeezed to nothing.
    EXPECT_LT(name->geometry().left(), 200);
}

TEST_F(ParameterViewLabelTest, AGivenTextReplacesTheNameOnly)
{
    model.disabled = {Plain};
    ParameterViewLabel* l = label(Plain, QStringLiteral("Custom text"));
    EXPECT_EQ(nameOf(l)->text(), QStringLiteral("Custom text"));
    // Tool tip and enabled state still come from the model; without a
    // tool tip of its own the model answers the name.
    EXPECT_EQ(nameOf(l)->toolTip(), QStringLiteral("Plain"));
    EXPECT_FALSE(nameOf(l)->isEnabled());
}

TEST_F(ParameterViewLabelTest, TheArrowShowsForMultiChannelViewsThatCanOpen)
{
    ParameterViewLabel* decimal = label(Width);
    // The labels here are never shown, so isVisible() would be false for each arrow. isHidden()
    // tells whether the arrow itself was hidden.
    EXPECT_TRUE(arrowOf(decimal)->isHidden());
    ParameterViewLabel* point = label(Spot);
    EXPECT_FALSE(arrowOf(point)->isHidden());

    // The label was built while Spot could still open, so it is setParameterView() that has to
    // look again and hide the arrow.
    model.notExpandable = {Spot};
    point->setParameterView(view(Spot));
    EXPECT_TRUE(arrowOf(point)->isHidden());

    model.notExpandable.clear();
    ParameterViewLabel* opened = label(Spot);
    opened->setParameterView(view(Spot));
    EXPECT_FALSE(arrowOf(opened)->isHidden());
}

TEST_F(ParameterViewLabelTest, PressingTheArrowOpensTheViewOnceItIsSet)
{
    ParameterViewLabel* l = show(label(Spot), QSize(200, 30));
    labels.back().release();
    ArrowWidget* arrow = arrowOf(l);
    ASSERT_TRUE(arrow->isVisible());

    QSignalSpy toggles(arrow, &ArrowWidget::toggled);

    // No view yet: the press changes nothing and nothing breaks.
    click(arrow);
    // The arrow flips and reports even with no view behind it, so from here its state and a new
    // view's may differ.
    ASSERT_EQ(toggles.size(), 1);
    ParameterView* v = view(Spot);
    EXPECT_FALSE(v->isExpanded());
    l->setParameterView(v);
    // Each later press opens or closes the view as the arrow says.
    for (int i = 0; i < 2; ++i) {
        click(arrow);
        // One toggle was recorded before the view was set, so the two presses bring the count to 2
        // and then 3.
        ASSERT_EQ(toggles.size(), 2 + i);
        // Compared with what the signal carried and not with a fixed true or false, since the
        // first press has already turned the arrow.
        EXPECT_EQ(v->isExpanded(), toggles.last().first().toBool());
    }
    // Calls the slot directly, without the arrow, to show that the view follows the argument in
    // both directions.
    l->expansionToggled(true);
    EXPECT_TRUE(v->isExpanded());
    l->expansionToggled(false);
    EXPECT_FALSE(v->isExpanded());
}

} // namespace parameter_toolbar_test
} // namespace krel::test
