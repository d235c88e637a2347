#pragma once
// The fill tool: a click on a closed path gives the selected paths of every
// selected layer a fill of the tool's colour, through a fill node appended
// after the layer's render node (a material fill set to a colour, or a
// colour-variable fill). Shift or Control keeps the node selection and,
// where the render node already is a fill node of the chosen kind,
// re-targets that node to the selected paths instead of stacking another.
//
// Threading: GUI thread only.

#include "studio/plugins/tool_information.h"
#include "studio/tools/node_tool.h"

namespace krel::shapes {

class FillTool : public NodeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { ColorParameterId = 0, ModeParameter = 1 };
    enum Mode : int { SetMaterialMode = 0, SetColorVariableMode = 1 };

    FillTool();

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void updateParameterValue(const unsigned int& id, const QVariant& value, Node* node) override;
    // Never takes the press: the selection layer keeps the pointer.
    int mouseDown(const ToolContext& context) override;
};

} // namespace krel::shapes
