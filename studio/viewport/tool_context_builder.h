#pragma once
// Builds the context a tool receives from a viewport mouse event, keeping
// the press and last points between events. The tool layer owns one.
//
// Threading: GUI thread only.

#include "studio/tools/tool_context.h"

#include "kernel/geometry/primitives.h"

namespace krel {

class Tool;
class ViewportLayer;

class ToolContextBuilder
{
public:
    // The layer whose viewport and scene transform the contexts use.
    explicit ToolContextBuilder(ViewportLayer* toolLayer = nullptr);

    void setToolLayer(ViewportLayer* toolLayer);

    // `snap`: take the scene position through the viewport's snapping;
    // `press`: the event starts a gesture.
    ToolContext build(const ViewportMouseEvent& event, bool snap, bool press, Tool* tool, int clickCount);

    point_d pressViewPoint() const { return m_pressView; }
    point_d pressScenePoint() const { return m_pressScene; }
    point_d lastViewPoint() const { return m_lastView; }
    point_d lastScenePoint() const { return m_lastScene; }

private:
    ViewportLayer* m_toolLayer = nullptr;
    point_d m_pressView;
    point_d m_pressScene;
    point_d m_lastView;
    point_d m_lastScene;
};

} // namespace krel
