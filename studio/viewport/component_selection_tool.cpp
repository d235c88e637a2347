/*
 * Lets the user pick which kind of component to select, then reports the end of the selection by
 * signal. The Mode parameter holds an index into a fixed table, and parameterUpdated passes that
 * row on to the selection manager and the selection layer. setComponentMode works the other way,
 * from a component to its index. The mouse handlers ignore their context, and Enter or Escape only
 * emits a signal, so acting on the selection is up to whoever is connected.
 */
#include "studio/viewport/component_selection_tool.h"

#include "studio/core/core.h"
#include "studio/core/logging.h"
#include "studio/document/selection_manager.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/option_parameter.h"

#include <QDebug>

namespace krel {

const QByteArray ComponentSelectionTool::ToolId = QByteArrayLiteral("krel.plugin.tool.component_selection");

namespace {

// A null message means that choosing the row logs no text of its own.
struct ComponentModeRow
{
    Component mode;
    unsigned int features;
    const char* message;
};

// Index of the Mode option → what the selection manager and the selection
// layer are set to.
const ComponentModeRow componentModeRows[] = {
    {PointComponent, 0xC101, "Set point"},   {SpanComponent, 0x14204, "Set span"},
    {SegmentComponent, 0x24408, nullptr},    {PathComponent, 0x44810, nullptr},
    {GraphicComponent, 0x81060, nullptr},
};

SelectionManager* componentToolSelection()
{
    return core::selection();
}

} // namespace

ComponentSelectionTool::ComponentSelectionTool() : Tool(ToolId)
{
    // The option list must keep the order of componentModeRows, since the index is the only link
    // between an option's text and its row.
    addParameter(new OptionParameter(ModeParameter, translateStringList(ToolId + ".component_modes"), 0, 130, 1,
                                     DataOption));
    setHint(QStringLiteral("Make a selection in the viewport, press Enter when complete."));
    setFeedback(QStringLiteral("Make selection. Press Enter when complete."));
    setViewportFrame(FrameColors::green);
}

// Takes back the frame set in the constructor, so it does not outlast the tool.
ComponentSelectionTool::~ComponentSelectionTool() { clearViewportFrame(); }

void ComponentSelectionTool::setComponentMode(Component mode)
{
    // Mode 0 means to take over the selection manager's current mode; without a manager it stays 0
    // and goes through the lookup as such.
    if (mode == 0) {
        SelectionManager* selection = componentToolSelection();
        mode = selection ? selection->selectionMode() : Component(0);
    }
    for (int index = 0; index < 5; ++index) {
        if (componentModeRows[index].mode == mode) {
            // Only the parameter is set here; the row's mode and features are applied in
            // parameterUpdated.
            setParameterValue(ModeParameter, index);
            return;
        }
    }
    // Reached when no row has this mode: the layer's features are cleared, while the Mode
    // parameter keeps its earlier value.
    setSelectionLayerFeatures(0);
}

QVariant ComponentSelectionTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id == ModeParameter && role == Parameter::NameRole)
        return QStringLiteral("Mode");
    return Tool::parameterData(id, role);
}

void ComponentSelectionTool::parameterUpdated(Parameter* parameter)
{
    if (!parameter)
        return;
    qCDebug(lcTools) << parameter->id();
    if (parameter->id() != ModeParameter)
        return;
    bool ok = false;
    const int index = parameter->value().toInt(&ok);
    // The index is used directly on the table, so a value that is no number or lies outside 0 to 4
    // stops here. Adding a row means raising this limit and the loop count in setComponentMode.
    if (!ok || index < 0 || index > 4)
        return;
    const ComponentModeRow& row = componentModeRows[index];
    // Without a selection manager the layer still gets its features.
    if (SelectionManager* selection = componentToolSelection())
        selection->setSelectionMode(row.mode);
    setSelectionLayerFeatures(row.features);
    if (row.message)
        qCDebug(lcTools) << row.message;
}

bool ComponentSelectionTool::keyDown(const ToolContext& context)
{
    switch (context.key) {
    // Qt reports the main key as Return and the keypad key as Enter, so both are needed.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit commitSelection();
        return true;
    case Qt::Key_Escape:
        emit cancelSelection();
        return true;
    default:
        return false;
    }
}

int ComponentSelectionTool::mouseDown(const ToolContext&) { return 0; }
int ComponentSelectionTool::mouseMove(const ToolContext&) { return 0; }
// Answers 2 on every release, whether or not anything was selected.
int ComponentSelectionTool::mouseUp(const ToolContext&) { return 2; }

} // namespace krel
