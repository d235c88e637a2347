// Settings pages as the settings window uses them: made through the
// settings store's page registry, rows of the page's parameters with their
// ordinary views, and values set through the page with exactly one event.

#include "sheet_support.h"
#include "studio/core/core.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/core/settings.h"
#include "studio/parameter_views/double_parameter_view.h"
#include "studio/parameter_views/settings_page.h"
#include "studio/parameters/double_parameter.h"
#include "studio/widgets/parameter_spin_box.h"
#include "studio/widgets/widget_fixture.h"

#include <QFormLayout>
#include <QLabel>
#include <QPointer>

namespace krel::test {
namespace settings_page_test {

// Counts the events a page sends.
class EventLog : public IEventListener
{
public:
    // Each code is logged, but parameters and values grow only on ParameterValueChanged, so the
    // same index fits all three lists only while no other kind of event has arrived.
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(sender)
        codes.append(code);
        if (code == ParameterValueChanged) {
            parameters.append(static_cast<Parameter*>(a));
            // The value is copied because b points at data of the sender. A null b is logged as an
            // invalid QVariant, which keeps values as long as parameters.
            values.append(b ? *static_cast<QVariant*>(b) : QVariant());
        }
    }
    QList<int> codes;
    QList<Parameter*> parameters;
    QList<QVariant> values;
};

// A page as the settings window's pages are written: it makes and owns its
// parameters and lays out its rows in its own order.
class UnitsPage : public SettingsPage
{
public:
    explicit UnitsPage(bool named) : m_named(named)
    {
        for (unsigned int id : {1u, 2u, 3u}) {
            // The ids 1, 2 and 3 start with 1.0, 2.0 and 3.0. The tests lean on this, for instance
            // when 1.0 set on id 1 has to count as no change.
            m_owned.emplace_back(new DoubleParameter(id, QVariant(double(id)), 0));
            addParameter(m_owned.back().get());
        }
    }
    // The rows' views go before the parameters they show.
    ~UnitsPage() override { QDrawingUtils::clearLayout(layout()); }
    void layoutParameters() override
    {
        // This differs on purpose from the order of adding (1, 2, 3), so rows built in the order
        // of adding would fail the row checks.
        for (unsigned int id : {3u, 1u, 2u})
            addParameterRow(id);
    }
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        // Only the name is answered here. Other roles, and the name itself when m_named is false,
        // go to the base class.
        if (m_named && role == Parameter::NameRole)
            return QStringLiteral("Setting %1").arg(id);
        return SettingsPage::parameterData(id, role);
    }

private:
    // Members are destroyed after the destructor's body but before the SettingsPage base. Views
    // left to the base's own child deletion would therefore outlive these parameters, which is why
    // the layout is cleared first.
    std::vector<std::unique_ptr<DoubleParameter>> m_owned;
    bool m_named;
};

class SettingsPageTest : public WidgetTest
{
protected:
    // Gives null when the page's layout is no QFormLayout. rowLabel and rowView use the result
    // unchecked, so they need a page that has a form.
    static QFormLayout* formOf(SettingsPage* page) { return qobject_cast<QFormLayout*>(page->layout()); }
    // A missing row, a row without a label and an empty label all give an empty string.
    static QString rowLabel(SettingsPage* page, int row)
    {
        QLayoutItem* item = formOf(page)->itemAt(row, QFormLayout::LabelRole);
        auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        return label ? label->text() : QString();
    }
    // Null means either that the row does not exist or that its field is no ParameterView.
    static ParameterView* rowView(SettingsPage* page, int row)
    {
        QLayoutItem* item = formOf(page)->itemAt(row, QFormLayout::FieldRole);
        return item ? qobject_cast<ParameterView*>(item->widget()) : nullptr;
    }
};

TEST_F(SettingsPageTest, TheRegistryMakesAPageThatLaysOutItsRowsInOrder)
{
    core::settings()->registerSettingsPage("krel.test.units_page", [] { return new UnitsPage(true); }, 5);
    SettingsPage* made = core::settings()->pageForId("krel.test.units_page");
    ASSERT_NE(made, nullptr);
    // addParameter makes no rows, so the form stays empty until this call.
    made->layoutParameters();
    show(made, QSize(400, 200));
    QFormLayout* form = formOf(made);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->fieldGrowthPolicy(), QFormLayout::AllNonFixedFieldsGrow);
    ASSERT_EQ(form->rowCount(), 3);
    const unsigned int order[] = {3, 1, 2};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(rowLabel(made, row), QStringLiteral("Setting %1").arg(order[row]));
        ParameterView* view = rowView(made, row);
        ASSERT_NE(dynamic_cast<DoubleParameterView*>(view), nullptr) << "row " << row;
        EXPECT_EQ(view->id(), order[row]);
        EXPECT_EQ(view->model(), made);
        EXPECT_EQ(view->flags(), 0);
    }
    // The views grow with the form.
    settle();
    // The width is read after settling, so it comes from a finished layout of the 400 pixel page
    // and can be compared with the one at 700.
    const int narrow = rowView(made, 0)->width();
    made->resize(700, 200);
    settle();
    EXPECT_GT(rowView(made, 0)->width(), narrow);
}

TEST_F(SettingsPageTest, APageWithoutNamesShowsNAInEveryRow)
{
    UnitsPage page(false);
    page.layoutParameters();
    ASSERT_EQ(formOf(&page)->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(rowLabel(&page, row), QStringLiteral("N\\A"));
}

TEST_F(SettingsPageTest, ASetValueIsOneEventAndAnEqualOneNone)
{
    UnitsPage page(true);
    EventLog log;
    page.addEventListener(&log, "log");
    // Id 1 already holds 1.0, so this write changes nothing: it returns false and sends no event.
    EXPECT_FALSE(page.setParameterValue(1, 1.0));
    EXPECT_TRUE(log.codes.isEmpty());
    EXPECT_TRUE(page.setParameterValue(1, 4.5));
    ASSERT_EQ(log.codes, QList<int>({ParameterValueChanged}));
    EXPECT_EQ(log.parameters.first(), page.parameter(1));
    EXPECT_DOUBLE_EQ(log.values.first().toDouble(), 4.5);
    EXPECT_DOUBLE_EQ(page.parameterValue(1).toDouble(), 4.5);

    // Locked parameters and ids the page does not hold refuse quietly.
    page.parameter(2)->setIsLocked(true);
    // Parameter 2 holds 2.0, so 9.0 would be a real change and only the lock can be what refuses
    // it.
    EXPECT_FALSE(page.setParameterValue(2, 9.0));
    EXPECT_FALSE(page.setParameterValue(42, 9.0));
    EXPECT_EQ(log.codes.size(), 1);
    // log is declared after page and so is destroyed first. Without this call the page would still
    // hold a dead listener during its own destruction.
    page.removeEventListener(&log);
}

TEST_F(SettingsPageTest, TheViewOfARowShowsAValueSetThroughThePage)
{
    UnitsPage page(true);
    page.layoutParameters();
    show(&page, QSize(400, 200));
    // Row 1 is the second row, and with the order 3, 1, 2 it shows id 1, the parameter written
    // below.
    auto* view = dynamic_cast<DoubleParameterView*>(rowView(&page, 1));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(page.setParameterValue(1, 12.5));
    settle();
    EXPECT_DOUBLE_EQ(view->field()->value(), 12.5);
}

TEST_F(SettingsPageTest, TheSecondParameterOfAnIdReplacesTheFirst)
{
    SettingsPage page;
    DoubleParameter first(7, QVariant(1.0), 0);
    DoubleParameter second(7, QVariant(2.0), 0);
    page.addParameter(&first);
    page.addParameter(&second);
    EXPECT_EQ(page.parameter(7), &second);
    EXPECT_EQ(second.model(), &page);
    EXPECT_DOUBLE_EQ(page.parameterValue(7).toDouble(), 2.0);
    // Removing the second parameter does not bring the first one back: the id is then free.
    page.removeParameter(&second);
    EXPECT_EQ(page.parameter(7), nullptr);
}

TEST_F(SettingsPageTest, AnIdThePageDoesNotHoldHasNoValueAndNoRow)
{
    SettingsPage page;
    DoubleParameter held(1, QVariant(1.0), 0);
    page.addParameter(&held);
    EXPECT_FALSE(page.parameterValue(5).isValid());
    page.addParameterRow(5);
    EXPECT_EQ(formOf(&page)->rowCount(), 0);
    page.addParameterRow(1);
    EXPECT_EQ(formOf(&page)->rowCount(), 1);
}

TEST_F(SettingsPageTest, DeletingThePageDeletesItsRowsButNotItsParameters)
{
    // Declared outside the block so that its value can still be read once the page is gone.
    DoubleParameter kept(1, QVariant(1.0), 0);
    // A QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching freed memory.
    QPointer<ParameterView> view;
    {
        SettingsPage page;
        page.addParameter(&kept);
        page.addParameterRow(1);
        view = rowView(&page, 0);
        ASSERT_FALSE(view.isNull());
    }
    EXPECT_TRUE(view.isNull());
    EXPECT_DOUBLE_EQ(kept.value().toDouble(), 1.0);
}

} // namespace settings_page_test
} // namespace krel::test
