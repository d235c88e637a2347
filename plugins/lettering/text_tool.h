#pragma once
// The text tool: a press in the viewport places a text node at the pressed
// point, and dragging away from it sets the font size to the length of the
// drag. The tool's font and alignments go to the node it made last.

#include "studio/plugins/tool_information.h"
#include "studio/tools/node_tool.h"

namespace krel {
namespace lettering {

class TextTool : public NodeTool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int {
        HorizontalParameter = 0,
        VerticalParameter = 1,
        FontParameter = 2,
    };

    TextTool();
    static ToolInformation info();

    int mouseDown(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;
    int mouseUp(const ToolContext& context) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void updateParameterValue(const unsigned int& id, const QVariant& value, Node* node) override;
    ParameterView* createParameterView(const unsigned int& id, ParameterViewTarget target,
                                       AbstractParameterModel* model, int flags) override;

private:
    // The node of the current drag; the base's list says whether it still
    // exists.
    Node* m_current = nullptr;
};

} // namespace lettering
} // namespace krel
