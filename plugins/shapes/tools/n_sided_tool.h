#pragma once
// The n-sided polygon tool: a press places a polygon node at the pointer in
// a new layer and the drag sets its radius; with Option the polygon turns
// with the drag direction, with Shift the radius keeps to round steps.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/shape_tool.h"

#include "studio/plugins/tool_information.h"

namespace krel::shapes {

class NSidedTool : public ShapeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { SidesParameter = 0, CountParameter = 1 };

    NSidedTool();


protected:
    Values startValues() const override;
    void drag(const ToolContext& context) override;
};

} // namespace krel::shapes
