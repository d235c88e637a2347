#pragma once
// The node-edit tools whose one option is the mode of the node they append
// (chamfer, spiral, spiral modifier): tool parameter 0, an option list
// named like every mode row and handed on to the node's own mode
// parameter whenever it changes.
//
// Threading: GUI thread only.

#include "studio/tools/virudi_node_edit_tool.h"

namespace krel::shapes {

class ModeOptionTool : public VirudiNodeEditTool
{
public:
    enum : unsigned int { ModeParameter = 0 };

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void updateParameterValue(const unsigned int& id, const QVariant& value, Node* node) override;

protected:
    ModeOptionTool(const QByteArray& toolId, const QByteArray& nodeType, unsigned int stepCount,
                   unsigned int nodeModeParameter);

    // Adds the option, its entries the translated list under `modesKey`,
    // the first chosen.
    void addModeOption(const char* modesKey);

private:
    unsigned int m_nodeModeParameter;
};

} // namespace krel::shapes
