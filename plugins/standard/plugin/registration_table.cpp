/*
 * Holds the plugin's whole registration list as one table and runs it. Each row pairs a kind and
 * an id string with a small function that makes one registration, and registerStandardRows calls
 * these functions in table order, passing the same plugin to each. Some rows register on that
 * plugin, while others ignore it and reach the current PluginFactory, the application settings or
 * the help manager through the local helpers. Factories handed over this way run later, when an
 * object is wanted, so walking the table creates no panels or commands. Loading and unloading the
 * Qt resources are separate calls that the walk does not make.
 */
#include "plugins/standard/plugin/registration_table.h"

#include "plugins/standard/commands/application/about_command.h"
#include "plugins/standard/commands/layers/align_layer_command.h"
#include "plugins/standard/commands/library/base_create_command.h"
#include "plugins/standard/commands/library/base_item_command.h"
#include "plugins/standard/commands/layers/bake_layer_command.h"
#include "plugins/standard/commands/layers/center_layer_pivot_command.h"
#include "plugins/standard/commands/graph/close_graph.h"
#include "plugins/standard/commands/selection/component_grow_selection.h"
#include "plugins/standard/commands/selection/component_selection_command.h"
#include "plugins/standard/commands/selection/component_shrink_selection.h"
#include "plugins/standard/commands/graph/copy_nodes.h"
#include "plugins/standard/commands/library/create_color.h"
#include "plugins/standard/commands/library/create_gradient.h"
#include "plugins/standard/commands/layers/create_layer.h"
#include "plugins/standard/commands/library/create_pattern.h"
#include "plugins/standard/commands/library/create_raster_from_image.h"
#include "plugins/standard/commands/library/create_scene.h"
#include "plugins/standard/commands/layers/crop_scene_to_selection.h"
#include "plugins/standard/commands/graph/cut_nodes.h"
#include "plugins/standard/commands/graph/delete_nodes.h"
#include "plugins/standard/commands/layers/distribute_layer_command.h"
#include "plugins/standard/commands/graph/duplicate_nodes.h"
#include "plugins/standard/commands/layers/duplicate_to_linked_null.h"
#include "plugins/standard/commands/graph/edit_user_parameters.h"
#include "plugins/standard/commands/library/expand_all_folders.h"
#include "plugins/standard/commands/layers/explode_layer_command.h"
#include "plugins/standard/commands/library/export_items.h"
#include "plugins/standard/commands/graph/frame_all_blocks.h"
#include "plugins/standard/commands/graph/frame_selected_blocks.h"
#include "plugins/standard/commands/layers/group_layers_command.h"
#include "plugins/standard/commands/library/import_asset.h"
#include "plugins/standard/commands/library/import_items.h"
#include "plugins/standard/commands/layers/layers_to_graph_command.h"
#include "plugins/standard/commands/library/new_project.h"
#include "plugins/standard/commands/graph/package_nodes_command.h"
#include "plugins/standard/commands/library/paste_item.h"
#include "plugins/standard/commands/graph/paste_nodes.h"
#include "plugins/standard/commands/application/quit_application.h"
#include "plugins/standard/commands/layers/rename_layer.h"
#include "plugins/standard/commands/application/save_startup_layout.h"
#include "plugins/standard/commands/graph/select_all_blocks.h"
#include "plugins/standard/commands/selection/selection_mode_command.h"
#include "plugins/standard/commands/application/show_quickstart_command.h"
#include "plugins/standard/commands/graph/snap_block_to_grid.h"
#include "plugins/standard/commands/graph/undo_step_command.h"
#include "plugins/standard/commands/application/update_application.h"
#include "plugins/standard/diagram/diagram.h"
#include "plugins/standard/nodes/raster_from_file_node.h"
#include "plugins/standard/nodes/raster_library_item_node.h"
#include "plugins/standard/nodes/raster_to_pattern_node.h"
#include "plugins/standard/nodes/sample_pixel.h"
#include "plugins/standard/nodes/virudi_library_item_node.h"
#include "plugins/standard/nodes/noise_deform_node.h"
#include "plugins/standard/nodes/parameter_noise_node.h"
#include "plugins/standard/nodes/raster_noise_deform_node.h"
#include "plugins/standard/nodes/raster_noise_node.h"
#include "plugins/standard/panels/editor_state_saver.h"
#include "plugins/standard/panels/general_settings_page.h"
#include "plugins/standard/panels/graph_panel.h"
#include "plugins/standard/panels/help_panel.h"
#include "plugins/standard/panels/quick_toolbar.h"
#include "plugins/standard/panels/scratch_settings_page.h"
#include "plugins/standard/panels/settings_editor.h"
#include "plugins/standard/panels/status_panel.h"
#include "plugins/standard/panels/time_panel.h"
#include "plugins/standard/panels/undo_panel.h"
#include "plugins/standard/panels/material_editor.h"
#include "plugins/standard/panels/overlay_manager.h"
#include "plugins/standard/panels/parameter_editor.h"
#include "plugins/standard/panels/layer_panel.h"
#include "plugins/standard/library/library_panel.h"
#include "plugins/standard/plugin/help_url_handler.h"
#include "plugins/standard/plugin/library_edit_handler.h"
#include "plugins/standard/tools/gizmo_tool.h"
#include "plugins/standard/tools/layer_tool.h"
#include "plugins/standard/overlays/rows_and_columns_overlay.h"

#include "studio/commands/create_panel_command.h"
#include "studio/core/core.h"
#include "studio/core/help_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/core/settings.h"
#include "studio/plugins/command_factory.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/tool_information.h"

#include <QUrl>

#include <type_traits>

// Qt's resource macros name functions of the global namespace.
static void initStandardPluginResources()
{
    // The macro declares and calls an initialiser whose name is built from its argument, so
    // standard_resources has to match the base name of the resource collection. Written inside
    // krel::standard it would declare the function in that namespace and fail to link. The
    // explicit call matters when the resources sit in a static library, because the linker may
    // otherwise drop the object file that registers them on its own.
    Q_INIT_RESOURCE(standard_resources);
}

// Stands outside the namespace for the same linking reason as its counterpart above. Both are
// static, so the rest of the program reaches them through registerStandardResources and
// unregisterStandardResources at the end of the file.
static void cleanupStandardPluginResources()
{
    // Takes the same collection name as the init call; the two have to be renamed together. After
    // this runs, resource paths that come from this collection no longer resolve, so it belongs
    // after the last use of the plugin's icons and other embedded files.
    Q_CLEANUP_RESOURCE(standard_resources);
}

namespace krel::standard {
namespace {

// Looks the factory up on every call and does not cache it, so a row registers with whichever
// factory is current at the moment the row runs, not when the table was built. Callers use the
// result straight away without testing it, which makes a current factory a precondition of
// registerStandardRows.
PluginFactory* registry()
{
    return PluginFactory::current();
}

// Unlike registry(), the result is tested by its caller: the HelpHandler row adds showHelpUrl only
// when a manager exists. Without one the row does nothing and the walk carries on.
HelpManager* helpManager()
{
    return core::help();
}

// Pages go to the application's settings store, which the settings editor
// asks for its page buttons.
void registerSettingsPage(const QByteArray& id, Settings::PageFactory factory, int order)
{
    // Without a settings store the page is dropped silently and the remaining rows still run. The
    // factory arrived by value, so it can be moved on; it must not be used after this call. The
    // order number is passed through untouched: the general page's row gives 100000 and the
    // scratch page's row gives 0.
    if (Settings* settings = core::settings())
        settings->registerSettingsPage(id, std::move(factory), order);
}

// With "insert" the panel docks into the main window; without it, it opens
// in a new window of the panel's own size.
void registerCreatePanel(const char* commandId, const char* panelId, bool insert)
{
    // The factory below outlives this call, so it must not hold the caller's bare pointers.
    // Building a QByteArray from a C string copies the characters, and the lambda then captures
    // that array by value, which is cheap because Qt shares the data between copies.
    const QByteArray id(commandId);
    // Each panel id passed in by the table repeats the id of one of its Panel rows. For example,
    // create_undo_panel passes krel.panel.undo. When a panel id changes, its Panel row, the
    // constant in the panel class and the string given here have to be kept in step.
    const QByteArray panel(panelId);
    // The lambda runs once for every command that is created, not once per registration, so each
    // command gets a fresh object and its own arguments. The return type is spelled out because
    // the lambda would otherwise be deduced to return CreatePanelCommand* and not the base
    // pointer.
    registry()->registerPluginCommand(id, [id, panel, insert](CommandContainer* container) -> Command* {
        // One class serves all the create-panel ids, so the command is told its id at
        // construction; the class alone could not tell create_help from create_status. This
        // constructor takes the container first and the id second, the reverse of the arrangement
        // commands further down.
        auto* command = new CreatePanelCommand(container, id);
        // The value is stored in the QVariant as a byte array, not as a QString, so code that
        // checks the variant's type will see QByteArray. For create_graph_panel the finished hash
        // holds the single entry panelId = krel.panel.graph.
        QHash<QString, QVariant> arguments {{QStringLiteral("panelId"), panel}};
        // The key is left out altogether when the panel is not to be docked; it is not stored as
        // false. So create_status ends up with panelId and insert = true, while create_help
        // carries panelId alone. Code that reads the arguments has to treat a missing key as the
        // new-window case.
        if (insert)
            arguments.insert(QStringLiteral("insert"), true);
        // The arguments are handed over once, after the optional key has been added, so the
        // command receives the complete set in a single call before the factory returns it.
        command->setArguments(arguments);
        return command;
    });
}

// The alignment and distribution ids share two classes and differ only in
// their fixed arguments; "equal" is set for distribution alone.
template <class ArrangeCommand>
void registerArrangement(const char* commandId, int mode, bool equal)
{
    // Copied for the same reason as in registerCreatePanel: the factory is called after this
    // function has returned. The mode and the flag are captured by value as well, which fixes them
    // for every command later created under this id.
    const QByteArray id(commandId);
    // Decided from the template argument at compile time, so the rows need not say which kind they
    // are. The test is for exactly this type: a class derived from DistributeLayerCommand would
    // give false and its commands would be created without the "equal" argument.
    const bool distribute = std::is_same<ArrangeCommand, DistributeLayerCommand>::value;
    // Nothing in the body depends on members peculiar to one class, so the same lambda compiles
    // for both alignment and distribution. Any further class used with this template needs a
    // constructor taking an id and a container, a setArguments that accepts the hash, and a
    // conversion to Command*.
    registry()->registerPluginCommand(id, [id, mode, equal, distribute](CommandContainer* container) -> Command* {
        // The id comes first here and the container second, unlike CreatePanelCommand above. Keep
        // the order in mind when moving code between the two helpers.
        auto* command = new ArrangeCommand(id, container);
        // The mode is an int supplied by the table row and is not checked or translated here.
        // Distribution reuses two of the alignment values: the horizontal rows pass 4, as
        // align_layer.h_center does, and the vertical rows pass 128, as align_layer.v_center does.
        // The class, not the number, tells the two operations apart.
        QHash<QString, QVariant> arguments {{QStringLiteral("mode"), mode}};
        // For distribution the key is present even when its value is false, in contrast to
        // "insert" in registerCreatePanel. For alignment the parameter is ignored, whatever the
        // row passes. Thus distribute_layer.vertical yields mode = 128 and equal = false,
        // distribute_layer.vertical_equal yields mode = 128 and equal = true, and align_layer.top
        // yields only mode = 32.
        if (distribute)
            arguments.insert(QStringLiteral("equal"), equal);
        command->setArguments(arguments);
        return command;
    });
}

} // namespace

// Gives read-only access to the table, so other code can inspect the kinds and ids without
// registering anything. The id in a row is a label kept beside the registration, and the walk does
// not compare the two. Many rows register under a constant of the class, such as
// QuitApplication::IdType, and the create-panel and arrangement rows spell the id a second time in
// the call. Changing an id therefore means changing both places, or the table will describe
// something other than what is registered.
const std::vector<StandardRow>& standardRows()
{
    // Built once, on the first call, and that initialisation is thread-safe under the C++11 rules.
    // Building only stores the functions; their bodies run in registerStandardRows. The lambdas
    // capture nothing, so a row works only with its plugin parameter and what it can look up.
    // Inner factories cast to the base pointer to make that their deduced return type. The kind
    // must match the route taken: Tool and Node rows register on the plugin, whereas PluginNode
    // rows go to the factory. A new command normally needs its include, its row and commandFactory
    // of its class.
    static const std::vector<StandardRow> rows {
        {StandardRowKind::Tool, "krel.plugin.tool.layer", [](IPlugin& plugin) { plugin.registerTool(LayerTool::info()); }},
        {StandardRowKind::Tool, "krel.plugin.tool.gizmo", [](IPlugin& plugin) { plugin.registerTool(GizmoTool::info()); }},
        {StandardRowKind::Diagram, "krel.core.diagram", [](IPlugin&) { registry()->registerPluginDiagram(QByteArrayLiteral("krel.core.diagram"), [] { return static_cast<AbstractDiagram*>(new Diagram()); }); }},
        {StandardRowKind::ProjectPlugin, "krel.plugin.node.state_saver", [](IPlugin&) { registry()->registerPluginProject(EditorStateSaver::PluginIdType, [] { return static_cast<ProjectPlugin*>(new EditorStateSaver()); }); }},
        {StandardRowKind::SettingsPage, "krel.core.settings.general", [](IPlugin&) { registerSettingsPage(GeneralSettingsPage::PageId, [] { return static_cast<SettingsPage*>(new GeneralSettingsPage()); }, 100000); }},
        {StandardRowKind::SettingsPage, "krel.core.settings.scratch", [](IPlugin&) { registerSettingsPage(ScratchSettingsPage::PageId, [] { return static_cast<SettingsPage*>(new ScratchSettingsPage()); }, 0); }},
        {StandardRowKind::Panel, "krel.panel.library", [](IPlugin&) { registry()->registerPluginPanel(LibraryPanel::IdType, [] { return static_cast<Panel*>(new LibraryPanel()); }); }},
        {StandardRowKind::Panel, "krel.panel.graph", [](IPlugin&) { registry()->registerPluginPanel(GraphPanel::IdType, [] { return static_cast<Panel*>(new GraphPanel()); }); }},
        {StandardRowKind::Panel, "krel.panel.parameter-editor", [](IPlugin&) { registry()->registerPluginPanel(ParameterEditor::IdType, [] { return static_cast<Panel*>(new ParameterEditor()); }); }},
        {StandardRowKind::Panel, "krel.panel.material-editor", [](IPlugin&) { registry()->registerPluginPanel(MaterialEditor::IdType, [] { return static_cast<Panel*>(new MaterialEditor()); }); }},
        {StandardRowKind::Panel, "krel.panel.time_controls", [](IPlugin&) { registry()->registerPluginPanel(TimePanel::IdType, [] { return static_cast<Panel*>(new TimePanel()); }); }},
        {StandardRowKind::Panel, "krel.panel.status", [](IPlugin&) { registry()->registerPluginPanel(StatusPanel::IdType, [] { return static_cast<Panel*>(new StatusPanel()); }); }},
        {StandardRowKind::Panel, "krel.panel.help", [](IPlugin&) { registry()->registerPluginPanel(HelpPanel::IdType, [] { return static_cast<Panel*>(new HelpPanel(QUrl())); }); }},
        {StandardRowKind::Panel, "krel.panel.layer", [](IPlugin&) { registry()->registerPluginPanel(LayerPanel::IdType, [] { return static_cast<Panel*>(new LayerPanel()); }); }},
        {StandardRowKind::Panel, "krel.panel.overlay_manager", [](IPlugin&) { registry()->registerPluginPanel(OverlayManager::PanelId, [] { return static_cast<Panel*>(new OverlayManager()); }); }},
        {StandardRowKind::Panel, "krel.panel.settings_editor", [](IPlugin&) { registry()->registerPluginPanel(SettingsEditor::PanelId, [] { return static_cast<Panel*>(new SettingsEditor()); }); }},
        {StandardRowKind::Panel, "krel.panel.undo", [](IPlugin&) { registry()->registerPluginPanel(UndoPanel::IdType, [] { return static_cast<Panel*>(new UndoPanel()); }); }},
        {StandardRowKind::Panel, "krel.panel.quick_toolbar", [](IPlugin&) { registry()->registerPluginPanel(QuickToolbar::IdType, [] { return static_cast<Panel*>(new QuickToolbar()); }); }},
        {StandardRowKind::Node, "krel.plugin.node.noise_deformer", [](IPlugin& plugin) { plugin.registerNode(NoiseDeformNode::info()); }},
        {StandardRowKind::Node, "krel.plugin.node.graphic_library_item", [](IPlugin& plugin) { plugin.registerNode(VirudiLibraryItemNode::info()); }},
        {StandardRowKind::Overlay, "krel.plugin.overlay.rows_and_columns", [](IPlugin&) { registry()->registerPluginOverlay(RowsAndColumnsOverlay::TypeName, [] { return static_cast<ViewportLayer*>(new RowsAndColumnsOverlay()); }); }},
        {StandardRowKind::Command, "krel.plugin.command.create_library_panel", [](IPlugin&) { registerCreatePanel("krel.plugin.command.create_library_panel", "krel.panel.library", false); }},
        {StandardRowKind::Command, "krel.plugin.command.create_graph_panel", [](IPlugin&) { registerCreatePanel("krel.plugin.command.create_graph_panel", "krel.panel.graph", false); }},
        {StandardRowKind::Command, "krel.plugin.command.create_parameter_editor", [](IPlugin&) { registerCreatePanel("krel.plugin.command.create_parameter_editor", "krel.panel.parameter-editor", false); }},
        {StandardRowKind::Command, "krel.plugin.command.create_settings_editor", [](IPlugin&) { registerCreatePanel("krel.plugin.command.create_settings_editor", "krel.panel.settings_editor", false); }},
        {StandardRowKind::Command, "krel.plugin.command.create_material_editor", [](IPlugin&) { registerCreatePanel("krel.plugin.command.create_material_editor", "krel.panel.material-editor", false); }},
        {StandardRowKind::Command, "krel.plugin.command.create_undo_panel", [](IPlugin&) { registerCreatePanel("krel.plugin.command.create_undo_panel", "krel.panel.undo", false); }},
        {StandardRowKind::Command, "krel.plugin.command.create_time_controls", [](IPlugin&) { registerCreatePanel("krel.plugin.command.create_time_controls", "krel.panel.time_controls", true); }},
        {StandardRowKind::Command, "krel.plugin.command.create_status", [](IPlugin&) { registerCreatePanel("krel.plugin.command.create_status", "krel.panel.status", true); }},
        {StandardRowKind::Command, "krel.plugin.command.create_quick_toolbar", [](IPlugin&) { registerCreatePanel("krel.plugin.command.create_quick_toolbar", "krel.panel.quick_toolbar", true); }},
        {StandardRowKind::Command, "krel.plugin.command.create_help", [](IPlugin&) { registerCreatePanel("krel.plugin.command.create_help", "krel.panel.help", false); }},
        {StandardRowKind::Command, "krel.plugin.command.create_layer_panel", [](IPlugin&) { registerCreatePanel("krel.plugin.command.create_layer_panel", "krel.panel.layer", false); }},
        {StandardRowKind::Command, "krel.plugin.command.quit_application", [](IPlugin&) { registry()->registerPluginCommand(QuitApplication::IdType, &commandFactory<QuitApplication>); }},
        {StandardRowKind::Command, "krel.plugin.command.update_application", [](IPlugin&) { registry()->registerPluginCommand(UpdateApplication::IdType, &commandFactory<UpdateApplication>); }},
        {StandardRowKind::Command, "krel.plugin.command.save_startup_layout", [](IPlugin&) { registry()->registerPluginCommand(SaveStartupLayout::IdType, &commandFactory<SaveStartupLayout>); }},
        {StandardRowKind::Command, "krel.plugin.command.about", [](IPlugin&) { registry()->registerPluginCommand(AboutCommand::IdType, &commandFactory<AboutCommand>); }},
        {StandardRowKind::Command, "krel.plugin.command.show_quickstart", [](IPlugin&) { registry()->registerPluginCommand(ShowQuickstartCommand::IdType, &commandFactory<ShowQuickstartCommand>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.create_raster", [](IPlugin&) { registry()->registerPluginCommand(CreateRaster::IdType, &commandFactory<CreateRaster>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.create_raster_from_image", [](IPlugin&) { registry()->registerPluginCommand(CreateRasterFromImage::IdType, &commandFactory<CreateRasterFromImage>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.create_scene", [](IPlugin&) { registry()->registerPluginCommand(CreateScene::IdType, &commandFactory<CreateScene>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.create_folder", [](IPlugin&) { registry()->registerPluginCommand(CreateFolder::IdType, &commandFactory<CreateFolder>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.create_material", [](IPlugin&) { registry()->registerPluginCommand(CreateMaterial::IdType, &commandFactory<CreateMaterial>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.create_color", [](IPlugin&) { registry()->registerPluginCommand(CreateColor::IdType, &commandFactory<CreateColor>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.create_gradient", [](IPlugin&) { registry()->registerPluginCommand(CreateGradient::IdType, &commandFactory<CreateGradient>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.create_pattern", [](IPlugin&) { registry()->registerPluginCommand(CreatePattern::IdType, &commandFactory<CreatePattern>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.move_to_folder", [](IPlugin&) { registry()->registerPluginCommand(MovetoFolder::IdType, &commandFactory<MovetoFolder>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.close_graph", [](IPlugin&) { registry()->registerPluginCommand(CloseGraph::IdType, &commandFactory<CloseGraph>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.import_asset", [](IPlugin&) { registry()->registerPluginCommand(ImportAsset::IdType, &commandFactory<ImportAsset>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.edit_item", [](IPlugin&) { registry()->registerPluginCommand(EditItem::IdType, &commandFactory<EditItem>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.delete_item", [](IPlugin&) { registry()->registerPluginCommand(DeleteItem::IdType, &commandFactory<DeleteItem>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.import_items", [](IPlugin&) { registry()->registerPluginCommand(ImportItems::IdType, &commandFactory<ImportItems>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.export_items", [](IPlugin&) { registry()->registerPluginCommand(ExportItems::IdType, &commandFactory<ExportItems>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.duplicate_item", [](IPlugin&) { registry()->registerPluginCommand(DuplicateItem::IdType, &commandFactory<DuplicateItem>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.cut_item", [](IPlugin&) { registry()->registerPluginCommand(CutItem::IdType, &commandFactory<CutItem>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.copy_item", [](IPlugin&) { registry()->registerPluginCommand(CopyItem::IdType, &commandFactory<CopyItem>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.paste_item", [](IPlugin&) { registry()->registerPluginCommand(PasteItem::IdType, &commandFactory<PasteItem>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.rename_item", [](IPlugin&) { registry()->registerPluginCommand(RenameItem::IdType, &commandFactory<RenameItem>); }},
        {StandardRowKind::Command, "krel.plugin.command.scene.create_layer", [](IPlugin&) { registry()->registerPluginCommand(CreateLayer::IdType, &commandFactory<CreateLayer>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.show_in_file_system", [](IPlugin&) { registry()->registerPluginCommand(ShowInFileSystem::IdType, &commandFactory<ShowInFileSystem>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.expand_all_folders", [](IPlugin&) { registry()->registerPluginCommand(ExpandAllFolders::IdType, &commandFactory<ExpandAllFolders>); }},
        {StandardRowKind::Command, "krel.plugin.command.library.collapse_all_folders", [](IPlugin&) { registry()->registerPluginCommand(CollapseAllFolders::IdType, &commandFactory<CollapseAllFolders>); }},
        {StandardRowKind::Command, "krel.plugin.command.project.new_project", [](IPlugin&) { registry()->registerPluginCommand(NewProject::IdType, &commandFactory<NewProject>); }},
        {StandardRowKind::Command, "krel.plugin.command.project.load_project", [](IPlugin&) { registry()->registerPluginCommand(LoadProject::IdType, &commandFactory<LoadProject>); }},
        {StandardRowKind::Command, "krel.plugin.command.project.save_project", [](IPlugin&) { registry()->registerPluginCommand(SaveProject::IdType, &commandFactory<SaveProject>); }},
        {StandardRowKind::Command, "krel.plugin.command.project.save_project_as", [](IPlugin&) { registry()->registerPluginCommand(SaveProjectAs::IdType, &commandFactory<SaveProjectAs>); }},
        {StandardRowKind::Command, "krel.plugin.command.project.close_project", [](IPlugin&) { registry()->registerPluginCommand(CloseProject::IdType, &commandFactory<CloseProject>); }},
        {StandardRowKind::Command, "krel.plugin.command.undo.do_undo", [](IPlugin&) { registry()->registerPluginCommand(DoUndo::IdType, &commandFactory<DoUndo>); }},
        {StandardRowKind::Command, "krel.plugin.command.undo.do_redo", [](IPlugin&) { registry()->registerPluginCommand(DoRedo::IdType, &commandFactory<DoRedo>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.group_layers", [](IPlugin&) { registry()->registerPluginCommand(GroupLayersCommand::IdType, &commandFactory<GroupLayersCommand>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.layers_to_graph", [](IPlugin&) { registry()->registerPluginCommand(LayersToGraphCommand::IdType, &commandFactory<LayersToGraphCommand>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.copy_nodes", [](IPlugin&) { registry()->registerPluginCommand(CopyNodes::IdType, &commandFactory<CopyNodes>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.cut_nodes", [](IPlugin&) { registry()->registerPluginCommand(CutNodes::IdType, &commandFactory<CutNodes>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.paste_nodes", [](IPlugin&) { registry()->registerPluginCommand(PasteNodes::IdType, &commandFactory<PasteNodes>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.duplicate_nodes", [](IPlugin&) { registry()->registerPluginCommand(DuplicateNodes::IdType, &commandFactory<DuplicateNodes>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.duplicate_to_linked", [](IPlugin&) { registry()->registerPluginCommand(DuplicateToLinkedNull::IdType, &commandFactory<DuplicateToLinkedNull>); }},
        {StandardRowKind::Command, "krel.plugin.command.viewport.select_layer_mode", [](IPlugin&) { registry()->registerPluginCommand(LayerModeCommand::IdType, &commandFactory<LayerModeCommand>); }},
        {StandardRowKind::Command, "krel.plugin.command.viewport.select_point_mode", [](IPlugin&) { registry()->registerPluginCommand(PointModeCommand::IdType, &commandFactory<PointModeCommand>); }},
        {StandardRowKind::Command, "krel.plugin.command.viewport.select_segment_mode", [](IPlugin&) { registry()->registerPluginCommand(SegmentModeCommand::IdType, &commandFactory<SegmentModeCommand>); }},
        {StandardRowKind::Command, "krel.plugin.command.viewport.select_span_mode", [](IPlugin&) { registry()->registerPluginCommand(SpanModeCommand::IdType, &commandFactory<SpanModeCommand>); }},
        {StandardRowKind::Command, "krel.plugin.command.viewport.select_path_mode", [](IPlugin&) { registry()->registerPluginCommand(PathModeCommand::IdType, &commandFactory<PathModeCommand>); }},
        {StandardRowKind::Command, "krel.plugin.command.bake_layer", [](IPlugin&) { registry()->registerPluginCommand(BakeLayerCommand::IdType, &commandFactory<BakeLayerCommand>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.package_nodes", [](IPlugin&) { registry()->registerPluginCommand(PackageNodesCommand::IdType, &commandFactory<PackageNodesCommand>); }},
        {StandardRowKind::Command, "krel.plugin.command.layer.explode", [](IPlugin&) { registry()->registerPluginCommand(ExplodeLayerCommand::IdType, &commandFactory<ExplodeLayerCommand>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.select_all_blocks", [](IPlugin&) { registry()->registerPluginCommand(SelectAllBlocks::IdType, &commandFactory<SelectAllBlocks>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.frame_all_blocks", [](IPlugin&) { registry()->registerPluginCommand(FrameAllBlocks::IdType, &commandFactory<FrameAllBlocks>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.frame_selected_blocks", [](IPlugin&) { registry()->registerPluginCommand(FrameSelectedBlocks::IdType, &commandFactory<FrameSelectedBlocks>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.snap_block_to_grid", [](IPlugin&) { registry()->registerPluginCommand(SnapBlockToGrid::IdType, &commandFactory<SnapBlockToGrid>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.delete_nodes", [](IPlugin&) { registry()->registerPluginCommand(DeleteNodes::IdType, &commandFactory<DeleteNodes>); }},
        {StandardRowKind::Command, "krel.plugin.command.graph.edit_user_parameters", [](IPlugin&) { registry()->registerPluginCommand(EditUserParameters::IdType, &commandFactory<EditUserParameters>); }},
        {StandardRowKind::Command, "krel.plugin.command.scene.rename_layer", [](IPlugin&) { registry()->registerPluginCommand(RenameLayer::IdType, &commandFactory<RenameLayer>); }},
        {StandardRowKind::Command, "krel.plugin.command.scene.component_select_all", [](IPlugin&) { registry()->registerPluginCommand(ComponentSelectAll::IdType, &commandFactory<ComponentSelectAll>); }},
        {StandardRowKind::Command, "krel.plugin.command.scene.component_select_inverse", [](IPlugin&) { registry()->registerPluginCommand(ComponentSelectInverse::IdType, &commandFactory<ComponentSelectInverse>); }},
        {StandardRowKind::Command, "krel.plugin.command.scene.component_deselect_all", [](IPlugin&) { registry()->registerPluginCommand(ComponentDeselectAll::IdType, &commandFactory<ComponentDeselectAll>); }},
        {StandardRowKind::Command, "krel.plugin.command.scene.component_select_grow", [](IPlugin&) { registry()->registerPluginCommand(ComponentGrowSelection::IdType, &commandFactory<ComponentGrowSelection>); }},
        {StandardRowKind::Command, "krel.plugin.command.scene.component_select_shrink", [](IPlugin&) { registry()->registerPluginCommand(ComponentShrinkSelection::IdType, &commandFactory<ComponentShrinkSelection>); }},
        {StandardRowKind::Command, "krel.plugin.command.layer.center_pivot", [](IPlugin&) { registry()->registerPluginCommand(CenterLayerPivotCommand::IdType, &commandFactory<CenterLayerPivotCommand>); }},
        {StandardRowKind::Command, "krel.plugin.command.scene.crop_scene_to_selection", [](IPlugin&) { registry()->registerPluginCommand(CropSceneToSelection::IdType, &commandFactory<CropSceneToSelection>); }},
        {StandardRowKind::Command, "krel.plugin.command.align_layer.left", [](IPlugin&) { registerArrangement<AlignLayerCommand>("krel.plugin.command.align_layer.left", 1, false); }},
        {StandardRowKind::Command, "krel.plugin.command.align_layer.h_center", [](IPlugin&) { registerArrangement<AlignLayerCommand>("krel.plugin.command.align_layer.h_center", 4, false); }},
        {StandardRowKind::Command, "krel.plugin.command.align_layer.right", [](IPlugin&) { registerArrangement<AlignLayerCommand>("krel.plugin.command.align_layer.right", 2, false); }},
        {StandardRowKind::Command, "krel.plugin.command.align_layer.top", [](IPlugin&) { registerArrangement<AlignLayerCommand>("krel.plugin.command.align_layer.top", 32, false); }},
        {StandardRowKind::Command, "krel.plugin.command.align_layer.v_center", [](IPlugin&) { registerArrangement<AlignLayerCommand>("krel.plugin.command.align_layer.v_center", 128, false); }},
        {StandardRowKind::Command, "krel.plugin.command.align_layer.bottom", [](IPlugin&) { registerArrangement<AlignLayerCommand>("krel.plugin.command.align_layer.bottom", 64, false); }},
        {StandardRowKind::Command, "krel.plugin.command.distribute_layer.horizontal", [](IPlugin&) { registerArrangement<DistributeLayerCommand>("krel.plugin.command.distribute_layer.horizontal", 4, false); }},
        {StandardRowKind::Command, "krel.plugin.command.distribute_layer.vertical", [](IPlugin&) { registerArrangement<DistributeLayerCommand>("krel.plugin.command.distribute_layer.vertical", 128, false); }},
        {StandardRowKind::Command, "krel.plugin.command.distribute_layer.horizontal_equal", [](IPlugin&) { registerArrangement<DistributeLayerCommand>("krel.plugin.command.distribute_layer.horizontal_equal", 4, true); }},
        {StandardRowKind::Command, "krel.plugin.command.distribute_layer.vertical_equal", [](IPlugin&) { registerArrangement<DistributeLayerCommand>("krel.plugin.command.distribute_layer.vertical_equal", 128, true); }},
        {StandardRowKind::PluginNode, "krel.plugin.node.raster_from_file", [](IPlugin&) { registry()->registerPluginNode(RasterFromFileNode::info()); }},
        {StandardRowKind::PluginNode, "krel.plugin.node.raster_library_item", [](IPlugin&) { registry()->registerPluginNode(RasterLibraryItemNode::info()); }},
        {StandardRowKind::PluginNode, "krel.plugin.node.raster.sample_pixel", [](IPlugin&) { registry()->registerPluginNode(SamplePixel::info()); }},
        {StandardRowKind::PluginNode, "krel.plugin.node.raster_to_pattern", [](IPlugin&) { registry()->registerPluginNode(RasterToPatternNode::info()); }},
        {StandardRowKind::Node, "krel.plugin.node.parameter.noise_2d", [](IPlugin& plugin) { plugin.registerNode(ParameterNoiseNode2D::info()); }},
        {StandardRowKind::Node, "krel.plugin.node.parameter.noise_1d", [](IPlugin& plugin) { plugin.registerNode(ParameterNoiseNode1D::info()); }},
        {StandardRowKind::Node, "krel.plugin.node.raster.noise_deform", [](IPlugin& plugin) { plugin.registerNode(RasterNoiseDeformNode::info()); }},
        {StandardRowKind::Node, "krel.plugin.node.raster.noise", [](IPlugin& plugin) { plugin.registerNode(RasterNoiseNode::info()); }},
        {StandardRowKind::EditHandler, "", [](IPlugin&) { registry()->registerLibraryEditHandler(&editLibraryItem); }},
        {StandardRowKind::HelpHandler, "", [](IPlugin&) { if (HelpManager* help = helpManager()) help->addHandler(&showHelpUrl); }},
    };
    // The reference points at the static table and stays valid until static objects are destroyed
    // at exit, so callers can iterate without copying. The vector is const, which keeps the rows
    // and their order fixed for the whole run.
    return rows;
}

// Makes the embedded resources available. registerStandardRows does not call it, so the plugin's
// start-up has to do so itself, before anything reads a resource from the collection.
void registerStandardResources()
{
    // The helper is found by ordinary lookup in the enclosing global namespace. The names differ
    // on purpose of clarity in lookup: a function of the same name in krel::standard would hide
    // the global one.
    initStandardPluginResources();
}

// Undoes registerStandardResources and nothing else. The tools, panels, commands and handlers
// added by the table stay registered, so any of them that still loads embedded files must be
// finished with before this is called.
void unregisterStandardResources()
{
    cleanupStandardPluginResources();
}

// Performs every registration in the table. Nothing here records that it has run, so a second call
// would repeat each registration; it is meant to be called once per plugin start. The current
// PluginFactory must be in place beforehand, and the settings store and help manager too if the
// settings pages and the help handler are to be added.
void registerStandardRows(IPlugin& plugin)
{
    // Rows run in the order they are written: tools first, then the diagram, the project plugin,
    // settings pages and panels, with the library edit and help handlers last. The first use of
    // the table also builds it. A row without a function is skipped, which lets an entry be listed
    // with its kind and id while registering nothing; each row in the present table does have one.
    for (const StandardRow& row : standardRows())
        if (row.registerRow)
            row.registerRow(plugin);
}

} // namespace krel::standard
