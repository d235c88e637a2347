#pragma once
// The viewport layer through which the active tool receives input. It
// follows the tool manager, builds a tool context for each pointer event
// that reaches it, calls the tool's hooks and hands their answers back to
// the controller; it carries out the tool's requests (cursor, selection
// features, selection lock, giving up the mouse), adds the tool's gizmo
// layer to the viewport and lets the tool take part in snapping.
//
// Ownership: the tool layer owns the gizmo layer of the tool it serves and
// takes it out of the viewport before deleting it, also when the tool
// layer itself leaves the viewport.
//
// Threading: GUI thread only.

#include "studio/evaluation/snap_source.h"
#include "studio/tools/tool.h"
#include "studio/tools/tool_context.h"
#include "studio/viewport/tool_context_builder.h"
#include "studio/viewport/viewport_layer.h"

#include <QPointer>

namespace krel {

class ToolManager;

class ToolLayer : public ViewportLayer, public SnapSource
{
    Q_OBJECT
public:
    static const QByteArray TypeName;

    // Follows the application's tool manager.
    explicit ToolLayer(QObject* parent = nullptr);
    ~ToolLayer() override;

    int category() const override;
    bool isInteractive() const override;
    bool contains(const point_i& point) const override;
    bounds_i bounds() const override;
    QCursor cursor(CursorStyle style) const override;

    int mousePressEvent(ViewportMouseEvent* event) override;
    int mouseMoveEvent(ViewportMouseEvent* event) override;
    int mouseReleaseEvent(ViewportMouseEvent* event) override;
    int mouseDoubleClickEvent(ViewportMouseEvent* event) override;
    int hoverEnterEvent(ViewportMouseEvent* event) override;
    int hoverMoveEvent(ViewportMouseEvent* event) override;
    int hoverLeaveEvent(ViewportMouseEvent* event) override;
    void enterEvent(ViewportMouseEvent* event) override;
    void leaveEvent() override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool keyReleaseEvent(QKeyEvent* event) override;

    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller) override;
    void addedToViewport(ViewportController* controller) override;
    void removedFromViewport(ViewportController* controller) override;
    void viewportSceneDidChange(Scene* scene, SceneCache* cache) override;

    Tool* tool() const;
    ViewportLayer* gizmoLayer() const;
    int clickCount() const;
    ToolContext storedContext() const;

public slots:
    void toolChanged(krel::ToolPtr tool);

private:
    ToolContext build(ViewportMouseEvent* event, bool snap, bool press);
    void dropGizmoLayer();
    void stopServing();

    ToolContextBuilder m_builder;
    QPointer<ToolManager> m_manager;
    QPointer<Tool> m_tool;
    ViewportLayer* m_gizmoLayer = nullptr;
    ToolContext m_stored;
    int m_clickCount = 0;
    bool m_mouseDown = false;
};

} // namespace krel
