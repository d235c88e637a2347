#pragma once
// The library panel in the running program: a project opened by the
// application, the panel docked in the main window and active, items
// made in folders by name, rows found and pressed where a person presses
// them, drops delivered to the tree as hand-built drag events, file
// dialogs and pop-overs answered as a person answers them, and a library
// reader for "*.libtest" files (each becomes a colour named after it).

#include "studio/plugins/command_factory.h"
#include "studio/widgets/popup_menu_driver.h"
#include "studio/widgets/widget_fixture.h"
#include "support/event_loop.h"

#include "plugins/standard/commands/library/base_create_command.h"
#include "plugins/standard/commands/library/base_item_command.h"
#include "plugins/standard/commands/library/expand_all_folders.h"
#include "plugins/standard/commands/library/import_asset.h"
#include "plugins/standard/commands/library/new_project.h"
#include "plugins/standard/commands/library/paste_item.h"
#include "plugins/standard/library/library_model.h"
#include "plugins/standard/library/library_panel.h"
#include "plugins/standard/library/library_tree_view.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/gui/dialog_pop_over.h"
#include "studio/gui/gui_manager.h"
#include "studio/plugins/io_plugin.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/dialog_button.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <memory>
#include <optional>

namespace krel::test {
using namespace krel::standard;

// Reads "*.libtest" files as a colour item named after the file.
class LibraryTestReader : public LibraryIOPlugin
{
public:
    LibraryTestReader() : LibraryIOPlugin("krel.test.library.reader", {QStringLiteral("libtest")}, Input | LibraryFeature)
    {
    }
    IOResult loadItemFromFile(QFile* file, LibraryItem** item) const override
    {
        if (!file->open(QIODevice::ReadOnly))
            return IOResult(false, QStringLiteral("unreadable"));
        Color color;
        color.fromQColor(QColor(10, 200, 30));
        *item = new ColorItem(color, QFileInfo(*file).baseName());
        return IOResult(true, QString());
    }
};

// Answers the next modal file dialog: records what it showed, then
// chooses the files (none: cancel).
struct FileDialogAnswer
{
    bool seen = false;
    QStringList filters;
    QString directory;
    QString caption;

    void arm(const QStringList& files)
    {
        m_polls = std::make_unique<QObject>();
        m_files = files;
        m_clock.start();
        poll();
    }

private:
    void poll()
    {
        QTimer::singleShot(20, m_polls.get(), [this] { step(); });
    }
    void step()
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (m_clock.elapsed() < 20000)
                poll();
            return;
        }
        seen = true;
        filters = dialog->nameFilters();
        directory = dialog->directory().absolutePath();
        caption = dialog->windowTitle();
        if (m_files.isEmpty()) {
            dialog->reject();
            return;
        }
        QStringList quoted;
        for (const QString& file : m_files)
            quoted << QLatin1Char('"') + QFileInfo(file).fileName() + QLatin1Char('"');
        dialog->setDirectory(QFileInfo(m_files.first()).absolutePath());
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(quoted.join(QLatin1Char(' ')));
        // QFileDialog overrides accept() as protected; QDialog exposes it.
        static_cast<QDialog*>(dialog)->accept();
    }

    QStringList m_files;
    QElapsedTimer m_clock;
    std::unique_ptr<QObject> m_polls = std::make_unique<QObject>();
};

// Reads whether a tree view is animating an expansion, through the
// view's own state.
struct TreeAnimation : QTreeView
{
    static bool running(const QTreeView* view)
    {
        const auto state = &TreeAnimation::state;
        return (view->*state)() == QAbstractItemView::AnimatingState;
    }
};

class LibraryPanelTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        registerLibraryKinds();
        QApplication::clipboard()->clear(QClipboard::Clipboard);
    }

    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("krel::AbstractPopOver") || qobject_cast<QFileDialog*>(top))
                delete top;
        if (m_panel)
            delete m_panel.data();
        settle();
        WidgetTest::TearDown();
    }

    static void registerLibraryKinds()
    {
        static bool done = false;
        if (done)
            return;
        done = true;
        PluginFactory* registry = PluginFactory::current();
        registry->registerPluginPanel(LibraryPanel::IdType, [] { return static_cast<Panel*>(new LibraryPanel()); });
        const std::pair<QByteArray, Command* (*)(CommandContainer*)> commands[] = {
            {EditItem::IdType, &commandFactory<EditItem>},
            {RenameItem::IdType, &commandFactory<RenameItem>},
            {DuplicateItem::IdType, &commandFactory<DuplicateItem>},
            {CopyItem::IdType, &commandFactory<CopyItem>},
            {CutItem::IdType, &commandFactory<CutItem>},
            {DeleteItem::IdType, &commandFactory<DeleteItem>},
            {MovetoFolder::IdType, &commandFactory<MovetoFolder>},
            {ShowInFileSystem::IdType, &commandFactory<ShowInFileSystem>},
            {PasteItem::IdType, &commandFactory<PasteItem>},
            {ExpandAllFolders::IdType, &commandFactory<ExpandAllFolders>},
            {CollapseAllFolders::IdType, &commandFactory<CollapseAllFolders>},
            {ImportAsset::IdType, &commandFactory<ImportAsset>},
            {CreateFolder::IdType, &commandFactory<CreateFolder>},
            {CreateMaterial::IdType, &commandFactory<CreateMaterial>},
            {CreateRaster::IdType, &commandFactory<CreateRaster>},
            {NewProject::IdType, &commandFactory<NewProject>},
            {LoadProject::IdType, &commandFactory<LoadProject>},
            {SaveProject::IdType, &commandFactory<SaveProject>},
            {SaveProjectAs::IdType, &commandFactory<SaveProjectAs>},
            {CloseProject::IdType, &commandFactory<CloseProject>},
        };
        for (const auto& row : commands)
            registry->registerPluginCommand(row.first, row.second);
        // The program registers its plug-ins' commands before the main
        // window builds its menus; here the menus came first and hold
        // stand-ins for the ids they name, which are made again now.
        if (KrelCore::instance())
            if (CommandContainer* menus = core::commands() ? core::commands()->rootContainer() : nullptr)
                for (const auto& row : commands)
                    if (menus->findCommand(row.first))
                        menus->createCommand(row.first);
        // The registry does not own what it is given.
        static LibraryTestReader reader;
        registry->registerPluginIO(&reader);
    }

    Project* openProject()
    {
        auto* project = new Project(false);
        core().openProject(project);
        settle();
        return Project::current();
    }
    Library* library() const { return Project::current() ? Project::current()->library() : nullptr; }
    FolderItem* root() const { return library() ? library()->rootFolder() : nullptr; }

    FolderItem* folder(const QString& name, FolderItem* in = nullptr)
    {
        auto* made = new FolderItem();
        made->setName(name);
        library()->addItem(made, in);
        return made;
    }
    ColorItem* color(const QString& name, FolderItem* in = nullptr)
    {
        Color c;
        c.fromQColor(QColor(200, 40, 40));
        auto* made = new ColorItem(c, name);
        library()->addItem(made, in);
        return made;
    }
    LibraryItem* child(FolderItem* in, const QString& name) const
    {
        for (LibraryItem* item : in->children())
            if (item->name() == name)
                return item;
        return nullptr;
    }
    QStringList names(FolderItem* in) const
    {
        QStringList list;
        for (LibraryItem* item : in->children())
            list << item->name();
        return list;
    }

    // The panel docked in the main window and active, as when the user
    // works in it.
    LibraryPanel* showPanel()
    {
        Panel* made = core().gui()->insertPanel(LibraryPanel::IdType, 0);
        m_panel = qobject_cast<LibraryPanel*>(made);
        if (!m_panel)
            return nullptr;
        m_panel->resize(500, 600);
        settle();
        tree()->resize(500, 560);
        activate();
        return m_panel;
    }
    void activate()
    {
        core().gui()->activatePanel(m_panel);
        settle();
    }
    LibraryTreeView* tree() const { return m_panel->tree(); }
    // Opens a folder's row as the view does and waits for its animation
    // to end: the view ignores presses while it animates, as a person who
    // clicks at once finds.
    void expandFolder(FolderItem* folder)
    {
        tree()->expand(indexOf(folder));
        ASSERT_TRUE(spinUntil([this] { return !TreeAnimation::running(tree()); }, 5000));
        settle();
    }
    LibraryModel* model() const { return m_panel->model(); }
    QModelIndex indexOf(LibraryItem* item) const { return model()->indexForItem(item); }
    Command* command(const QByteArray& id) const { return m_panel->commands()->findCommand(id); }

    // Runs a command as its action runs it while the panel is active.
    std::optional<Command::Result> run(const QByteArray& id)
    {
        Command* found = command(id);
        if (!found)
            return std::nullopt;
        CommandContext context;
        context.panel = core().gui()->activePanel();
        context.takeServices();
        context.project = Project::current();
        return found->execute(context);
    }

    // The row's centre in the tree's viewport, the row scrolled into view.
    QPoint rowPoint(LibraryItem* item)
    {
        const QModelIndex index = indexOf(item);
        tree()->scrollTo(index);
        return tree()->visualRect(index).center();
    }
    QPoint belowRows() const
    {
        return QPoint(tree()->viewport()->width() / 2, tree()->viewport()->height() - 5);
    }
    void clickRow(LibraryItem* item, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint at = rowPoint(item);
        QCursor::setPos(tree()->viewport()->mapToGlobal(at));
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, modifiers, at);
        settle();
    }
    void doubleClickAt(const QPoint& at)
    {
        QCursor::setPos(tree()->viewport()->mapToGlobal(at));
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }
    QList<LibraryItem*> selectedItems() const { return BaseItemCommand::selectedItems(m_panel); }
    // Whether a row's name is open for editing in place.
    bool editorOpen() const
    {
        for (QLineEdit* edit : tree()->viewport()->findChildren<QLineEdit*>())
            if (edit->isVisible())
                return true;
        return false;
    }

    // A drag that enters the tree, moves to the point and drops there; the
    // drag's data goes with it.
    bool dropAt(QMimeData* dropped, const QPoint& at)
    {
        std::unique_ptr<QMimeData> owned(dropped);
        QMimeData* data = owned.get();
        QWidget* target = tree()->viewport();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        settle();
        return drop.isAccepted();
    }
    static QMimeData* payloadOf(const QList<LibraryItem*>& items)
    {
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(LibraryItem::LibraryItemMime), Library::writeItemPayload(items));
        return data;
    }
    // Files of the temporary folder, made empty.
    QString file(const QString& name)
    {
        const QString path = m_files.filePath(name);
        QFile made(path);
        made.open(QIODevice::WriteOnly);
        made.write("x");
        return path;
    }

    // The visible question, or null after a wait.
    static DialogPopOver* question()
    {
        DialogPopOver* found = nullptr;
        spinUntil(
            [&] {
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* d = qobject_cast<DialogPopOver*>(w))
                        if (d->isVisible() && d->isEnabled())
                            found = d;
                return found != nullptr;
            },
            3000);
        return found;
    }
    // Presses the button and waits until the pop-over has gone (its
    // callback runs then).
    static bool answer(DialogPopOver* asked, DialogButtonType type)
    {
        QPointer<DialogPopOver> watch = asked;
        DialogButton* button = asked->findChild<DialogButton*>(QString(), Qt::FindChildrenRecursively);
        for (DialogButton* b : asked->findChildren<DialogButton*>())
            if (b->type() == type)
                button = b;
        if (!button)
            return false;
        spinUntil([&] { return watch && watch->focusWidget(); }, 3000);
        QTest::mouseClick(button, Qt::LeftButton);
        return spinUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return watch.isNull();
            },
            5000);
    }
    // Waits until no pop-over remains (an answered prompt fades out first).
    static bool popOversGone()
    {
        return spinUntil(
            [] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->inherits("krel::AbstractPopOver"))
                        return false;
                return true;
            },
            5000);
    }

    // Every unique id of the library's tree, once per item.
    QList<QUuid> treeIds() const
    {
        QList<LibraryItem*> all;
        root()->gatherAncestors(&all);
        QList<QUuid> ids;
        for (LibraryItem* item : all)
            ids << item->uniqueId();
        return ids;
    }

    QPointer<LibraryPanel> m_panel;
    QTemporaryDir m_files;
};

} // namespace krel::test
