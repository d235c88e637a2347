#pragma once
// The common base of the vector tools that edit components (the draw tool
// and the move tools). It owns one edit mode, chosen by the component being
// edited, and hands every viewport event to it; it carries the parameters
// all vector edit tools share and builds their tool bar; and it turns the
// transform gizmo's reports into transform nodes appended after each
// selected layer's render node. The tool never changes geometry itself.
//
// Ownership: the tool owns its mode. The gizmo layer it creates belongs to
// the caller (the tool layer).
//
// Threading: GUI thread only.

#include "studio/parameters/parameter_rows.h"
#include "studio/tools/graphic_edit_tool.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

#include <QCursor>
#include <QList>
#include <QPixmap>

namespace krel {
class Node;
} // namespace krel

namespace krel::shapes {

class BaseEditToolMode;

class BaseEditTool : public WithParameterRows<GraphicEditTool>
{
    Q_OBJECT
public:
    enum EditComponentMode : int {
        PointComponentMode = 0,
        SpanComponentMode = 1,
        SegmentComponentMode = 2,
        PathComponentMode = 3,
        GraphicComponentMode = 4,
    };
    enum EditToolMode : int {
        EditingMode = 0,
        DrawingMode = 1,
        UnchosenMode = 2,
    };
    // Indices into "krel.plugin.node.draw_common.modes".
    enum ToolActiveMode : int {
        PenEnded = 0,
        PenLocked = 1,
        PenDrawing = 2,
    };
    enum : unsigned int {
        DrawModeParameter = 0,
        JoinActiveModeParameter = 1,
        DrawActiveModeParameter = 2,
        GizmoParameter = 3,
        ResetParameter = 4,
    };

    explicit BaseEditTool(const QByteArray& id);
    ~BaseEditTool() override;

    // Re-creates the mode when the value differs from the stored one.
    void setComponentMode(EditComponentMode mode);
    EditComponentMode componentMode() const { return m_componentMode; }
    // Stores the value and tells the mode, also when it is unchanged.
    void setEditMode(EditToolMode mode);
    EditToolMode editMode() const { return m_editMode; }
    int drawMode() const { return m_drawMode; }
    ToolActiveMode joinActiveMode() const { return m_joinActiveMode; }
    ToolActiveMode drawActiveMode() const { return m_drawActiveMode; }
    void setDrawActiveMode(ToolActiveMode mode);
    void setJoinActiveMode(ToolActiveMode mode);
    BaseEditToolMode* mode() const { return m_mode; }

    void resetCursor(CursorStyle style);
    void setCursor(CursorStyle style, const QCursor& cursor);
    // The pointer with the icon beside it, shown at the next cursor update.
    void setToolCursor(const QPixmap& icon);

    // What a press or a gizmo drag holds: the layers blocked from snapping,
    // or the transform nodes being driven.
    const QList<Node*>& nodeList() const { return m_nodes; }
    point_d pivot() const { return m_pivot; }
    double pivotRotation() const { return m_pivotRotation; }

    QCursor cursor(CursorStyle style) const override;
    bool keyDown(const ToolContext& context) override;
    bool keyUp(const ToolContext& context) override;
    int mouseDown(const ToolContext& context) override;
    int mouseDoubleClick(const ToolContext& context) override;
    int mouseUp(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;
    int hoverEnter(const ToolContext& context) override;
    int hoverMove(const ToolContext& context) override;
    int hoverLeave(const ToolContext& context) override;
    ViewportLayer* createGizmoLayer() override;
    void buildToolbar(ParameterToolbar* toolbar) override;
    void snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller) override;
    void parameterUpdated(Parameter* parameter) override;

signals:
    void centerPivot();
    void toggleGizmo(bool visible);

public slots:
    void pivotUpdated(krel::point_d pivot, double rotation);
    void gizmoRotated(double angle);
    void gizmoScaled(const krel::point_d& scale);
    void gizmoTranslated(const krel::point_d& translation);
    void beginTransform(krel::trans_affine hierarchy);
    void endTransform();

private:
    void createMode();
    void toggleEditMode();
    void setOnTransformNodes(unsigned int id, const point_d& value);

    QCursor m_darkCursor;
    QCursor m_lightCursor;
    bool m_keyLatch = false;
    EditToolMode m_editMode = UnchosenMode;
    int m_drawMode = 1;
    ToolActiveMode m_joinActiveMode = PenEnded;
    ToolActiveMode m_drawActiveMode = PenDrawing;
    EditComponentMode m_componentMode = PointComponentMode;
    BaseEditToolMode* m_mode = nullptr;
    QList<Node*> m_nodes;
    point_d m_pivot {0.0, 0.0};
    double m_pivotRotation = 0.0;
};

} // namespace krel::shapes
