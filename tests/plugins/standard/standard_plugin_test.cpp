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
#include "studio/commands/create_panel_command.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/gui/about_window.h"
#include "studio/gui/graph_browser_panel.h"
#include "studio/gui/main_window.h"
#include "studio/gui/panel.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/color_selector_dialog.h"
#include "studio/widgets/gradient_dialog.h"
#include "studio/widgets/widget_fixture.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace krel::test {
namespace standard_plugin_test {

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

template <class T>
QList<T*> findAll()
{
    QList<T*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w))
            if (!found.contains(t))
                found.append(t);
        for (T* t : w->findChildren<T*>())
            if (!found.contains(t))
                found.append(t);
    }
    return found;
}

class StandardPlugin : public WidgetTest
{
protected:
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("krel::ColorSelectorDialog") || w->inherits("krel::GradientDialog"))
                delete w;
        WidgetTest::TearDown();
    }
};

TEST_F(StandardPlugin, IdentifiesItselfToTheHost)
{
    KrelPlugins plugin;
    EXPECT_EQ(plugin.id(), QStringLiteral("krel.core.plugins"));
    EXPECT_EQ(plugin.name(), QStringLiteral("Core Plugins"));
    EXPECT_EQ(plugin.version(), QVersionNumber(1, 0, 0));
    EXPECT_EQ(plugin.minimumHostVersion(), QVersionNumber(1, 0, 0));
    EXPECT_TRUE(plugin.description().endsWith(QStringLiteral("Brevancor.")));
    const QHash<QString, QString> licences = plugin.licenses();
    EXPECT_EQ(licences, (QHash<QString, QString> {{QStringLiteral("Fast Noise"),
                                                   QStringLiteral("license/fastnoise-license.txt")}}));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(KREL_SOURCE_DIR "/plugins/standard/resources/")
                                  + licences.value(QStringLiteral("Fast Noise"))));
    EXPECT_TRUE(plugin.credits().toString().isEmpty());
}

TEST_F(StandardPlugin, RegistersTheBuiltRowsInTableOrderAndNothingThatWaits)
{
    // A registry of its own, without the application's fallbacks, shows
    // exactly what was registered.
    PluginFactory* previous = PluginFactory::installed();
    PluginFactory registry;
    PluginFactory::install(&registry);
    KrelPlugins plugin;
    EXPECT_TRUE(plugin.initialize(PluginContext()));
    PluginFactory::install(previous);

    QVector<QByteArray> tableIds;
    for (const StandardRow& row : standardRows())
        if (row.id[0])
            tableIds.append(row.id);
    QVector<QByteArray> specIds;
    for (const StandardSpecRow& row : standardSpecRows())
        specIds.append(row.id);
    EXPECT_EQ(tableIds, specIds) << "the table holds the complete list in order";

    int counts[8] = {};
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

    // A row registers exactly when its class is built.
    int spec = 0;
    for (const StandardRow& row : standardRows()) {
        if (!row.id[0])
            continue;
        ASSERT_LT(spec, standardSpecRows().size());
        EXPECT_EQ(row.registerRow != nullptr, standardSpecRows()[spec].built) << row.id;
        ++spec;
    }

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
    };
    const QHash<QByteArray, QByteArray> panelClasses {
        {"krel.panel.help", "krel::HelpPanel"},
        {"krel.panel.time_controls", "krel::TimePanel"},
        {"krel.panel.status", "krel::StatusPanel"},
        {"krel.panel.undo", "krel::UndoPanel"},
        {"krel.panel.quick_toolbar", "krel::QuickToolbar"},
        {"krel.panel.parameter-editor", "krel::ParameterEditor"},
        {"krel.panel.material-editor", "krel::MaterialEditor"},
        {"krel.panel.layer", "krel::LayerPanel"},
        {"krel.panel.library", "krel::LibraryPanel"},
    };
    CommandContainer owner(nullptr, QByteArrayLiteral("krel.test.standard"));
    CommandContainer* container = &owner;
    for (const StandardSpecRow& row : standardSpecRows()) {
        if (row.kind == StandardSpecRow::Command && row.built) {
            std::unique_ptr<Command> a(registry.createCommand(container, row.id));
            ASSERT_NE(a, nullptr) << row.id;
            std::unique_ptr<Command> b(registry.createCommand(container, row.id));
            EXPECT_NE(a.get(), b.get()) << row.id;
            EXPECT_EQ(a->container(), container) << row.id;
            EXPECT_EQ(a->id(), QByteArray(row.id));
            EXPECT_EQ(a->enableMode(), modes.value(row.id, Command::Always)) << row.id;
        } else if (row.kind == StandardSpecRow::Panel && row.built) {
            // Unregistered ids get the registry's generic panel, so only
            // the built rows are told apart by their class.
            std::unique_ptr<Panel> a(registry.createPanel(row.id));
            ASSERT_NE(a, nullptr) << row.id;
            ASSERT_TRUE(panelClasses.contains(row.id)) << row.id;
            EXPECT_EQ(QByteArray(a->metaObject()->className()), panelClasses.value(row.id)) << row.id;
            std::unique_ptr<Panel> b(registry.createPanel(row.id));
            EXPECT_NE(a.get(), b.get());
            EXPECT_EQ(a->id(), QByteArray(row.id));
        }
    }
    EXPECT_EQ(registry.libraryEditHandlers().size(), 1);
}

struct PanelCommandRow
{
    const char* command;
    const char* panel;
    bool insert;
};

class CreatePanelCommands : public StandardPlugin, public ::testing::WithParamInterface<PanelCommandRow>
{
};

TEST_P(CreatePanelCommands, CarryThePanelIdAndInsertOnlyForDockedPanels)
{
    const PanelCommandRow row = GetParam();
    PluginFactory* previous = PluginFactory::installed();
    PluginFactory registry;
    PluginFactory::install(&registry);
    registerStandardRows(*std::make_unique<KrelPlugins>());
    PluginFactory::install(previous);
    std::unique_ptr<Command> command(registry.createCommand(nullptr, row.command));
    ASSERT_NE(dynamic_cast<CreatePanelCommand*>(command.get()), nullptr);
    QHash<QString, QVariant> expected {{QStringLiteral("panelId"), QByteArray(row.panel)}};
    if (row.insert)
        expected.insert(QStringLiteral("insert"), true);
    EXPECT_EQ(command->arguments(), expected);
}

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

TEST_F(StandardPlugin, TheCursorsLoadFromTheRegisteredResourcesOnly)
{
    const QString path = QStringLiteral(":/plugin_resources/cursors/%1.png");
    unregisterStandardResources();
    EXPECT_TRUE(QImage(path.arg(QStringLiteral("pointer-black"))).isNull());
    registerStandardResources();
    for (const char* name : {"pointer-black", "pointer-white", "pointer-white-plus"}) {
        const QImage image(path.arg(QLatin1String(name)));
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), QSize(32, 32));
    }
}

TEST_F(StandardPlugin, AColourItemIsEditedInAModelessDialogOverTheMainWindow)
{
    ColorItem item(Color(1, 0, 0, 0, 1), QStringLiteral("Red"));
    ASSERT_TRUE(editLibraryItem(&item));
    const QList<ColorSelectorDialog*> dialogs = topLevels<ColorSelectorDialog>();
    ASSERT_EQ(dialogs.size(), 1);
    ColorSelectorDialog* dialog = dialogs.first();
    EXPECT_FALSE(dialog->isModal());
    if (core().gui() && core().gui()->windowCount() > 0) {
        EXPECT_EQ(dialog->parentWidget(), static_cast<QWidget*>(core().gui()->windowAtIndex(0)));
    }
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
}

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
    emit dialogs.first()->selectionChanged(blue);
    EXPECT_EQ(item->color(), blue);
    dialogs.first()->reject();
    settle();
    EXPECT_EQ(item->color(), red);

    // A dialog outliving its item closes at the next change and writes
    // nothing (the address checker sees any write into the freed item).
    ASSERT_TRUE(editLibraryItem(item));
    dialogs = topLevels<ColorSelectorDialog>();
    ASSERT_EQ(dialogs.size(), 1);
    QPointer<ColorSelectorDialog> dialog = dialogs.first();
    item->deleteItem();
    settle();
    if (dialog)
        emit dialog->selectionChanged(blue);
    settle();
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}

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

TEST_F(StandardPlugin, OtherKindsAreDeclinedAndOpenNothing)
{
    MaterialItem material;
    EXPECT_FALSE(editLibraryItem(&material));
    EXPECT_FALSE(editLibraryItem(nullptr));
    EXPECT_TRUE(topLevels<ColorSelectorDialog>().isEmpty());
    EXPECT_TRUE(topLevels<GradientDialog>().isEmpty());
}

TEST_F(StandardPlugin, OnlyTheProgramsOwnHelpPagesAreShown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString help = dir.path() + QStringLiteral("/help");
    ASSERT_TRUE(QDir().mkpath(help + QStringLiteral("/en")));
    QFile page(help + QStringLiteral("/en/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    QFile outside(dir.path() + QStringLiteral("/secret.html"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    const QStringList folders {help};
    EXPECT_TRUE(isShowableHelpUrl(QUrl::fromLocalFile(help + QStringLiteral("/en/index.html")), folders));
    EXPECT_TRUE(isShowableHelpUrl(QUrl(QStringLiteral("qrc:/help/index.html")), folders));
    EXPECT_FALSE(isShowableHelpUrl(QUrl::fromLocalFile(dir.path() + QStringLiteral("/secret.html")), folders));
    EXPECT_FALSE(isShowableHelpUrl(QUrl::fromLocalFile(help + QStringLiteral("/../secret.html")), folders));
    EXPECT_FALSE(isShowableHelpUrl(QUrl::fromLocalFile(help + QStringLiteral("/en/missing.html")), folders));
    EXPECT_FALSE(isShowableHelpUrl(QUrl(QStringLiteral("http://example.com/index.html")), folders));
    EXPECT_FALSE(isShowableHelpUrl(QUrl(), folders));

    const int before = QApplication::topLevelWidgets().size();
    EXPECT_FALSE(showHelpUrl(QUrl(QStringLiteral("http://example.com/index.html"))));
    EXPECT_FALSE(showHelpUrl(QUrl::fromLocalFile(dir.path() + QStringLiteral("/secret.html"))));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

TEST_F(StandardPlugin, AboutTwiceGivesTwoWindowsAndAHelpLinkOneWindowThenItsPanel)
{
    registerStandardRows(*std::make_unique<KrelPlugins>());
    std::unique_ptr<Command> about(core().plugins()->createCommand(nullptr, "krel.plugin.command.about"));
    ASSERT_NE(about, nullptr);
    const int before = topLevels<AboutWindow>().size();
    EXPECT_EQ(about->execute(CommandContext()), 2);
    EXPECT_EQ(about->execute(CommandContext()), 2);
    const QList<AboutWindow*> windows = topLevels<AboutWindow>();
    EXPECT_EQ(windows.size(), before + 2);
    for (AboutWindow* w : windows)
        w->close();

    const QUrl first = QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/help/en/index.html"));
    ASSERT_TRUE(QFileInfo::exists(first.toLocalFile()));
    const int panelsBefore = findAll<HelpPanel>().size();
    ASSERT_TRUE(showHelpUrl(first));
    settle();
    const QList<HelpPanel*> panels = findAll<HelpPanel>();
    ASSERT_EQ(panels.size(), panelsBefore + 1);
    EXPECT_EQ(panels.last()->source().toLocalFile(), first.toLocalFile());
}

} // namespace standard_plugin_test
} // namespace krel::test
