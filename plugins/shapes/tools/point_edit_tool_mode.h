#pragma once
// The edit mode for points. It carries what moving points needs: the base
// mode's nudge, and the move and clone gestures on a press of a selected
// point while editing, with the selection-layer features that follow the
// tool's edit mode. Drawing, handles and the point menu build on it.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/base_edit_tool_mode.h"

namespace krel {

class PointEditToolMode : public BaseEditToolMode
{
    Q_OBJECT
public:
    // Selection-layer features while editing (edit mode 0) and otherwise.
    static constexpr unsigned int EditingFeatures = 2146627;
    static constexpr unsigned int DrawingFeatures = 2146757;

    explicit PointEditToolMode(BaseEditTool* tool);

    int mousePressEvent(const ToolContext& context) override;
    void modeChanged() override;
};

} // namespace krel
