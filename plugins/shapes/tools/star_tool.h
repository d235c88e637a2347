#pragma once
// The star tool: the first drag sets the inner radius of a star node in a
// new layer, moving the mouse afterwards sets the radius of its points, and
// a click completes it. Shift keeps the radii to round steps.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/shape_tool.h"

#include "studio/plugins/tool_information.h"

namespace krel::shapes {

class StarTool : public TwoRadiusTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { PointsParameter = 0, CountParameter = 1 };

    StarTool();
};

} // namespace krel::shapes
