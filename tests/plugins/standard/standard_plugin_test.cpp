// The standard plug-in's object, its registration table and the handlers
// it installs, exercised inside the running application.

#include "tests/plugins/standard/registration_rows.h"

#include "plugins/standard/panels/help_panel.h"
#include "plugins/standard/panels/layer_panel.h"
#include "plugins/standard/plugin/help_url_handler.h"
#include "plugins/standard/plugin/krel_plugins.h"
#include "plugins/standard/plugin/library_edit_handler.h"
#include "plugins/standard/plugin/registration_table.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/core/help_manager.h"
#include "studio/core/settings.h"
#include "studio/commands/create_panel_command.h"
#include "studio/core/core.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/gui/about_window.h"
#include "studio/gui/graph_browser_panel.h"
#include "studio/gui/main_window.h"
#include "studio/gui/panel.h"
#include "studio/graph/node.h"
#include "studio/parameter_views/settings_page.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/project_plugin.h"
#include "studio/plugins/tool_information.h"
#include "studio/tools/tool.h"
#include "studio/viewport/viewport_layer.h"
#include "studio/widgets/abstract_diagram.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/color_selector_dialog.h"
#include "studio/widgets/gradient_dialog.h"
#include "studio/widgets/widget_fixture.h"
#include "support/log_capture.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

namespace krel::test {
using namespace krel::standard;
namespace standard_plugin_test {

// Collects the visible top-level widgets of type T. Windows that are closed but not yet destroyed
// stay in Qt's list, so the visibility check keeps them out of the counts the dialog tests make. T
// needs its own Q_OBJECT for qobject_cast to tell it from its base class.
template <class T>
QList<T*> topLevels()
{
    QList<T*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w))
            if (t->isVisible())
                found.append(t);
    return found;
}

// Unlike topLevels, this also finds widgets nested inside windows and takes hidden ones too, which
// suits panels that sit inside a window.
template <class T>
QList<T*> findAll()
{
    QList<T*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w))
            if (!found.contains(t))
                found.append(t);
        // A dialog with a parent is both a top-level widget and a descendant of that parent, so it
        // turns up on both routes. The contains checks keep it from being counted twice.
        for (T* t : w->findChildren<T*>())
            if (!found.contains(t))
                found.append(t);
    }
    return found;
}

// The fixture for these tests. The library edit dialogs are modeless and stay open after a test
// body ends, so they are removed here; otherwise the next test's count of open dialogs would
// include them.
class StandardPlugin : public WidgetTest
{
protected:
    void TearDown() override
    {
        // topLevelWidgets returns a list by value, so deleting a widget does not disturb the loop.
        // The classes are matched by their full meta-object names, namespace included, so renaming
        // either class means changing these strings.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("krel::ColorSelectorDialog") || w->inherits("krel::GradientDialog"))
                delete w;
        WidgetTest::TearDown();
    }
};

// Asks a plug-in object on the stack for its own data only; nothing is registered or initialized
// here.
TEST_F(StandardPlugin, IdentifiesItselfToTheHost)
{
    KrelPlugins plugin;
    EXPECT_EQ(plugin.id(), QStringLiteral("krel.core.plugins"));
    EXPECT_EQ(plugin.name(), QStringLiteral("Core Plugins"));
    EXPECT_EQ(plugin.version(), QVersionNumber(1, 0, 0));
    EXPECT_EQ(plugin.minimumHostVersion(), QVersionNumber(1, 0, 0));
    EXPECT_TRUE(plugin.description().endsWith(QStringLiteral("Brevancor.")));
    const QHash<QString, QString> licences = plugin.licenses();
    // The whole hash is compared, so a licence added to the plug-in fails here until it is listed
    // too.
    EXPECT_EQ(licences, (QHash<QString, QString> {{QStringLiteral("Fast Noise"),
                                                   QStringLiteral("license/fastnoise-license.txt")}}));
    // The licence value is a path relative to the plug-in's resources folder. It is checked in the
    // source tree, so KREL_SOURCE_DIR has to expand to a string literal that can be joined with
    // the rest.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(KREL_SOURCE_DIR "/plugins/standard/resources/")
                                  + licences.value(QStringLiteral("Fast Noise"))));
    EXPECT_TRUE(plugin.credits().toString().isEmpty());
}

// The registry answers for the row's id: a record, or an object its
// factory made (deleted again at once).
bool answers(PluginFactory& registry, const StandardSpecRow& row, CommandContainer* owner)
{
    const QByteArray id(row.id);
    switch (row.kind) {
    case StandardSpecRow::Tool:
        // A record counts only if it carries the id that was asked for, so a record returned for
        // an unknown id does not pass as an answer.
        return registry.getToolInfo(id).id == id;
    case StandardSpecRow::Diagram:
        // The temporary unique_ptr takes the new object and deletes it at the end of this
        // statement, after the comparison with null. The same pattern serves the other kinds that
        // are made by a factory.
        return std::unique_ptr<AbstractDiagram>(registry.createDiagram(id)) != nullptr;
    case StandardSpecRow::ProjectPlugin:
        return std::unique_ptr<ProjectPlugin>(registry.createProjectPlugin(id)) != nullptr;
    case StandardSpecRow::SettingsPage:
        // Settings pages are looked up in the application's settings and not in the registry
        // passed in, so a page registered by an earlier test answers here as well.
        return core::settings()->pageIds().contains(id);
    case StandardSpecRow::Panel:
        return std::unique_ptr<Panel>(registry.createPanel(id)) != nullptr;
    case StandardSpecRow::Node:
        return registry.getNodeInfo(id).id == id;
    case StandardSpecRow::Overlay:
        return std::unique_ptr<ViewportLayer>(registry.createViewportLayer(id)) != nullptr;
    case StandardSpecRow::Command:
        return std::unique_ptr<Command>(registry.createCommand(owner, id)) != nullptr;
    }
    // Reached only for a kind outside the cases above, since each of them returns.
    return false;
}

// A registry of its own, without the application's fallbacks, shows
// exactly what was registered into it. It is installed only while
// registering: the objects its factories make find the application's.
class OwnRegistry
{
public:
    // Remembers the registry installed at this moment, which registerWith and the destructor put
    // back.
    OwnRegistry() : m_previous(PluginFactory::installed())
    {
        // Unknown ids would otherwise get generic stand-ins.
        registry.setFallbackCommand({});
        registry.setFallbackPanel({});
        registry.setFallbackOverlay({});
    }
    // Covers the case where a registration leaves by an exception before registerWith can restore.
    // The body runs before the registry member is destroyed, so the installed pointer does not end
    // up on a dead object.
    ~OwnRegistry() { PluginFactory::install(m_previous); }
    // A copy would restore the previous registry a second time, at a moment of its own.
    OwnRegistry(const OwnRegistry&) = delete;
    OwnRegistry& operator=(const OwnRegistry&) = delete;

    // Runs the registration at once, with this registry installed for just that long. Repeated
    // calls add to the same registry, which the row by row test relies on.
    template <class F>
    void registerWith(F&& registration)
    {
        PluginFactory::install(&registry);
        registration();
        PluginFactory::install(m_previous);
    }

    // Public because the tests query it directly while the application's own registry is the
    // installed one.
    PluginFactory registry;

private:
    // Borrowed, not owned; it has to outlive this object.
    PluginFactory* m_previous;
};

// Compares the plug-in's table with the separately kept specification, row by row and in order,
// including the rows whose classes are still waiting.
TEST_F(StandardPlugin, TheTableHoldsTheCompleteListInItsOrder)
{
    QVector<QByteArray> tableIds;
    int handlers = 0;
    for (const StandardRow& row : standardRows()) {
        // Rows with an empty id are the handler rows, which have no counterpart in the
        // specification. The first character is read directly, so a row's id must not be null.
        if (row.id[0])
            tableIds.append(row.id);
        else
            ++handlers;
    }
    QVector<QByteArray> specIds;
    for (const StandardSpecRow& row : standardSpecRows())
        specIds.append(row.id);
    // Vector equality covers length, content and order, so two swapped rows fail just as a missing
    // one does.
    EXPECT_EQ(tableIds, specIds);
    EXPECT_EQ(handlers, 2);
    EXPECT_EQ(standardRows().back().kind, StandardRowKind::HelpHandler);

    // What the registries hold once nothing waits any more.
    int counts[StandardSpecRow::Command + 1] = {};
    // The kind is used as an index, which works because the array is sized from Command, the
    // enumerator with the highest value. The expected counts below add up to 115 rows, so with the
    // two handlers the table has 117.
    for (const StandardSpecRow& row : standardSpecRows())
        ++counts[row.kind];
    EXPECT_EQ(counts[StandardSpecRow::Tool], 2);
    EXPECT_EQ(counts[StandardSpecRow::Diagram], 1);
    EXPECT_EQ(counts[StandardSpecRow::ProjectPlugin], 1);
    EXPECT_EQ(counts[StandardSpecRow::SettingsPage], 2);
    EXPECT_EQ(counts[StandardSpecRow::Panel], 12);
    EXPECT_EQ(counts[StandardSpecRow::Node], 10);
    EXPECT_EQ(counts[StandardSpecRow::Overlay], 1);
    EXPECT_EQ(counts[StandardSpecRow::Command], 86);
}

// Two handlers put around the plug-in's registration: each notes how many
// messages were logged when the help manager asked it. They outlive the
// test in the manager, so they hold their state by a shared pointer and
// stop noting when it ends.
struct HandlerMarks
{
    // Checked before the log is touched, because the log is a local of the test and the handlers
    // may still be asked after it has gone.
    bool active = true;
    // Points at the test's own capture and may be followed only while active is true.
    const LogCapture* log = nullptr;
    // -1 means the handler was not asked. Each further request overwrites the value, so it
    // reflects the latest one.
    int atFirst = -1;
    int atLast = -1;
};

// Stops the marks when the test leaves, also by a failed assertion.
struct MarksOff
{
    std::shared_ptr<HandlerMarks> marks;
    ~MarksOff() { marks->active = false; }
};

// A plug-in folder whose help table names a page outside every help folder.
class OutsideTable
{
public:
    // Writes the help table and the page into a temporary folder and then announces a plug-in that
    // lives there. Both files are closed first, so their contents are on disk before the help
    // manager hears of the folder.
    OutsideTable()
    {
        QDir().mkpath(m_folder.filePath(QStringLiteral("help")));
        QFile table(m_folder.filePath(QStringLiteral("help/help.json")));
        // The path steps up out of the help folder, so it leads to outside.html beside it.
        if (table.open(QIODevice::WriteOnly))
            table.write(R"({"krel.test.help.outside": "../outside.html"})");
        table.close();
        // The page really exists, so a refusal can only come from where it lies and not from a
        // missing file.
        QFile page(m_folder.filePath(QStringLiteral("outside.html")));
        if (page.open(QIODevice::WriteOnly))
            page.write("<html><body>outside</body></html>");
        page.close();
        m_plugin.setFolderPath(m_folder.path());
        core::help()->pluginAdded(&m_plugin);
    }

private:
    QTemporaryDir m_folder;
    KrelPlugins m_plugin;
};

// Help panels left open listen for links before any handler is asked.
void closeHelpPanels()
{
    // Deleting one window also deletes any other help panels inside it. The guarded pointers turn
    // null then, and the loop skips those entries instead of deleting them twice.
    QList<QPointer<HelpPanel>> panels;
    for (HelpPanel* panel : findAll<HelpPanel>())
        panels.append(panel);
    QWidget* main = KrelCore::instance()->gui()->mainWindow();
    for (const QPointer<HelpPanel>& panel : panels) {
        if (!panel)
            continue;
        QWidget* window = panel->window();
        // A panel in a window of its own goes together with that window. The main window has to
        // survive for the other tests, so there only the panel is removed.
        if (window != main)
            delete window;
        else
            delete panel.data();
    }
    settle();
}

// Registers the whole plug-in into a registry of its own and checks what arrives there. The help
// handler cannot be listed that way, so it is found by its effect: a link is sent through the
// handlers and the log messages between two marks are examined.
TEST_F(StandardPlugin, InitializeRegistersTheCompleteListMinusTheWaitingOnes)
{
    HelpManager* help = core::help();
    ASSERT_NE(help, nullptr);
    closeHelpPanels();
    LogCapture log;
    auto marks = std::make_shared<HandlerMarks>();
    marks->log = &log;
    // Declared after the log and so destroyed before it. The marks are off by the time the capture
    // goes away.
    const MarksOff off {marks};
    // The first mark has to be added before initialize and the last one after it, so that the
    // plug-in's handler falls between them. The lambda holds the shared pointer by value, and
    // returning false declines the link so that the next handler is asked.
    help->addHandler([marks](const QUrl&) {
        if (marks->active)
            marks->atFirst = marks->log->messages().size();
        return false;
    });
    {
        // The registry, the owner and the plug-in end with this block, before the help link is
        // sent. The help handler installed by initialize is therefore asked after its plug-in
        // object is gone and must not depend on it.
        OwnRegistry own;
        CommandContainer owner(nullptr, QByteArrayLiteral("krel.test.standard"));
        KrelPlugins plugin;
        own.registerWith([&] { EXPECT_TRUE(plugin.initialize(PluginContext())); });
        help->addHandler([marks](const QUrl&) {
            if (marks->active)
                marks->atLast = marks->log->messages().size();
            return false;
        });

        // Both lists are filled in the order of the specification, so comparing them shows a built
        // row that does not answer as well as a waiting row that already does.
        QVector<QByteArray> registered;
        QVector<QByteArray> expected;
        for (const StandardSpecRow& row : standardSpecRows()) {
            if (answers(own.registry, row, &owner))
                registered.append(row.id);
            if (row.built)
                expected.append(row.id);
        }
        EXPECT_EQ(registered, expected);
        EXPECT_EQ(own.registry.libraryEditHandlers().size(), 1);

        // Four raster kinds go to the registry directly and keep no plug-in id.
        const QVector<QByteArray> direct {"krel.plugin.node.raster_from_file", "krel.plugin.node.raster_library_item",
                                          "krel.plugin.node.raster.sample_pixel", "krel.plugin.node.raster_to_pattern"};
        for (const StandardSpecRow& row : standardSpecRows()) {
            if (row.kind != StandardSpecRow::Node || !row.built)
                continue;
            const QByteArray pluginId = own.registry.getNodeInfo(row.id).pluginId;
            // An empty id is expected for the four direct kinds and the plug-in's id for the other
            // built nodes. Moving a node from one way of registering to the other means updating
            // the list above.
            EXPECT_EQ(pluginId, direct.contains(row.id) ? QByteArray() : QByteArray("krel.core.plugins")) << row.id;
        }
        for (const StandardSpecRow& row : standardSpecRows()) {
            if (row.kind == StandardSpecRow::Tool && row.built) {
                EXPECT_EQ(own.registry.getToolInfo(row.id).pluginId, QByteArray("krel.core.plugins")) << row.id;
            }
        }

        // The general settings page is listed before the scratch page.
        const QList<QByteArray> pages = core::settings()->pageIds();
        // indexOf gives -1 for a page that is not listed, and -1 would pass as being earlier. The
        // order is therefore compared only when both pages are there.
        if (pages.contains("krel.core.settings.general") && pages.contains("krel.core.settings.scratch")) {
            EXPECT_LT(pages.indexOf("krel.core.settings.general"), pages.indexOf("krel.core.settings.scratch"));
        }
    }

    // The help manager asks the handlers in order: the plug-in added one
    // between the two marks, which declines a page outside the help
    // folders and says so.
    OutsideTable outside;
    help->showHelp("krel.test.help.outside");
    settle();
    // Still -1 if the first mark was not asked. Stopping here also keeps the loop below from
    // indexing the messages with a negative number.
    ASSERT_GE(marks->atFirst, 0);
    ASSERT_GE(marks->atLast, marks->atFirst);
    int declined = 0;
    // Looks only at messages logged between the two marks. If the first mark saw 5 messages and
    // the last one 7, entries 5 and 6 are examined. Refusals by handlers that earlier tests added
    // come before the first mark and are not counted.
    for (int i = marks->atFirst; i < marks->atLast; ++i)
        if (log.messages().at(i).contains(QStringLiteral("Declined a help link")))
            ++declined;
    // None would mean that initialize added no help handler, two that it added it twice.
    EXPECT_EQ(declined, 1) << "one help handler more";
}

// Walks the table and the specification side by side and registers one row at a time. This ties
// each id to its own row, which the test of the full registration cannot show.
TEST_F(StandardPlugin, EachRowRegistersItsOwnIdInTableOrder)
{
    OwnRegistry own;
    CommandContainer owner(nullptr, QByteArrayLiteral("krel.test.standard"));
    KrelPlugins plugin;
    int spec = 0;
    for (const StandardRow& row : standardRows()) {
        if (!row.id[0])
            continue;
        // Checked before the index is used, so a table longer than the specification stops here
        // instead of reading past the end.
        ASSERT_LT(spec, standardSpecRows().size());
        const StandardSpecRow& expected = standardSpecRows()[spec++];
        ASSERT_EQ(QByteArray(row.id), QByteArray(expected.id));
        // A null registerRow marks a waiting row. It has to agree with the built flag, so both
        // change together when a class arrives.
        EXPECT_EQ(row.registerRow != nullptr, expected.built) << row.id << " waits exactly while its class does";
        if (!row.registerRow)
            continue;
        // Settings pages go to the application's settings, which keep the
        // pages of earlier tests.
        if (expected.kind != StandardSpecRow::SettingsPage) {
            // The id must still be unknown just before its row runs. A row that registered a later
            // row's id as well would be caught here when the loop reaches that later row.
            EXPECT_FALSE(answers(own.registry, expected, &owner)) << row.id;
        }
        own.registerWith([&] { row.registerRow(plugin); });
        EXPECT_TRUE(answers(own.registry, expected, &owner)) << row.id;
    }
    // Catches a table that ends early; the loop alone would pass if the last rows were missing.
    EXPECT_EQ(spec, standardSpecRows().size());
}

// Makes two objects from every built row's factory and checks that they differ, along with the
// properties each kind should have from the start.
TEST_F(StandardPlugin, EveryFactoryGivesANewObjectEachCall)
{
    OwnRegistry own;
    PluginFactory& registry = own.registry;
    KrelPlugins plugin;
    own.registerWith([&] { EXPECT_TRUE(plugin.initialize(PluginContext())); });

    // The commands that act on the node selection or the active graph are
    // enabled by it; the others always.
    const QHash<QByteArray, Command::EnableMode> modes {
        {"krel.plugin.command.graph.group_layers", Command::NodeSelection},
        {"krel.plugin.command.library.create_raster", Command::ProjectOpen},
        {"krel.plugin.command.library.create_folder", Command::ProjectOpen},
        {"krel.plugin.command.library.create_material", Command::ProjectOpen},
        {"krel.plugin.command.library.move_to_folder", Command::ProjectOpen},
        {"krel.plugin.command.library.import_asset", Command::ProjectOpen},
        {"krel.plugin.command.library.edit_item", Command::ProjectOpen},
        {"krel.plugin.command.library.delete_item", Command::ProjectOpen},
        {"krel.plugin.command.library.duplicate_item", Command::ProjectOpen},
        {"krel.plugin.command.library.cut_item", Command::ProjectOpen},
        {"krel.plugin.command.library.copy_item", Command::ProjectOpen},
        {"krel.plugin.command.library.paste_item", Command::ProjectOpen},
        {"krel.plugin.command.library.rename_item", Command::ProjectOpen},
        {"krel.plugin.command.library.show_in_file_system", Command::ProjectOpen},
        {"krel.plugin.command.library.expand_all_folders", Command::ProjectOpen},
        {"krel.plugin.command.library.collapse_all_folders", Command::ProjectOpen},
        {"krel.plugin.command.library.create_raster_from_image", Command::ProjectOpen},
        {"krel.plugin.command.library.create_scene", Command::ProjectOpen},
        {"krel.plugin.command.library.create_color", Command::ProjectOpen},
        {"krel.plugin.command.library.create_gradient", Command::ProjectOpen},
        {"krel.plugin.command.library.create_pattern", Command::ProjectOpen},
        {"krel.plugin.command.library.import_items", Command::ProjectOpen},
        {"krel.plugin.command.library.export_items", Command::ProjectOpen},
        {"krel.plugin.command.graph.cut_nodes", Command::NodeSelection},
        {"krel.plugin.command.graph.package_nodes", Command::SceneNodeSelection},
        {"krel.plugin.command.graph.frame_selected_blocks", Command::NodeSelection},
        {"krel.plugin.command.project.save_project", Command::ProjectOpen},
        {"krel.plugin.command.project.save_project_as", Command::ProjectOpen},
        {"krel.plugin.command.project.close_project", Command::ProjectOpen},
        {"krel.plugin.command.graph.layers_to_graph", Command::SceneNodeSelection},
        {"krel.plugin.command.graph.duplicate_to_linked", Command::SceneNodeSelection},
        {"krel.plugin.command.bake_layer", Command::SceneNodeSelection},
        {"krel.plugin.command.layer.explode", Command::LayerSelection},
        {"krel.plugin.command.scene.component_select_grow", Command::GraphActive},
        {"krel.plugin.command.scene.component_select_shrink", Command::GraphActive},
        {"krel.plugin.command.layer.center_pivot", Command::SceneNodeSelection},
        {"krel.plugin.command.scene.crop_scene_to_selection", Command::SceneNodeSelection},
        {"krel.plugin.command.align_layer.left", Command::SceneNodeSelection},
        {"krel.plugin.command.align_layer.h_center", Command::SceneNodeSelection},
        {"krel.plugin.command.align_layer.right", Command::SceneNodeSelection},
        {"krel.plugin.command.align_layer.top", Command::SceneNodeSelection},
        {"krel.plugin.command.align_layer.v_center", Command::SceneNodeSelection},
        {"krel.plugin.command.align_layer.bottom", Command::SceneNodeSelection},
        {"krel.plugin.command.distribute_layer.horizontal", Command::SceneNodeSelection},
        {"krel.plugin.command.distribute_layer.vertical", Command::SceneNodeSelection},
        {"krel.plugin.command.distribute_layer.horizontal_equal", Command::SceneNodeSelection},
        {"krel.plugin.command.distribute_layer.vertical_equal", Command::SceneNodeSelection},
        {"krel.plugin.command.scene.rename_layer", Command::SceneNodeSelection},
        {"krel.plugin.command.scene.create_layer", Command::GraphActive},
        {"krel.plugin.command.scene.component_select_all", Command::GraphActive},
        {"krel.plugin.command.scene.component_select_inverse", Command::GraphActive},
        {"krel.plugin.command.scene.component_deselect_all", Command::GraphActive},
        {"krel.plugin.command.undo.do_undo", Command::SelfManaged},
        {"krel.plugin.command.undo.do_redo", Command::SelfManaged},
        {"krel.plugin.command.graph.edit_user_parameters", Command::GraphActive},
        {"krel.plugin.command.graph.select_all_blocks", Command::GraphActive},
        {"krel.plugin.command.graph.frame_all_blocks", Command::ProjectOpen},
        {"krel.plugin.command.graph.snap_block_to_grid", Command::ProjectOpen},
        {"krel.plugin.command.graph.close_graph", Command::GraphActive},
        {"krel.plugin.command.graph.delete_nodes", Command::NodeSelection},
        {"krel.plugin.command.graph.copy_nodes", Command::NodeSelection},
        {"krel.plugin.command.graph.paste_nodes", Command::GraphActive},
        {"krel.plugin.command.graph.duplicate_nodes", Command::NodeSelection},
    };
    // The names are compared with the meta-object's class name, so most of these panel classes
    // need no header here. A panel without an entry is compared with an empty name and fails.
    const QHash<QByteArray, QByteArray> panelClasses {
        {"krel.panel.help", "krel::standard::HelpPanel"},
        {"krel.panel.time_controls", "krel::standard::TimePanel"},
        {"krel.panel.status", "krel::standard::StatusPanel"},
        {"krel.panel.undo", "krel::standard::UndoPanel"},
        {"krel.panel.quick_toolbar", "krel::standard::QuickToolbar"},
        {"krel.panel.parameter-editor", "krel::standard::ParameterEditor"},
        {"krel.panel.material-editor", "krel::standard::MaterialEditor"},
        {"krel.panel.layer", "krel::standard::LayerPanel"},
        {"krel.panel.library", "krel::standard::LibraryPanel"},
        {"krel.panel.graph", "krel::standard::GraphPanel"},
        {"krel.panel.overlay_manager", "krel::standard::OverlayManager"},
        {"krel.panel.settings_editor", "krel::standard::SettingsEditor"},
        {"krel.panel.library", "krel::standard::LibraryPanel"},
    };
    CommandContainer owner(nullptr, QByteArrayLiteral("krel.test.standard"));
    // The commands made below hold this container, so owner has to outlive them. They are locals
    // of the case and are gone before the loop goes on.
    CommandContainer* container = &owner;
    for (const StandardSpecRow& row : standardSpecRows()) {
        if (!row.built)
            continue;
        const QByteArray id(row.id);
        switch (row.kind) {
        case StandardSpecRow::Command: {
            // Both objects are alive at the same time, so different addresses prove two objects.
            // If the first were deleted before the second was made, the same memory could be used
            // again and the check would mean nothing.
            std::unique_ptr<Command> a(registry.createCommand(container, id));
            std::unique_ptr<Command> b(registry.createCommand(container, id));
            ASSERT_NE(a, nullptr) << row.id;
            EXPECT_NE(a.get(), b.get()) << row.id;
            EXPECT_EQ(a->container(), container) << row.id;
            EXPECT_EQ(a->id(), id);
            // An id that is not in the table above is expected to be Always. A new command with
            // any other mode therefore needs an entry there.
            EXPECT_EQ(a->enableMode(), modes.value(id, Command::Always)) << row.id;
            break;
        }
        case StandardSpecRow::Panel: {
            std::unique_ptr<Panel> a(registry.createPanel(id));
            std::unique_ptr<Panel> b(registry.createPanel(id));
            ASSERT_NE(a, nullptr) << row.id;
            EXPECT_NE(a.get(), b.get()) << row.id;
            EXPECT_EQ(QByteArray(a->metaObject()->className()), panelClasses.value(id)) << row.id;
            EXPECT_EQ(a->id(), id);
            break;
        }
        case StandardSpecRow::Node: {
            const NodeInformation info = registry.getNodeInfo(id);
            // The factory is called directly below, so the test stops here if the record came
            // without one.
            ASSERT_TRUE(bool(info.factory)) << row.id;
            std::unique_ptr<Node> a(info.factory());
            std::unique_ptr<Node> b(info.factory());
            ASSERT_NE(a, nullptr) << row.id;
            EXPECT_NE(a.get(), b.get()) << row.id;
            break;
        }
        case StandardSpecRow::Tool: {
            const ToolInformation info = registry.getToolInfo(id);
            ASSERT_TRUE(bool(info.factory)) << row.id;
            std::unique_ptr<Tool> a(info.factory());
            std::unique_ptr<Tool> b(info.factory());
            ASSERT_NE(a, nullptr) << row.id;
            EXPECT_NE(a.get(), b.get()) << row.id;
            break;
        }
        case StandardSpecRow::Diagram: {
            std::unique_ptr<AbstractDiagram> a(registry.createDiagram(id));
            std::unique_ptr<AbstractDiagram> b(registry.createDiagram(id));
            ASSERT_NE(a, nullptr) << row.id;
            EXPECT_NE(a.get(), b.get()) << row.id;
            // Made without a parent, so placing the widget is left to the caller and until then
            // the caller alone owns it.
            EXPECT_EQ(a->parentWidget(), nullptr);
            break;
        }
        case StandardSpecRow::ProjectPlugin: {
            std::unique_ptr<ProjectPlugin> a(registry.createProjectPlugin(id));
            std::unique_ptr<ProjectPlugin> b(registry.createProjectPlugin(id));
            ASSERT_NE(a, nullptr) << row.id;
            EXPECT_NE(a.get(), b.get()) << row.id;
            break;
        }
        case StandardSpecRow::Overlay: {
            std::unique_ptr<ViewportLayer> a(registry.createViewportLayer(id));
            std::unique_ptr<ViewportLayer> b(registry.createViewportLayer(id));
            ASSERT_NE(a, nullptr) << row.id;
            EXPECT_NE(a.get(), b.get()) << row.id;
            break;
        }
        case StandardSpecRow::SettingsPage: {
            // The pages come from the application's settings and not from the local registry. Each
            // call hands over a new page, which the unique_ptr deletes.
            std::unique_ptr<SettingsPage> a(core::settings()->pageForId(id));
            std::unique_ptr<SettingsPage> b(core::settings()->pageForId(id));
            ASSERT_NE(a, nullptr) << row.id;
            EXPECT_NE(a.get(), b.get()) << row.id;
            EXPECT_EQ(a->parentWidget(), nullptr);
            break;
        }
        }
    }
}

// One case of the panel command test: the command's id, the panel id it should carry and whether
// its arguments should contain the insert flag.
struct PanelCommandRow
{
    const char* command;
    const char* panel;
    bool insert;
};

// Joins the fixture with the parameter, so the cases below run with the same set-up and clean-up
// as the other tests.
class CreatePanelCommands : public StandardPlugin, public ::testing::WithParamInterface<PanelCommandRow>
{
};

TEST_P(CreatePanelCommands, CarryThePanelIdAndInsertOnlyForDockedPanels)
{
    const PanelCommandRow row = GetParam();
    PluginFactory* previous = PluginFactory::installed();
    PluginFactory registry;
    PluginFactory::install(&registry);
    // The temporary plug-in lives until the end of this statement, which covers the registration.
    // The command is created afterwards, so its factory must work without that plug-in object.
    registerStandardRows(*std::make_unique<KrelPlugins>());
    // The application's registry is back before any command is made, as in OwnRegistry.
    PluginFactory::install(previous);
    std::unique_ptr<Command> command(registry.createCommand(nullptr, row.command));
    // A dynamic_cast of a null pointer gives null, so this also covers an id for which no command
    // was made.
    ASSERT_NE(dynamic_cast<CreatePanelCommand*>(command.get()), nullptr);
    QHash<QString, QVariant> expected {{QStringLiteral("panelId"), QByteArray(row.panel)}};
    // For the other panels the key has to be absent, not false, because the hashes are compared
    // whole. create_status expects panelId and insert, while create_help expects panelId alone.
    if (row.insert)
        expected.insert(QStringLiteral("insert"), true);
    EXPECT_EQ(command->arguments(), expected);
}

// Eleven commands for twelve panels: krel.panel.overlay_manager is the one without a row here.
// Only the time controls, the status panel and the quick toolbar expect the insert flag.
INSTANTIATE_TEST_SUITE_P(
    AllEleven, CreatePanelCommands,
    ::testing::Values(PanelCommandRow {"krel.plugin.command.create_library_panel", "krel.panel.library", false},
                      PanelCommandRow {"krel.plugin.command.create_graph_panel", "krel.panel.graph", false},
                      PanelCommandRow {"krel.plugin.command.create_parameter_editor", "krel.panel.parameter-editor", false},
                      PanelCommandRow {"krel.plugin.command.create_settings_editor", "krel.panel.settings_editor", false},
                      PanelCommandRow {"krel.plugin.command.create_material_editor", "krel.panel.material-editor", false},
                      PanelCommandRow {"krel.plugin.command.create_undo_panel", "krel.panel.undo", false},
                      PanelCommandRow {"krel.plugin.command.create_time_controls", "krel.panel.time_controls", true},
                      PanelCommandRow {"krel.plugin.command.create_status", "krel.panel.status", true},
                      PanelCommandRow {"krel.plugin.command.create_quick_toolbar", "krel.panel.quick_toolbar", true},
                      PanelCommandRow {"krel.plugin.command.create_help", "krel.panel.help", false},
                      PanelCommandRow {"krel.plugin.command.create_layer_panel", "krel.panel.layer", false}));

// Pixels a tool's cursor draws where the pointer picture goes; the tool's
// icon starts further in.
int pointerPixels(const Tool& tool)
{
    // Counts pixels that are not fully transparent in the top left 12 by 12 corner, so the result
    // lies between 0 and 144. The size checks in the loops make an empty or smaller image count
    // correctly too.
    const QImage image = tool.cursor(DarkCursorStyle).pixmap().toImage();
    int count = 0;
    for (int y = 0; y < 12 && y < image.height(); ++y)
        for (int x = 0; x < 12 && x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++count;
    return count;
}

// Checks the cursor pictures once with the plug-in's resources removed and once with them back,
// which shows that no other resource supplies the same paths.
TEST_F(StandardPlugin, TheCursorsLoadFromTheRegisteredResourcesOnly)
{
    const QString path = QStringLiteral(":/plugin_resources/cursors/%1.png");
    const char* const names[] = {"pointer-black", "pointer-white", "pointer-white-plus"};
    // This affects the whole application. The checks up to the registration below are EXPECT, not
    // ASSERT, so a failure there does not leave the later tests without the pictures.
    unregisterStandardResources();
    for (const char* name : names)
        EXPECT_TRUE(QImage(path.arg(QLatin1String(name))).isNull()) << name;
    // Without the pictures a tool keeps its default cursor: no pointer,
    // only the tool's own mark.
    {
        Tool without(QByteArrayLiteral("krel.test.cursor_tool"));
        EXPECT_FALSE(without.cursor(DarkCursorStyle).pixmap().isNull());
        EXPECT_EQ(pointerPixels(without), 0);
    }
    registerStandardResources();
    for (const char* name : names) {
        const QImage image(path.arg(QLatin1String(name)));
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), QSize(32, 32));
    }
    // A new tool is made for this half, so nothing the first one may have loaded or kept can
    // influence the result.
    Tool with(QByteArrayLiteral("krel.test.cursor_tool"));
    EXPECT_GT(pointerPixels(with), 0);
}

// Checks how the dialog is set up: it does not block, it belongs to the first main window and it
// deletes itself when closed, as the handler's caller gets no pointer to it.
TEST_F(StandardPlugin, AColourItemIsEditedInAModelessDialogOverTheMainWindow)
{
    ColorItem item(Color(1, 0, 0, 0, 1), QStringLiteral("Red"));
    ASSERT_TRUE(editLibraryItem(&item));
    const QList<ColorSelectorDialog*> dialogs = topLevels<ColorSelectorDialog>();
    ASSERT_EQ(dialogs.size(), 1);
    ColorSelectorDialog* dialog = dialogs.first();
    EXPECT_FALSE(dialog->isModal());
    // Makes sure that there is a window before the first one is fetched by index.
    ASSERT_GT(core().gui()->windowCount(), 0u);
    EXPECT_EQ(dialog->parentWidget(), static_cast<QWidget*>(core().gui()->windowAtIndex(0)));
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
}

// Follows one colour item through a change, a cancelled dialog and its own deletion while a dialog
// is still open. The project has to be open and own the item, since its counter and its modified
// flag are what is observed.
TEST_F(StandardPlugin, DialogChangesReachTheItemAtOnceAndRejectRestoresIt)
{
    auto* project = new Project(false);
    core().openProject(project);
    const Color red(1, 0, 0, 0, 1);
    const Color blue(0, 0, 1, 0, 1);
    auto* item = new ColorItem(red, QStringLiteral("Red"));
    project->library()->addItem(item, project->library()->rootFolder());
    ASSERT_TRUE(editLibraryItem(item));
    QList<ColorSelectorDialog*> dialogs = topLevels<ColorSelectorDialog>();
    ASSERT_EQ(dialogs.size(), 1);
    // Adding the item may already have marked the project. Clearing the flag after the dialog has
    // opened means that the later check sees only the effect of the colour change.
    project->setModifiedSinceSave(false);
    ASSERT_FALSE(project->isModifiedSinceSave());
    const quint64 modifications = project->library()->modificationCount();
    // Emitting the signal directly stands for a user picking a colour. The item is read right
    // after it without settling, so the connection has to deliver at once.
    emit dialogs.first()->selectionChanged(blue);
    EXPECT_EQ(item->color(), blue);
    // Each change marks the item, so the project asks to be saved.
    EXPECT_TRUE(item->lastModified().isValid());
    const quint64 afterChange = project->library()->modificationCount();
    EXPECT_GT(afterChange, modifications);
    EXPECT_TRUE(project->isModifiedSinceSave());
    // Rejecting puts the red back although the blue had already been written. The restoring counts
    // as a modification too, hence the further rise of the counter below.
    dialogs.first()->reject();
    settle();
    EXPECT_EQ(item->color(), red);
    EXPECT_GT(project->library()->modificationCount(), afterChange);

    // A dialog outliving its item closes at the next change and writes
    // nothing (the address checker sees any write into the freed item).
    ASSERT_TRUE(editLibraryItem(item));
    dialogs = topLevels<ColorSelectorDialog>();
    ASSERT_EQ(dialogs.size(), 1);
    // The dialog may vanish together with its item or stay until the next change. The guarded
    // pointer allows both, and only a dialog that still exists is sent the signal.
    QPointer<ColorSelectorDialog> dialog = dialogs.first();
    // The item must not be used from here on; the rest of the test looks only at the dialog.
    item->deleteItem();
    settle();
    if (dialog)
        emit dialog->selectionChanged(blue);
    settle();
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}

// A second request does not bring the open dialog forward but opens another one on the same item.
TEST_F(StandardPlugin, TwoRequestsForOneGradientGiveTwoDialogs)
{
    auto* project = new Project(false);
    core().openProject(project);
    auto* item = new GradientItem();
    project->library()->addItem(item, project->library()->rootFolder());
    ASSERT_TRUE(editLibraryItem(item));
    ASSERT_TRUE(editLibraryItem(item));
    EXPECT_EQ(topLevels<GradientDialog>().size(), 2);
}

// A false result tells the caller that the handler did not take the item. A null item is declined
// in the same way, and no dialog may appear in either case.
TEST_F(StandardPlugin, OtherKindsAreDeclinedAndOpenNothing)
{
    MaterialItem material;
    EXPECT_FALSE(editLibraryItem(&material));
    EXPECT_FALSE(editLibraryItem(nullptr));
    EXPECT_TRUE(topLevels<ColorSelectorDialog>().isEmpty());
    EXPECT_TRUE(topLevels<GradientDialog>().isEmpty());
}

// Tests the decision on its own with a temporary help folder, and then the handler, which must
// open no window for a refused address.
TEST_F(StandardPlugin, OnlyTheProgramsOwnHelpPagesAreShown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString help = dir.path() + QStringLiteral("/help");
    ASSERT_TRUE(QDir().mkpath(help + QStringLiteral("/en")));
    QFile page(help + QStringLiteral("/en/index.html"));
    // An empty file is enough, because the check depends on the place and the existence of the
    // page and not on its contents.
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    QFile outside(dir.path() + QStringLiteral("/secret.html"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    const QStringList folders {help};
    EXPECT_TRUE(isShowableHelpUrl(QUrl::fromLocalFile(help + QStringLiteral("/en/index.html")), folders));
    // Resource addresses are accepted although they lie in none of the listed folders.
    EXPECT_TRUE(isShowableHelpUrl(QUrl(QStringLiteral("qrc:/help/index.html")), folders));
    EXPECT_FALSE(isShowableHelpUrl(QUrl::fromLocalFile(dir.path() + QStringLiteral("/secret.html")), folders));
    // The text begins with the help folder, but the path leads to secret.html beside it. A plain
    // comparison of prefixes would accept it, so the path has to be resolved first.
    EXPECT_FALSE(isShowableHelpUrl(QUrl::fromLocalFile(help + QStringLiteral("/../secret.html")), folders));
    // Inside the folder but without a file, so the right place alone is not enough.
    EXPECT_FALSE(isShowableHelpUrl(QUrl::fromLocalFile(help + QStringLiteral("/en/missing.html")), folders));
    EXPECT_FALSE(isShowableHelpUrl(QUrl(QStringLiteral("http://example.com/index.html")), folders));
    EXPECT_FALSE(isShowableHelpUrl(QUrl(), folders));

    // Counts all top-level widgets, hidden ones included, so even a window that was created but
    // not shown would be noticed.
    const int before = QApplication::topLevelWidgets().size();
    EXPECT_FALSE(showHelpUrl(QUrl(QStringLiteral("http://example.com/index.html"))));
    EXPECT_FALSE(showHelpUrl(QUrl::fromLocalFile(dir.path() + QStringLiteral("/secret.html"))));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

TEST_F(StandardPlugin, AboutTwiceGivesTwoWindowsAndAHelpLinkOneWindowThenItsPanel)
{
    // This time the rows go into the application's own registry, which is the one asked for the
    // command on the next line.
    registerStandardRows(*std::make_unique<KrelPlugins>());
    std::unique_ptr<Command> about(PluginFactory::installed()->createCommand(nullptr, "krel.plugin.command.about"));
    ASSERT_NE(about, nullptr);
    // About windows may be open already, so the test compares with this number: from 0 it expects
    // 2 afterwards.
    const int before = topLevels<AboutWindow>().size();
    EXPECT_EQ(about->execute(CommandContext()), Command::Acted);
    EXPECT_EQ(about->execute(CommandContext()), Command::Acted);
    const QList<AboutWindow*> windows = topLevels<AboutWindow>();
    EXPECT_EQ(windows.size(), before + 2);
    for (AboutWindow* w : windows)
        w->close();

    const QUrl first = QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/help/en/index.html"));
    // The page has to lie in the help folder beside the program, because a missing page would be
    // declined and the test would fail for the wrong reason.
    ASSERT_TRUE(QFileInfo::exists(first.toLocalFile()));
    // findAll is used because a help panel may sit inside another window, where topLevels would
    // not see it.
    const int panelsBefore = findAll<HelpPanel>().size();
    ASSERT_TRUE(showHelpUrl(first));
    settle();
    const QList<HelpPanel*> panels = findAll<HelpPanel>();
    ASSERT_EQ(panels.size(), panelsBefore + 1);
    EXPECT_EQ(panels.last()->source().toLocalFile(), first.toLocalFile());
    // A panel left open would take the links of later tests before their handlers are asked.
    closeHelpPanels();
}

} // namespace standard_plugin_test
} // namespace krel::test
