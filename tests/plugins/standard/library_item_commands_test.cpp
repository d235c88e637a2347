// The library item commands in the running program, tried as a person
// uses them from the library panel: new colours and gradients where the
// selection is, patterns and scenes from their dialogs, images imported
// into scenes, and library files written and read again through the file
// dialogs, with the remembered folders of the settings store.

#include "library_panel_fixture.h"
#include "raster_node_fixture.h"
#include "support/log_capture.h"
#include "support/shown_windows.h"

#include "plugins/standard/commands/library/create_color.h"
#include "plugins/standard/commands/library/create_gradient.h"
#include "plugins/standard/commands/library/create_pattern.h"
#include "plugins/standard/commands/library/create_raster_from_image.h"
#include "plugins/standard/commands/library/create_scene.h"
#include "plugins/standard/commands/library/export_items.h"
#include "plugins/standard/commands/library/import_items.h"

#include "studio/core/settings.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/raster_scene.h"
#include "studio/gui/alert_pop_over.h"
#include "studio/gui/create_scene_dialog.h"
#include "studio/gui/main_window.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/instance_node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/command_factory.h"
#include "studio/widgets/raster_input_dialog.h"

#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/document/project.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QSettings>

#include <optional>

namespace krel::test {
using namespace krel::standard;
namespace library_item_commands_test {

// Reaches the image reader module the raster node tests load.
struct ImageReaderModule : StandardNodeTest
{
    // loadImageReader() comes from the raster node fixture. Deriving from that fixture makes it
    // reachable, and this static function lets a library test call it without being a node test
    // itself.
    static bool load() { return loadImageReader(); }
    // GoogleTest declares TestBody() pure virtual, so the empty body is what makes this helper a
    // complete type. No test runs through it.
    void TestBody() override {}
};

// Fixture for the commands that make, import and export library items. Its run() hides the base
// one, which looks only in the panel's container and needs a panel. This one also works before a
// panel or a project exists, because it falls back to the main menus, and it lets pending events
// settle before it returns.
class LibraryItemCommands : public LibraryPanelTest
{
protected:
    void SetUp() override
    {
        LibraryPanelTest::SetUp();
        // GoogleTest builds a new fixture object for each test, while the plug-in registry is
        // shared by the whole process. The static flag keeps the registration to the first test
        // that gets here.
        static bool done = false;
        if (done)
            return;
        done = true;
        const std::pair<QByteArray, Command* (*)(CommandContainer*)> commands[] = {
            {CreateColor::IdType, &commandFactory<CreateColor>},
            {CreateGradient::IdType, &commandFactory<CreateGradient>},
            {CreatePattern::IdType, &commandFactory<CreatePattern>},
            {CreateScene::IdType, &commandFactory<CreateScene>},
            {CreateRasterFromImage::IdType, &commandFactory<CreateRasterFromImage>},
            {ExportItems::IdType, &commandFactory<ExportItems>},
            {ImportItems::IdType, &commandFactory<ImportItems>},
        };
        PluginFactory* registry = PluginFactory::current();
        for (const auto& row : commands)
            registry->registerPluginCommand(row.first, row.second);
        // This is a second pass, after all the factories are registered, so that createCommand()
        // can find the ones just added. Ids the menus do not hold are skipped.
        if (CommandContainer* menus = core::commands()->rootContainer())
            for (const auto& row : commands)
                if (menus->findCommand(row.first))
                    menus->createCommand(row.first);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body at once and can leave its dialog open. Such dialogs
        // are removed here, before the base class takes down the panel and the rest, so that the
        // next test's shownWindow() cannot find an old one.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<RasterInputDialog*>(top) || qobject_cast<CreateSceneDialog*>(top))
                delete top;
        LibraryPanelTest::TearDown();
    }

    // The command of the panel's container, else of the main menus'.
    Command* anyCommand(const QByteArray& id)
    {
        // command() dereferences m_panel without a check, so the pointer is tested first. It is
        // null before showPanel() and again once the panel has been deleted.
        if (m_panel)
            if (Command* found = command(id))
                return found;
        CommandContainer* menus = core::commands()->rootContainer();
        Command* found = menus->findCommand(id);
        return found ? found : menus->createCommand(id);
    }
    // Runs the command as its action runs it, from the active panel.
    std::optional<Command::Result> run(const QByteArray& id) { return runWith(id, {}); }
    // An id with no command gives nullopt, which is unequal to every Command::Result, so the
    // caller's EXPECT_EQ reports a failure instead of crashing on a null pointer.
    std::optional<Command::Result> runWith(const QByteArray& id, const QHash<QString, QVariant>& arguments)
    {
        Command* found = anyCommand(id);
        if (!found)
            return std::nullopt;
        CommandContext context;
        context.arguments = arguments;
        // The panel and the project are read at the moment of the call. Both may be null: the
        // tests that start without a project depend on the command being run that way.
        context.panel = core().gui()->activePanel();
        context.takeServices();
        context.project = Project::current();
        const Command::Result result = found->execute(context);
        settle();
        return result;
    }
    // Looks at direct children only. Items made inside a subfolder do not count towards the root,
    // so root and folder counts can be checked separately.
    QList<LibraryItem*> ofType(FolderItem* in, const QByteArray& type) const
    {
        QList<LibraryItem*> found;
        for (LibraryItem* item : in->children())
            if (item->type() == type)
                found << item;
        return found;
    }
    void closeEditor()
    {
        // Escape drops the edit, so the item keeps the name the command gave it. Hidden editors
        // are passed over because the view may still hold one that is waiting to be deleted.
        for (QLineEdit* edit : tree()->viewport()->findChildren<QLineEdit*>())
            if (edit->isVisible())
                QTest::keyClick(edit, Qt::Key_Escape);
        settle();
    }
    // The key is given without its group: "importpath" reads "app/importpath". A key that was
    // never stored gives an empty string.
    static QString remembered(const QString& key)
    {
        return QSettings().value(QStringLiteral("app/") + key).toString();
    }
    static Material defaultMaterial() { return core::settings()->material(); }
};

// ---- colour and gradient ----------------------------------------------------------------------

struct CreateCase
{
    // The command to run, the type id of the item it should add, and the name that item should
    // start with.
    QByteArray id;
    QByteArray type;
    QString name;
};

TEST_F(LibraryItemCommands, ColourAndGradientGoWhereTheUserWorksAndOpenTheirName)
{
    const CreateCase cases[] = {
        {CreateColor::IdType, ColorItem::TypeId, QStringLiteral("Color")},
        {CreateGradient::IdType, GradientItem::TypeId, QStringLiteral("Gradient")},
    };
    // SetUp() and TearDown() run once for the whole test, not once for each row, so every pass
    // opens its own project and panel and removes them at its end. Without that, items from the
    // first row would still be around in the second.
    for (const CreateCase& row : cases) {
        SCOPED_TRACE(row.name.toStdString());
        openProject();
        FolderItem* f = folder(QStringLiteral("F"));
        // A material is neither a colour nor a gradient, so it can be the selected item without
        // changing what ofType() counts in either row.
        LibraryItem* inside = library()->addItem(new MaterialItem(QStringLiteral("Inside")), f);
        ASSERT_NE(showPanel(), nullptr);

        clickRow(f);
        EXPECT_EQ(run(row.id), Command::Acted);
        QList<LibraryItem*> made = ofType(f, row.type);
        ASSERT_EQ(made.size(), 1);
        EXPECT_EQ(made.first()->name(), row.name);
        EXPECT_EQ(tree()->currentIndex(), indexOf(made.first()));
        EXPECT_TRUE(editorOpen());
        closeEditor();

        // An item selected: its folder takes the new one.
        expandFolder(f);
        clickRow(inside);
        EXPECT_EQ(run(row.id), Command::Acted);
        // One item came from selecting the folder and one from selecting an item inside it. A
        // count of 2 shows that the second went into the same folder and not into the root.
        EXPECT_EQ(ofType(f, row.type).size(), 2);
        EXPECT_TRUE(editorOpen());
        closeEditor();

        // The panel not active: the root, and no editing.
        core().gui()->activatePanel(nullptr);
        settle();
        const int rootBefore = ofType(root(), row.type).size();
        // The command is executed directly with an untouched context instead of through run(), so
        // the test hands it no panel and no project. It still has to find the library and add to
        // its root.
        EXPECT_EQ(anyCommand(row.id)->execute(CommandContext()), Command::Acted);
        settle();
        EXPECT_EQ(ofType(root(), row.type).size(), rootBefore + 1);
        EXPECT_FALSE(editorOpen());

        // The casts rely on ofType() having matched the type id. The new item must carry the fill
        // of the current default material, not a fixed colour or gradient.
        if (row.type == ColorItem::TypeId)
            EXPECT_EQ(static_cast<ColorItem*>(made.first())->color(), defaultMaterial().fillColor());
        else
            EXPECT_EQ(static_cast<GradientItem*>(made.first())->gradient(), defaultMaterial().fillGradient());
        // Deleting the panel also clears the QPointer, so TearDown() does not delete it a second
        // time. The panel goes before the project it shows.
        delete m_panel.data();
        settle();
        core().closeProject(false);
        settle();
    }
}

// The name typed into the row of a new colour is taken; a name erased
// before Return leaves the old one, as the Rename command does, instead of
// a row with no name.
TEST_F(LibraryItemCommands, NameTypedInPlaceRenamesAndAnEmptyOneIsRefused)
{
    struct NameCase
    {
        QString typed;
        QString kept;
    };
    const NameCase cases[] = {
        {QStringLiteral("Crimson"), QStringLiteral("Crimson")},
        {QString(), QStringLiteral("Color")},
    };
    for (const NameCase& row : cases) {
        SCOPED_TRACE(row.typed.toStdString());
        openProject();
        ASSERT_NE(showPanel(), nullptr);
        activate();
        EXPECT_EQ(run(CreateColor::IdType), Command::Acted);
        const QList<LibraryItem*> made = ofType(root(), ColorItem::TypeId);
        ASSERT_EQ(made.size(), 1);
        // The command itself opened this editor. It is looked up by visibility, since the view
        // offers no direct access to it here.
        QLineEdit* editor = nullptr;
        for (QLineEdit* edit : tree()->viewport()->findChildren<QLineEdit*>())
            if (edit->isVisible())
                editor = edit;
        ASSERT_NE(editor, nullptr);
        // Selecting everything and erasing it first makes the typed text replace "Color" rather
        // than add to it. In the second row nothing is typed afterwards, so Return is pressed on
        // an empty field.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, row.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        EXPECT_FALSE(editorOpen());
        EXPECT_EQ(made.first()->name(), row.kept);
        // The name is checked on the item and again in the model's data, because the row could
        // show a text that differs from what the item holds.
        EXPECT_EQ(tree()->model()->data(indexOf(made.first())).toString(), row.kept);
        delete m_panel.data();
        settle();
        core().closeProject(false);
        settle();
    }
}

// ---- pattern and scene ------------------------------------------------------------------------

TEST_F(LibraryItemCommands, ARasterFromTheDialogBecomesAPatternWithoutOpeningItsName)
{
    openProject();
    ASSERT_NE(showPanel(), nullptr);
    EXPECT_EQ(run(CreatePattern::IdType), Command::Acted);
    // A QPointer, because the dialog deletes itself on closing and the wait at the end of the test
    // detects that by the pointer becoming null.
    QPointer<RasterInputDialog> dialog = shownWindow<RasterInputDialog>();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    Color color;
    color.fromQColor(QColor(30, 90, 200));
    // The signal is emitted by hand in place of filling in the dialog, so the test covers what the
    // command does with a finished raster and not the dialog's own fields.
    emit dialog->rasterCreated(Raster(8, 6, RGBA8, color));
    settle();
    const QList<LibraryItem*> made = ofType(root(), PatternItem::TypeId);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first()->name(), QStringLiteral("Pattern"));
    const Pattern pattern = static_cast<PatternItem*>(made.first())->pattern();
    EXPECT_EQ(pattern.raster().width(), 8u);
    EXPECT_EQ(pattern.raster().height(), 6u);
    EXPECT_FALSE(editorOpen());
    dialog->close();
    EXPECT_TRUE(spinUntil(
        [&] {
            // Qt holds a deferred delete back until control returns to the right event loop level.
            // Sending it explicitly lets the dialog go while the test is still inside its own
            // wait.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        },
        3000));
}

TEST_F(LibraryItemCommands, ASceneWithoutAProjectOpensANewProjectThenTheScene)
{
    ASSERT_EQ(Project::current(), nullptr);
    EXPECT_EQ(runWith(CreateScene::IdType, {}), Command::Acted);
    CreateSceneDialog* dialog = shownWindow<CreateSceneDialog>();
    ASSERT_NE(dialog, nullptr);
    // A dialog without a parent yields nullptr here, so the comparison fails cleanly instead of
    // dereferencing null. The cast gives both sides of EXPECT_EQ a widget pointer type.
    EXPECT_EQ(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr,
              static_cast<QWidget*>(core().gui()->windowAtIndex(0)));
    auto* scene = new GraphicScene();
    scene->initGraph(120, 80, RGBA8);
    scene->setName(QStringLiteral("Drawn"));
    emit dialog->sceneCreated(scene);
    settle();
    // This has to be an ASSERT: root() is null while no project is open, and ofType() would
    // dereference it.
    ASSERT_NE(Project::current(), nullptr);
    const QList<LibraryItem*> held = ofType(root(), NodeLibraryItem::TypeId);
    ASSERT_EQ(held.size(), 1);
    // The same pointer is expected in the library item and in the active session, so the scene is
    // taken over as it is and not copied.
    EXPECT_EQ(static_cast<NodeLibraryItem*>(held.first())->node(), scene);
    GraphSession* session = core::sessions()->activeSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->graph(), scene);
}

// ---- image import -----------------------------------------------------------------------------

TEST_F(LibraryItemCommands, ImageImportListsTheReadersAndACancelChangesNothing)
{
    // Every extension is written with a space after it, so "png" and "jpg" give "*.png *.jpg " and
    // the space before the bracket belongs to the expected text. An empty list leaves the brackets
    // empty.
    EXPECT_EQ(ImportAsset::fileFilter({QStringLiteral("png"), QStringLiteral("jpg")}),
              QStringLiteral("Files (*.png *.jpg )"));
    EXPECT_EQ(ImportAsset::fileFilter({}), QStringLiteral("Files ()"));

    openProject();
    ASSERT_NE(showPanel(), nullptr);
    QTemporaryDir elsewhere;
    QSettings().setValue(QStringLiteral("app/importpath"), elsewhere.path());
    const int before = root()->size();
    FileDialogAnswer cancelled;
    // arm() must come before run(), because the command stays inside the modal dialog until the
    // armed timer answers it. An empty file list makes that answer a cancel.
    cancelled.arm({});
    EXPECT_EQ(run(CreateRasterFromImage::IdType), Command::Stopped);
    ASSERT_TRUE(cancelled.seen);
    EXPECT_EQ(cancelled.caption, QStringLiteral("Import"));
    PluginFactory* registry = PluginFactory::current();
    // The expected filter is built from the registry, not written out, because the readers present
    // depend on what this process has registered so far.
    EXPECT_TRUE(cancelled.filters.contains(
        ImportAsset::fileFilter(registry->rasterInputExtensions() + registry->graphicInputExtensions())));
    EXPECT_EQ(QDir(cancelled.directory), QDir(elsewhere.path()));
    EXPECT_EQ(root()->size(), before);
    EXPECT_EQ(remembered(QStringLiteral("importpath")), elsewhere.path());
}

TEST_F(LibraryItemCommands, APngNamedByPathBecomesAnOpenedRasterSceneAt72Dpi)
{
    if (!ImageReaderModule::load())
        GTEST_SKIP() << "the image reader module is not built";
    const QString png = m_files.filePath(QStringLiteral("picture.png"));
    QImage image(20, 10, QImage::Format_ARGB32);
    // An alpha of 180 out of 255 gives the picture partly transparent pixels, to go with the
    // transparent scene expected below.
    image.fill(QColor(200, 30, 30, 180));
    ASSERT_TRUE(image.save(png));
    ASSERT_EQ(Project::current(), nullptr);
    QSettings().setValue(QStringLiteral("app/importpath"), QDir::homePath());

    // No dialog answer is armed, so a dialog opened here would find nobody to close it. The path
    // argument alone has to be enough, and the command has to open a project as well.
    EXPECT_EQ(runWith(CreateRasterFromImage::IdType, {{QStringLiteral("path"), QStringList {png}}}), Command::Acted);
    ASSERT_NE(Project::current(), nullptr);
    const QList<LibraryItem*> rasters = ofType(root(), InternalRasterItem::TypeId);
    ASSERT_EQ(rasters.size(), 1);
    EXPECT_EQ(rasters.first()->name(), QStringLiteral("picture.png"));
    GraphSession* session = core::sessions()->activeSession();
    ASSERT_NE(session, nullptr);
    auto* scene = dynamic_cast<RasterScene*>(session->graph());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->width(), 20);
    EXPECT_EQ(scene->height(), 10);
    EXPECT_EQ(scene->dpi(), 72);
    EXPECT_TRUE(scene->isTransparent());
    // Named after the item; the scene's own library item then makes the
    // name unique beside it.
    EXPECT_TRUE(scene->name().startsWith(rasters.first()->name())) << scene->name().toStdString();
    int instances = 0;
    for (Node* node : scene->nodes())
        instances += node->nodeType() == InstanceNode::IdType ? 1 : 0;
    EXPECT_EQ(instances, 1);
    const QList<LibraryItem*> scenes = ofType(root(), NodeLibraryItem::TypeId);
    ASSERT_EQ(scenes.size(), 1);
    EXPECT_EQ(static_cast<NodeLibraryItem*>(scenes.first())->node(), scene);
    // Only a file chosen in the dialog moves the remembered folder.
    EXPECT_EQ(remembered(QStringLiteral("importpath")), QDir::homePath());

    // Chosen in the dialog, the file's folder is remembered and its scene
    // opened in turn.
    FileDialogAnswer chosen;
    chosen.arm({png});
    EXPECT_EQ(runWith(CreateRasterFromImage::IdType, {}), Command::Acted);
    ASSERT_TRUE(chosen.seen);
    EXPECT_EQ(remembered(QStringLiteral("importpath")), m_files.path());
    // The same file is imported a second time and gives a second item; the first one is not
    // reused.
    EXPECT_EQ(ofType(root(), InternalRasterItem::TypeId).size(), 2);
    ASSERT_NE(core::sessions()->activeSession(), nullptr);
    EXPECT_NE(core::sessions()->activeSession()->graph(), scene);
    EXPECT_NE(dynamic_cast<RasterScene*>(core::sessions()->activeSession()->graph()), nullptr);
}

// ---- library files ----------------------------------------------------------------------------

TEST_F(LibraryItemCommands, ExportedItemsComeBackWithFreshIdsAndTheFoldersAreRemembered)
{
    openProject();
    ColorItem* a = color(QStringLiteral("A"));
    ColorItem* b = color(QStringLiteral("B"));
    color(QStringLiteral("C"));
    ASSERT_NE(showPanel(), nullptr);
    clickRow(a);
    clickRow(b, Qt::ControlModifier);
    ASSERT_EQ(selectedItems().size(), 2);
    const QString file = m_files.filePath(QStringLiteral("two.brvlib"));

    FileDialogAnswer saved;
    saved.arm({file});
    EXPECT_EQ(run(ExportItems::IdType), Command::Acted);
    ASSERT_TRUE(saved.seen);
    EXPECT_EQ(saved.caption, QStringLiteral("Export Items"));
    EXPECT_TRUE(saved.filters.contains(QStringLiteral("Library (*.brvlib)")));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(selectedItems().isEmpty());
    EXPECT_EQ(remembered(QStringLiteral("exportpath")), m_files.path());

    // The next export starts in that folder.
    FileDialogAnswer again;
    again.arm({});
    // The export above cleared the selection, so a row has to be picked again before there is
    // anything to export.
    clickRow(a);
    EXPECT_EQ(run(ExportItems::IdType), Command::Stopped);
    ASSERT_TRUE(again.seen);
    EXPECT_EQ(QDir(again.directory), QDir(m_files.path()));

    const QUuid aId = a->uniqueId();
    const QUuid bId = b->uniqueId();
    const int before = root()->size();
    FileDialogAnswer opened;
    opened.arm({file});
    EXPECT_EQ(run(ImportItems::IdType), Command::Acted);
    ASSERT_TRUE(opened.seen);
    EXPECT_EQ(opened.caption, QStringLiteral("Import Items"));
    EXPECT_TRUE(opened.filters.contains(QStringLiteral("Library (*.brvlib)")));
    // Only A and B were selected, so two items come back and C does not.
    ASSERT_EQ(root()->size(), before + 2);
    QList<LibraryItem*> copies;
    // The originals are left out by pointer. The copies are matched by the first letter only,
    // since a copy may not keep exactly the same name beside its original.
    for (LibraryItem* item : root()->children())
        if (item != a && item != b && (item->name().startsWith(QLatin1Char('A')) || item->name().startsWith(QLatin1Char('B'))))
            copies << item;
    ASSERT_EQ(copies.size(), 2);
    for (LibraryItem* copy : copies) {
        EXPECT_NE(copy->uniqueId(), aId);
        EXPECT_NE(copy->uniqueId(), bId);
    }
    EXPECT_EQ(remembered(QStringLiteral("importpath")), m_files.path());
    EXPECT_FALSE(core().gui()->isObscured());
    EXPECT_FALSE(core().gui()->isLocked());

    // The image import starts where the library import left off.
    FileDialogAnswer image;
    image.arm({});
    EXPECT_EQ(run(CreateRasterFromImage::IdType), Command::Stopped);
    ASSERT_TRUE(image.seen);
    EXPECT_EQ(QDir(image.directory), QDir(m_files.path()));
}

// A name typed without a suffix is written as a library file, the kind the
// import dialog lists, and comes back through it.
TEST_F(LibraryItemCommands, ExportedNameWithoutSuffixGetsTheLibrarySuffix)
{
    openProject();
    ColorItem* a = color(QStringLiteral("A"));
    ASSERT_NE(showPanel(), nullptr);
    clickRow(a);
    FileDialogAnswer saved;
    saved.arm({m_files.filePath(QStringLiteral("plain"))});
    EXPECT_EQ(run(ExportItems::IdType), Command::Acted);
    ASSERT_TRUE(saved.seen);
    const QString written = m_files.filePath(QStringLiteral("plain.brvlib"));
    // Both names are checked, so the suffix must have been added to the one file written, with no
    // second file left under the bare name.
    EXPECT_FALSE(QFileInfo::exists(m_files.filePath(QStringLiteral("plain"))));
    // The open dialog would wait for a file that is not there.
    ASSERT_TRUE(QFileInfo::exists(written));
    EXPECT_TRUE(QDir(m_files.path()).entryList({QStringLiteral("*.brvlib")}, QDir::Files).contains(QStringLiteral("plain.brvlib")));

    const int before = root()->size();
    FileDialogAnswer opened;
    opened.arm({written});
    EXPECT_EQ(run(ImportItems::IdType), Command::Acted);
    ASSERT_TRUE(opened.seen);
    EXPECT_EQ(root()->size(), before + 1);
}

TEST_F(LibraryItemCommands, CancelledLibraryFileDialogsChangeNothingAndRememberNoFolder)
{
    openProject();
    ColorItem* a = color(QStringLiteral("A"));
    ASSERT_NE(showPanel(), nullptr);
    QTemporaryDir elsewhere;
    QSettings().setValue(QStringLiteral("app/importpath"), elsewhere.path());
    QSettings().setValue(QStringLiteral("app/exportpath"), elsewhere.path());
    // The new variable already hides the fixture's names() inside its own initializer, so the call
    // needs this->.
    const QStringList names = this->names(root());
    const QList<std::pair<QByteArray, QString>> rows {{ExportItems::IdType, QStringLiteral("Export Items")},
                                                      {ImportItems::IdType, QStringLiteral("Import Items")}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.second.toStdString());
        clickRow(a);
        FileDialogAnswer cancelled;
        cancelled.arm({});
        EXPECT_EQ(run(row.first), Command::Stopped);
        ASSERT_TRUE(cancelled.seen);
        EXPECT_EQ(cancelled.caption, row.second);
        EXPECT_EQ(QDir(cancelled.directory), QDir(elsewhere.path()));
        EXPECT_EQ(this->names(root()), names);
        // Both keys are checked after each dialog, so a cancelled export that touched the import
        // folder, or the reverse, would show up.
        EXPECT_EQ(remembered(QStringLiteral("importpath")), elsewhere.path());
        EXPECT_EQ(remembered(QStringLiteral("exportpath")), elsewhere.path());
        EXPECT_FALSE(core().gui()->isObscured());
        EXPECT_FALSE(core().gui()->isLocked());
    }
}

// The export entry of the main menus is the library panel's: enabled
// while the panel's tree has a selection, and writing the selected items
// even when another panel (here none) is active as the menu is used.
TEST_F(LibraryItemCommands, MainMenuExportFollowsTheLibraryPanelSelection)
{
    CommandContainer* menus = core::commands()->rootContainer();
    ASSERT_NE(menus, nullptr);
    Command* menu = menus->findCommand(ExportItems::IdType);
    if (!menu)
        menu = menus->createCommand(ExportItems::IdType);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->action(), nullptr);
    openProject();
    ColorItem* a = color(QStringLiteral("A"));
    color(QStringLiteral("B"));
    ASSERT_NE(showPanel(), nullptr);
    EXPECT_FALSE(menu->action()->isEnabled());

    clickRow(a);
    ASSERT_EQ(selectedItems().size(), 1);
    EXPECT_TRUE(menu->action()->isEnabled());

    core().gui()->activatePanel(nullptr);
    settle();
    const QString file = m_files.filePath(QStringLiteral("menu.brvlib"));
    FileDialogAnswer saved;
    saved.arm({file});
    // trigger() does nothing on a disabled QAction, so the entry must have stayed enabled after
    // the panel lost its active state. The command then has to find the library panel's selection
    // by itself.
    menu->action()->trigger();
    settle();
    ASSERT_TRUE(saved.seen);
    ASSERT_TRUE(QFileInfo::exists(file));
    // The export clears the selection, and the entry follows.
    EXPECT_TRUE(selectedItems().isEmpty());
    EXPECT_FALSE(menu->action()->isEnabled());

    // What was written is the one item selected.
    const int before = root()->size();
    // The panel was made inactive above. It is activated again so that run() passes it to the
    // import.
    activate();
    FileDialogAnswer opened;
    opened.arm({file});
    EXPECT_EQ(run(ImportItems::IdType), Command::Acted);
    ASSERT_TRUE(opened.seen);
    EXPECT_EQ(root()->size(), before + 1);
}

TEST_F(LibraryItemCommands, AFileTheLibraryCannotWriteOrReadIsNamedInAnAlert)
{
    openProject();
    ColorItem* a = color(QStringLiteral("A"));
    ASSERT_NE(showPanel(), nullptr);
    const QStringList names = this->names(root());
    clickRow(a);
    // Not even the superuser makes files there.
    const QString target = QStringLiteral("/proc/unwritable.brvlib");
    FileDialogAnswer saved;
    saved.arm({target});
    // The capture has to exist before the command runs in order to catch the message the command
    // logs.
    LogCapture log;
    EXPECT_EQ(run(ExportItems::IdType), Command::Failed);
    ASSERT_TRUE(saved.seen);
    EXPECT_TRUE(takeAlertText().contains(target));
    EXPECT_TRUE(log.containsPart(QStringLiteral("could not save file to path: ") + target));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(this->names(root()), names);

    const QString damaged = m_files.filePath(QStringLiteral("damaged.brvlib"));
    {
        // The inner block closes the file, and so flushes it, before the import opens it.
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The length is given because the first byte is zero: written as a plain C string, the
        // text would end there and the file would be empty.
        out.write("\x00\x01", 2);
    }
    FileDialogAnswer opened;
    opened.arm({damaged});
    EXPECT_EQ(run(ImportItems::IdType), Command::Failed);
    ASSERT_TRUE(opened.seen);
    EXPECT_TRUE(takeAlertText().contains(damaged));
    EXPECT_EQ(this->names(root()), names);
}

} // namespace library_item_commands_test
} // namespace krel::test
