#pragma once
// The freehand pen. Its gizmo layer, the stroke preview, records each drag
// and shows it live; at the release the tool turns the stroke into a pen
// node: appended after the last selected node (its samples taken into that
// node's coordinates), or in a new layer of the scene when nothing is
// selected. Each stroke is one "Add nodes" undo step, and the new node is
// selected, so strokes drawn one after another form a chain.
//
// Threading: GUI thread only.

#include "studio/plugins/tool_information.h"
#include "studio/tools/tool.h"

#include <QCursor>

namespace krel::shapes {

class VirudiPenPreviewOverlay;

class VirudiPenTool : public Tool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { RefinementParameter = 0, ConnectRadiusParameter = 1, ThicknessParameter = 2 };
    // What the graph builder is told for each stroke: undo record, select
    // the node, make it the render node, a new layer when inserting.
    static constexpr int BuilderFlags = 115;

    VirudiPenTool();
    static ToolInformation info();

    QCursor cursor(CursorStyle style) const override;
    int mouseDown(const ToolContext& context) override;
    ViewportLayer* createGizmoLayer() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;

public slots:
    // Makes the pen node of the overlay's stroke.
    void committed(krel::shapes::VirudiPenPreviewOverlay* overlay);

private:
    QCursor m_cursor;
};

} // namespace krel::shapes
