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
#include "plugins/shapes/tools/move_tool.h"
#include "plugins/shapes/tools/n_sided_tool.h"
#include "plugins/shapes/tools/offset_tool.h"
#include "plugins/shapes/tools/pattern_tool.h"
#include "plugins/shapes/tools/rectangle_tool.h"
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

const QByteArray SpreadsheetPanelId = QByteArrayLiteral("krel.panel.spreadsheet");
const QByteArray VirudiInfoOverlayId = QByteArrayLiteral("krel.layer.virudi_info");
const QByteArray CreateSpreadsheetPanelCommandId = QByteArrayLiteral("krel.plugin.command.create_spreadsheet_panel");

const std::vector<ShapesNodeRow>& shapesNodeRows()
{
    static const std::vector<ShapesNodeRow> rows {
        {"krel.plugin.node.null_virudi", &NullVirudi::info},
        {"krel.plugin.node.ellipse", &EllipseNode::info},
        {"krel.plugin.node.line", &LineNode::info},
        {"krel.plugin.node.create_point", &CreatePointNode::info},
        {"krel.plugin.node.set_active_point", &SetActivePointNode::info},
        {"krel.plugin.node.move_component", &MoveComponentNode::info},
        {"krel.plugin.node.move_control_point", &MoveControlPointNode::info},
        {"krel.plugin.node.remove_path", &DeletePathNode::info},
        {"krel.plugin.node.remove_graphic", &RemoveGraphicNode::info},
        {"krel.plugin.node.move_graphic", &MoveGraphicNode::info},
        {"krel.plugin.node.detach_span", &DetachSpanNode::info},
        {"krel.plugin.node.offset_component", &OffsetComponentNode::info},
        {"krel.plugin.node.move_along_normal", &MoveAlongNormalsNode::info},
        {"krel.plugin.node.start_span", &StartSpanNode::info},
        {"krel.plugin.node.draw_span", &DrawSpanNode::info},
        {"krel.plugin.node.join_span", &JoinSpanNode::info},
        {"krel.plugin.node.insert_point", &InsertPointNode::info},
        {"krel.plugin.node.subdivide", &SubdivideNode::info},
        {"krel.plugin.node.mirror", &VirudiMirrorNode::info},
        {"krel.plugin.node.align_points", &AlignPointsNode::info},
        {"krel.plugin.node.clone_component", &CloneComponentNode::info},
        {"krel.plugin.node.virudi_clone_along_path", &VirudiCloneAlongPath::info},
        {"krel.plugin.node.remove_point", &RemovePointNode::info},
        {"krel.plugin.node.remove_span", &RemoveSpanNode::info},
        {"krel.plugin.node.remove_segment", &RemoveSegmentNode::info},
        {"krel.plugin.node.distribute_points", &DistributePointsNode::info},
        {"krel.plugin.node.span_type", &SpanTypeNode::info},
        {"krel.plugin.node.detach_path", &DetachPathNode::info},
        {"krel.plugin.node.chamfer", &ChamferNode::info},
        {"krel.plugin.node.fill_material", &FillMaterialNode::info},
        {"krel.plugin.node.fill_color", &FillColorNode::info},
        {"krel.plugin.node.weld_points", &WeldPointsNode::info},
        {"krel.plugin.node.trim_segment", &TrimSegmentNode::info},
        {"krel.plugin.node.rectangle", &RectangleNode::info},
        {"krel.plugin.node.star", &StarNode::info},
        {"krel.plugin.node.gear", &GearGeneratorNode::info},
        {"krel.plugin.node.grid", &GridNode::info},
        {"krel.plugin.node.n_sided", &NSidedNode::info},
        {"krel.plugin.node.point_disk", &PointDiskNode::info},
        {"krel.plugin.node.point_grid", &PointGridNode::info},
        {"krel.plugin.node.extrude_component", &VirudiExtrudeNode::info},
        {"krel.plugin.node.arc", &ArcGeneratorNode::info},
        {"krel.plugin.node.spiral", &SpiralGeneratorNode::info},
        {"krel.plugin.node.spiral_modifier", &SpiralModifierNode::info},
        {"krel.plugin.node.merge_virudi", &MergeVirudiNode::info},
        {"krel.plugin.node.graphic_boolean", &BooleanVirudiNode::info},
        {"krel.plugin.node.virudi_self_intersector", &SelfIntersectVirudiNode::info},
        {"krel.plugin.node.torus", &TorusNode::info},
        {"krel.plugin.node.bend", &BendDeformer::info},
        {"krel.plugin.node.path_deformer", &PathDeformer::info},
        {"krel.plugin.node.perspective_deform", &PerspectiveVirudiDeformNode::info},
        {"krel.plugin.node.blend_virudi", &BlendVirudiNode::info},
        {"krel.plugin.node.extract_component", &ExtractComponentNode::info},
        {"krel.plugin.node.virudi_clone", &VirudiCloneNode::info},
        {"krel.plugin.node.virudi_clone_linear", &VirudiCloneLinear::info},
        {"krel.plugin.node.virudi_clone_to_points", &VirudiCloneToPoints::info},
        {"krel.plugin.node.stroke_virudi", &StrokeVirudiNode::info},
        {"krel.plugin.node.mask_angle", &MaskAngleNode::info},
        {"krel.plugin.node.mask_contains", &MaskContainsNode::info},
        {"krel.plugin.node.mask_index", &MaskIndexNode::info},
        {"krel.plugin.node.mask_random", &MaskRandomNode::info},
        {"krel.plugin.node.mask_grow_and_shrink", &MaskGrowAndShrinkNode::info},
        {"krel.plugin.node.mask_convert", &ConvertMaskNode::info},
        {"krel.plugin.node.create_variable", &CreateVariableNode::info},
        {"krel.plugin.node.customize_stroke", &CustomizeStrokeNode::info},
        {"krel.plugin.node.growth_variable", &GrowthVariableNode::info},
        {"krel.plugin.node.variable_from_distance", &VariableFromDistance::info},
        {"krel.plugin.node.variable_from_pixel", &VariableFromPixel::info},
        {"krel.plugin.node.variable_noise", &VariableNoiseNode::info},
        {"krel.plugin.node.virudi_pen", &VirudiPenNode::info},
    };
    return rows;
}

const std::vector<ShapesToolRow>& shapesToolRows()
{
    static const std::vector<ShapesToolRow> rows {
        {"krel.plugin.tool.virudi_pen_tool", &VirudiPenTool::info},
        {"krel.plugin.tool.ellipse", &EllipseTool::info},
        {"krel.plugin.tool.rectangle", &RectangleTool::info},
        {"krel.plugin.tool.n_sided", &NSidedTool::info},
        {"krel.plugin.tool.star", &StarTool::info},
        {"krel.plugin.tool.arc", &ArcTool::info},
        {"krel.plugin.tool.torus", &TorusTool::info},
        {"krel.plugin.tool.spiral", &SpiralTool::info},
        {"krel.plugin.tool.gear", &GearTool::info},
        {"krel.plugin.tool.spiral_modifier", &SpiralModifierTool::info},
        {"krel.plugin.tool.line", &LineTool::info},
        {"krel.plugin.tool.grid", &GridTool::info},
        {"krel.plugin.tool.chamfer", &ChamferTool::info},
        {"krel.plugin.tool.detach_path", &DetachPathTool::info},
        {"krel.plugin.tool.fill", &FillTool::info},
        {"krel.plugin.tool.gradient", &GradientTool::info},
        {"krel.plugin.tool.pattern", &PatternTool::info},
        {"krel.plugin.tool.point_move", &MoveTool::pointMoveInfo},
        {"krel.plugin.tool.span_move", &MoveTool::spanMoveInfo},
        {"krel.plugin.tool.segment_move", &MoveTool::segmentMoveInfo},
        {"krel.plugin.tool.path_move", &MoveTool::pathMoveInfo},
        {"krel.plugin.tool.graphic_move", &MoveTool::graphicMoveInfo},
        {"krel.plugin.tool.draw", &DrawTool::info},
        {"krel.plugin.tool.offset", &OffsetTool::info},
    };
    return rows;
}

namespace {

// A create-variable command of one variable type, as its menu entry runs it.
std::function<Command*(CommandContainer*)> createVariableFactory(const char* id, int type)
{
    const QByteArray commandId(id);
    return [commandId, type](CommandContainer* container) -> Command* {
        auto* command = new CreateVariableCommand(container, commandId);
        command->setArguments({{QStringLiteral("type"), type}});
        return command;
    };
}

} // namespace

const std::vector<ShapesCommandRow>& shapesCommandRows()
{
    static const std::vector<ShapesCommandRow> rows {
        {CreateSpreadsheetPanelCommandId,
         [](CommandContainer* container) -> Command* {
             auto* command = new CreatePanelCommand(container, CreateSpreadsheetPanelCommandId);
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

QVector<NodeInformation> shapesNodeInfos()
{
    QVector<NodeInformation> infos;
    for (const ShapesNodeRow& row : shapesNodeRows())
        if (row.info)
            infos.append(row.info());
    return infos;
}

void registerShapes(IPlugin& plugin, PluginFactory* registry)
{
    // The spreadsheet panel, then its command (the first command row), then
    // the info overlay, then the other commands.
    if (registry)
        registry->registerPluginPanel(SpreadsheetPanelId,
                                      [] { return static_cast<Panel*>(new SpreadsheetPanel()); });
    const std::vector<ShapesCommandRow>& commands = shapesCommandRows();
    for (const ShapesCommandRow& row : commands) {
        if (row.factory && registry)
            registry->registerPluginCommand(row.id, row.factory);
        if (row.id == CreateSpreadsheetPanelCommandId && registry)
            registry->registerPluginOverlay(VirudiInfoOverlayId, &VirudiInfoOverlay::createLayer);
    }
    for (const NodeInformation& info : shapesNodeInfos())
        plugin.registerNode(info);
    for (const ShapesToolRow& row : shapesToolRows())
        if (row.info)
            plugin.registerTool(row.info());
}

} // namespace krel::shapes
