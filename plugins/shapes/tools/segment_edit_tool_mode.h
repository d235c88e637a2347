#pragma once
// The edit mode for segments: selects them through the selection layer,
// moves or clones the selection with the base mode's gestures, removes it
// with a remove node and subdivides it.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/component_edit_tool_mode.h"

namespace krel::shapes {

class SegmentEditToolMode : public ComponentEditToolMode
{
    Q_OBJECT
public:
    explicit SegmentEditToolMode(BaseEditTool* tool);
};

} // namespace krel::shapes
