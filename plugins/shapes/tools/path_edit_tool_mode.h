#pragma once
// The edit mode for paths: selects them through the selection layer,
// moves or clones the selection with the base mode's gestures, removes it
// with a remove node and subdivides it; its context menu detaches paths.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/component_edit_tool_mode.h"

namespace krel::shapes {

class PathEditToolMode : public ComponentEditToolMode
{
    Q_OBJECT
public:
    explicit PathEditToolMode(BaseEditTool* tool);
};

} // namespace krel::shapes
