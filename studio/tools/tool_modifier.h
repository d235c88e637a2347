#pragma once
// One small gesture of a graphic edit tool (move a point, insert a point,
// draw a span): the tool passes every mouse, key and snap request to its
// modifiers in the order they were added. A release that answers 1 keeps
// the modifier for the next click; any other answer ends it (committed,
// then deleted by the tool).
//
// Threading: GUI thread only.

#include "studio/evaluation/snap_source.h"
#include "studio/tools/tool_context.h"

#include "kernel/geometry/primitives.h"

#include <QVector>

namespace krel {

class ViewportController;

class ToolModifier
{
public:
    virtual ~ToolModifier();

    virtual int mousePressEvent(const ToolContext& context);
    virtual void mouseMoveEvent(const ToolContext& context);
    // 1 asks to stay for the next click.
    virtual int mouseReleaseEvent(const ToolContext& context);
    virtual void keyPressEvent(const ToolContext& context);
    virtual void keyReleaseEvent(const ToolContext& context);
    virtual void snap(const point_d& point, QVector<SnapResult>& results, ViewportController* controller);
    // Makes the modification final.
    virtual void commitModifier();
};

} // namespace krel
