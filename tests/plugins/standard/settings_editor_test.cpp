// The settings editor as a user meets it: page buttons in the order of the
// pages' registration numbers, the general page showing the stored
// settings (or their defaults on a fresh settings file), and values typed
// into the pages landing in the settings at once.

#include "studio/widgets/widget_fixture.h"
#include "support/log_capture.h"

#include "plugins/standard/panels/general_settings_page.h"
#include "plugins/standard/panels/scratch_settings_page.h"
#include "plugins/standard/panels/settings_editor.h"
#include "plugins/standard/plugin/registration_table.h"
#include "plugins/standard/plugin/krel_plugins.h"

#include "kernel/raster/color.h"
#include "studio/core/core.h"
#include "studio/core/localization.h"
#include "studio/core/scratch_manager.h"
#include "studio/core/settings.h"
#include "studio/document/project.h"
#include "studio/parameter_views/bool_parameter_view.h"
#include "studio/parameter_views/double_parameter_view.h"
#include "studio/parameter_views/integer_parameter_view.h"
#include "studio/parameter_views/option_parameter_view.h"
#include "studio/parameters/option_parameter.h"
#include "studio/widgets/parameter_spin_box.h"

#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace krel::test {
using namespace krel::standard;
namespace settings_editor_test {

// The services as the application installed them, reached again through
// slots of this file once a test has put its own settings store in.
Settings* g_appSettings = nullptr;
// These are globals and not fixture members because installServices() is given their addresses.
// TearDown leaves the application's services reached through them, after the fixture itself is
// gone.
Localization* g_appLocalization = nullptr;
IconFactory* g_appIcons = nullptr;
// Points at the running test's own store and is null between tests.
Settings* g_freshSettings = nullptr;

// A page of another plug-in, ordered between the standard pages.
class TestPage : public SettingsPage
{
};

// Runs each test against an empty settings store with three known pages, and offers helpers that
// work the editor through its widgets. Rows are addressed by their place in the form, which
// differs from the parameter ids the pages use.
class SettingsEditorTest : public WidgetTest
{
protected:
    // The order matters: the application's services are noted first, then the fresh store takes
    // their place, and the pages are registered last so that they land in the fresh store.
    // Localisation and icons stay the application's.
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A fresh settings file: no stored value, no registered page.
        g_appSettings = krel::core::settings();
        g_appLocalization = krel::core::localization();
        g_appIcons = krel::core::icons();
        fresh = std::make_unique<Settings>();
        g_freshSettings = fresh.get();
        krel::core::installServices(&g_freshSettings, &g_appLocalization, &g_appIcons);
        registerRow("krel.core.settings.general");
        // Registered with a plain factory and the number 500, which is meant to fall between the
        // general and the scratch page.
        fresh->registerSettingsPage("krel.test.settings_page", [] { return new TestPage; }, 500);
        registerRow("krel.core.settings.scratch");
    }
    // The download hook is cleared so that one test's answer does not reach the next. The base
    // class cleans up while the fresh store is still installed, and the application's store is
    // back before the fresh one is deleted, so the service slot does not point at a destroyed
    // object.
    void TearDown() override
    {
        GeneralSettingsPage::installDownloadSupport(nullptr);
        WidgetTest::TearDown();
        krel::core::installServices(&g_appSettings, &g_appLocalization, &g_appIcons);
        g_freshSettings = nullptr;
        fresh.reset();
    }
    // Registers the standard plug-in's row of that id, as loading it does.
    void registerRow(const char* id)
    {
        // An id that matches no row, or a row without a register function, registers nothing and
        // raises no error here; the test of the page order would then show the gap.
        KrelPlugins plugin;
        for (const StandardRow& row : standardRows())
            if (QByteArray(row.id) == id && row.registerRow)
                row.registerRow(plugin);
    }
    // Shows the editor before init(), then settles, so the first page is built and laid out when a
    // test starts to click.
    SettingsEditor* openEditor()
    {
        auto* editor = show(new SettingsEditor, QSize(600, 500));
        editor->init();
        settle();
        return editor;
    }
    // Gives null if the content is not a settings page. The pointer holds good until another page
    // is chosen, because leaving a page destroys it; fetch it anew after clickPage().
    static SettingsPage* shownPage(SettingsEditor* editor)
    {
        return qobject_cast<SettingsPage*>(editor->pagedWidget()->contentWidget());
    }
    static QFormLayout* formOf(SettingsPage* page) { return qobject_cast<QFormLayout*>(page->layout()); }
    // One entry per form row, with an empty string where a row has no text label, so that list
    // positions match row numbers. A page without a form layout gives an empty list.
    static QStringList rowLabels(SettingsPage* page)
    {
        QStringList labels;
        QFormLayout* form = formOf(page);
        for (int row = 0; form && row < form->rowCount(); ++row) {
            QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
            auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
            labels << (label ? label->text() : QString());
        }
        return labels;
    }
    // Finds the editor widget in a row's field column. A row that does not exist or holds another
    // kind of view gives null, which tests check before use. The page itself must have a form
    // layout, as that is not tested for here.
    template <class View>
    static View* rowView(SettingsPage* page, int row)
    {
        QLayoutItem* item = formOf(page)->itemAt(row, QFormLayout::FieldRole);
        return item ? qobject_cast<View*>(item->widget()) : nullptr;
    }
    // The index is the button's place from the top, so 0 is general, 1 the test page and 2
    // scratch. A missing button fails the test but returns from this helper alone.
    static void clickPage(SettingsEditor* editor, int index)
    {
        PageButton* button = editor->pagedWidget()->pageButton(index);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // Clicks into a field (a click without movement starts text entry),
    // replaces its text and confirms with Return, as a person does.
    void typeInto(QAbstractSpinBox* box, const QString& text)
    {
        QLineEdit* edit = lineEditOf(box);
        click(edit);
        edit->selectAll();
        // The selected text is deleted first, so the typed digits replace the old value instead of
        // being added to it: typing 5 over 3 must not become 35 or 53.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        // Dropping the focus puts the field back to its resting state, so a second call on the
        // same field starts with a click again.
        edit->clearFocus();
        settle();
    }

    // The store each test writes to, made in SetUp and destroyed in TearDown once nothing is
    // installed that refers to it.
    std::unique_ptr<Settings> fresh;
};

TEST_F(SettingsEditorTest, PagesRunByTheirOrderAndTheFirstIsShown)
{
    SettingsEditor* editor = openEditor();
    EXPECT_EQ(editor->id(), QByteArray("krel.panel.settings_editor"));
    SettingsPagedWidget* paged = editor->pagedWidget();
    // The pages come back by their registration numbers, with the foreign page between the two
    // standard ones. Button i must carry the translated id of page i, which ties the buttons to
    // the same order.
    EXPECT_EQ(paged->pageIds(),
              QVector<QByteArray>({"krel.core.settings.general", "krel.test.settings_page", "krel.core.settings.scratch"}));
    ASSERT_EQ(paged->pageCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(paged->pageButton(i)->title(), translateString(paged->pageIds().at(i)));
    EXPECT_EQ(paged->currentPage(), 0);
    EXPECT_NE(qobject_cast<GeneralSettingsPage*>(paged->contentWidget()), nullptr);
    EXPECT_TRUE(paged->isVisible());
    EXPECT_TRUE(editor->isAncestorOf(paged));
}

// Whether the platform's updater downloads in the background.
class GeneralPageRows : public SettingsEditorTest, public ::testing::WithParamInterface<bool>
{
};

// Runs once with and once without background downloads, and reads each row of the general page
// against an empty store. The row numbers used below follow the list of expected labels.
TEST_P(GeneralPageRows, AFreshSettingsFileShowsTheDefaults)
{
    const bool background = GetParam();
    // Installed before the editor opens, since the page decides on its rows while it is built. The
    // value is captured by copy, because the hook stays installed until TearDown, after this
    // function has returned.
    GeneralSettingsPage::installDownloadSupport([background] { return background; });
    SettingsEditor* editor = openEditor();
    SettingsPage* page = shownPage(editor);
    ASSERT_NE(page, nullptr);

    QStringList expected {QStringLiteral("Language"),
                          translateString("krel.settings.undo.max_size"),
                          QStringLiteral("Parameter Increase Scale"),
                          QStringLiteral("Parameter Decrease Scale"),
                          QStringLiteral("Viewport Selection Margin"),
                          QStringLiteral("Save Layout on Exit"),
                          QStringLiteral("Check for Updates")};
    // The download row is last, so its presence does not shift the numbers of the other rows.
    if (background)
        expected << QStringLiteral("Download Updates in the Background");
    EXPECT_EQ(rowLabels(page), expected);

    auto* undo = rowView<IntegerParameterView>(page, 1);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->field()->value(), 50);
    auto* increase = rowView<DoubleParameterView>(page, 2);
    auto* decrease = rowView<DoubleParameterView>(page, 3);
    ASSERT_TRUE(increase && decrease);
    EXPECT_DOUBLE_EQ(increase->field()->value(), 2.5);
    EXPECT_DOUBLE_EQ(decrease->field()->value(), 0.25);
    auto* margin = rowView<IntegerParameterView>(page, 4);
    ASSERT_NE(margin, nullptr);
    EXPECT_EQ(margin->field()->value(), 4);
    auto* save = rowView<BoolParameterView>(page, 5);
    ASSERT_NE(save, nullptr);
    // Checks the parameter and the button apart, so a view that fails to show its parameter's
    // value is noticed.
    EXPECT_TRUE(page->parameterValue(GeneralSettingsPage::SaveOnExitId).toBool());
    EXPECT_TRUE(save->button()->isChecked());
    auto* updates = rowView<OptionParameterView>(page, 6);
    ASSERT_NE(updates, nullptr);
    EXPECT_EQ(updates->comboBox()->currentText(), QStringLiteral("Weekly"));
    // The languages are offered by their own names, in the localisation's order.
    QStringList languages;
    for (const LanguageInfo& language : krel::core::localization()->languages())
        languages << language.nativeName;
    auto* language = dynamic_cast<OptionParameter*>(page->parameter(GeneralSettingsPage::LanguageId));
    ASSERT_NE(language, nullptr);
    // Without this check two empty lists would compare equal and the test would pass with no
    // language on offer.
    EXPECT_FALSE(languages.isEmpty());
    EXPECT_EQ(language->options(), languages);
    // The parameter holds the place in the list of names, not a language code; 0 is the first
    // language.
    EXPECT_EQ(page->parameterValue(GeneralSettingsPage::LanguageId).toInt(), 0);
    // The accent colour is kept but shown nowhere.
    EXPECT_NE(page->parameter(GeneralSettingsPage::AccentColorId), nullptr);
}

// Bool() yields false and true, so the rows are checked both with and without the download entry.
INSTANTIATE_TEST_SUITE_P(Updater, GeneralPageRows, ::testing::Bool());

TEST_F(SettingsEditorTest, TypedValuesAreStoredUnderTheirKeys)
{
    SettingsEditor* editor = openEditor();
    SettingsPage* page = shownPage(editor);
    ASSERT_NE(page, nullptr);
    auto* undo = rowView<IntegerParameterView>(page, 1);
    ASSERT_NE(undo, nullptr);
    // Goes through the field as typing does, and the setting must hold the number as soon as
    // typeInto() returns; there is no apply step.
    typeInto(undo->field(), QStringLiteral("12"));
    EXPECT_EQ(applicationSetting("krel.settings.undo.max_size").toInt(), 12);

    auto* updates = rowView<OptionParameterView>(page, 6);
    ASSERT_NE(updates, nullptr);
    // From "Weekly" down to "Never" with the arrow key, as a person does.
    updates->comboBox()->setFocus();
    // Two steps lead from "Weekly" to "Never". What is stored is the number 3, not the text shown.
    QTest::keyClick(updates->comboBox(), Qt::Key_Down);
    QTest::keyClick(updates->comboBox(), Qt::Key_Down);
    settle();
    EXPECT_EQ(updates->comboBox()->currentText(), QStringLiteral("Never"));
    EXPECT_EQ(applicationSetting("krel.settings.gui.update_frequency").toInt(), 3);

    // Every parameter writes its own key, shown or not.
    struct Case
    {
        unsigned int id;
        const char* key;
        QVariant value;
    };
    // The scales, the save switch and the margin get values other than their defaults (2.5, 0.25,
    // true and 4), so a key that was not written cannot pass by showing its default.
    const Case cases[] = {
        {GeneralSettingsPage::LanguageId, "krel.core.language", 0},
        {GeneralSettingsPage::ScaleIncreaseId, "krel.settings.parameter.scale.increase", 3.5},
        {GeneralSettingsPage::ScaleDecreaseId, "krel.settings.parameter.scale.decrease", 0.5},
        {GeneralSettingsPage::SaveOnExitId, "krel.settings.gui.save_on_exit", false},
        {GeneralSettingsPage::BackgroundDownloadId, "krel.settings.gui.background_download", true},
        {GeneralSettingsPage::ViewportMarginId, "krel.settings.gui.viewport_margin", 7},
    };
    for (const Case& c : cases) {
        // Set on the page's parameters directly and not through the views, which also reaches
        // parameters that have no row.
        page->setParameterValue(c.id, c.value);
        EXPECT_EQ(applicationSetting(c.key), c.value) << c.key;
    }
}

TEST_F(SettingsEditorTest, TheScratchPageStoresMinutesAndRefusesZero)
{
    SettingsEditor* editor = openEditor();
    clickPage(editor, 2);
    auto* page = qobject_cast<ScratchSettingsPage*>(shownPage(editor));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(rowLabels(page), QStringList({translateString("krel.settings.scratch_save_frequency")}));
    auto* frequency = rowView<IntegerParameterView>(page, 0);
    ASSERT_NE(frequency, nullptr);
    // Two units are in play: the field and the setting use minutes, the parameter milliseconds.
    // The default of 3 is thus 3 * 60000 = 180000 in the parameter.
    EXPECT_EQ(frequency->field()->value(), 3) << "the default, shown in minutes";
    EXPECT_EQ(page->parameterValue(ScratchSettingsPage::FrequencyId).toInt(), 180000);

    // Created before the typing, so that the message logged for the new interval is caught.
    LogCapture log;
    typeInto(frequency->field(), QStringLiteral("5"));
    // The typed 5 shows up three ways: 5.0 minutes in the setting, 300000 milliseconds in the
    // parameter and a 5 in the log.
    EXPECT_DOUBLE_EQ(applicationSetting("krel.settings.scratch_save_frequency").toDouble(), 5.0);
    EXPECT_EQ(page->parameterValue(ScratchSettingsPage::FrequencyId).toInt(), 300000);
    EXPECT_TRUE(log.containsPart(QStringLiteral("5"))) << log.messages().join('\n').toStdString();

    // A refused entry must leave the setting alone and also put the field back to 5, so the page
    // does not show a value that is not in force.
    typeInto(frequency->field(), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(applicationSetting("krel.settings.scratch_save_frequency").toDouble(), 5.0);
    EXPECT_EQ(frequency->field()->value(), 5);

    // The folder is kept but gets no row; its picker has its own title.
    auto* folder = page->parameter(ScratchSettingsPage::FolderId);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->value().toString(), QDir::homePath());
    page->setParameterValue(ScratchSettingsPage::FolderId, QStringLiteral("/tmp/scratch"));
    EXPECT_EQ(applicationSetting("krel.settings.scratch").toString(), QStringLiteral("/tmp/scratch"));
}

// The open project's autosave follows a changed interval at once, not
// only after the pass the old interval was counting towards.
TEST_F(SettingsEditorTest, ANewAutosaveIntervalTakesEffectAtOnce)
{
    // Lives on the test's stack while it is the current project, so the test takes it out of that
    // place at the end, before it is destroyed.
    Project project;
    Project::setCurrent(&project);
    ScratchManager* scratch = project.scratchManager();
    ASSERT_EQ(ScratchManager::current(), scratch);
    ASSERT_TRUE(scratch->isAutosaveTimerActive());
    // The timer starts from the default of three minutes, which makes the later change to one
    // minute visible.
    ASSERT_EQ(scratch->autosaveTimerInterval(), 3 * 60000);
    SettingsEditor* editor = openEditor();
    clickPage(editor, 2);
    auto* page = qobject_cast<ScratchSettingsPage*>(shownPage(editor));
    ASSERT_NE(page, nullptr);
    auto* frequency = rowView<IntegerParameterView>(page, 0);
    ASSERT_NE(frequency, nullptr);
    typeInto(frequency->field(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(applicationSetting("krel.settings.scratch_save_frequency").toDouble(), 1.0);
    EXPECT_TRUE(scratch->isAutosaveTimerActive());
    // One minute is the smallest interval the page accepts, and the running timer has it already,
    // without waiting for a timeout.
    EXPECT_EQ(scratch->autosaveTimerInterval(), 60000);
    // A refused value leaves the timer as it runs.
    typeInto(frequency->field(), QStringLiteral("0"));
    EXPECT_EQ(scratch->autosaveTimerInterval(), 60000);
    Project::setCurrent(nullptr);
}

// The accent colour lives under the one key the style reads, and a colour
// set on the page is stored in the settings file's form.
TEST_F(SettingsEditorTest, TheAccentColourIsReadAndStoredUnderTheStylesKey)
{
    const QColor stored(12, 140, 200);
    // Written before the editor opens, because the page takes its values from the settings when it
    // is built.
    setApplicationSetting("krel.settings.ui.color.accent", stored);
    SettingsEditor* editor = openEditor();
    SettingsPage* page = shownPage(editor);
    ASSERT_NE(page, nullptr);
    // The page works with Color and the settings with QColor, so the value is converted before the
    // comparison.
    EXPECT_EQ(QColor(page->parameterValue(GeneralSettingsPage::AccentColorId).value<Color>()), stored);

    Color chosen;
    chosen.fromQColor(QColor(200, 30, 10));
    page->setParameterValue(GeneralSettingsPage::AccentColorId, QVariant::fromValue(chosen));
    const QVariant written = applicationSetting("krel.settings.ui.color.accent");
    // The type is checked besides the value: a stored Color could convert to the right QColor and
    // still be the wrong form for the settings file.
    EXPECT_EQ(written.userType(), int(QMetaType::QColor));
    EXPECT_EQ(written.value<QColor>(), QColor(200, 30, 10));
    // The store started out empty, so an invalid value shows that nothing was written under this
    // second key.
    EXPECT_FALSE(applicationSetting("krel.core.colors.accent").isValid());
}

// Values below a minute never reach the setting, whichever way they come.
TEST_F(SettingsEditorTest, TheScratchPageNeverStoresLessThanAMinute)
{
    SettingsEditor* editor = openEditor();
    clickPage(editor, 2);
    auto* page = qobject_cast<ScratchSettingsPage*>(shownPage(editor));
    ASSERT_NE(page, nullptr);
    // 600000 / 60000 = 10 minutes. Starting away from the default of 3 means that a refusal which
    // fell back to the default would be caught as well.
    page->setParameterValue(ScratchSettingsPage::FrequencyId, 600000);
    EXPECT_DOUBLE_EQ(applicationSetting("krel.settings.scratch_save_frequency").toDouble(), 10.0);
    // Zero, one millisecond, half a minute, a negative minute and a text that is no number. After
    // each one both the setting and the parameter must still hold ten minutes.
    for (const QVariant& milliseconds :
         {QVariant(0), QVariant(1), QVariant(30000), QVariant(-60000), QVariant(QStringLiteral("soon"))}) {
        page->setParameterValue(ScratchSettingsPage::FrequencyId, milliseconds);
        EXPECT_DOUBLE_EQ(applicationSetting("krel.settings.scratch_save_frequency").toDouble(), 10.0)
            << milliseconds.toString().toStdString();
        EXPECT_EQ(page->parameterValue(ScratchSettingsPage::FrequencyId).toInt(), 600000)
            << milliseconds.toString().toStdString();
    }
    // 90000 / 60000 = 1.5: the rule is a lower limit, and fractions above it are kept, not rounded
    // to whole minutes.
    page->setParameterValue(ScratchSettingsPage::FrequencyId, 90000);
    EXPECT_DOUBLE_EQ(applicationSetting("krel.settings.scratch_save_frequency").toDouble(), 1.5);
}

TEST_F(SettingsEditorTest, ReselectingAPageBuildsItAnewFromTheSettings)
{
    SettingsEditor* editor = openEditor();
    // A QPointer turns null when its object is destroyed, which lets the test see that the page
    // was deleted and not just hidden.
    QPointer<SettingsPage> first = shownPage(editor);
    ASSERT_FALSE(first.isNull());
    // Changed behind the open page's back. The new values are looked for on the page built after
    // coming back, not on this one.
    setApplicationSetting("krel.settings.undo.max_size", 77);
    setApplicationSetting("krel.settings.gui.viewport_margin", 9);
    clickPage(editor, 1);
    EXPECT_TRUE(first.isNull()) << "the page left is gone";
    // TestPage has no Q_OBJECT macro, so qobject_cast cannot tell it from its base class;
    // dynamic_cast can.
    EXPECT_NE(dynamic_cast<TestPage*>(editor->pagedWidget()->contentWidget()), nullptr);
    clickPage(editor, 0);
    SettingsPage* again = shownPage(editor);
    ASSERT_NE(again, nullptr);
    // Rows 1 and 4 are the undo size and the selection margin, with defaults of 50 and 4, so 77
    // and 9 can come from nowhere but the settings written above.
    EXPECT_EQ(rowView<IntegerParameterView>(again, 1)->field()->value(), 77);
    EXPECT_EQ(rowView<IntegerParameterView>(again, 4)->field()->value(), 9);
}

} // namespace settings_editor_test
} // namespace krel::test
