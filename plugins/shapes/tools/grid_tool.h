#pragma once
// The grid tool: a press places a grid node with its origin at the pointer
// in a new layer and the drag sets its width and height, whichever way it
// goes; Shift keeps them to round steps.
//
// Threading: GUI thread only.

#include "plugins/shapes/tools/shape_tool.h"

#include "studio/plugins/tool_information.h"

namespace krel::shapes {

class GridTool : public ShapeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { ColumnsParameter = 0, RowsParameter = 1 };

    GridTool();


protected:
    Values startValues() const override;
    void drag(const ToolContext& context) override;
};

} // namespace krel::shapes
