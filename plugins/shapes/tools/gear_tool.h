#pragma once
// The gear tool: the first drag sets the outer radius of a gear node in a
// new layer, moving the mouse afterwards sets the radius of its teeth, and
// the next press completes it. Shift keeps the radii to round steps.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/shape_tool.h"

#include "studio/plugins/tool_information.h"

namespace krel::shapes {

class GearTool : public TwoRadiusTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { TeethParameter = 0, CountParameter = 1 };

    GearTool();
};

} // namespace krel::shapes
