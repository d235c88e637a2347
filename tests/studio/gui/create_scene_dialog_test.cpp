// The create-scene dialog as a new user meets it: categories and presets,
// the property panel, Accept handing over a new scene and recording it as
// the first recent preset, Cancel and closing giving the interface back.

#include "shell_fixture.h"
#include "studio/core/core.h"
#include "studio/document/project.h"
#include "studio/document/raster_scene.h"
#include "studio/gui/channel_editor_dialog.h"
#include "studio/gui/create_scene_dialog.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/widgets/button_group.h"
#include "studio/widgets/color_wheel_swatch.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/krel_spin_box.h"
#include "studio/widgets/preview_widget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSettings>

#include <memory>

namespace krel::test {
namespace create_scene_dialog_test {

// Works the create-scene dialog with clicks and typed keys, and checks what it leaves behind: the
// scene handed over by sceneCreated, the recent presets file and the CreateScene settings. The
// file and the settings outlive a dialog, so SetUp clears them, and tests that need a prepared
// state write it before open(). Most tests then change the property panel and end with accept(),
// which returns the new scene; TearDown closes a dialog still open and deletes the scenes.
// readFile() gives empty bytes for a file it cannot open, which recentList() turns into an empty
// array.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the folder first, since opening a file for writing does not create it. A failed ASSERT
// here returns from this helper only; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Holds the dialog in a QPointer, which turns null when the dialog deletes itself, and collects
// the scenes it hands over. A test may call open() again after accept(): the pointer then follows
// the new dialog while the list of scenes keeps growing.
class CreateSceneDialogTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Leftover presets would put a Recent category in front and load its first entry, and
        // leftover settings would change the starting kind of scene.
        QFile::remove(recentPresetsPath());
        QSettings().remove(QString::fromLatin1(CreateSceneDialog::SettingsGroup));
    }

    void TearDown() override
    {
        // After accept() the pointer is already null. A dialog still open is closed and given time
        // to go before the scenes are deleted.
        if (dialog)
            dialog->close();
        settle();
        // The receiver of sceneCreated owns the scene, so the fixture deletes what it collected.
        for (Scene* scene : created)
            delete scene;
        created.clear();
        QFile::remove(recentPresetsPath());
        ShellTest::TearDown();
    }

    // The dialog gets no parent and is not deleted here; closing it makes it delete itself. The
    // returned pointer is therefore good only until then, while the member can be tested for null.
    CreateSceneDialog* open(CreateSceneDialog::SceneMode mode = CreateSceneDialog::Raster)
    {
        auto* made = new CreateSceneDialog(mode, nullptr);
        dialog = made;
        // The lambda captures the fixture and is connected without a context object, so it lives
        // as long as the dialog. TearDown closes the dialog before the fixture goes.
        QObject::connect(made, &CreateSceneDialog::sceneCreated, [this](Scene* scene) { created.append(scene); });
        made->show();
        made->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made));
        settle();
        return made;
    }

    PropertyPanel* panel() { return dialog->propertyPanel(); }

    // Returns null when no button has that text, so tests assert on the result where a missing
    // category would matter.
    CategoryButton* category(const QString& text)
    {
        for (CategoryButton* button : dialog->findChildren<CategoryButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    // Matches the preset's label, which for an unnamed recent preset is made from its size, such
    // as "50 x 100 px". Hidden icons are found too.
    PresetIcon* presetIcon(const QString& label)
    {
        for (PresetIcon* icon : dialog->findChildren<PresetIcon*>())
            if (icon->preset().label == label)
                return icon;
        return nullptr;
    }

    // Counts only icons on show, unlike presetIcon(), so it tells what the selected category
    // offers.
    QList<PresetIcon*> icons()
    {
        QList<PresetIcon*> result;
        for (PresetIcon* icon : dialog->findChildren<PresetIcon*>())
            if (icon->isVisible())
                result.append(icon);
        return result;
    }

    // The format buttons are told apart by their tool tips, not by their text.
    QPushButton* formatButton(const QString& text)
    {
        for (QPushButton* button : panel()->formatGroup()->findChildren<QPushButton*>())
            if (button->toolTip() == text)
                return button;
        return nullptr;
    }

    // Accept as a person presses it; the dialog closes and deletes itself.
    Scene* accept()
    {
        // Comparing counts keeps a scene from an earlier accept() in the same test from being
        // returned. Null means that this press handed over none.
        const int before = created.size();
        click(panel()->acceptButton());
        settle();
        return created.size() > before ? created.last() : nullptr;
    }

    // A missing, unreadable or malformed file gives an empty array, so size checks fail cleanly
    // instead of crashing.
    static QJsonArray recentList() { return QJsonDocument::fromJson(readFile(recentPresetsPath())).array(); }

    QPointer<CreateSceneDialog> dialog;
    QList<Scene*> created;
};

TEST_F(CreateSceneDialogTest, ANewUserCreatesAnA4Page)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Create Scene"));
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(panel()->nameField()->text(), QStringLiteral("Untitled"));
    ASSERT_NE(category(QStringLiteral("Print")), nullptr);
    click(category(QStringLiteral("Print")));
    EXPECT_TRUE(category(QStringLiteral("Print"))->isSelected());
    PresetIcon* a4 = presetIcon(QStringLiteral("A4 Portrait"));
    ASSERT_NE(a4, nullptr);
    click(a4);
    EXPECT_EQ(panel()->unitsBox()->currentText(), QStringLiteral("Millimeter"));
    EXPECT_EQ(panel()->dpiField()->value(), 300);
    EXPECT_EQ(panel()->preview()->sceneSize(), size_base<double>(210, 297));

    panel()->nameField()->setFocus();
    panel()->nameField()->selectAll();
    QTest::keyClicks(panel()->nameField(), QStringLiteral("Poster"));
    Scene* scene = accept();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(dynamic_cast<RasterScene*>(scene), nullptr);
    // The fractions reach the scene's bounds; its size reads whole pixels.
    const bounds_d bounds = scene->bounds();
    // Millimeters become pixels as mm / 25.4 * dpi: 210 / 25.4 * 300 is about 2480.31 and 297 /
    // 25.4 * 300 about 3507.87. The size below drops the fraction, giving 3507 and not 3508.
    EXPECT_NEAR(bounds.x2 - bounds.x1, 2480.3, 0.05);
    EXPECT_NEAR(bounds.y2 - bounds.y1, 3507.9, 0.05);
    EXPECT_EQ(scene->size(), size_d(2480, 3507));
    EXPECT_EQ(scene->dpi(), 300);
    EXPECT_EQ(scene->unit(Unit(255)), Millimeter);
    EXPECT_EQ(scene->name(), QStringLiteral("Poster"));
    EXPECT_NE(Project::current(), nullptr) << "a project is opened for the scene";

    const QJsonArray recent = recentList();
    ASSERT_EQ(recent.size(), 1);
    const QJsonObject first = recent.first().toObject();
    EXPECT_EQ(first.value(QStringLiteral("width")).toDouble(), 210);
    EXPECT_EQ(first.value(QStringLiteral("height")).toDouble(), 297);
    EXPECT_EQ(first.value(QStringLiteral("unit")).toString(), QStringLiteral("mm"));
    EXPECT_EQ(first.value(QStringLiteral("dpi")).toInt(), 300);
    // The scene's name, Poster, is not stored with the recent preset; the preset keeps its own
    // name, here empty.
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), QString());
    EXPECT_TRUE(dialog.isNull()) << "the dialog deletes itself once closed";
    EXPECT_FALSE(gui()->isLocked());
    EXPECT_FALSE(gui()->isObscured());
    EXPECT_FALSE(gui()->keyboardOverride());

    QSettings settings;
    settings.beginGroup(QStringLiteral("CreateScene"));
    // Mode 0 is the raster kind; the vector test below finds 1 in the same key.
    EXPECT_EQ(settings.value(QStringLiteral("mode")).toInt(), 0);
    EXPECT_EQ(settings.value(QStringLiteral("transparent")).toBool(), false);
}

TEST_F(CreateSceneDialogTest, SizesBeyondTheLimitAreReduced)
{
    open();
    // At 72 dpi the width is 300 * 72 = 21600 pixels, which is cut to 16384, while the height of
    // 200 * 72 = 14400 fits and stays. Each side is limited by itself, so the proportions may
    // change.
    panel()->loadPreset(ScenePreset(QJsonDocument::fromJson(R"({"width":300,"height":200,"unit":"in","dpi":72})").object()));
    Scene* scene = accept();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->size(), size_d(16384, 14400));
}

TEST_F(CreateSceneDialogTest, TheRecentListComesFirstWithItsFirstPresetLoaded)
{
    // The second entry has no dpi and must still get an icon.
    writeFile(recentPresetsPath(), R"([{"width":640,"height":480,"unit":"px","dpi":96},{"width":5,"height":7,"unit":"in"}])");
    open();
    QList<CategoryButton*> buttons = dialog->findChildren<CategoryButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    EXPECT_EQ(buttons.first()->text(), QStringLiteral("Recent"));
    EXPECT_TRUE(buttons.first()->isSelected());
    EXPECT_EQ(icons().size(), 2);
    EXPECT_EQ(panel()->preview()->sceneSize(), size_base<double>(640, 480));
    EXPECT_EQ(panel()->dpiField()->value(), 96);
    // The loaded preset knows its place in the recent list, counted from 0.
    EXPECT_EQ(panel()->loadedPreset().recentIndex, 0);

    // Pressing the selected category again changes nothing; another one
    // rebuilds the grid but loads nothing.
    click(buttons.first());
    EXPECT_EQ(icons().size(), 2);
    click(category(QStringLiteral("Print")));
    settle();
    EXPECT_FALSE(buttons.first()->isSelected());
    // The size still comes from the recent preset, because choosing a category only offers presets
    // and a click on an icon is what loads one.
    EXPECT_EQ(panel()->preview()->sceneSize(), size_base<double>(640, 480));
}

TEST_F(CreateSceneDialogTest, AcceptingTheFifthOfTwelveRecentPresetsMovesItToTheFront)
{
    // The widths run from 10 to 120 so that each entry can be recognized by its width; the fifth
    // is 50.
    QJsonArray twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.append(QJsonObject{{"width", i * 10}, {"height", 100}, {"unit", "px"}, {"dpi", 72},
                                  {"color", "#ffffff"}, {"mode", 0}});
    writeFile(recentPresetsPath(), QJsonDocument(twelve).toJson());
    open();
    click(presetIcon(QStringLiteral("50 x 100 px")));
    ASSERT_NE(accept(), nullptr);
    QJsonArray recent = recentList();
    ASSERT_EQ(recent.size(), 12);
    EXPECT_EQ(recent.at(0).toObject().value(QStringLiteral("width")).toDouble(), 50);
    // The new order is 50, 10, 20, 30, 40, 60 and so on to 120. Had the preset been added again
    // instead of moved, 120 would have fallen out and the last width would be 110.
    EXPECT_EQ(recent.at(4).toObject().value(QStringLiteral("width")).toDouble(), 40);
    EXPECT_EQ(recent.at(11).toObject().value(QStringLiteral("width")).toDouble(), 120);

    // A shipped preset goes in front and the oldest falls out.
    open();
    click(category(QStringLiteral("Screen")));
    click(presetIcon(QStringLiteral("HD 1080p")));
    ASSERT_NE(accept(), nullptr);
    recent = recentList();
    ASSERT_EQ(recent.size(), 12);
    EXPECT_EQ(recent.at(0).toObject().value(QStringLiteral("width")).toDouble(), 1920);
    // With 1920 in front of a full list of twelve, the last entry, 120, is dropped and 110 becomes
    // the last.
    EXPECT_EQ(recent.at(11).toObject().value(QStringLiteral("width")).toDouble(), 110);
}

TEST_F(CreateSceneDialogTest, AcceptingTheSameValuesTwiceLeavesTheFileAlone)
{
    open();
    ASSERT_NE(accept(), nullptr);
    const QByteArray first = readFile(recentPresetsPath());
    ASSERT_FALSE(first.isEmpty());
    // The second dialog starts with the first recent preset loaded, so accepting it untouched
    // repeats the same values. Comparing the raw bytes catches a duplicate entry as well as a
    // change in order.
    open();
    ASSERT_NE(accept(), nullptr);
    EXPECT_EQ(readFile(recentPresetsPath()), first);
}

TEST_F(CreateSceneDialogTest, VectorScenesHaveOnlyTheBaseChannel)
{
    open();
    ChannelEditorWidget* channels = panel()->channelEditor();
    // A second channel is added while the scene is still raster, so that switching to vector has
    // something to leave out. The finished scene must have one channel although the editor held
    // two.
    click(channels->addButton());
    ASSERT_EQ(channels->channels().size(), 2);
    click(formatButton(QStringLiteral("Vector")));
    EXPECT_FALSE(channels->isEnabled());
    EXPECT_FALSE(panel()->preview()->isRaster());
    Scene* scene = accept();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(dynamic_cast<GraphicScene*>(scene), nullptr);
    ASSERT_EQ(scene->channels().size(), 1);
    EXPECT_EQ(scene->channels().first(), SceneChannel(QStringLiteral("Base"), RGBA8, 1));
    QSettings settings;
    // The kind is remembered when the dialog is accepted; the leaving tests below show that a
    // canceled change is not.
    EXPECT_EQ(settings.value(QStringLiteral("CreateScene/mode")).toInt(), 1);

    // The next dialog starts in the remembered kind.
    open();
    EXPECT_EQ(panel()->formatGroup()->currentIndex(), 1);
    EXPECT_FALSE(panel()->channelEditor()->isEnabled());
}

TEST_F(CreateSceneDialogTest, RasterScenesTakeTheEditedChannels)
{
    open();
    click(panel()->channelEditor()->addButton());
    Scene* scene = accept();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->channels().size(), 2);
    // The added channel gets the next id, 2, and the recent preset records both channels.
    EXPECT_EQ(scene->channels().at(1).id(), 2u);
    EXPECT_EQ(recentList().first().toObject().value(QStringLiteral("channels")).toArray().size(), 2);
}

// The parameter picks the way out: true presses Cancel, false closes the window.
class LeavingTest : public CreateSceneDialogTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LeavingTest, CancelOrClosingWritesNothingAndGivesTheInterfaceBack)
{
    const bool cancel = GetParam();
    open();
    // Checked while the dialog is open, because the same checks after closing would pass trivially
    // if the interface had never been locked.
    EXPECT_TRUE(gui()->isLocked());
    EXPECT_TRUE(gui()->isObscured());
    EXPECT_TRUE(gui()->keyboardOverride());
    // Makes a change that would be stored on Accept, so the missing settings group below shows
    // that leaving discards it.
    click(formatButton(QStringLiteral("Vector")));
    if (cancel)
        click(panel()->cancelButton());
    else
        dialog->close();
    settle();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(created.isEmpty());
    EXPECT_FALSE(QFile::exists(recentPresetsPath()));
    EXPECT_FALSE(QSettings().childGroups().contains(QStringLiteral("CreateScene")));
    EXPECT_FALSE(gui()->isLocked());
    EXPECT_FALSE(gui()->isObscured());
    EXPECT_FALSE(gui()->keyboardOverride());
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingTest, ::testing::Values(true, false));

TEST_F(CreateSceneDialogTest, WithoutPresetFilesTheBuiltInPresetShows)
{
    // The shipped file is moved aside, not deleted, and goes back right after open(), ahead of
    // every check, so that a failed assertion cannot leave it missing for other tests.
    const QString shipped = shippedPresetsPath();
    const QString aside = shipped + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(shipped, aside));
    // Mode 1 is the vector kind, written directly as an earlier accepted dialog would have left
    // it.
    QSettings().setValue(QStringLiteral("CreateScene/mode"), 1);
    open();
    QFile::rename(aside, shipped);
    EXPECT_TRUE(dialog->findChildren<CategoryButton*>().isEmpty());
    EXPECT_EQ(panel()->preview()->sceneSize(), size_base<double>(1024, 1024));
    EXPECT_EQ(panel()->dpiField()->value(), 72);
    // The remembered kind still sets the look and the channel editor.
    EXPECT_EQ(panel()->formatGroup()->currentIndex(), 1);
    EXPECT_FALSE(panel()->preview()->isRaster());
    EXPECT_FALSE(panel()->channelEditor()->isEnabled());
    Scene* scene = accept();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->size(), size_d(1024, 1024));
    // Even the built-in preset is recorded as recent once it has been accepted.
    EXPECT_EQ(recentList().size(), 1);
}

TEST_F(CreateSceneDialogTest, AnUnwritableRecentFileStillCreatesTheScene)
{
    // A folder at the file's path makes opening the file for writing fail, whatever the
    // permissions are.
    ASSERT_TRUE(QDir().mkpath(recentPresetsPath()));
    open();
    Scene* scene = accept();
    EXPECT_NE(scene, nullptr);
    EXPECT_TRUE(QFileInfo(recentPresetsPath()).isDir());
    // Removed here because QFile::remove() in TearDown does not delete folders.
    QDir(recentPresetsPath()).removeRecursively();
}

TEST_F(CreateSceneDialogTest, ADpiEditDrivesTheUnitConversions)
{
    open();
    panel()->loadPreset(ScenePreset(QJsonDocument::fromJson(R"({"width":720,"height":360,"unit":"px","dpi":72})").object()));
    panel()->dpiField()->setFocus();
    // Typed into the inner line edit and ended with Return, so the value is committed the way a
    // user's entry is and not set by code.
    lineEditOf(panel()->dpiField())->selectAll();
    QTest::keyClicks(lineEditOf(panel()->dpiField()), QStringLiteral("144"));
    QTest::keyClick(lineEditOf(panel()->dpiField()), Qt::Key_Return);
    panel()->unitsBox()->setCurrentIndex(panel()->unitsBox()->findText(QStringLiteral("Inch")));
    // 720 / 144 = 5 and 360 / 144 = 2.5 inches. With the preset's old 72 dpi the result would be
    // 10 by 5, so this shows that the typed value is in use. The scene is back at 5 * 144 = 720
    // pixels.
    EXPECT_EQ(panel()->preview()->sceneSize(), size_base<double>(5, 2.5));
    Scene* scene = accept();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->size(), size_d(720, 360));
    EXPECT_EQ(scene->dpi(), 144);
}

TEST_F(CreateSceneDialogTest, TransparencyHidesTheBackgroundRow)
{
    open();
    ColorWheelSwatch* swatch = panel()->backgroundSwatch();
    // Sets a color other than the usual background first, so the checks at the end can show that
    // hiding the row did not lose it.
    panel()->setBackgroundColor(Color(0.0, 0.5, 0.0, 0.0, 1.0));
    click(panel()->transparentToggle());
    ASSERT_TRUE(panel()->transparentToggle()->isChecked());
    EXPECT_FALSE(swatch->isVisible());
    // The label is a separate widget in the form and has to be hidden along with the swatch.
    EXPECT_FALSE(panel()->form()->labelForField(swatch)->isVisible());
    EXPECT_TRUE(panel()->preview()->transparent());
    click(panel()->transparentToggle());
    EXPECT_TRUE(swatch->isVisible());
    EXPECT_EQ(swatch->color(), Color(0.0, 0.5, 0.0, 0.0, 1.0));
    EXPECT_EQ(panel()->preview()->color(), Color(0.0, 0.5, 0.0, 0.0, 1.0));
}

TEST_F(CreateSceneDialogTest, APresetLeavesNameAndKindAlone)
{
    open();
    // The preset names another kind and title on purpose; both must be ignored, and the single
    // channel must stay since the preset lists none.
    panel()->loadPreset(ScenePreset(QJsonDocument::fromJson(R"({"name":"Other","width":64,"height":64,"mode":1})").object()));
    EXPECT_EQ(panel()->formatGroup()->currentIndex(), 0);
    EXPECT_EQ(panel()->nameField()->text(), QStringLiteral("Untitled"));
    EXPECT_EQ(panel()->channelEditor()->channels().size(), 1);
}

// A name erased before Accept gives the scene the default one: the library
// shows scenes by name, and refuses to rename one to nothing.
TEST_F(CreateSceneDialogTest, AnErasedNameGivesTheDefaultName)
{
    open();
    QLineEdit* name = panel()->nameField();
    name->setFocus();
    // The text is erased with keys, as a user would do it, so the field's editing signals fire as
    // well.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Backspace);
    ASSERT_TRUE(name->text().isEmpty());
    Scene* scene = accept();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->name(), QStringLiteral("Untitled"));
}

TEST_F(CreateSceneDialogTest, SceneButtonsSelectOnPress)
{
    auto* button = show(new SceneButton(QImage(), QStringLiteral("Raster")), QSize(120, 120));
    int clicks = 0;
    QObject::connect(button, &SceneButton::clicked, [&clicks] { ++clicks; });
    click(button);
    click(button);
    // A second click must leave the button selected and not toggle it off, yet both clicks are
    // reported.
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(clicks, 2);
}

} // namespace create_scene_dialog_test
} // namespace krel::test
