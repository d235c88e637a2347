#pragma once
// The base of the edit modes a vector edit tool runs, one per component
// kind. It holds what every mode shares: the arrow-key nudge, the move and
// clone gestures that a press on the selection arms and the next drag turns
// into a node driven by a tool modifier, the subdivide and span-type edits
// and the default hint. Every edit is a node appended after the render node
// of each affected layer; a mode never changes geometry itself.
//
// Ownership: the tool owns and deletes its mode.
//
// Threading: GUI thread only.

#include "studio/document/selection_manager.h"
#include "studio/commands/graph_utils.h"
#include "studio/tools/tool_context.h"

#include "kernel/geometry/component.h"
#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

#include <QCursor>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QVector>

class QMenu;

namespace krel {
class GraphicMask;
class ViewportController;
class ViewportLayer;
struct SnapResult;
} // namespace krel

namespace krel::shapes {

class BaseEditTool;

class BaseEditToolMode : public QObject
{
    Q_OBJECT
public:
    BaseEditToolMode(BaseEditTool* tool, Component component);
    ~BaseEditToolMode() override;

    virtual bool keyDown(const ToolContext& context);
    virtual bool keyUp(const ToolContext& context);
    virtual int mousePressEvent(const ToolContext& context);
    virtual int mouseDoubleClickEvent(const ToolContext& context);
    virtual int mouseMoveEvent(const ToolContext& context);
    virtual int mouseReleaseEvent(const ToolContext& context);
    virtual int hoverEnter(const ToolContext& context);
    virtual int hoverMove(const ToolContext& context);
    virtual int hoverLeave(const ToolContext& context);
    virtual void prepareForTransform(const trans_affine& transform);
    virtual void performTransform(const trans_affine& transform);
    virtual void transformCompleted(const trans_affine& transform);
    virtual void modeChanged();
    virtual void selectionChanged();
    virtual ViewportLayer* createGizmoLayer();
    virtual void snap(const point_d& point, QVector<SnapResult>& results, ViewportController* controller);

    BaseEditTool* tool() const { return m_tool; }
    Component component() const { return m_component; }
    void setRequiresShapeEdit(bool requires) { m_requiresShapeEdit = requires; }
    bool requiresShapeEdit() const { return m_requiresShapeEdit; }
    bool moveArmed() const { return m_moveArmed; }
    bool cloneArmed() const { return m_cloneArmed; }

    // Appends a move node to every layer with a point selection, or adds
    // the offset to the move node a layer already ends with for the same
    // selection; one undo step.
    void nudge(const point_d& direction, const ToolContext& context);
    // One creation record "Edit" for the nodes.
    void createUndo(const QList<Node*>& nodes);
    // Subdivide and span-type nodes work on the span selection whatever the
    // mode's own component.
    void subdivide(int count);
    void changeSpanType();
    void moveSelection() { m_moveArmed = true; }
    void cloneSelection() { m_cloneArmed = true; }
    void completeEditing() {}
    void cleanUpAfterEditing() {}

    // Gives the node the selection as its custom mask.
    static void setSelectionMask(Node* node, const GraphicMask& mask);
    // A 16 x 16 pointer from the image, hot spot at its corner.
    static QCursor pointerCursor(const char* path);

public slots:
    void selectionDidChange();
    void componentStored(krel::NodePtr node, krel::Component type);

protected:
    // A node of the kind after every layer with a selection of `kind`,
    // holding that selection; one undo step.
    void appendSelectionNode(const QByteArray& type, Component kind);
    // A node of the kind after every layer with a selection of the mode's
    // component, handed to `edit` with that selection; one "Edit" step.
    void appendGestureNodes(const QByteArray& type, Component kind, const GraphUtils::AppendedEdit& edit);
    // Runs the menu modally at the pointer and deletes it.
    static void runContextMenu(QMenu* menu);
    // A right-button press on some graphic: the component modes open their
    // menu for it.
    static bool isContextPress(const ToolContext& context);
    // A press on a selection of `hitKind` arms the move gesture, with Alt
    // the clone, and hands the modifiers to the tool; 1 when armed, else 0.
    int armGestureOnSelection(const ToolContext& context, int hitKind);
    // The white pointer over a hit of `hitKind`, the black one elsewhere.
    void showHoverCursor(const ToolContext& context, int hitKind);
    // The white pointer with a plus: Control adds to the selection.
    void showAddCursor();
    // Gives back the cursor when Control is released; never consumes the key.
    bool resetCursorOnControlUp(const ToolContext& context);
    // Hands the tool the selection-layer features of the mode.
    void applySelectionFeatures(unsigned int features);

private:
    bool m_requiresShapeEdit = true;
    bool m_moveArmed = false;
    bool m_cloneArmed = false;
    Component m_component;
    BaseEditTool* m_tool;
    QMetaObject::Connection m_storedConnection;
};

} // namespace krel::shapes
