#pragma once
// The flat record a tool receives with each pointer or key event: absolute,
// snapped and relative positions, tablet data, modifiers and the selection
// hit, gathered by the tool layer from a viewport mouse event and the
// points it remembers from earlier events. Copied freely.
//
// Threading: GUI thread only.

#include "studio/tools/viewport_mouse_event.h"

#include "kernel/geometry/primitives.h"

#include <Qt>

namespace krel {

class Project;
class Tool;
class ViewportController;

struct ToolContext
{
    Tool* tool = nullptr;
    ViewportController* viewport = nullptr;
    Project* project = nullptr;
    // The key being delivered; 0 for contexts built from mouse events.
    int key = 0;
    point_d position;
    point_d localPosition;
    point_d scenePosition;
    point_d sceneDelta;
    point_d sceneDeltaFromPress;
    point_d viewDelta;
    point_d viewDeltaFromPress;
    point_d pressViewPosition;
    point_d pressScenePosition;
    point_i viewPosition = point_i(0, 0);
    double rotation = 0.0;
    point_d tilt;
    double pressure = 0.0;
    qint32 clickCount = 0;
    int selectionType = 0;
    ViewportMouseEvent::SceneInfo info;
    bool madeSelection = false;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    Qt::MouseButtons buttons = Qt::NoButton;
};

} // namespace krel
