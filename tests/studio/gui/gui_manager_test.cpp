// The GUI manager as the program uses it: the application window, its
// title, the layout file, panels and key routing, the holds, the pop-over
// and the tool feedback, and the viewports.

#include "shell_fixture.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/core/core.h"
#include "studio/gui/application.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/core/settings.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/gui/context_toolbar.h"
#include "studio/gui/default_panel.h"
#include "studio/gui/layout_file.h"
#include "studio/gui/toolbar.h"
#include "studio/tools/tool_feedback_info.h"
#include "studio/viewport/viewport_controller.h"
#include "support/event_loop.h"
#include "support/log_capture.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace krel::test {
namespace gui_manager_test {

// The '&' that marks a menu's mnemonic is stripped, so "&File" compares equal to "File".
// QAction::text() returns a copy, so the menu itself keeps its mnemonic.
QStringList menuTitles(QMenuBar* bar)
{
    QStringList titles;
    for (QAction* action : bar->actions())
        titles << action->text().remove(QLatin1Char('&'));
    return titles;
}

// A file that cannot be opened reads as an empty array, just like an empty file. Callers that
// compare contents therefore need to know separately that the file was written.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so nothing of a longer earlier file is left behind. Writing an empty array
// returns 0, which equals its size and counts as success; the damaged-file test relies on this for
// its empty case. The file is closed when the function returns, so the next reader sees all the
// bytes.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Two windows with docks in the four areas, as the layout file records them.
LayoutFile twoWindows(const QByteArray& last = "krel.test.panel.d")
{
    LayoutFile file;
    LayoutWindow first;
    first.docks = {{"krel.test.panel.a", Qt::LeftDockWidgetArea}, {"krel.test.panel.b", Qt::RightDockWidgetArea}};
    LayoutWindow second;
    // Only the last dock's id varies. A test can put an id there that has no panel and still
    // compare the whole file with the same expectation.
    second.docks = {{"krel.test.panel.c", Qt::TopDockWidgetArea}, {last, Qt::BottomDockWidgetArea}};
    file.windows = {first, second};
    return file;
}

// Drops the window states, which twoWindows() leaves empty but a save by the program fills in, so
// that the two can be compared by docks and areas. The parameter is a copy, so the caller's file
// keeps its states.
LayoutFile docksOnly(LayoutFile file)
{
    for (LayoutWindow& window : file.windows)
        window.state.clear();
    return file;
}

using GuiManagerTest = ShellTest;

TEST_F(GuiManagerTest, WithoutALayoutFileOneWindowTakesNineTenthsOfTheScreen)
{
    ASSERT_EQ(gui()->windowCount(), 1u);
    Window* window = gui()->windowAtIndex(0);
    // The numbers fit an 800 by 600 screen at the origin: nine tenths are 720 by 540. QRect puts
    // the centre of such a screen at (399, 299), not (400, 300), hence 399 - 360 = 39 and 299 -
    // 270 = 29.
    EXPECT_EQ(window->geometry(), QRect(39, 29, 720, 540));
    EXPECT_TRUE(window->isVisible());
    const QStringList menus = menuTitles(gui()->menubar());
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.first(), QStringLiteral("File"));
    EXPECT_EQ(menus.last(), QStringLiteral("Update"));
    EXPECT_EQ(window->menuBar(), gui()->menubar()) << "without a global menu the bar is window 0's own";
    Toolbar* root = gui()->findToolbar("krel.core.toolbars.root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parentWidget(), window);
    EXPECT_EQ(window->findChildren<ContextToolbar*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(GuiManagerTest, TheTitleFollowsTheProjectItsChangesAndItsSaving)
{
    Window* window = gui()->windowAtIndex(0);
    auto* project = new Project(false);
    project->setName(QStringLiteral("Poster"));
    core().openProject(project);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevancor (1.2.25) - Poster"));
    project->library()->markModified();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevancor (1.2.25) - Poster*"));

    QTemporaryDir folder;
    ASSERT_TRUE(project->saveProjectAs(folder.filePath(QStringLiteral("poster.brv"))));
    // The expected name is read from the project, so the check holds whether or not saving under a
    // new file name renames it. What matters here is that the asterisk is gone.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevancor (1.2.25) - ") + project->name());
    EXPECT_FALSE(window->windowTitle().endsWith(QLatin1Char('*')));

    core().closeProject(false);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevancor (1.2.25)"));
}

TEST_F(GuiManagerTest, ALayoutOfTwoWindowsRoundTrips)
{
    // This first file is built by hand and has no window states, so the first restore has to work
    // from docks and areas alone. The second restore below reads a file the program saved itself.
    ASSERT_TRUE(writeAll(layoutPath(), twoWindows().write()));
    ASSERT_TRUE(gui()->restoreLayout(layoutPath()));
    settle();
    ASSERT_EQ(gui()->windowCount(), 2u);
    Window* first = gui()->windowAtIndex(0);
    Window* second = gui()->windowAtIndex(1);
    EXPECT_NE(first->menuBar(), nullptr);
    EXPECT_NE(gui()->findToolbar("krel.core.toolbars.root"), nullptr);
    EXPECT_TRUE(second->findChildren<Toolbar*>().isEmpty()) << "window 1 is a plain window";
    ASSERT_EQ(second->docks().size(), 2);
    EXPECT_EQ(second->dockWidgetArea(second->docks().at(1)), Qt::BottomDockWidgetArea);
    EXPECT_EQ(gui()->panelCount(), 4);

    // Saving to a second path makes sure that what is read back was written by saveLayout() and is
    // not the hand-built input still lying at layoutPath().
    const QString saved = layoutPath() + QStringLiteral(".again");
    ASSERT_TRUE(gui()->saveLayout(saved));
    LayoutFile read;
    ASSERT_TRUE(LayoutFile::read(readAll(saved), &read));
    EXPECT_EQ(docksOnly(read), twoWindows());

    // What the program wrote, window states included, comes back: saving
    // right after restoring writes the same windows, docks and areas.
    ASSERT_TRUE(gui()->restoreLayout(saved));
    settle();
    EXPECT_EQ(gui()->windowCount(), 2u);
    ASSERT_TRUE(gui()->saveLayout(layoutPath()));
    LayoutFile again;
    ASSERT_TRUE(LayoutFile::read(readAll(layoutPath()), &again));
    EXPECT_EQ(docksOnly(again), twoWindows());
    EXPECT_FALSE(again.windows.first().state.isEmpty());
}

// A window of a restored layout is a floating window of window 0 like one
// the Window menu opens: closing its last panel by the title's close button
// takes the window away, no empty frame stays on the screen.
TEST_F(GuiManagerTest, ARestoredWindowGoesWithItsLastPanel)
{
    ASSERT_TRUE(writeAll(layoutPath(), twoWindows().write()));
    ASSERT_TRUE(gui()->restoreLayout(layoutPath()));
    settle();
    ASSERT_EQ(gui()->windowCount(), 2u);
    // The window is expected to be destroyed during the test. A QPointer turns null when that
    // happens, where a plain pointer would dangle and could not be checked.
    QPointer<Window> second = gui()->windowAtIndex(1);
    EXPECT_EQ(second->parentWidget(), gui()->windowAtIndex(0));
    for (PanelDock* dock : second->docks()) {
        ASSERT_NE(dock->title(), nullptr);
        QTest::mouseClick(dock->title()->closeButton(), Qt::LeftButton);
    }
    settle();
    EXPECT_TRUE(second.isNull()) << "the emptied window is closed";
    EXPECT_EQ(gui()->windowCount(), 1u);
    EXPECT_TRUE(gui()->windowAtIndex(0)->isVisible());
}

// The placeholder is registered under the id it stands in for: findPanel() finds it by that id and
// a save writes the same id again. Saving while a plugin is absent therefore does not lose the
// panel's place in the layout.
TEST_F(GuiManagerTest, AnUnknownPanelIdKeepsItsPlaceAndIsSavedBack)
{
    ASSERT_TRUE(writeAll(layoutPath(), twoWindows("krel.test.panel.unknown").write()));
    ASSERT_TRUE(gui()->restoreLayout(layoutPath()));
    auto* placeholder = qobject_cast<DefaultPanel*>(gui()->findPanel("krel.test.panel.unknown"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->message(), QStringLiteral("Plugin not loaded: krel.test.panel.unknown"));
    ASSERT_TRUE(gui()->saveLayout(layoutPath()));
    LayoutFile read;
    ASSERT_TRUE(LayoutFile::read(readAll(layoutPath()), &read));
    EXPECT_EQ(docksOnly(read), twoWindows("krel.test.panel.unknown"));
}

// Every damaged file leaves the interface alone and the start falls back
// to the single default window.
TEST_F(GuiManagerTest, DamagedLayoutFilesGiveTheDefaultWindow)
{
    ASSERT_TRUE(writeAll(layoutPath(), twoWindows().write()));
    ASSERT_TRUE(gui()->restoreLayout(layoutPath()));
    ASSERT_TRUE(gui()->saveLayout(layoutPath()));
    // The sample is taken from a save by the program, not from twoWindows().write(), so the damage
    // below also falls on a file that carries window states.
    const QByteArray good = readAll(layoutPath());

    QList<QByteArray> damaged{QByteArray()};
    // Cuts the file to 1, 8, 15 and so on bytes, always shorter than the whole. The cuts land
    // inside counts, ids and states alike, and each one has to be noticed as a premature end.
    for (int length = 1; length < good.size(); length += 7)
        damaged << good.left(length);
    QByteArray hugeCount = good;
    // Overwrites the window count with the largest positive 32-bit value. A reader that trusted it
    // would try to make room for about two billion windows before it ran out of bytes.
    hugeCount.replace(0, 4, QByteArray::fromHex("7fffffff"));
    damaged << hugeCount;
    // Flipped bytes in the window count, the first dock count and the first
    // area.
    for (int at : {0, 3, 4, 7, 8 + 4 + int(qstrlen("krel.test.panel.a")) + 3}) {
        // The offsets follow the layout of the file: the window count fills bytes 0 to 3 and the
        // first dock count bytes 4 to 7. Four more bytes precede the 17 characters of the first
        // id, so the area starts at 29 and its last byte is 8 + 4 + 17 + 3 = 32. XOR with a
        // nonzero mask is sure to change the byte.
        QByteArray flipped = good;
        flipped[at] = char(flipped.at(at) ^ 0x5a);
        damaged << flipped;
    }
    for (const QByteArray& bytes : damaged) {
        ASSERT_TRUE(writeAll(layoutPath(), bytes));
        // The interface is torn down before each launch, so the single window counted afterwards
        // was made by that launch and is not left over from the round before.
        gui()->destroyInterface();
        LogCapture log;
        gui()->launchInterface();
        EXPECT_EQ(gui()->windowCount(), 1u) << bytes.size();
        EXPECT_TRUE(gui()->windowAtIndex(0)->docks().isEmpty()) << bytes.size();
        EXPECT_EQ(gui()->windowAtIndex(0)->geometry(), QRect(39, 29, 720, 540));
        EXPECT_EQ(gui()->panelCount(), 0);
    }

    // A refused file changes nothing of the interface that is up.
    ASSERT_TRUE(writeAll(layoutPath(), good));
    ASSERT_TRUE(gui()->restoreLayout(layoutPath()));
    ASSERT_TRUE(writeAll(layoutPath(), hugeCount));
    // Two windows and four panels are up at this point. The counts below hold only if
    // restoreLayout() validates the whole file before it takes anything down; closing the old
    // windows first would leave the user with nothing when the file is refused.
    EXPECT_FALSE(gui()->restoreLayout(layoutPath()));
    EXPECT_EQ(gui()->windowCount(), 2u);
    EXPECT_EQ(gui()->panelCount(), 4);
}

// Goes further than the selected damage above by changing every byte in turn, those inside the
// window states included. Such a change leaves all counts and lengths plausible, so checking the
// structure alone would not be enough to pass. An accepted file would show as two windows and four
// panels.
TEST_F(GuiManagerTest, EveryFlippedByteGivesTheDefaultWindow)
{
    ASSERT_TRUE(writeAll(layoutPath(), twoWindows().write()));
    ASSERT_TRUE(gui()->restoreLayout(layoutPath()));
    ASSERT_TRUE(gui()->saveLayout(layoutPath()));
    const QByteArray good = readAll(layoutPath());
    for (int at = 0; at < good.size(); ++at) {
        QByteArray flipped = good;
        flipped[at] = char(flipped.at(at) ^ 0xff);
        ASSERT_TRUE(writeAll(layoutPath(), flipped));
        gui()->destroyInterface();
        LogCapture log;
        gui()->launchInterface();
        // Whatever the program did not write itself keeps its window states
        // from Qt, which does not check them.
        EXPECT_EQ(gui()->windowCount(), 1u) << at;
        EXPECT_EQ(gui()->panelCount(), 0) << at;
    }
}

TEST_F(GuiManagerTest, AFolderThatCannotBeWrittenKeepsTheOldFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("startup.layout"));
    insert("krel.test.panel.a");
    ASSERT_TRUE(gui()->saveLayout(path));
    const QByteArray before = readAll(path);
    // A second panel makes the current layout differ from the saved one. Without it a save that
    // wrongly went through could produce the same bytes, and the comparison at the end would prove
    // nothing.
    insert("krel.test.panel.b");

    // A folder below a plain file can never be made.
    {
        LogCapture log;
        EXPECT_FALSE(gui()->saveLayout(path + QStringLiteral("/inside/startup.layout")));
        EXPECT_TRUE(log.contains(QStringLiteral("Could not open layout file for saving.")));
    }
    // The super-user can write to a folder whatever its permission bits say, so the second half
    // cannot fail as intended there. The case above, a folder below a plain file, has already been
    // checked by then.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    // Without write permission on the folder no file can be created in it, while the existing
    // layout file itself stays writable. A save that overwrote the old file in place would
    // therefore succeed here and fail the test.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    LogCapture log;
    EXPECT_FALSE(gui()->saveLayout(path));
    EXPECT_TRUE(log.contains(QStringLiteral("Could not open layout file for saving.")));
    // Write permission has to come back before the test ends, or QTemporaryDir could not remove
    // the file in its folder. The checks above use EXPECT, not ASSERT, so this line is reached
    // even when one of them fails.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readAll(path), before);
}

TEST_F(GuiManagerTest, InsertedPanelsAreRegisteredAndDockedRight)
{
    // There is only window 0 at this point, so index 7 lies well past the end. The insertion is
    // not refused but falls on the last window.
    RecordingPanel* a = insert("krel.test.panel.a", 7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->gui(), gui());
    EXPECT_EQ(gui()->findPanel("krel.test.panel.a"), a);
    PanelDock* dock = dockOf(a);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->window(), gui()->windowAtIndex(0)) << "an index past the end is the last window";
    EXPECT_EQ(gui()->windowAtIndex(0)->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_EQ(dock->objectName(), QStringLiteral("krel.test.panel.a"));
    // The panel is deleted directly, without telling the manager. Its entry must still disappear
    // from the registry, or findPanel() would hand out a dangling pointer.
    delete a;
    EXPECT_EQ(gui()->findPanel("krel.test.panel.a"), nullptr);
    EXPECT_EQ(gui()->panelCount(), 0);
}

TEST_F(GuiManagerTest, APanelDeletedByItsOwnerTakesItsDockAlong)
{
    RecordingPanel* a = insert("krel.test.panel.a");
    RecordingPanel* b = insert("krel.test.panel.b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    QPointer<PanelDock> dock = dockOf(a);
    ASSERT_FALSE(dock.isNull());
    Window* window = gui()->windowAtIndex(0);
    const int docks = window->docks().size();
    delete a;
    settle();
    EXPECT_TRUE(dock.isNull()) << "no empty frame is left in the window";
    EXPECT_EQ(window->docks().size(), docks - 1);
    // The window still shields what is left.
    gui()->obscureAllExcept({QByteArray("krel.test.panel.b")});
    // Obscuring goes over the docks that remain. If the window still listed the dock that went
    // with its panel, this is where the stale entry would be used.
    EXPECT_FALSE(dockOf(b)->isObscured());
    gui()->setIsObscured(false);
}

TEST_F(GuiManagerTest, ReloadsRebuildTheMenuBarWithoutKeepingTheOldMenus)
{
    QMenuBar* bar = gui()->menubar();
    ASSERT_NE(bar, nullptr);
    const QStringList titles = menuTitles(bar);
    ASSERT_FALSE(titles.isEmpty());
    // Every menu the bar holds, the bar's own workings included.
    const int menus = bar->findChildren<QMenu*>().size();
    // Three rounds make a leak add up: if each reload left the old menus as children of the bar,
    // the titles could still look right while the count of QMenu children grew. findChildren()
    // searches recursively, so submenus are counted too.
    for (int i = 0; i < 3; ++i) {
        gui()->reload(core::settings());
        settle();
    }
    EXPECT_EQ(menuTitles(bar), titles);
    EXPECT_EQ(bar->findChildren<QMenu*>().size(), menus);
}

TEST_F(GuiManagerTest, EnteringADockActivatesItsPanel)
{
    RecordingPanel* a = insert("krel.test.panel.a");
    RecordingPanel* b = insert("krel.test.panel.b");
    gui()->windowAtIndex(0)->resize(720, 540);
    settle();
    QEvent enter(QEvent::Enter);
    // The Enter event is sent straight to the dock, so the test does not depend on where the real
    // mouse pointer is. sendEvent() delivers it before returning, which is why the active panel
    // can be checked at once.
    QCoreApplication::sendEvent(dockOf(a), &enter);
    EXPECT_EQ(gui()->activePanel(), a);
    EXPECT_TRUE(a->isActivated());
    QCoreApplication::sendEvent(dockOf(b), &enter);
    EXPECT_EQ(gui()->activePanel(), b);
    // The order is part of the contract: the panel being left is deactivated and toggled off
    // completely before the next one is toggled on. At no time do two panels both believe they are
    // active.
    EXPECT_EQ(log, (QStringList{"krel.test.panel.a toggled on", "krel.test.panel.a didActivate",
                                "krel.test.panel.a didDeactivate", "krel.test.panel.a toggled off",
                                "krel.test.panel.b toggled on", "krel.test.panel.b didActivate"}));

    // The active panel's frame is drawn in the accent colour, the other's in
    // the frame colour.
    const QImage active = dockOf(b)->widget()->grab().toImage();
    // The sampled pixel lies in the fourth column from the left and the fourth row from the
    // bottom, as the last row is height - 1. Moving or thinning the panel's frame means choosing
    // this point anew.
    const QImage inactive = dockOf(a)->widget()->grab().toImage();
    EXPECT_EQ(active.pixelColor(3, active.height() - 4).rgb(), core::settings()->accentColor().rgb());
    EXPECT_EQ(inactive.pixelColor(3, inactive.height() - 4).rgb(), core::settings()->frameColor().rgb());
}

TEST_F(GuiManagerTest, KeysGoToTheActivePanel)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier);
    EXPECT_FALSE(gui()->processKeyEvent(&press)) << "no active panel";
    RecordingPanel* a = insert("krel.test.panel.a");
    gui()->activatePanel(a);
    EXPECT_TRUE(gui()->processKeyEvent(&press));
    a->acceptKeys = false;
    EXPECT_FALSE(gui()->processKeyEvent(&press));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_K, Qt::NoModifier);
    EXPECT_FALSE(gui()->processKeyEvent(&release)) << "releases are not taken by default";

    // A sequence is offered back as a plain key; one without a key is not.
    log.clear();
    a->acceptKeys = true;
    EXPECT_TRUE(a->handleSequence(QKeySequence(Qt::Key_Delete)));
    // The panel would accept any key now, yet this call returns false and the log checked below
    // holds only the Delete entry. A sequence with a modifier is thus not offered to the panel at
    // all.
    EXPECT_FALSE(a->handleSequence(QKeySequence(Qt::CTRL + Qt::Key_S)));
    EXPECT_FALSE(a->handleSequence(QKeySequence()));
    EXPECT_EQ(log, QStringList{QStringLiteral("krel.test.panel.a key ") + QString::number(Qt::Key_Delete)});
}

TEST_F(GuiManagerTest, APanelRunsItsOwnCommandForTheHeldKeys)
{
    RecordingPanel* a = insert("krel.test.panel.a");
    auto* command = new Command(a->commands(), "krel.test.command.panel", Command::Always);
    command->action()->setShortcut(QKeySequence(Qt::Key_J));
    a->commands()->addCommand(command);
    int runs = 0;
    QObject::connect(command->action(), &QAction::triggered, [&runs] { ++runs; });
    EXPECT_EQ(a->actionForCommandId("krel.test.command.panel"), command->action());
    // With its own key handling switched off the panel refuses plain keys, so the press of J can
    // only have an effect through the command's shortcut.
    a->acceptKeys = false;
    gui()->activatePanel(a);
    // The real key path: the application's filter tracks the keys held and
    // hands the press to the active panel.
    QWidget* target = gui()->windowAtIndex(0);
    QTest::keyClick(target, Qt::Key_J);
    EXPECT_EQ(runs, 1);
    // No command has this key as its shortcut. The count staying at 1 shows that the earlier press
    // of J is no longer held against the next key.
    QTest::keyClick(target, Qt::Key_H);
    EXPECT_EQ(runs, 1);
}

// What a person types into a text field, a dialog or any window but the
// program's own reaches that widget whole; the active panel, which takes
// plain letters for its own use, hears only keys meant for the program.
TEST_F(GuiManagerTest, TypedTextReachesItsFieldWhileAPanelTakesKeys)
{
    const QString typed = QStringLiteral("bbb-qqq-BBB-abc");
    RecordingPanel* a = insert("krel.test.panel.a");
    gui()->activatePanel(a);
    QWidget* main = gui()->windowAtIndex(0);
    // Counts only the key entries of the log. Showing windows and moving the focus may add
    // activation entries, which say nothing about where the typed text went.
    auto keysHeard = [this] {
        return int(std::count_if(log.begin(), log.end(), [](const QString& line) { return line.contains(" key "); }));
    };

    // A dialog of the main window with a line edit.
    {
        // The dialog is a child of the main window. Following the parents from the line edit would
        // lead to the program's own window, so parentage alone must not decide that a key belongs
        // to the panel.
        QDialog dialog(main);
        auto* edit = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(edit);
        dialog.show();
        edit->setFocus();
        settle();
        log.clear();
        QTest::keyClicks(edit, typed);
        EXPECT_EQ(edit->text(), typed);
        EXPECT_EQ(keysHeard(), 0) << log.join(QLatin1Char('\n')).toStdString();
        // Keys the field does not take stay in the dialog too.
        QTest::keyClick(edit, Qt::Key_F5);
        EXPECT_EQ(keysHeard(), 0);
    }
    // Qt's own file dialog, as the program's Save and Open dialogs are.
    {
        QFileDialog files(main, QStringLiteral("Save Project"));
        // Qt then builds the dialog from its own widgets. A native dialog would have no child
        // named fileNameEdit to type into.
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        files.show();
        settle();
        auto* name = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        name->clear();
        log.clear();
        QTest::keyClicks(name, typed);
        EXPECT_EQ(name->text(), typed);
        EXPECT_EQ(keysHeard(), 0);
    }
    // A text field inside the main window's panel.
    {
        // Here the field sits inside the active panel itself, so the window is the right one and
        // only the focused text field can keep the letters from the panel.
        auto* field = new QLineEdit(a);
        field->show();
        field->setFocus();
        settle();
        log.clear();
        QTest::keyClicks(field, typed);
        EXPECT_EQ(field->text(), typed);
        EXPECT_EQ(keysHeard(), 0);
        delete field;
    }
    // A window that is none of the program's.
    {
        QWidget other;
        other.show();
        settle();
        log.clear();
        QTest::keyClick(&other, Qt::Key_B);
        EXPECT_EQ(keysHeard(), 0);
    }
    // With the main window focused, the panel still has its keys.
    log.clear();
    // One key goes to the main window and one to the panel, and both must be heard. This guards
    // against a filter that passes the cases above by simply keeping all keys from the panel.
    QTest::keyClick(main, Qt::Key_B);
    QTest::keyClick(a, Qt::Key_Q);
    EXPECT_EQ(log, (QStringList{QStringLiteral("krel.test.panel.a key ") + QString::number(Qt::Key_B),
                                QStringLiteral("krel.test.panel.a key ") + QString::number(Qt::Key_Q)}));
}

// Two modal pop-overs hold the lock, the obscuring and the keyboard each;
// the first that closes must not free what the other still holds.
TEST_F(GuiManagerTest, HoldsAreCounted)
{
    RecordingPanel* a = insert("krel.test.panel.a");
    PanelDock* dock = dockOf(a);
    Toolbar* root = gui()->findToolbar("krel.core.toolbars.root");
    for (int i = 0; i < 2; ++i) {
        gui()->setIsObscured(true);
        gui()->setIsLocked(true);
        gui()->setKeyboardOverride(true);
    }
    // Each of the three holds goes from 2 to 1 here, and everything must still be locked, obscured
    // and overridden. Only the second round of releases, from 1 to 0, frees the interface.
    gui()->setIsObscured(false);
    gui()->setIsLocked(false);
    gui()->setKeyboardOverride(false);
    EXPECT_TRUE(dock->isLocked() && dock->isObscured());
    EXPECT_TRUE(root->isLocked() && root->isObscured());
    EXPECT_TRUE(core().keyboardOverride());
    int runs = 0;
    auto* command = new Command(a->commands(), "krel.test.command.held", Command::Always);
    command->action()->setShortcut(QKeySequence(Qt::Key_J));
    a->commands()->addCommand(command);
    QObject::connect(command->action(), &QAction::triggered, [&runs] { ++runs; });
    gui()->activatePanel(a);
    QTest::keyClick(gui()->windowAtIndex(0), Qt::Key_J);
    EXPECT_EQ(runs, 0) << "keys reach no command while a hold remains";

    gui()->setIsObscured(false);
    gui()->setIsLocked(false);
    gui()->setKeyboardOverride(false);
    EXPECT_FALSE(dock->isLocked() || dock->isObscured());
    EXPECT_FALSE(root->isLocked() || root->isObscured());
    EXPECT_FALSE(core().keyboardOverride());
    // A give-back without a hold is no hold for later.
    gui()->setIsLocked(false);
    // If the surplus release had taken the count from 0 to -1, this hold would only bring it back
    // to 0 and the interface would stay unlocked. The count must therefore stop at zero.
    gui()->setIsLocked(true);
    EXPECT_TRUE(gui()->isLocked());
    gui()->setIsLocked(false);
    EXPECT_FALSE(gui()->isLocked());
}

TEST_F(GuiManagerTest, ObscuringAllButSomePanelsIsAHoldOfItsOwn)
{
    RecordingPanel* a = insert("krel.test.panel.a");
    RecordingPanel* b = insert("krel.test.panel.b");
    gui()->obscureAllExcept({"krel.test.panel.b"});
    EXPECT_TRUE(dockOf(a)->isObscured());
    EXPECT_FALSE(dockOf(b)->isObscured());
    // A pop-over on top obscures everything until it closes.
    gui()->setIsObscured(true);
    // A full hold outranks the exemption, so the exempt panel is covered as well. The exemption is
    // kept meanwhile and applies again as soon as the full hold is given back.
    EXPECT_TRUE(dockOf(b)->isObscured());
    gui()->setIsObscured(false);
    EXPECT_FALSE(dockOf(b)->isObscured());
    EXPECT_TRUE(dockOf(a)->isObscured());
    EXPECT_EQ(gui()->unobscuredPanels(), QList<QByteArray>{"krel.test.panel.b"});
    // obscureAllExcept() has no release of its own; the hold it took is given back through
    // setIsObscured(false) like any other.
    gui()->setIsObscured(false);
    EXPECT_FALSE(dockOf(a)->isObscured());
    EXPECT_FALSE(gui()->isObscured());
}

TEST_F(GuiManagerTest, APopOverAndTheToolFeedbackNeverShowTogether)
{
    // Asking for the feedback also creates and shows it when there is none. A caller that only
    // wants to know whether one is up would thereby bring it up, and close an open pop-over as
    // well.
    QPointer<ToolFeedbackInfo> feedback = gui()->toolFeedback();
    ASSERT_FALSE(feedback.isNull());
    EXPECT_TRUE(feedback->isVisible());
    EXPECT_EQ(feedback->parentWidget(), nullptr);
    EXPECT_EQ(gui()->toolFeedback(), feedback.data()) << "one feedback at a time";

    QPointer<QWidget> first = new QWidget;
    // Closing a pop-over only hides it unless this attribute is set. With it the widget is
    // deleted, and the QPointer turning null proves that it was closed.
    first->setAttribute(Qt::WA_DeleteOnClose);
    gui()->showPopoverWidget(first);
    settle();
    EXPECT_TRUE(feedback.isNull());
    EXPECT_EQ(gui()->popoverWidget(), first.data());

    QPointer<QWidget> second = new QWidget;
    second->setAttribute(Qt::WA_DeleteOnClose);
    gui()->showPopoverWidget(second);
    settle();
    EXPECT_TRUE(first.isNull()) << "the shown pop-over closes";
    EXPECT_EQ(gui()->popoverWidget(), second.data());

    feedback = gui()->toolFeedback();
    settle();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(gui()->popoverWidget(), nullptr);
    gui()->clearToolFeedback();
    settle();
    EXPECT_TRUE(feedback.isNull());
}

TEST_F(GuiManagerTest, RemovingTheOnlyActiveViewportOnlyAnnouncesTheChange)
{
    QWidget host;
    // The controllers are declared after their host and so are destroyed before it, while the
    // widget they were given still exists.
    ViewportController first(&host);
    ViewportController second(&host);
    QSignalSpy added(gui(), &GuiManager::viewportAdded);
    QSignalSpy will(gui(), &GuiManager::activeViewportWillChange);
    QSignalSpy did(gui(), &GuiManager::activeViewportDidChange);
    gui()->addViewport(&first);
    gui()->addViewport(&second);
    // Adding the same viewport a second time is ignored: three calls give two announcements.
    gui()->addViewport(&first);
    EXPECT_EQ(added.size(), 2);
    gui()->setActiveViewport(&second);
    gui()->removeViewport(&second);
    EXPECT_EQ(gui()->activeViewport(), &first) << "the first remaining one takes over";
    will.clear();
    did.clear();
    gui()->removeViewport(&first);
    EXPECT_EQ(gui()->activeViewport(), nullptr);
    // Removing the last viewport sends only the announcement beforehand, unlike
    // setActiveViewport(nullptr) in the next test, which sends both. A follower that listens to
    // activeViewportDidChange alone does not hear of this removal.
    EXPECT_EQ(will.size(), 1);
    EXPECT_EQ(did.size(), 0);
    EXPECT_TRUE(gui()->viewports().isEmpty());
}

TEST_F(GuiManagerTest, ClearingTheActiveViewportAnnouncesTheChange)
{
    // QSignalSpy stores signal arguments as QVariants, so the pointer type has to be known to the
    // meta-type system before the spies record it and value() reads it back.
    qRegisterMetaType<ViewportController*>();
    QWidget host;
    ViewportController viewport(&host);
    gui()->addViewport(&viewport);
    gui()->setActiveViewport(&viewport);
    QSignalSpy will(gui(), &GuiManager::activeViewportWillChange);
    QSignalSpy did(gui(), &GuiManager::activeViewportDidChange);
    gui()->setActiveViewport(nullptr);
    EXPECT_EQ(gui()->activeViewport(), nullptr);
    ASSERT_EQ(will.size(), 1);
    // The announcement beforehand carries the viewport that is being left, the one afterwards
    // carries the new one, which is null here.
    EXPECT_EQ(will.at(0).at(0).value<ViewportController*>(), &viewport);
    // Followers of the active viewport learn that there is none.
    ASSERT_EQ(did.size(), 1);
    EXPECT_EQ(did.at(0).at(0).value<ViewportController*>(), nullptr);
    // Clearing it again changes nothing and says nothing.
    gui()->setActiveViewport(nullptr);
    EXPECT_EQ(did.size(), 1);
    // The viewport lives on the stack and the manager outlives this function, so it is taken out
    // before the manager's pointer to it would dangle.
    gui()->removeViewport(&viewport);
}

TEST_F(GuiManagerTest, DestroyingTheInterfaceClosesWindowZeroWithoutQuitting)
{
    insert("krel.test.panel.a");
    QPointer<Window> window = gui()->windowAtIndex(0);
    QSignalSpy quitting(&core(), &KrelCore::applicationQuitBegan);
    gui()->destroyInterface();
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(gui()->windowCount(), 0u);
    EXPECT_EQ(gui()->panelCount(), 0);
    EXPECT_EQ(quitting.size(), 0);
    // Calls that find no window do nothing.
    gui()->projectDidClose(nullptr);
    gui()->reload(core::settings());
}

TEST_F(GuiManagerTest, TheSharedClearLayoutDeletesWidgetsOfNestedLayouts)
{
    QWidget host;
    auto* outer = new QVBoxLayout(&host);
    QPointer<QWidget> top = new QWidget;
    outer->addWidget(top);
    auto* inner = new QHBoxLayout;
    QPointer<QWidget> nested = new QWidget;
    inner->addWidget(nested);
    outer->addLayout(inner);
    QDrawingUtils::clearLayout(outer);
    EXPECT_EQ(outer->count(), 0);
    // No event loop runs between the call and these checks, so the widgets must be deleted at
    // once; deleteLater() would leave both pointers set. Emptying the layout alone would not do
    // either, since the widgets are children of the host and would stay on it.
    EXPECT_TRUE(top.isNull());
    EXPECT_TRUE(nested.isNull());
}

} // namespace gui_manager_test
} // namespace krel::test
