/*
 * Runs a layer-picking mode that ends in a commitSelection or cancelSelection signal. The
 * constructor sets the selection mode and obscures all but three panels, and the destructor lifts
 * the obscuring. Button presses arrive through parameterUpdated and keys through keyDown, and both
 * emit the same signals; acting on them is left to the receivers.
 */
#include "studio/tools/layer_selection_tool.h"

#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/event_code.h"

namespace krel {

const QByteArray LayerSelectionTool::ToolId = QByteArrayLiteral("krel.plugin.tool.layer_selection");

struct LayerSelectionTool::Impl
{
    // Starts false, so the Commit button is read-only until setIsCommitEnabled(true).
    bool commitEnabled = false;
};

LayerSelectionTool::LayerSelectionTool() : Tool(ToolId), d(std::make_unique<Impl>())
{
    addParameter(new ButtonParameter(CommitParameter, 130));
    addParameter(new ButtonParameter(CancelParameter, 130));
    setHint(QStringLiteral("Make a selection in the viewport, press Enter when complete."));
    if (SelectionManager* selection = core::selection())
        selection->setSelectionMode(LayerComponent);
    core::obscureAllExcept({QByteArrayLiteral("krel.panel.viewport"), QByteArrayLiteral("krel.panel.layer"),
                            QByteArrayLiteral("krel.panel.graph")});
    setSelectionLayerFeatures(Features);
}

LayerSelectionTool::~LayerSelectionTool() { core::setIsObscured(false); }

void LayerSelectionTool::setIsCommitEnabled(bool enabled)
{
    if (enabled == d->commitEnabled)
        return;
    // Stored before the event goes out, so a listener that asks for ReadOnlyRole in response gets
    // the new state.
    d->commitEnabled = enabled;
    dispatchEvent(ParameterMetadataChanged, parameter(CommitParameter), nullptr);
}

bool LayerSelectionTool::isCommitEnabled() const { return d->commitEnabled; }

QVariant LayerSelectionTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id == CommitParameter && role == Parameter::NameRole)
        return QStringLiteral("Commit");
    if (id == CancelParameter && role == Parameter::NameRole)
        return QStringLiteral("Cancel");
    // Read-only is the inverse of the flag: commitEnabled false answers true. Cancel answers false
    // below, so it stays available.
    if (id == CommitParameter && role == Parameter::ReadOnlyRole)
        return !d->commitEnabled;
    if (id == CancelParameter && role == Parameter::ReadOnlyRole)
        return false;
    // Other ids and roles, the buttons' values included, are answered by the base tool.
    return Tool::parameterData(id, role);
}

void LayerSelectionTool::parameterUpdated(Parameter* parameter)
{
    if (!parameter)
        return;
    if (parameter->id() == CommitParameter)
        emit commitSelection();
    else if (parameter->id() == CancelParameter)
        emit cancelSelection();
}

bool LayerSelectionTool::keyDown(const ToolContext& context)
{
    switch (context.key) {
    // Qt reports the main key as Key_Return and the keypad one as Key_Enter, so both are listed.
    // True marks the key as handled; other keys return false.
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

} // namespace krel
