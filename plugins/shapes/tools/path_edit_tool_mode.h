#pragma once
// The edit mode for paths: selects them through the selection layer,
// moves or clones the selection with the base mode's gestures, removes it
// with a remove node and subdivides it.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/component_edit_tool_mode.h"

class QMenu;

namespace krel::shapes {

class PathEditToolMode : public ComponentEditToolMode
{
    Q_OBJECT
public:
    static constexpr int HitKind = 7;
    static constexpr unsigned int SelectionFeatures = 2361426;

    explicit PathEditToolMode(BaseEditTool* tool);

    // The menu a right click on a graphic opens; the caller owns it.
    QMenu* createContextMenu() override;

public slots:
    void detachSlot();
};

} // namespace krel::shapes
