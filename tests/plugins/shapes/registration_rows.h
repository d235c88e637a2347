/*
 * Supplies the expected half of the registration tests as plain data, while the plug-in's own
 * tables supply the actual half. Two inline functions each build a fresh vector of aggregates, and
 * the tests walk it by index beside the plug-in's rows, so a row's position is checked as strictly
 * as its contents. Nothing is included from the plug-in itself, only the category ids and Qt
 * containers, so a mistake in its tables cannot leak into the expectation. The functions hold no
 * shared state and need no call order.
 */
#pragma once
// The vector plug-in's registration contract, written out once for the
// kinds' tests and the loading tests: every node row and tool row in
// registration order. A row is marked built once its class exists; a later
// kind flips its row here as it fills its row of the plug-in's table.

#include "studio/plugins/node_information.h"

#include <QByteArray>
#include <QVector>

namespace krel::test {

// One expected node record. Rows are filled by position, so the order of the fields is part of the
// format: the three neighbouring ints, or the two bools, could be swapped without a compile error
// and would only show up as failed expectations.
struct ShapesRow
{
    // Compared by content after conversion to QByteArray, so the spelling must match the plug-in's
    // id byte for byte. The rows below use string literals, which outlive the returned vector, so
    // holding a bare pointer is fine.
    const char* id;
    // Order matters, because the record's list is compared whole and the entry at index 1 is the
    // one the table test counts by. The pen node has an empty list and the null node a single
    // entry, so neither has an entry there.
    QVector<QByteArray> categories;
    // 0 on the generators, the null node and the pen node, 2 on the rest. There is no matching
    // output field because the record test expects output type 2 for every built row.
    int inputType;
    // Matched for equality with the record's components value, not tested bit by bit, so a row
    // must give the complete number.
    int components;
    // Checked against the record's attributes field, again as a whole value.
    int menuFlags;
    const char* commandId; // a picking command's own id, or empty
    // States whether the record must carry a command factory. It is separate from commandId:
    // merge_virudi has a factory and an empty id, while the two clone rows that pick have both.
    bool picking;
    // Must agree with whether the plug-in's row has a non-null info pointer. A row marked false
    // would still count towards the table's size and order, but the record test would skip it.
    bool built;
};

// The expected tool row carries only what the tool test compares: the id at its position and
// whether an info pointer is present.
struct ShapesToolRowSpec
{
    const char* id;
    bool built;
};

// Returns the list by value, so a caller may keep or change its copy without touching another
// test. Inserting, removing or moving a row shifts the index of those after it, so the plug-in's
// table, the expected total of 70 and the per-category tallies have to change in step.
inline QVector<ShapesRow> shapesRowsSpec()
{
    using C = NodeInformation::NodeCategoryIds;
    // Reading one row through: virudi_clone_to_points has categories Virudi then Modifier, input
    // type 2, components 0, menu flags 1, its own command id, a command factory and a built class.
    // Ellipse differs with Generator as its second category, input type 0, an empty command id and
    // no command factory.
    return {
        {"krel.plugin.node.null_virudi", {C::Virudi}, 0, 0, 1, "", false, true},
        {"krel.plugin.node.ellipse", {C::Virudi, C::Generator}, 0, 0, 1, "", false, true},
        {"krel.plugin.node.line", {C::Virudi, C::Generator}, 0, 0, 1, "", false, true},
        {"krel.plugin.node.create_point", {C::Virudi, C::Edit}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.set_active_point", {C::Virudi, C::Edit}, 2, 1, 1, "", false, true},
        {"krel.plugin.node.move_component", {C::Virudi, C::Edit}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.move_control_point", {C::Virudi, C::Edit}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.remove_path", {C::Virudi, C::Edit}, 2, 8, 1, "", false, true},
        {"krel.plugin.node.remove_graphic", {C::Virudi, C::Edit}, 2, 16, 1, "", false, true},
        {"krel.plugin.node.move_graphic", {C::Virudi, C::Edit}, 2, 16, 1, "", false, true},
        {"krel.plugin.node.detach_span", {C::Virudi, C::Edit}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.offset_component", {C::Virudi, C::Edit}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.move_along_normal", {C::Virudi, C::Edit}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.start_span", {C::Virudi, C::Edit}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.draw_span", {C::Virudi, C::Edit}, 2, 1, 1, "", false, true},
        {"krel.plugin.node.join_span", {C::Virudi, C::Edit}, 2, 1, 1, "", false, true},
        {"krel.plugin.node.insert_point", {C::Virudi, C::Edit}, 2, 14, 1, "", false, true},
        {"krel.plugin.node.subdivide", {C::Virudi, C::Edit}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.mirror", {C::Virudi, C::Modifier}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.align_points", {C::Virudi, C::Deformer}, 2, 15, 1, "", false, true},
        {"krel.plugin.node.clone_component", {C::Virudi, C::Edit}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.virudi_clone_along_path", {C::Virudi, C::Modifier}, 2, 0, 1, "krel.plugin.command.virudi_clone_along_path", true, true},
        {"krel.plugin.node.remove_point", {C::Virudi, C::Edit}, 2, 1, 1, "", false, true},
        {"krel.plugin.node.remove_span", {C::Virudi, C::Edit}, 2, 2, 1, "", false, true},
        {"krel.plugin.node.remove_segment", {C::Virudi, C::Edit}, 2, 12, 1, "", false, true},
        {"krel.plugin.node.distribute_points", {C::Virudi, C::Edit}, 2, 15, 1, "", false, true},
        {"krel.plugin.node.span_type", {C::Virudi, C::Edit}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.detach_path", {C::Virudi, C::Edit}, 2, 8, 1, "", false, true},
        {"krel.plugin.node.chamfer", {C::Virudi, C::Modifier}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.fill_material", {C::Virudi, C::Variable}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.fill_color", {C::Virudi, C::Variable}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.weld_points", {C::Virudi, C::Edit}, 2, 1, 1, "", false, true},
        {"krel.plugin.node.trim_segment", {C::Virudi, C::Modifier}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.rectangle", {C::Virudi, C::Generator}, 0, 0, 1, "", false, true},
        {"krel.plugin.node.star", {C::Virudi, C::Generator}, 0, 0, 1, "", false, true},
        {"krel.plugin.node.gear", {C::Virudi, C::Generator}, 0, 0, 1, "", false, true},
        {"krel.plugin.node.grid", {C::Virudi, C::Generator}, 0, 0, 1, "", false, true},
        {"krel.plugin.node.n_sided", {C::Virudi, C::Generator}, 0, 0, 1, "", false, true},
        {"krel.plugin.node.point_disk", {C::Virudi, C::Generator}, 0, 0, 1, "", false, true},
        {"krel.plugin.node.point_grid", {C::Virudi, C::Generator}, 0, 0, 1, "", false, true},
        {"krel.plugin.node.extrude_component", {C::Virudi, C::Edit}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.arc", {C::Virudi, C::Generator}, 0, 0, 1, "", false, true},
        {"krel.plugin.node.spiral", {C::Virudi, C::Generator}, 0, 0, 1, "", false, true},
        {"krel.plugin.node.spiral_modifier", {C::Virudi, C::Modifier}, 2, 1, 1, "", false, true},
        {"krel.plugin.node.merge_virudi", {C::Virudi, C::Modifier}, 2, 0, 1, "", true, true},
        {"krel.plugin.node.graphic_boolean", {C::Virudi, C::Modifier}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.virudi_self_intersector", {C::Virudi, C::Modifier}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.torus", {C::Virudi, C::Generator}, 0, 0, 1, "", false, true},
        {"krel.plugin.node.bend", {C::Virudi, C::Deformer}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.path_deformer", {C::Virudi, C::Deformer}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.perspective_deform", {C::Virudi, C::Deformer}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.blend_virudi", {C::Virudi, C::Deformer}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.extract_component", {C::Virudi, C::Modifier}, 2, 15, 1, "", false, true},
        {"krel.plugin.node.virudi_clone", {C::Virudi, C::Modifier}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.virudi_clone_linear", {C::Virudi, C::Modifier}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.virudi_clone_to_points", {C::Virudi, C::Modifier}, 2, 0, 1, "krel.plugin.command.virudi_clone_to_points", true, true},
        {"krel.plugin.node.stroke_virudi", {C::Virudi, C::Modifier}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.mask_angle", {C::Virudi, C::Mask}, 2, 0, 0x21, "", false, true},
        {"krel.plugin.node.mask_contains", {C::Virudi, C::Mask}, 2, 0, 0x21, "", false, true},
        {"krel.plugin.node.mask_index", {C::Virudi, C::Mask}, 2, 0, 0x21, "", false, true},
        {"krel.plugin.node.mask_random", {C::Virudi, C::Mask}, 2, 0, 0x21, "", false, true},
        {"krel.plugin.node.mask_grow_and_shrink", {C::Virudi, C::Mask}, 2, 0, 0x21, "", false, true},
        {"krel.plugin.node.mask_convert", {C::Virudi, C::Mask}, 2, 0, 0x21, "", false, true},
        {"krel.plugin.node.create_variable", {C::Virudi, C::Variable}, 2, 0, 0x11, "", false, true},
        {"krel.plugin.node.customize_stroke", {C::Virudi, C::Variable}, 2, 0, 1, "", false, true},
        {"krel.plugin.node.growth_variable", {C::Virudi, C::Variable}, 2, 0, 0x11, "", false, true},
        {"krel.plugin.node.variable_from_distance", {C::Virudi, C::Variable}, 2, 0, 0x11, "", false, true},
        {"krel.plugin.node.variable_from_pixel", {C::Virudi, C::Variable}, 2, 0, 0x11, "", false, true},
        {"krel.plugin.node.variable_noise", {C::Virudi, C::Variable}, 2, 0, 0x11, "", false, true},
        {"krel.plugin.node.virudi_pen", {}, 0, 0, 0, "", false, true},
    };
}

// Tool ids form a separate list from the node ids, in an order of their own: rectangle is third
// here but comes much later among the nodes. The tool test expects exactly 24 entries, so a new
// tool changes that count as well.
inline QVector<ShapesToolRowSpec> shapesToolRowsSpec()
{
    return {
        {"krel.plugin.tool.virudi_pen_tool", true},
        {"krel.plugin.tool.ellipse", true},
        {"krel.plugin.tool.rectangle", true},
        {"krel.plugin.tool.n_sided", true},
        {"krel.plugin.tool.star", true},
        {"krel.plugin.tool.arc", true},
        {"krel.plugin.tool.torus", true},
        {"krel.plugin.tool.spiral", true},
        {"krel.plugin.tool.gear", true},
        {"krel.plugin.tool.spiral_modifier", true},
        {"krel.plugin.tool.line", true},
        {"krel.plugin.tool.grid", true},
        {"krel.plugin.tool.chamfer", true},
        {"krel.plugin.tool.detach_path", true},
        {"krel.plugin.tool.fill", true},
        {"krel.plugin.tool.gradient", true},
        {"krel.plugin.tool.pattern", true},
        {"krel.plugin.tool.point_move", true},
        {"krel.plugin.tool.span_move", true},
        {"krel.plugin.tool.segment_move", true},
        {"krel.plugin.tool.path_move", true},
        {"krel.plugin.tool.graphic_move", true},
        {"krel.plugin.tool.draw", true},
        {"krel.plugin.tool.offset", true},
    };
}

} // namespace krel::test
