#pragma once
// The edit mode for spans: selects them through the selection layer,
// moves or clones the selection with the base mode's gestures, removes it
// with a remove node and subdivides it; its context menu converts points.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/component_edit_tool_mode.h"

namespace krel::shapes {

class SpanEditToolMode : public ComponentEditToolMode
{
    Q_OBJECT
public:
    explicit SpanEditToolMode(BaseEditTool* tool);
};

} // namespace krel::shapes
