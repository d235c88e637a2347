#pragma once
// The built-in tool for picking components (points, spans, segments,
// paths or whole graphics) on behalf of another part of the interface,
// such as a mask parameter's editor. It does no hit testing itself: it sets
// the selection manager's mode and the selection layer's features, and
// turns Return or Enter into commit and Escape into cancel. A green frame
// marks the viewport while it is active.
//
// Threading: GUI thread only.

#include "studio/tools/tool.h"

#include "kernel/geometry/component.h"

namespace krel {

class ComponentSelectionTool : public Tool
{
    Q_OBJECT
public:
    static const QByteArray ToolId;
    enum ParameterId : unsigned int { ModeParameter = 0 };

    ComponentSelectionTool();
    // Clears the frame first, so that it fades out when the tool goes.
    ~ComponentSelectionTool() override;
    // The caller (the tool manager) owns the tool.
    static Tool* createTool() { return new ComponentSelectionTool(); }

    // 0 takes the selection manager's mode; 1, 2, 4, 8 and 16 choose the
    // level; any other mode sets no features.
    void setComponentMode(Component mode);

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void buildToolbar(ParameterToolbar* toolbar) override;
    void parameterUpdated(Parameter* parameter) override;
    bool keyDown(const ToolContext& context) override;
    int mouseDown(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;
    int mouseUp(const ToolContext& context) override;

signals:
    void commitSelection();
    void cancelSelection();
};

} // namespace krel
