#pragma once
// The line tool: a press starts a line node at the pointer in a new layer
// and the drag moves its end; Shift keeps the line horizontal, vertical or
// diagonal.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/shape_tool.h"

#include "studio/plugins/tool_information.h"

namespace krel::shapes {

class LineTool : public ShapeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { CountParameter = 0 };

    LineTool();

    int mouseDown(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;
    int mouseUp(const ToolContext& context) override;
};

} // namespace krel::shapes
