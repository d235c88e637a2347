#pragma once
// The arc tool: the first drag draws the chord of an arc node in a new
// layer (Shift keeps it horizontal, vertical or diagonal); moving the mouse
// afterwards bends it, to the side of the chord the pointer is on, and a
// click ends it.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/shape_tool.h"

#include "studio/plugins/tool_information.h"

namespace krel::shapes {

class ArcTool : public ShapeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { ModeParameter = 0, CountParameter = 1 };

    ArcTool();

    int mouseDown(const ToolContext& context) override;
    int mouseUp(const ToolContext& context) override;

protected:
    Values startValues() const override;
    void drag(const ToolContext& context) override;

private:
    // The direction from the chord's end back to its start, in radians.
    double m_angle = 0.0;
};

} // namespace krel::shapes
