// The library item, create and project commands in the running program,
// driven from the library panel as a person drives them: rows clicked,
// pop-overs and file dialogs answered, the clipboard used between
// projects.

#include "library_panel_fixture.h"
#include "support/file_dialog_driver.h"
#include "support/shown_windows.h"

#include "studio/core/core.h"

#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/raster_scene.h"
#include "studio/gui/alert_pop_over.h"
#include "studio/gui/create_scene_dialog.h"
#include "studio/nodes/node_library_item.h"

#include "kernel/raster/pixel_format.h"
#include "studio/document/project.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QPushButton>
#include <QSet>
#include <QSettings>

#include <memory>

namespace krel::test {
using namespace krel::standard;
namespace library_commands_test {

// Clicks rows, runs library and project commands by id, and checks their result codes against the
// item tree, the project, the settings and the selection that follow. Most tests open a project,
// add items, show the panel and only then click and run. Pop-over questions and prompts are
// answered after the command has already returned Acted, so what they decide is checked after the
// answer. File dialogs work the other way round: the answer is armed before the run, because the
// result code already depends on it. The settings, the clipboard and the read-only presets outlive
// a single project, so tests that touch them set their own starting point or put things back.
class LibraryCommands : public LibraryPanelTest
{
protected:
    // The panel shown with the project commands beside its own, and a
    // project open: where the save, save-as and open tests start.
    void openWithProjectCommands()
    {
        // A fatal assertion in a helper only leaves the helper, not the test that called it.
        // Callers therefore wrap this call in ASSERT_NO_FATAL_FAILURE, or they would go on with no
        // panel.
        ASSERT_NE(showPanel(), nullptr);
        for (const QByteArray& id : {SaveProject::IdType, SaveProjectAs::IdType, LoadProject::IdType}) {
            // A command the panel already has is kept; only an id that is not found is created, so
            // none of the three is made a second time here.
            if (!command(id)) {
                ASSERT_NE(m_panel->commands()->createCommand(id), nullptr);
            }
        }
        // The project opens last, so the commands already exist when it becomes current.
        openProject();
    }
};

// Offers raw bytes under the library item type, which lets a test paste records that copying real
// items would not produce, such as clashing ids or cut-off data.
void setClipboardBytes(const QByteArray& bytes)
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(LibraryItem::LibraryItemMime), bytes);
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

// ---- enabled states ---------------------------------------------------------------------------

TEST_F(LibraryCommands, ItemCommandsFollowTheSelection)
{
    openProject();
    ColorItem* one = color(QStringLiteral("One"));
    ColorItem* two = color(QStringLiteral("Two"));
    ASSERT_NE(showPanel(), nullptr);
    Command* remove = command(DeleteItem::IdType);
    Command* rename = command(RenameItem::IdType);
    ASSERT_TRUE(remove && rename);
    EXPECT_FALSE(remove->isEnabled());

    clickRow(one);
    // A click with Control toggles one row and leaves the others alone. The selection therefore
    // runs One, then One and Two, then One again, then nothing, and the commands are checked along
    // the way.
    clickRow(two, Qt::ControlModifier);
    EXPECT_TRUE(remove->isEnabled());
    clickRow(two, Qt::ControlModifier);
    EXPECT_EQ(selectedItems(), QList<LibraryItem*> {one});
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(rename->isEnabled());
    clickRow(one, Qt::ControlModifier);
    EXPECT_TRUE(selectedItems().isEmpty());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(rename->isEnabled());

    // Closing the project disables them even with rows selected before.
    clickRow(one);
    EXPECT_TRUE(remove->isEnabled());
    core().closeProject(false);
    settle();
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(LibraryCommands, ProjectCommandsWithoutAProject)
{
    ASSERT_NE(showPanel(), nullptr);
    ASSERT_EQ(Project::current(), nullptr);
    // These three need an open project, so each must come up disabled when it is created without
    // one. The id is streamed into the messages because the loop would otherwise hide which
    // command failed.
    for (const QByteArray& id : {SaveProject::IdType, SaveProjectAs::IdType, CloseProject::IdType}) {
        Command* found = m_panel->commands()->createCommand(id);
        ASSERT_NE(found, nullptr) << id.constData();
        EXPECT_FALSE(found->isEnabled()) << id.constData();
    }
    Command* created = m_panel->commands()->createCommand(NewProject::IdType);
    Command* load = m_panel->commands()->createCommand(LoadProject::IdType);
    ASSERT_TRUE(created && load);
    EXPECT_TRUE(created->isEnabled());
    EXPECT_TRUE(load->isEnabled());
    // The empty context carries no panel and no selection; making a project must work without
    // either.
    EXPECT_EQ(created->execute(CommandContext()), Command::Acted);
    settle();
    EXPECT_NE(Project::current(), nullptr);
    // The commands found here were created while no project was open, so this checks that existing
    // commands are updated, not just that new ones start out right.
    EXPECT_TRUE(m_panel->commands()->findCommand(SaveProject::IdType)->isEnabled());
    EXPECT_TRUE(m_panel->commands()->findCommand(CloseProject::IdType)->isEnabled());
}

TEST_F(LibraryCommands, ClosingAChangedProjectAsksFirst)
{
    ASSERT_NE(showPanel(), nullptr);
    openProject();
    Command* close = m_panel->commands()->createCommand(CloseProject::IdType);
    ASSERT_NE(close, nullptr);
    // The flag is set by hand so that the question does not depend on what opening a project
    // happens to leave behind.
    Project::current()->setModifiedSinceSave(true);
    // Acted only means that the question was put. The project has to stay current until the
    // answer, which is why it is checked again before No is given.
    EXPECT_EQ(close->execute(CommandContext()), Command::Acted);
    DialogPopOver* asked = question();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->message(), QStringLiteral("Save Project?"));
    EXPECT_NE(Project::current(), nullptr);
    ASSERT_TRUE(answer(asked, DialogButtonType::No));
    EXPECT_EQ(Project::current(), nullptr);

    // An unchanged project closes at once.
    openProject();
    Project::current()->setModifiedSinceSave(false);
    // The same command object is used for the second project, so it must look at the current
    // project on each run and not hold on to the one it closed before.
    EXPECT_EQ(close->execute(CommandContext()), Command::Acted);
    EXPECT_EQ(Project::current(), nullptr);
}

TEST_F(LibraryCommands, SavingANewProjectAsksForAPath)
{
    ASSERT_NE(showPanel(), nullptr);
    openProject();
    Command* save = m_panel->commands()->createCommand(SaveProject::IdType);
    ASSERT_NE(save, nullptr);
    FileDialogAnswer cancel;
    // An empty list of paths stands for a cancelled dialog. It has to be armed before execute,
    // since the dialog is opened and answered inside that call.
    cancel.arm({});
    // Nothing was saved: the command says so.
    EXPECT_EQ(save->execute(CommandContext()), Command::Stopped);
    EXPECT_TRUE(cancel.seen);
    EXPECT_EQ(cancel.caption, QStringLiteral("Save Project"));
    // The path must stay empty after a cancel; a path set too early would make the project look as
    // if it had a file.
    EXPECT_TRUE(Project::current()->path().isEmpty());
}


// Save As asks in the command and the project writes where it was told; a
// write that fails is a failure of the command and an alert for the user,
// and the project keeps the file it had: name, path and remembered folder.
TEST_F(LibraryCommands, SaveAsThatFailsKeepsTheProjectsFile)
{
    ASSERT_NO_FATAL_FAILURE(openWithProjectCommands());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = QDir(dir.path()).absoluteFilePath(QStringLiteral("first.brv"));
    FileDialogAnswer chosen;
    chosen.arm({first});
    EXPECT_EQ(run(SaveProjectAs::IdType), Command::Acted);
    EXPECT_TRUE(chosen.seen);
    EXPECT_EQ(chosen.caption, QStringLiteral("Save Project"));
    ASSERT_TRUE(QFileInfo::exists(first));
    // Comparing QFileInfo objects asks whether both name the same file, so a different spelling of
    // the temporary folder does not fail the test.
    EXPECT_EQ(QFileInfo(Project::current()->path()), QFileInfo(first));
    EXPECT_EQ(Project::current()->name(), QStringLiteral("first.brv"));
    // The setting holds the folder, not the file, and this value is the one that the refused save
    // further down must leave as it is.
    EXPECT_EQ(QDir(QSettings().value(QStringLiteral("app/savepath")).toString()), QDir(dir.path()));

    // No file can be made in the process file system.
    FileDialogAnswer refused;
    refused.arm({QStringLiteral("/proc/second.brv")});
    EXPECT_EQ(run(SaveProjectAs::IdType), Command::Failed);
    EXPECT_TRUE(refused.seen);
    // The alert has to name the path that was refused, not the file the project still has.
    EXPECT_TRUE(takeAlertText().contains(QStringLiteral("/proc/second.brv")));
    EXPECT_EQ(QFileInfo(Project::current()->path()), QFileInfo(first));
    EXPECT_EQ(Project::current()->name(), QStringLiteral("first.brv"));
    EXPECT_EQ(QDir(QSettings().value(QStringLiteral("app/savepath")).toString()), QDir(dir.path()));

    // Save goes to the file that exists, without asking.
    Project::current()->library()->markModified();
    // The library is marked as changed first, so that the cleared flag below can be put down to
    // this save. No dialog answer is armed, as Save already has a path to write to.
    EXPECT_EQ(run(SaveProject::IdType), Command::Acted);
    EXPECT_FALSE(Project::current()->isModifiedSinceSave());
}

// A name typed into the save dialog without a suffix is saved with the
// project suffix, so that the open dialog (which lists "*.brv") shows it.
struct TypedName
{
    // The text entered in the name field, followed by the bare file name expected on disk. The two
    // are equal when the suffix was typed already.
    const char* typed;
    const char* written;
};

// The fixture is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second test base.
class SaveDialogNames : public LibraryCommands, public ::testing::WithParamInterface<TypedName>
{
};

TEST_P(SaveDialogNames, TheSaveDialogWritesAFileTheOpenDialogLists)
{
    ASSERT_NO_FATAL_FAILURE(openWithProjectCommands());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The remembered folder has to be set before the command runs, because the dialog is expected
    // to open there; the driver's directory is compared with it below.
    QSettings().setValue(QStringLiteral("app/savepath"), dir.path());
    // Taken before the save, because saving renames the project to its file. Read afterwards, the
    // name would be "second.brv" and the proposal would wrongly come out as "second.brv.brv".
    const QString proposed = Project::current()->name() + QStringLiteral(".brv");
    FileDialogDriver driver;
    driver.arm(QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(run(SaveProjectAs::IdType), Command::Acted);
    EXPECT_TRUE(driver.seen);
    EXPECT_EQ(driver.caption, QStringLiteral("Save Project"));
    EXPECT_EQ(driver.directory, QDir(dir.path()).absolutePath());
    EXPECT_EQ(driver.proposedName, proposed);
    // If keys were lost on the way, the file name checks below would fail for a reason that has
    // nothing to do with the suffix; this tells the two apart.
    EXPECT_EQ(driver.typedName, QString::fromUtf8(GetParam().typed)) << "every key reaches the name field";

    const QString written = QDir(dir.path()).absoluteFilePath(QString::fromUtf8(GetParam().written));
    EXPECT_TRUE(QFile::exists(written));
    // The whole listing is compared, so a stray file beside the right one, for instance a bare
    // "second" next to "second.brv", fails the test as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QString::fromUtf8(GetParam().written)});
    EXPECT_EQ(QFileInfo(Project::current()->path()), QFileInfo(written));
    EXPECT_EQ(Project::current()->name(), QString::fromUtf8(GetParam().written));
    // Reading the file back shows that it holds a project and not just the right name. The loaded
    // object belongs to the test and is freed by the pointer.
    std::unique_ptr<Project> back(Project::loadProject(written));
    EXPECT_NE(back, nullptr);
    // The temporary folder goes away with this test, so the setting must not keep pointing at it.
    // Only EXPECT checks stand between setting and removing it, so a failed check does not skip
    // this line.
    QSettings().remove(QStringLiteral("app/savepath"));
}

// The first name lacks the suffix and gains it, the second has it and must not become
// "first.brv.brv", and the third mixes dashes and capitals, which have to survive the typing
// unchanged.
INSTANTIATE_TEST_SUITE_P(Names, SaveDialogNames,
                         ::testing::Values(TypedName{"second", "second.brv"}, TypedName{"first.brv", "first.brv"},
                                           TypedName{"bbb-qqq-BBB-abc", "bbb-qqq-BBB-abc.brv"}));

TEST_F(LibraryCommands, ACancelledSaveDialogWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(openWithProjectCommands());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings().setValue(QStringLiteral("app/savepath"), dir.path());
    FileDialogDriver driver;
    // A null string makes the driver cancel instead of typing a name, which the command reports as
    // Stopped.
    driver.arm(QString());
    EXPECT_EQ(run(SaveProjectAs::IdType), Command::Stopped);
    EXPECT_TRUE(driver.seen);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(Project::current()->path().isEmpty());
    QSettings().remove(QStringLiteral("app/savepath"));
}

// Open asks in the command, remembers the folder and hands the path on.
TEST_F(LibraryCommands, OpenAsksForTheFileAndOpensIt)
{
    ASSERT_NO_FATAL_FAILURE(openWithProjectCommands());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).absoluteFilePath(QStringLiteral("opened.brv"));
    // Saved directly, without the command, just to have a file to open. The project is then
    // closed, so that a current project later on can only have come from the open command.
    ASSERT_TRUE(Project::current()->saveProjectAs(path));
    core().closeProject(false);
    settle();
    ASSERT_EQ(Project::current(), nullptr);

    FileDialogAnswer cancelled;
    cancelled.arm({});
    EXPECT_EQ(run(LoadProject::IdType), Command::Stopped);
    EXPECT_TRUE(cancelled.seen);
    EXPECT_EQ(Project::current(), nullptr);

    FileDialogAnswer chosen;
    chosen.arm({path});
    EXPECT_EQ(run(LoadProject::IdType), Command::Acted);
    EXPECT_TRUE(chosen.seen);
    EXPECT_EQ(chosen.caption, QStringLiteral("Project"));
    // The command returns once it has passed the path on, so the project may become current a
    // little later; the wait allows it three seconds.
    ASSERT_TRUE(spinUntil([] { return Project::current() != nullptr; }, 3000));
    EXPECT_EQ(QFileInfo(Project::current()->path()), QFileInfo(path));
    // Opening remembers its folder under a key of its own, apart from the one used for saving.
    EXPECT_EQ(QDir(QSettings().value(QStringLiteral("app/loadpath")).toString()), QDir(dir.path()));
}

// ---- edit, rename, duplicate, group -------------------------------------------------------------

TEST_F(LibraryCommands, RenameTakesTheFirstRowAndSkipsReadOnlyItems)
{
    openProject();
    ColorItem* red = color(QStringLiteral("Red"));
    ASSERT_NE(showPanel(), nullptr);
    clickRow(red);
    EXPECT_EQ(run(RenameItem::IdType), Command::Acted);
    // The prompt may not be up yet when the command returns, so answering is retried until it
    // succeeds or three seconds have passed.
    ASSERT_TRUE(spinUntil([] { return answerTextPrompt(QStringLiteral("Rename Item"), QStringLiteral("Crimson")); }, 3000));
    ASSERT_TRUE(popOversGone());
    EXPECT_EQ(red->name(), QStringLiteral("Crimson"));

    red->setIsReadOnly(true);
    // The row is still selected and only the read-only flag has changed, so Stopped here comes
    // from the flag and not from an empty selection.
    EXPECT_EQ(run(RenameItem::IdType), Command::Stopped);
    red->setIsReadOnly(false);
}

TEST_F(LibraryCommands, RenameConfirmedAfterTheItemWentChangesNothing)
{
    openProject();
    ColorItem* red = color(QStringLiteral("Red"));
    ColorItem* blue = color(QStringLiteral("Blue"));
    ASSERT_NE(showPanel(), nullptr);
    clickRow(red);
    EXPECT_EQ(run(RenameItem::IdType), Command::Acted);
    // The item goes while its prompt is still open. From here on the test looks items up by name
    // and does not use this pointer again.
    red->deleteItem();
    ASSERT_TRUE(spinUntil([] { return answerTextPrompt(QStringLiteral("Rename Item"), QStringLiteral("Gone")); }, 3000));
    ASSERT_TRUE(popOversGone());
    EXPECT_EQ(child(root(), QStringLiteral("Red")), nullptr);
    EXPECT_EQ(child(root(), QStringLiteral("Gone")), nullptr);
    // The neighbour is checked too, since a rename that went by row position instead of by item
    // could hit Blue once Red has gone.
    EXPECT_EQ(blue->name(), QStringLiteral("Blue"));
}

TEST_F(LibraryCommands, EditAsksTheFirstSelectedItemToBeEdited)
{
    openProject();
    FolderItem* f = folder(QStringLiteral("F"));
    ASSERT_NE(showPanel(), nullptr);
    // Nothing is selected yet, so there is no item to edit and the command stops.
    EXPECT_EQ(run(EditItem::IdType), Command::Stopped);
    clickRow(f);
    EXPECT_EQ(run(EditItem::IdType), Command::Acted);
    // Without the library panel in the context nothing is read.
    CommandContext none;
    // The folder's row is still selected, so only the empty context can be what stops the command
    // this time.
    EXPECT_EQ(command(EditItem::IdType)->execute(none), Command::Stopped);
}

TEST_F(LibraryCommands, DuplicatingAReadOnlyPresetPutsTheCopyBesideIt)
{
    openProject();
    FolderItem* presets = nullptr;
    // The presets folder is found by its being a read-only folder in the root, so the test does
    // not rely on its name. If several match, the last one is used.
    for (LibraryItem* item : root()->children())
        if (item->isFolder() && item->isReadOnly())
            presets = static_cast<FolderItem*>(item);
    ASSERT_NE(presets, nullptr);
    ASSERT_GT(presets->size(), 0);
    LibraryItem* preset = presets->childAtIndex(0);
    const QString name = preset->name();
    ASSERT_NE(showPanel(), nullptr);
    // Remembered so that the end of the test can put the folder back as it was; the preset's row
    // needs the folder open before it can be clicked.
    const bool wasOpen = tree()->isExpanded(indexOf(presets));
    expandFolder(presets);
    clickRow(preset);
    // The children are noted before the command runs, so the copy can be shown to be a new object
    // and the size to have grown by exactly one.
    const QList<LibraryItem*> before = presets->children();
    // A copy left over from earlier would be found by the lookup below and let the test pass
    // without anything having been duplicated.
    ASSERT_EQ(child(presets, name + QStringLiteral(" - Copy")), nullptr);
    EXPECT_EQ(run(DuplicateItem::IdType), Command::Acted);
    LibraryItem* copy = child(presets, name + QStringLiteral(" - Copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(before.contains(copy));
    EXPECT_EQ(presets->size(), before.size() + 1);
    EXPECT_NE(copy->uniqueId(), preset->uniqueId());
    EXPECT_EQ(selectedItems(), QList<LibraryItem*> {copy});
    EXPECT_EQ(tree()->currentIndex(), indexOf(copy));
    // The presets are the program's, shared by every project: leave them
    // as they were found.
    copy->deleteItem();
    if (!wasOpen)
        tree()->collapse(indexOf(presets));
    settle();
}

TEST_F(LibraryCommands, GroupingItemsOfTwoFoldersMakesGroupInTheFirstItemsFolder)
{
    openProject();
    FolderItem* a = folder(QStringLiteral("A"));
    FolderItem* b = folder(QStringLiteral("B"));
    ColorItem* first = color(QStringLiteral("First"), a);
    ColorItem* second = color(QStringLiteral("Second"), b);
    ASSERT_NE(showPanel(), nullptr);
    expandFolder(a);
    expandFolder(b);
    clickRow(first);
    clickRow(second, Qt::ControlModifier);
    // First was clicked first, so its folder A receives the group; Second is moved across from B,
    // which stays in place but ends up empty.
    EXPECT_EQ(run(MovetoFolder::IdType), Command::Acted);
    // Casting a null pointer gives null again, so the assertion on the next line still catches a
    // missing group.
    auto* group = static_cast<FolderItem*>(child(a, QStringLiteral("Group")));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(first->parent(), group);
    EXPECT_EQ(second->parent(), group);
    EXPECT_EQ(b->size(), 0);
    EXPECT_TRUE(tree()->isExpanded(indexOf(group)));
    EXPECT_EQ(tree()->currentIndex(), indexOf(group));
    // The name editor is left open on the new group, so that the user can replace the default name
    // at once.
    EXPECT_TRUE(editorOpen());
}

// ---- delete --------------------------------------------------------------------------------------

TEST_F(LibraryCommands, DeleteCountsFoldersWithTheirItemsAndDeletesEachOnce)
{
    openProject();
    FolderItem* f = folder(QStringLiteral("F"));
    ColorItem* one = color(QStringLiteral("One"), f);
    color(QStringLiteral("Two"), f);
    color(QStringLiteral("Three"), f);
    ColorItem* single = color(QStringLiteral("Single"));
    ASSERT_NE(showPanel(), nullptr);
    expandFolder(f);
    // The panel is sized beyond its dock; the cursor's move to a row may
    // enter a neighbouring dock and activate it, where a person's cursor
    // stays on the panel clicked.
    activate();

    clickRow(single);
    activate();
    EXPECT_EQ(run(DeleteItem::IdType), Command::Acted);
    DialogPopOver* asked = question();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->message(), translateString("krel.plugin.command.library.delete_item.dialog.message"));
    ASSERT_TRUE(answer(asked, DialogButtonType::No));
    EXPECT_NE(child(root(), QStringLiteral("Single")), nullptr);

    clickRow(f);
    activate();
    EXPECT_EQ(run(DeleteItem::IdType), Command::Acted);
    asked = question();
    ASSERT_NE(asked, nullptr);
    // F counts as itself plus One, Two and Three, so the number put in place of the # sign is 4.
    EXPECT_EQ(asked->message(), translateString("krel.plugin.command.library.delete_item.dialog.message_multiple").replace(QLatin1Char('#'), QStringLiteral("4")));
    ASSERT_TRUE(answer(asked, DialogButtonType::No));

    clickRow(f);
    // One lies inside F and is selected as well. Counting each selected row with its contents
    // would give 4 + 1 = 5; the expected text still says 4, since an item covered by its folder
    // counts once.
    clickRow(one, Qt::ControlModifier);
    activate();
    EXPECT_EQ(run(DeleteItem::IdType), Command::Acted);
    asked = question();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->message(), translateString("krel.plugin.command.library.delete_item.dialog.message_multiple").replace(QLatin1Char('#'), QStringLiteral("4")));
    ASSERT_TRUE(answer(asked, DialogButtonType::Yes));
    EXPECT_EQ(child(root(), QStringLiteral("F")), nullptr);
    EXPECT_TRUE(selectedItems().isEmpty());
    // Single was not part of the last selection, so it must outlive the deletion.
    EXPECT_NE(child(root(), QStringLiteral("Single")), nullptr);
}

TEST_F(LibraryCommands, ReadOnlyItemsAreNeverDeleted)
{
    openProject();
    FolderItem* presets = nullptr;
    for (LibraryItem* item : root()->children())
        if (item->isFolder() && item->isReadOnly())
            presets = static_cast<FolderItem*>(item);
    ASSERT_NE(presets, nullptr);
    ColorItem* mine = color(QStringLiteral("Mine"));
    ASSERT_NE(showPanel(), nullptr);
    const int before = presets->familySize();
    clickRow(presets);
    // With nothing but read-only rows selected there is nothing to ask about, so the command stops
    // without a question.
    EXPECT_EQ(run(DeleteItem::IdType), Command::Stopped);
    clickRow(mine, Qt::ControlModifier);
    EXPECT_EQ(run(DeleteItem::IdType), Command::Acted);
    DialogPopOver* asked = question();
    ASSERT_NE(asked, nullptr);
    // Both the presets and Mine are selected, yet the message is the one for a single item:
    // read-only rows are left out of the count as well as out of the deletion.
    EXPECT_EQ(asked->message(), translateString("krel.plugin.command.library.delete_item.dialog.message"));
    ASSERT_TRUE(answer(asked, DialogButtonType::Yes));
    EXPECT_EQ(presets->familySize(), before);
    EXPECT_EQ(child(root(), QStringLiteral("Mine")), nullptr);

    // Cut leaves them too.
    clickRow(presets);
    // Unlike Delete, Cut reports Acted for a read-only row; what counts is that the folder keeps
    // its size and its parent.
    EXPECT_EQ(run(CutItem::IdType), Command::Acted);
    EXPECT_EQ(presets->familySize(), before);
    EXPECT_EQ(presets->parent(), root());
}

TEST_F(LibraryCommands, DeleteConfirmedAfterTheProjectClosedChangesNothing)
{
    openProject();
    color(QStringLiteral("Red"));
    const QString path = m_files.filePath(QStringLiteral("kept.brv"));
    // The project needs a file, because loading that file again is what brings back a Red with the
    // same id.
    ASSERT_TRUE(Project::current()->saveProjectAs(path));
    ASSERT_NE(showPanel(), nullptr);
    clickRow(child(root(), QStringLiteral("Red")));
    EXPECT_EQ(run(DeleteItem::IdType), Command::Acted);
    DialogPopOver* asked = question();
    ASSERT_NE(asked, nullptr);
    // The same project is opened again meanwhile: its items have the
    // same ids, but the question was about the closed one.
    core().closeProject(false);
    core().loadProject(path);
    settle();
    ASSERT_NE(Project::current(), nullptr);
    // The pop-over has outlived the project it asked about. A command that looked the ids up in
    // whichever project is current would delete the new Red here.
    ASSERT_TRUE(answer(asked, DialogButtonType::Yes));
    EXPECT_NE(child(root(), QStringLiteral("Red")), nullptr);
}

// ---- copy, cut and paste -------------------------------------------------------------------------

TEST_F(LibraryCommands, AFolderPastedTwiceGetsCopiesWithIdsOfTheirOwn)
{
    openProject();
    FolderItem* f = folder(QStringLiteral("F"));
    color(QStringLiteral("One"), f);
    FolderItem* nested = folder(QStringLiteral("Nested"), f);
    color(QStringLiteral("Deep"), nested);
    ASSERT_NE(showPanel(), nullptr);
    clickRow(f);
    EXPECT_EQ(run(CopyItem::IdType), Command::Acted);
    EXPECT_TRUE(command(PasteItem::IdType)->isEnabled());
    // With no row selected the paste goes to the root, which is where the copies are looked for
    // below.
    tree()->clearSelection();
    EXPECT_EQ(run(PasteItem::IdType), Command::Acted);
    EXPECT_EQ(run(PasteItem::IdType), Command::Acted);

    QStringList copies;
    // Only the start of the name is compared, so the test leaves open how the second copy is told
    // apart, as long as the two names differ.
    for (const QString& name : names(root()))
        if (name.startsWith(QStringLiteral("F - Copy")))
            copies << name;
    EXPECT_EQ(copies.size(), 2);
    EXPECT_NE(copies.value(0), copies.value(1));
    const QList<QUuid> ids = treeIds();
    // F has three items below it, so the original and two copies carry 3 x 4 = 12 ids between
    // them. The set is as large as the list only if no id occurs twice, at any depth.
    EXPECT_EQ(QSet<QUuid>(ids.begin(), ids.end()).size(), ids.size());
    // The pasted items are selected, the last one current.
    EXPECT_EQ(selectedItems().size(), 1);
    EXPECT_EQ(tree()->currentIndex(), indexOf(selectedItems().value(0)));
}

TEST_F(LibraryCommands, PastedRecordsWithClashingIdsInsideFoldersGetFreshOnes)
{
    openProject();
    ColorItem* red = color(QStringLiteral("Red"));
    // A folder whose own id is new but which holds an item with Red's id,
    // pasted twice in one record.
    FolderItem carrier;
    carrier.setName(QStringLiteral("Carrier"));
    Color c;
    c.fromQColor(QColor(1, 2, 3));
    auto* twin = new ColorItem(c, QStringLiteral("Twin"));
    // The clash is put one level down on purpose: a check of the pasted folder's own id alone
    // would not notice it.
    twin->setUniqueId(red->uniqueId());
    carrier.addChild(twin);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // A record is a 32-bit count followed by that many items. The casts choose the stream
        // operator for the base item pointer; writing the same folder twice makes the second clash
        // with the first.
        out << qint32(2) << static_cast<LibraryItem*>(&carrier) << static_cast<LibraryItem*>(&carrier);
    }
    setClipboardBytes(bytes);
    ASSERT_NE(showPanel(), nullptr);
    EXPECT_EQ(run(PasteItem::IdType), Command::Acted);
    const QList<QUuid> ids = treeIds();
    EXPECT_EQ(QSet<QUuid>(ids.begin(), ids.end()).size(), ids.size());
    // The item already in the library keeps its id, so anything that refers to Red still finds it;
    // the pasted twin is the one that changes.
    EXPECT_EQ(library()->findItemById(red->uniqueId()), red);
    // The first carrier keeps its name and id; the second clashes with it.
    EXPECT_NE(child(root(), QStringLiteral("Carrier")), nullptr);
    EXPECT_EQ(child(root(), QStringLiteral("Carrier"))->uniqueId(), carrier.uniqueId());
}

TEST_F(LibraryCommands, PasteIntoAnotherProjectKeepsNamesAndIds)
{
    openProject();
    FolderItem* f = folder(QStringLiteral("F"));
    ColorItem* inside = color(QStringLiteral("Inside"), f);
    // The ids are copied out now because cutting takes both items out of the library, and the
    // pointers are not used after that.
    const QUuid folderId = f->uniqueId();
    const QUuid insideId = inside->uniqueId();
    ASSERT_NE(showPanel(), nullptr);
    clickRow(f);
    EXPECT_EQ(run(CutItem::IdType), Command::Acted);
    EXPECT_EQ(child(root(), QStringLiteral("F")), nullptr);

    // The project that was cut from is gone before the paste, so the clipboard has to hold all
    // that is needed to rebuild the items.
    core().closeProject(false);
    openProject();
    EXPECT_EQ(run(PasteItem::IdType), Command::Acted);
    LibraryItem* pasted = child(root(), QStringLiteral("F"));
    ASSERT_NE(pasted, nullptr);
    // Nothing in the new project has this id or name, so both are kept: fresh ids and the copy
    // suffix are only for clashes.
    EXPECT_EQ(pasted->uniqueId(), folderId);
    LibraryItem* pastedInside = child(static_cast<FolderItem*>(pasted), QStringLiteral("Inside"));
    ASSERT_NE(pastedInside, nullptr);
    EXPECT_EQ(pastedInside->uniqueId(), insideId);
}

TEST_F(LibraryCommands, PasteGoesBesideASelectedFolderAndImportInsideIt)
{
    openProject();
    FolderItem* outer = folder(QStringLiteral("Outer"));
    FolderItem* f = folder(QStringLiteral("F"), outer);
    ColorItem* red = color(QStringLiteral("Red"));
    ASSERT_NE(showPanel(), nullptr);
    expandFolder(outer);
    clickRow(red);
    EXPECT_EQ(run(CopyItem::IdType), Command::Acted);
    clickRow(f);
    EXPECT_EQ(run(PasteItem::IdType), Command::Acted);
    // F was selected, so the copy lands beside it in Outer and F stays empty. The suffix is given
    // although Outer has no Red of its own; the original is in the root.
    EXPECT_NE(child(outer, QStringLiteral("Red - Copy")), nullptr);
    EXPECT_EQ(f->size(), 0);

    const QString picture = file(QStringLiteral("picture.libtest"));
    // Pasting moved the selection to the copy, so F has to be clicked again before the import can
    // go into it.
    clickRow(f);
    FileDialogAnswer chosen;
    chosen.arm({picture});
    EXPECT_EQ(run(ImportAsset::IdType), Command::Acted);
    EXPECT_TRUE(chosen.seen);
    EXPECT_NE(child(f, QStringLiteral("picture")), nullptr);
    EXPECT_TRUE(tree()->isExpanded(indexOf(f)));
    // Import leaves no row selected, whereas paste selects what it added.
    EXPECT_TRUE(selectedItems().isEmpty());
    QSettings store;
    EXPECT_EQ(store.value(QStringLiteral("app/importpath")).toString(), QFileInfo(picture).path());
}

TEST_F(LibraryCommands, UnreadableClipboardsAddNothing)
{
    openProject();
    ASSERT_NE(showPanel(), nullptr);
    const int before = root()->size();
    const QList<QByteArray> spoiled = [] {
        QList<QByteArray> cases;
        QByteArray huge;
        // All bits set is -1 when read as a signed count and over four thousand million when
        // unsigned. Neither may lead to a loop or an allocation of that size.
        QDataStream(&huge, QIODevice::WriteOnly) << quint32(0xFFFFFFFF);
        cases << huge;
        QByteArray truncated;
        {
            QDataStream out(&truncated, QIODevice::WriteOnly);
            FolderItem folderItem;
            folderItem.setName(QStringLiteral("Half"));
            // The count promises two items but only one follows. The one that can be read must not
            // be added either, so a record is taken whole or not at all.
            out << qint32(2) << static_cast<LibraryItem*>(&folderItem);
        }
        cases << truncated;
        // Two bytes are too few even for the four-byte count. The length is given because a plain
        // string constructor would stop at the first zero byte.
        cases << QByteArray("\x00\x00", 2);
        return cases;
    }();
    for (const QByteArray& bytes : spoiled) {
        setClipboardBytes(bytes);
        // The reader is checked on its own as well as through the command, which shows that the
        // bytes are turned down on reading and not merely by the paste.
        EXPECT_TRUE(PasteItem::readClipboardItems(bytes).isEmpty());
        EXPECT_EQ(run(PasteItem::IdType), Command::Stopped);
        EXPECT_EQ(root()->size(), before);
    }
}

TEST_F(LibraryCommands, PasteFollowsTheMainClipboard)
{
    openProject();
    ColorItem* red = color(QStringLiteral("Red"));
    ASSERT_NE(showPanel(), nullptr);
    Command* paste = command(PasteItem::IdType);
    ASSERT_NE(paste, nullptr);
    // The test relies on the clipboard offering no library items when it starts.
    EXPECT_FALSE(paste->isEnabled());
    clickRow(red);
    run(CopyItem::IdType);
    EXPECT_TRUE(paste->isEnabled());
    // Another clipboard's change re-tests the main one, which still
    // offers items.
    static_cast<PasteItem*>(paste)->changed(QClipboard::FindBuffer);
    EXPECT_TRUE(paste->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("plain"), QClipboard::Clipboard);
    settle();
    EXPECT_FALSE(paste->isEnabled());
}

// ---- import ---------------------------------------------------------------------------------------

TEST_F(LibraryCommands, ImportFilterListsEverySuffixWithATrailingBlank)
{
    // Each suffix adds "*.", its name and a blank, so one suffix ends in a blank before the
    // bracket and an empty list leaves the brackets with nothing between them.
    EXPECT_EQ(ImportAsset::fileFilter({QStringLiteral("png")}), QStringLiteral("Files (*.png )"));
    EXPECT_EQ(ImportAsset::fileFilter({}), QStringLiteral("Files ()"));
    EXPECT_EQ(ImportAsset::fileFilter({QStringLiteral("png"), QStringLiteral("libtest")}),
              QStringLiteral("Files (*.png *.libtest )"));

    openProject();
    ASSERT_NE(showPanel(), nullptr);
    QSettings().setValue(QStringLiteral("app/importpath"), m_files.path());
    FileDialogAnswer cancelled;
    cancelled.arm({});
    EXPECT_EQ(run(ImportAsset::IdType), Command::Stopped) << "a cancelled dialog did nothing";
    ASSERT_TRUE(cancelled.seen);
    PluginFactory* registry = PluginFactory::current();
    // The filter is compared as one whole string, so the suffixes must be joined in this order:
    // raster, graphic, library.
    const QString filter = ImportAsset::fileFilter(registry->rasterInputExtensions() + registry->graphicInputExtensions()
                                                   + registry->libraryInputExtensions());
    EXPECT_TRUE(cancelled.filters.contains(filter));
    EXPECT_EQ(QDir(cancelled.directory), QDir(m_files.path()));
    // Cancelling keeps the remembered folder.
    EXPECT_EQ(QSettings().value(QStringLiteral("app/importpath")).toString(), m_files.path());
    // The main window must be usable again after a cancel, neither covered nor locked.
    EXPECT_FALSE(core().gui()->isObscured());
    EXPECT_FALSE(core().gui()->isLocked());
}

// ---- create ----------------------------------------------------------------------------------------

TEST_F(LibraryCommands, CreateFolderGoesIntoTheFolderOfTheSelectedItem)
{
    openProject();
    FolderItem* f = folder(QStringLiteral("F"));
    ColorItem* inside = color(QStringLiteral("Inside"), f);
    ColorItem* outside = color(QStringLiteral("Outside"));
    ASSERT_NE(showPanel(), nullptr);
    expandFolder(f);
    clickRow(inside);
    // Two rows from different folders are selected. The one clicked first decides, so the new
    // folder goes into F and not into the root that holds Outside.
    clickRow(outside, Qt::ControlModifier);
    EXPECT_EQ(run(CreateFolder::IdType), Command::Acted);
    LibraryItem* made = child(f, QStringLiteral("folder"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(tree()->currentIndex(), indexOf(made));
    EXPECT_EQ(selectedItems(), QList<LibraryItem*> {made});
    EXPECT_TRUE(editorOpen());
}

TEST_F(LibraryCommands, CreateMaterialTwiceGivesUniqueNamesInTheRoot)
{
    openProject();
    ASSERT_NE(showPanel(), nullptr);
    EXPECT_EQ(run(CreateMaterial::IdType), Command::Acted);
    // The first material may be selected after it is made; clearing the selection has the second
    // start from the same state.
    tree()->clearSelection();
    EXPECT_EQ(run(CreateMaterial::IdType), Command::Acted);
    QStringList materials;
    for (LibraryItem* item : root()->children())
        if (item->type() == MaterialItem::TypeId)
            materials << item->name();
    ASSERT_EQ(materials.size(), 2);
    // Only the first name is fixed; the second merely has to be different.
    EXPECT_TRUE(materials.contains(QStringLiteral("Material")));
    EXPECT_NE(materials.at(0), materials.at(1));

    // With another panel active the root receives it and nothing is edited.
    core().gui()->activatePanel(nullptr);
    EXPECT_EQ(command(CreateMaterial::IdType)->execute(CommandContext()), Command::Acted);
    settle();
    int count = 0;
    // Counted by type and not by name, since the names are made unique: the two from before and
    // the new one make 3.
    for (LibraryItem* item : root()->children())
        count += item->type() == MaterialItem::TypeId ? 1 : 0;
    EXPECT_EQ(count, 3);
}

TEST_F(LibraryCommands, FinishedRasterDialogAfterTheProjectClosedOpensANewOne)
{
    openProject();
    ASSERT_NE(showPanel(), nullptr);
    Command* raster = command(CreateRaster::IdType);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(run(CreateRaster::IdType), Command::Acted);
    CreateSceneDialog* dialog = nullptr;
    // The dialog is a window of its own and may come up after the command has returned, so the
    // top-level windows are searched until a visible one is found.
    ASSERT_TRUE(spinUntil(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<CreateSceneDialog*>(top))
                    if (d->isVisible())
                        dialog = d;
            return dialog != nullptr;
        },
        3000));
    // The project closes while the dialog stays open, so what the dialog delivers later has no
    // project to go to.
    core().closeProject(false);
    settle();
    ASSERT_EQ(Project::current(), nullptr);
    // The dialog's scene arrives as it does when the user accepts.
    auto* scene = new RasterScene();
    scene->initGraph(64, 48, RGBA8);
    scene->setName(QStringLiteral("Made"));
    // With no project left, the receiving side has to open one before it can store the scene; the
    // assertion below depends on that.
    emit dialog->sceneCreated(scene);
    dialog->close();
    settle();
    ASSERT_NE(Project::current(), nullptr);
    bool held = false;
    // Any node item in the root will do; the test does not depend on the name or the position it
    // was given.
    for (LibraryItem* item : root()->children())
        held = held || item->type() == NodeLibraryItem::TypeId;
    EXPECT_TRUE(held);
    GraphSession* session = core::sessions()->activeSession();
    ASSERT_NE(session, nullptr);
    // Pointers are compared, so the active session must show the very scene that was delivered and
    // not a copy of it.
    EXPECT_EQ(session->graph(), scene);
}

} // namespace library_commands_test
} // namespace krel::test
