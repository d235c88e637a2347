/*
 * Span editing adds no behaviour of its own beyond what it hands the base mode: removal through
 * RemoveSpanNode, and a menu entry that calls changeSpanType.
 */
#include "plugins/shapes/tools/span_edit_tool_mode.h"

#include "plugins/shapes/edits/remove_span_node.h"
#include "plugins/shapes/tools/base_edit_tool.h"

namespace krel::shapes {

SpanEditToolMode::SpanEditToolMode(BaseEditTool* tool)
    : ComponentEditToolMode(tool, SpanComponent,
                            {RemoveSpanNode::IdType, SpanComponent, true, ControlKey::AddCursor},
                            {QStringLiteral("Convert Points"), [this] { changeSpanType(); }})
{
}

} // namespace krel::shapes
