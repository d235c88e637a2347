/*
 * Holds the plug-in's node, tool and command tables and sends their contents to the host. Node and
 * tool rows pair an id with a function that makes a registration record, while command rows pair
 * an id with a factory that makes a command object. Each table is built once, on its first
 * request, and is read-only from then on. registerShapes walks them in turn: the panel, the
 * commands and the overlay go to the registry, and the node and tool records go through the
 * plug-in object. Rows are sent in the order they are written, so moving a row changes the
 * registration order.
 */
#include "plugins/shapes/plugin/registration_tables.h"

#include "plugins/shapes/commands/create_variable_command.h"
#include "plugins/shapes/commands/extract_component_command.h"
#include "plugins/shapes/commands/merge_virudi_command.h"
#include "plugins/shapes/commands/virudi_children_to_layers_command.h"
#include "plugins/shapes/commands/boolean_virudi_command.h"
#include "plugins/shapes/commands/path_deform_command.h"
#include "plugins/shapes/deformers/align_points_node.h"
#include "plugins/shapes/deformers/bend_deformer.h"
#include "plugins/shapes/deformers/blend_virudi_node.h"
#include "plugins/shapes/deformers/path_deformer.h"
#include "plugins/shapes/deformers/perspective_virudi_deform_node.h"
#include "plugins/shapes/clones/virudi_clone_along_path.h"
#include "plugins/shapes/clones/virudi_clone_linear.h"
#include "plugins/shapes/clones/virudi_clone_node.h"
#include "plugins/shapes/clones/virudi_clone_to_points.h"
#include "plugins/shapes/edits/create_point_node.h"
#include "plugins/shapes/edits/distribute_points_node.h"
#include "plugins/shapes/edits/clone_component_node.h"
#include "plugins/shapes/edits/delete_path_node.h"
#include "plugins/shapes/edits/detach_path_node.h"
#include "plugins/shapes/edits/detach_span_node.h"
#include "plugins/shapes/edits/draw_span_node.h"
#include "plugins/shapes/edits/insert_point_node.h"
#include "plugins/shapes/edits/join_span_node.h"
#include "plugins/shapes/edits/move_along_normals_node.h"
#include "plugins/shapes/edits/move_component_node.h"
#include "plugins/shapes/edits/move_control_point_node.h"
#include "plugins/shapes/edits/move_graphic_node.h"
#include "plugins/shapes/edits/remove_point_node.h"
#include "plugins/shapes/edits/offset_component_node.h"
#include "plugins/shapes/edits/remove_graphic_node.h"
#include "plugins/shapes/edits/remove_segment_node.h"
#include "plugins/shapes/edits/remove_span_node.h"
#include "plugins/shapes/edits/set_active_point_node.h"
#include "plugins/shapes/edits/span_type_node.h"
#include "plugins/shapes/edits/start_span_node.h"
#include "plugins/shapes/edits/subdivide_node.h"
#include "plugins/shapes/edits/weld_points_node.h"
#include "plugins/shapes/generators/arc_generator_node.h"
#include "plugins/shapes/generators/ellipse_node.h"
#include "plugins/shapes/generators/gear_generator_node.h"
#include "plugins/shapes/generators/grid_node.h"
#include "plugins/shapes/generators/line_node.h"
#include "plugins/shapes/generators/n_sided_node.h"
#include "plugins/shapes/generators/point_disk_node.h"
#include "plugins/shapes/generators/point_grid_node.h"
#include "plugins/shapes/generators/rectangle_node.h"
#include "plugins/shapes/generators/spiral_generator_node.h"
#include "plugins/shapes/generators/star_node.h"
#include "plugins/shapes/generators/torus_node.h"
#include "plugins/shapes/masks/convert_mask_node.h"
#include "plugins/shapes/masks/mask_angle_node.h"
#include "plugins/shapes/masks/mask_contains_node.h"
#include "plugins/shapes/masks/mask_grow_and_shrink_node.h"
#include "plugins/shapes/masks/mask_index_node.h"
#include "plugins/shapes/masks/mask_node_support.h"
#include "plugins/shapes/masks/mask_random_node.h"
#include "plugins/shapes/masks/virudi_extrude_node.h"
#include "plugins/shapes/modifiers/boolean_virudi_node.h"
#include "plugins/shapes/modifiers/chamfer_node.h"
#include "plugins/shapes/modifiers/extract_component_node.h"
#include "plugins/shapes/modifiers/merge_virudi_node.h"
#include "plugins/shapes/modifiers/null_virudi.h"
#include "plugins/shapes/modifiers/self_intersect_virudi_node.h"
#include "plugins/shapes/modifiers/spiral_modifier_node.h"
#include "plugins/shapes/modifiers/stroke_virudi_node.h"
#include "plugins/shapes/modifiers/trim_segment_node.h"
#include "plugins/shapes/modifiers/virudi_mirror_node.h"
#include "plugins/shapes/tools/arc_tool.h"
#include "plugins/shapes/tools/chamfer_tool.h"
#include "plugins/shapes/tools/detach_path_tool.h"
#include "plugins/shapes/tools/ellipse_tool.h"
#include "plugins/shapes/tools/fill_tool.h"
#include "plugins/shapes/tools/gear_tool.h"
#include "plugins/shapes/tools/gradient_tool.h"
#include "plugins/shapes/tools/grid_tool.h"
#include "plugins/shapes/tools/line_tool.h"
#include "plugins/shapes/tools/draw_tool.h"
#include "plugins/shapes/overlays/virudi_info_overlay.h"
#include "plugins/shapes/panels/spreadsheet_panel.h"
#include "plugins/shapes/pen/virudi_pen_node.h"
#include "plugins/shapes/pen/virudi_pen_tool.h"
#include "plugins/shapes/plugin/shapes_support.h"
#include "plugins/shapes/tools/move_tool.h"
#include "plugins/shapes/tools/n_sided_tool.h"
#include "plugins/shapes/tools/offset_tool.h"
#include "plugins/shapes/tools/pattern_tool.h"
#include "plugins/shapes/tools/rectangle_tool.h"
#include "plugins/shapes/tools/shape_tool_support.h"
#include "plugins/shapes/tools/spiral_modifier_tool.h"
#include "plugins/shapes/tools/spiral_tool.h"
#include "plugins/shapes/tools/star_tool.h"
#include "plugins/shapes/tools/torus_tool.h"
#include "plugins/shapes/variables/create_variable_node.h"
#include "plugins/shapes/variables/customize_stroke_node.h"
#include "plugins/shapes/variables/fill_color_node.h"
#include "plugins/shapes/variables/fill_material_node.h"
#include "plugins/shapes/variables/growth_variable_node.h"
#include "plugins/shapes/variables/variable_from_distance.h"
#include "plugins/shapes/variables/variable_from_pixel.h"
#include "plugins/shapes/variables/variable_noise_node.h"

#include "studio/commands/create_panel_command.h"
#include "studio/plugins/command_factory.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/plugin_factory.h"

namespace krel::shapes {

// The header declares these ids extern, which gives them external linkage although they are const,
// so other files share the same objects. They may be initialised at load time, in no fixed order
// relative to objects in other source files. The command table copies one of them when it is first
// built, so it must not be requested from another file's static initialiser: its first row could
// then keep an empty id for the rest of the run.
const QByteArray SpreadsheetPanelId = QByteArrayLiteral("krel.panel.spreadsheet");
const QByteArray VirudiInfoOverlayId = QByteArrayLiteral("krel.layer.virudi_info");
// Three uses depend on this one value: the id of the first command row, the id given to the
// command that row makes, and the comparison in registerShapes that decides when the overlay is
// registered. Sharing the constant keeps them equal if the text changes.
const QByteArray CreateSpreadsheetPanelCommandId = QByteArrayLiteral("krel.plugin.command.create_spreadsheet_panel");

// The table is built on the first call and shared by later ones; the language runs that build once
// even when several threads arrive together. A row stores only the address of a record maker, so
// building the table makes no records and no nodes. The makers are plain function pointers and
// cannot carry captured values, which is why the category and the component mask are template
// arguments.
const std::vector<ShapesNodeRow>& shapesNodeRows()
{
    // Most kinds have a common record and are named by its template; the
    // others make their own.
    using C = NodeInformation::NodeCategoryIds;
    // In the shared templates the record takes its id from the kind's IdType, and shapesNodeInfos
    // does not read the row's id, so the two must be kept equal by hand. The id need not resemble
    // the class name: remove_path is made by DeletePathNode. As an example, the insert_point maker
    // yields a record with DataGraphic as input, the span, segment and path flags combined as
    // components, and the categories Virudi, then Edit. A graphicKindInfo row with no third
    // argument, such as subdivide, gets components 0.
    static const std::vector<ShapesNodeRow> rows {
        {"krel.plugin.node.null_virudi", &NullVirudi::info},
        {"krel.plugin.node.ellipse", &generatorKindInfo<EllipseNode>},
        {"krel.plugin.node.line", &generatorKindInfo<LineNode>},
        {"krel.plugin.node.create_point", &graphicKindInfo<CreatePointNode, C::Edit>},
        {"krel.plugin.node.set_active_point", &graphicKindInfo<SetActivePointNode, C::Edit, PointComponent>},
        {"krel.plugin.node.move_component", &graphicKindInfo<MoveComponentNode, C::Edit>},
        {"krel.plugin.node.move_control_point", &graphicKindInfo<MoveControlPointNode, C::Edit>},
        {"krel.plugin.node.remove_path", &graphicKindInfo<DeletePathNode, C::Edit, PathComponent>},
        {"krel.plugin.node.remove_graphic", &graphicKindInfo<RemoveGraphicNode, C::Edit, GraphicComponent>},
        {"krel.plugin.node.move_graphic", &graphicKindInfo<MoveGraphicNode, C::Edit, GraphicComponent>},
        {"krel.plugin.node.detach_span", &graphicKindInfo<DetachSpanNode, C::Edit>},
        {"krel.plugin.node.offset_component", &graphicKindInfo<OffsetComponentNode, C::Edit>},
        {"krel.plugin.node.move_along_normal", &graphicKindInfo<MoveAlongNormalsNode, C::Edit>},
        {"krel.plugin.node.start_span", &graphicKindInfo<StartSpanNode, C::Edit>},
        {"krel.plugin.node.draw_span", &graphicKindInfo<DrawSpanNode, C::Edit, PointComponent>},
        {"krel.plugin.node.join_span", &graphicKindInfo<JoinSpanNode, C::Edit, PointComponent>},
        {"krel.plugin.node.insert_point",
         &graphicKindInfo<InsertPointNode, C::Edit, SpanComponent | SegmentComponent | PathComponent>},
        {"krel.plugin.node.subdivide", &graphicKindInfo<SubdivideNode, C::Edit>},
        {"krel.plugin.node.mirror", &graphicKindInfo<VirudiMirrorNode, C::Modifier>},
        {"krel.plugin.node.align_points",
         &graphicKindInfo<AlignPointsNode, C::Deformer, PointComponent | SpanComponent | SegmentComponent | PathComponent>},
        {"krel.plugin.node.clone_component", &graphicKindInfo<CloneComponentNode, C::Edit>},
        {"krel.plugin.node.virudi_clone_along_path", &VirudiCloneAlongPath::info},
        {"krel.plugin.node.remove_point", &graphicKindInfo<RemovePointNode, C::Edit, PointComponent>},
        {"krel.plugin.node.remove_span", &graphicKindInfo<RemoveSpanNode, C::Edit, SpanComponent>},
        {"krel.plugin.node.remove_segment",
         &graphicKindInfo<RemoveSegmentNode, C::Edit, SegmentComponent | PathComponent>},
        {"krel.plugin.node.distribute_points",
         &graphicKindInfo<DistributePointsNode, C::Edit, PointComponent | SpanComponent | SegmentComponent | PathComponent>},
        {"krel.plugin.node.span_type", &graphicKindInfo<SpanTypeNode, C::Edit>},
        {"krel.plugin.node.detach_path", &graphicKindInfo<DetachPathNode, C::Edit, PathComponent>},
        {"krel.plugin.node.chamfer", &graphicKindInfo<ChamferNode, C::Modifier>},
        {"krel.plugin.node.fill_material", &graphicKindInfo<FillMaterialNode, C::Variable>},
        {"krel.plugin.node.fill_color", &graphicKindInfo<FillColorNode, C::Variable>},
        {"krel.plugin.node.weld_points", &graphicKindInfo<WeldPointsNode, C::Edit, PointComponent>},
        {"krel.plugin.node.trim_segment", &graphicKindInfo<TrimSegmentNode, C::Modifier>},
        {"krel.plugin.node.rectangle", &generatorKindInfo<RectangleNode>},
        {"krel.plugin.node.star", &generatorKindInfo<StarNode>},
        {"krel.plugin.node.gear", &generatorKindInfo<GearGeneratorNode>},
        {"krel.plugin.node.grid", &generatorKindInfo<GridNode>},
        {"krel.plugin.node.n_sided", &generatorKindInfo<NSidedNode>},
        {"krel.plugin.node.point_disk", &generatorKindInfo<PointDiskNode>},
        {"krel.plugin.node.point_grid", &generatorKindInfo<PointGridNode>},
        {"krel.plugin.node.extrude_component", &graphicKindInfo<VirudiExtrudeNode, C::Edit>},
        {"krel.plugin.node.arc", &generatorKindInfo<ArcGeneratorNode>},
        {"krel.plugin.node.spiral", &generatorKindInfo<SpiralGeneratorNode>},
        {"krel.plugin.node.spiral_modifier", &graphicKindInfo<SpiralModifierNode, C::Modifier, PointComponent>},
        {"krel.plugin.node.merge_virudi", &MergeVirudiNode::info},
        {"krel.plugin.node.graphic_boolean", &graphicKindInfo<BooleanVirudiNode, C::Modifier>},
        {"krel.plugin.node.virudi_self_intersector", &graphicKindInfo<SelfIntersectVirudiNode, C::Modifier>},
        {"krel.plugin.node.torus", &generatorKindInfo<TorusNode>},
        {"krel.plugin.node.bend", &graphicKindInfo<BendDeformer, C::Deformer>},
        {"krel.plugin.node.path_deformer", &graphicKindInfo<PathDeformer, C::Deformer>},
        {"krel.plugin.node.perspective_deform", &graphicKindInfo<PerspectiveVirudiDeformNode, C::Deformer>},
        {"krel.plugin.node.blend_virudi", &graphicKindInfo<BlendVirudiNode, C::Deformer>},
        {"krel.plugin.node.extract_component",
         &graphicKindInfo<ExtractComponentNode, C::Modifier, PointComponent | SpanComponent | SegmentComponent | PathComponent>},
        {"krel.plugin.node.virudi_clone", &graphicKindInfo<VirudiCloneNode, C::Modifier>},
        {"krel.plugin.node.virudi_clone_linear", &graphicKindInfo<VirudiCloneLinear, C::Modifier>},
        {"krel.plugin.node.virudi_clone_to_points", &VirudiCloneToPoints::info},
        {"krel.plugin.node.stroke_virudi", &graphicKindInfo<StrokeVirudiNode, C::Modifier>},
        {"krel.plugin.node.mask_angle", &maskKindInfo<MaskAngleNode>},
        {"krel.plugin.node.mask_contains", &maskKindInfo<MaskContainsNode>},
        {"krel.plugin.node.mask_index", &maskKindInfo<MaskIndexNode>},
        {"krel.plugin.node.mask_random", &maskKindInfo<MaskRandomNode>},
        {"krel.plugin.node.mask_grow_and_shrink", &maskKindInfo<MaskGrowAndShrinkNode>},
        {"krel.plugin.node.mask_convert", &maskKindInfo<ConvertMaskNode>},
        {"krel.plugin.node.create_variable", &variableKindInfo<CreateVariableNode>},
        {"krel.plugin.node.customize_stroke", &graphicKindInfo<CustomizeStrokeNode, C::Variable>},
        {"krel.plugin.node.growth_variable", &variableKindInfo<GrowthVariableNode>},
        {"krel.plugin.node.variable_from_distance", &variableKindInfo<VariableFromDistance>},
        {"krel.plugin.node.variable_from_pixel", &variableKindInfo<VariableFromPixel>},
        {"krel.plugin.node.variable_noise", &variableKindInfo<VariableNoiseNode>},
        {"krel.plugin.node.virudi_pen", &VirudiPenNode::info},
    };
    // The reference stays valid until static objects are destroyed at exit, so callers can iterate
    // without copying the table.
    return rows;
}

// Built once on first use, like the node table. One class may fill several rows: MoveTool supplies
// five, each through its own info function, because a row's maker takes no arguments and so cannot
// be told which variant is wanted.
const std::vector<ShapesToolRow>& shapesToolRows()
{
    // Most tools have the common record and are named by its template.
    using shape_tool_support::toolKindInfo;
    // The second template argument is a static member of the tool class, and its name differs
    // between classes: ToolId for the spiral, spiral modifier, chamfer, detach path and offset
    // tools, TypeName for the other rows that use the template. A new row has to name the member
    // its class really declares or it will not compile.
    static const std::vector<ShapesToolRow> rows {
        {"krel.plugin.tool.virudi_pen_tool", &VirudiPenTool::info},
        {"krel.plugin.tool.ellipse", &toolKindInfo<EllipseTool, EllipseTool::TypeName>},
        {"krel.plugin.tool.rectangle", &toolKindInfo<RectangleTool, RectangleTool::TypeName>},
        {"krel.plugin.tool.n_sided", &toolKindInfo<NSidedTool, NSidedTool::TypeName>},
        {"krel.plugin.tool.star", &toolKindInfo<StarTool, StarTool::TypeName>},
        {"krel.plugin.tool.arc", &toolKindInfo<ArcTool, ArcTool::TypeName>},
        {"krel.plugin.tool.torus", &toolKindInfo<TorusTool, TorusTool::TypeName>},
        {"krel.plugin.tool.spiral", &toolKindInfo<SpiralTool, SpiralTool::ToolId>},
        {"krel.plugin.tool.gear", &toolKindInfo<GearTool, GearTool::TypeName>},
        {"krel.plugin.tool.spiral_modifier", &toolKindInfo<SpiralModifierTool, SpiralModifierTool::ToolId>},
        {"krel.plugin.tool.line", &toolKindInfo<LineTool, LineTool::TypeName>},
        {"krel.plugin.tool.grid", &toolKindInfo<GridTool, GridTool::TypeName>},
        {"krel.plugin.tool.chamfer", &toolKindInfo<ChamferTool, ChamferTool::ToolId>},
        {"krel.plugin.tool.detach_path", &toolKindInfo<DetachPathTool, DetachPathTool::ToolId>},
        {"krel.plugin.tool.fill", &toolKindInfo<FillTool, FillTool::TypeName>},
        {"krel.plugin.tool.gradient", &toolKindInfo<GradientTool, GradientTool::TypeName>},
        {"krel.plugin.tool.pattern", &toolKindInfo<PatternTool, PatternTool::TypeName>},
        {"krel.plugin.tool.point_move", &MoveTool::pointMoveInfo},
        {"krel.plugin.tool.span_move", &MoveTool::spanMoveInfo},
        {"krel.plugin.tool.segment_move", &MoveTool::segmentMoveInfo},
        {"krel.plugin.tool.path_move", &MoveTool::pathMoveInfo},
        {"krel.plugin.tool.graphic_move", &MoveTool::graphicMoveInfo},
        {"krel.plugin.tool.draw", &DrawTool::info},
        {"krel.plugin.tool.offset", &toolKindInfo<OffsetTool, OffsetTool::ToolId>},
    };
    return rows;
}

namespace {

// A create-variable command of one variable type, as its menu entry runs it.
std::function<Command*(CommandContainer*)> createVariableFactory(const char* id, int type)
{
    // Copies the characters into a byte array that the lambda can own, so the factory does not
    // depend on how long the caller's pointer stays valid.
    const QByteArray commandId(id);
    // Both values are captured by copy because the factory outlives this call: it is stored in the
    // static command table and handed to the registry. The row for create_variable.vector, for
    // instance, holds its own id and the type 3.
    return [commandId, type](CommandContainer* container) -> Command* {
        // Every invocation makes a new command object, so commands made by the same factory share
        // no state through it. The id comes from the capture, which lets five ids use one command
        // class.
        auto* command = new CreateVariableCommand(container, commandId);
        // The variable type travels as a named argument set after construction, so the constructor
        // needs only the container and the id. For create_variable.color this passes "type" with
        // the value 4.
        command->setArguments({{QStringLiteral("type"), type}});
        // The factory keeps no pointer to the command; whoever invoked it receives the only one
        // returned.
        return command;
    };
}

} // namespace

// Built once on first use. Creating the table runs createVariableFactory five times, but that only
// prepares the factories; no command exists until one of them is invoked with a container.
const std::vector<ShapesCommandRow>& shapesCommandRows()
{
    // These rows hold std::function rather than a plain pointer because the create-variable
    // factories carry a captured id and type. Static member functions and commandFactory instances
    // fit the same field. Each create-variable id is written twice, once as the row's id and once
    // for the command itself, and both must be changed together.
    static const std::vector<ShapesCommandRow> rows {
        {CreateSpreadsheetPanelCommandId,
         [](CommandContainer* container) -> Command* {
             // The ids used here are namespace-scope constants, so the lambda needs no capture and
             // reads them when it runs.
             auto* command = new CreatePanelCommand(container, CreateSpreadsheetPanelCommandId);
             // Tells the general panel command which panel to open; the value is the same constant
             // under which registerShapes registers the panel's maker.
             command->setArguments({{QStringLiteral("panelId"), SpreadsheetPanelId}});
             return command;
         }},
        // CreateVariableCommand with {"type": 0..4}.
        {"krel.plugin.command.create_variable.double", createVariableFactory("krel.plugin.command.create_variable.double", 0)},
        {"krel.plugin.command.create_variable.integer", createVariableFactory("krel.plugin.command.create_variable.integer", 1)},
        {"krel.plugin.command.create_variable.point", createVariableFactory("krel.plugin.command.create_variable.point", 2)},
        {"krel.plugin.command.create_variable.vector", createVariableFactory("krel.plugin.command.create_variable.vector", 3)},
        {"krel.plugin.command.create_variable.color", createVariableFactory("krel.plugin.command.create_variable.color", 4)},
        // BooleanVirudiCommand's five picking factories.
        {"krel.plugin.command.graphic_boolean_subtract_a_minus_b", &BooleanVirudiCommand::createAMinusB},
        {"krel.plugin.command.graphic_boolean_subtract_b_minus_a", &BooleanVirudiCommand::createBMinusA},
        {"krel.plugin.command.graphic_boolean_union", &BooleanVirudiCommand::createUnion},
        {"krel.plugin.command.graphic_boolean_intersection", &BooleanVirudiCommand::createIntersection},
        {"krel.plugin.command.graphic_boolean_intersection_remove", &BooleanVirudiCommand::createIntersectRemove},
        {"krel.plugin.command.path_deform", &commandFactory<PathDeformCommand>},
        {"krel.plugin.command.graphic_merge", &commandFactory<MergeVirudiCommand>},
        {"krel.plugin.command.extract_to_layer", &commandFactory<ExtractComponentCommand>},
        {"krel.plugin.command.virudi_children_to_layers", &commandFactory<VirudiChildrenToLayersCommand>},
    };
    return rows;
}

// Calls the makers afresh on each request and returns the records by value, so a caller may change
// its list without touching the table or a later result.
QVector<NodeInformation> shapesNodeInfos()
{
    QVector<NodeInformation> infos;
    // A row without a maker has to be skipped, since calling through a null function pointer is
    // undefined. The rows around it keep their relative order, so the list may be shorter than the
    // table and its indexes need not match row indexes.
    for (const ShapesNodeRow& row : shapesNodeRows())
        if (row.info)
            infos.append(row.info());
    return infos;
}

// The registry is tested at each use instead of once at the top, because a null registry must
// suppress only the panel, the commands and the overlay. The node and tool records depend on the
// plug-in object alone and are still sent.
void registerShapes(IPlugin& plugin, PluginFactory* registry)
{
    // The spreadsheet panel, then its command (the first command row), then
    // the info overlay, then the other commands.
    if (registry)
        registry->registerPluginPanel(SpreadsheetPanelId,
                                      [] { return static_cast<Panel*>(new SpreadsheetPanel()); });
    // If nothing has asked for the command table before, it is built here.
    const std::vector<ShapesCommandRow>& commands = shapesCommandRows();
    // One loop handles both the commands and the overlay, so that the overlay lands between the
    // first command and the second. With the present table, the first pass registers the panel
    // command and then the overlay, and the other fourteen passes register one command each.
    for (const ShapesCommandRow& row : commands) {
        // An empty std::function throws when it is invoked, so a row without a factory is left out
        // rather than registered under an id that cannot produce a command. Here the row's own id
        // is what gets registered, unlike in the node and tool loops.
        if (row.factory && registry)
            registry->registerPluginCommand(row.id, row.factory);
        // The overlay is tied to the row's id, not to its position or its factory. Moving that row
        // moves the overlay with it, removing the row drops the overlay, and a second row with the
        // same id would register it twice. It is registered even if the row's factory is empty.
        if (row.id == CreateSpreadsheetPanelCommandId && registry)
            registry->registerPluginOverlay(VirudiInfoOverlayId, &VirudiInfoOverlay::createLayer);
    }
    // The list is a temporary, which the range-based for keeps alive until the loop ends. Rows
    // without a maker have already been dropped, so no test is needed here.
    for (const NodeInformation& info : shapesNodeInfos())
        plugin.registerNode(info);
    // Tool makers are called directly, with no list in between, so the null test is made here. As
    // with nodes, only the record is sent and the row's id is not consulted.
    for (const ShapesToolRow& row : shapesToolRows())
        if (row.info)
            plugin.registerTool(row.info());
}

} // namespace krel::shapes
