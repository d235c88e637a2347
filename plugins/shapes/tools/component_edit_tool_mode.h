#pragma once
// The base of the edit modes for spans, segments, paths and graphics, which
// all pick their components through the selection layer: it applies the
// mode's selection features, shows the hover cursor of its hit kind, puts
// the cursor back when Control is let go, and lets a press open the mode's
// context menu or arm a gesture on the selection.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/base_edit_tool_mode.h"

class QMenu;

namespace krel::shapes {

class ComponentEditToolMode : public BaseEditToolMode
{
    Q_OBJECT
public:
    bool keyUp(const ToolContext& context) override;
    // A right click on a graphic opens the context menu where the mode has
    // one; any other press arms a gesture on the selection.
    int mousePressEvent(const ToolContext& context) override;
    int hoverMove(const ToolContext& context) override;
    void modeChanged() override;
    // The menu a right click on a graphic opens, null where the mode has
    // none; the caller owns it.
    virtual QMenu* createContextMenu();

protected:
    ComponentEditToolMode(BaseEditTool* tool, Component component, int hitKind, unsigned int selectionFeatures);

private:
    int m_hitKind;
    unsigned int m_selectionFeatures;
};

} // namespace krel::shapes
