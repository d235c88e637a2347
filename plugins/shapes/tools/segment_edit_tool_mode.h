#pragma once
// The edit mode for segments: selects them through the selection layer,
// moves or clones the selection with the base mode's gestures, removes it
// with a remove node and subdivides it.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/base_edit_tool_mode.h"

class QMenu;

namespace krel::shapes {

class SegmentEditToolMode : public BaseEditToolMode
{
    Q_OBJECT
public:
    static constexpr int HitKind = 6;
    static constexpr unsigned int SelectionFeatures = 2229322;

    explicit SegmentEditToolMode(BaseEditTool* tool);

    bool keyDown(const ToolContext& context) override;
    bool keyUp(const ToolContext& context) override;
    int mousePressEvent(const ToolContext& context) override;
    int hoverMove(const ToolContext& context) override;
    void modeChanged() override;
};

} // namespace krel::shapes
