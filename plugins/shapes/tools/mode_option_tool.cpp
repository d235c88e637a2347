/*
 * Carries one option from a tool to the node it edits: the choice is held as tool parameter 0, and
 * updateParameterValue writes it to the node parameter given at construction. Subclasses must call
 * addModeOption themselves, since the constructor does not.
 */
#include "plugins/shapes/tools/mode_option_tool.h"

#include "studio/core/core.h"
#include "studio/graph/node.h"
#include "studio/parameters/option_parameter.h"

namespace krel::shapes {

namespace {

constexpr unsigned int ModeOptionDirtyFlags = 0x82;
// The common name every mode row carries.
constexpr int ModeOptionName = 14;

} // namespace

ModeOptionTool::ModeOptionTool(const QByteArray& toolId, const QByteArray& nodeType, unsigned int stepCount,
                               unsigned int nodeModeParameter)
    : VirudiNodeEditTool(toolId, nodeType, stepCount), m_nodeModeParameter(nodeModeParameter)
{
}

void ModeOptionTool::addModeOption(const char* modesKey)
{
    addParameter(new OptionParameter(ModeParameter, translateStringList(modesKey), 0, ModeOptionDirtyFlags));
}

QVariant ModeOptionTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole && id == ModeParameter)
        return translate(ModeOptionName);
    return VirudiNodeEditTool::parameterData(id, role);
}

void ModeOptionTool::updateParameterValue(const unsigned int& id, const QVariant& value, Node* node)
{
    // The value is passed on unchanged, so the list must follow the order of the node's modes:
    // choosing the third entry writes 2.
    if (node && id == ModeParameter)
        node->setParameterValue(m_nodeModeParameter, value);
}

} // namespace krel::shapes
