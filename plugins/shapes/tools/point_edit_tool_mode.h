#pragma once
// The edit mode for points, the mode of the draw tool and the point move
// tool. Editing, it selects, moves, clones, deletes and dissolves points;
// drawing, it draws lines, curves or loose points by appending drawing
// nodes to the selected vector layer, joins spans to existing points,
// inserts points into spans, drags Bezier handles and sets the point a
// drawing continues from. Every gesture is a node appended to a layer's
// graph, usually with a tool modifier that follows the rest of the drag;
// the drawing state lives in the graph (the graphic's active point), never
// here. While the mode exists every viewport shows a handle overlay, whose
// handle presses come back here as handle drags.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/base_edit_tool_mode.h"

#include "plugins/shapes/edits/remove_point_node.h"

#include <functional>
#include <vector>

class QMenu;

namespace krel::shapes {

class PointEditToolMode : public BaseEditToolMode
{
    Q_OBJECT
public:
    // Selection-layer features while editing (edit mode 0) and otherwise.
    static constexpr unsigned int EditingFeatures = 2146627;
    static constexpr unsigned int DrawingFeatures = 2146757;

    explicit PointEditToolMode(BaseEditTool* tool);
    ~PointEditToolMode() override;

    bool keyDown(const ToolContext& context) override;
    bool keyUp(const ToolContext& context) override;
    int mousePressEvent(const ToolContext& context) override;
    int mouseDoubleClickEvent(const ToolContext& context) override;
    int hoverMove(const ToolContext& context) override;
    void modeChanged() override;
    void selectionChanged() override;
    ViewportLayer* createGizmoLayer() override;
    void snap(const point_d& point, QVector<SnapResult>& results, ViewportController* controller) override;

    // Appends a remove-point node with the mode to every layer with a point
    // selection; the text names the action.
    void removePoint(RemovePointNode::RemoveModes mode, const QString& text);
    void setActiveFromSelection();
    void clearActive();
    // The caller runs (or deletes) the menu.
    QMenu* createContextMenu();

    // Scene positions drawing snaps to along guide lines.
    const std::vector<point_d>& drawTargets() const { return m_drawTargets; }

    void moveActivePoints(const ToolContext& context);
    void handleAddSpan(const ToolContext& context);
    void handleSetActive(const ToolContext& context);
    void handleStartMovePoints(const ToolContext& context);
    void handleInsertPoint(const ToolContext& context);
    void handleControlHandleMove(const ToolContext& context);
    void handleDrawing(const ToolContext& context);
    void handleStartDrawPoints(const ToolContext& context);
    void handleStartDrawing(const ToolContext& context);

public slots:
    void convertPointsSlot();
    void disolvePointsSlot();
    void deletePointsSlot();
    void setActiveSlot();
    void viewportAdded(krel::ViewportController* viewport);

private:
    // The press when drawing: continue from the active point or start.
    void pressDrawing(const ToolContext& context);
    // Appends a set-active-point node to every layer with a point selection
    // and lets `edit` set it up, as one "Edit" step.
    void appendSetActive(const std::function<void(Node* node, const GraphicMask& mask)>& edit);

    std::vector<point_d> m_drawTargets;
    std::vector<point_d> m_reserved;
};

} // namespace krel::shapes
