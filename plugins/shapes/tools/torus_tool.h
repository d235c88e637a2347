#pragma once
// The torus tool: the first drag sets the radius of a torus node in a new
// layer (Option swaps circle and ellipse), moving the mouse afterwards sets
// its thickness as twice the pointer's distance from that circle, and the
// next press completes it. Shift keeps the lengths to round steps.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/shape_tool.h"

#include "studio/plugins/tool_information.h"

namespace krel::shapes {

class TorusTool : public ShapeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { ModeParameter = 0, CountParameter = 1 };

    TorusTool();

protected:
    point_d pressAnchor(const ToolContext& context) const override;
    Values startValues() const override;
    void drag(const ToolContext& context) override;

private:
    // The radius the first drag ended with.
    double m_radius = 0.0;
};

} // namespace krel::shapes
