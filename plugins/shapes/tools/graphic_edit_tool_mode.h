#pragma once
// The edit mode for graphics: selects them through the selection layer,
// moves the selected graphics with a move-graphic node from the first
// mouse move after a press, removes them with a remove node; its context
// menu converts points.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/component_edit_tool_mode.h"

namespace krel::shapes {

class GraphicEditToolMode : public ComponentEditToolMode
{
    Q_OBJECT
public:
    explicit GraphicEditToolMode(BaseEditTool* tool);

    int mousePressEvent(const ToolContext& context) override;
    int mouseMoveEvent(const ToolContext& context) override;
    // Also drops a pending move: a press released where it began moves
    // nothing later.
    int mouseReleaseEvent(const ToolContext& context) override;
    // The move-graphic walk without the pending test.
    void handleMoveGraphics();
    bool movePending() const { return m_movePending; }

private:
    bool m_movePending = false;
};

} // namespace krel::shapes
