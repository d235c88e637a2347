/*
 * Turns edits of the tool's mode option and Reset button into signals for an overlay, and switches
 * what the viewport selects to suit the mode. A changed mode is stored, announced, and then
 * applied as selection-layer features plus a path or layer selection mode. The overlay hears of
 * both parameters only after followedBy has connected it.
 */
#include "plugins/shapes/tools/base_material_tool.h"

#include "plugins/shapes/tools/base_material_tool_overlay.h"

#include "studio/gui/krel_core.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/option_parameter.h"

namespace krel::shapes {

namespace {

constexpr unsigned int MaterialToolDirtyFlags = 130;
constexpr unsigned int LayerModeFeatures = 0x104002;
constexpr unsigned int PathModeFeatures = 0x40810;

constexpr int MaterialModeCount = 3;

// One label per mode, in mode order; plain ones where the language file
// has none.
QStringList materialModeLabels()
{
    const QStringList translated = translateStringList("krel.plugin.tool.pattern.modes");
    // A longer translation is cut to the first three labels; a shorter one is dropped whole, so
    // two translated entries still give the three plain labels, never a mixture.
    if (translated.size() >= MaterialModeCount)
        return translated.mid(0, MaterialModeCount);
    return {QStringLiteral("Layer Fill"), QStringLiteral("Layer Stroke"), QStringLiteral("Paths")};
}

} // namespace

BaseMaterialTool::BaseMaterialTool(const QByteArray& toolId) : Tool(toolId)
{
    // The position of a label is the numeric value of its mode, because parameterUpdated casts the
    // option's value straight to MaterialMode. Labels and enum must stay in the same order.
    addParameter(new OptionParameter(ModeParameter, materialModeLabels(), LayerFillMode, MaterialToolDirtyFlags));
    addParameter(new ButtonParameter(ResetParameter, MaterialToolDirtyFlags));
}

BaseMaterialTool::MaterialMode BaseMaterialTool::mode() const { return m_mode; }

void BaseMaterialTool::parameterUpdated(Parameter* parameter)
{
    if (!parameter)
        return;
    if (parameter->id() == ModeParameter) {
        m_mode = MaterialMode(parameter->value().toInt());
        emit modeChanged(m_mode);
        SelectionManager* selection = core::selection();
        // The layer features are set even when there is no selection manager; only the selection
        // mode is skipped then.
        if (m_mode == PathMode) {
            setSelectionLayerFeatures(PathModeFeatures);
            if (selection)
                selection->setSelectionMode(PathComponent);
        } else {
            setSelectionLayerFeatures(LayerModeFeatures);
            if (selection)
                selection->setSelectionMode(LayerComponent);
        }
    } else if (parameter->id() == ResetParameter) {
        emit resetClicked();
    }
}

QVariant BaseMaterialTool::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        if (id == ModeParameter)
            return QStringLiteral("Mode");
        if (id == ResetParameter)
            return QStringLiteral("Reset");
    }
    if (role == Parameter::IconRole && id == ResetParameter)
        return QByteArrayLiteral("krel.core.reset");
    return Tool::parameterData(id, role);
}

ViewportLayer* BaseMaterialTool::createGizmoLayer() { return nullptr; }

ViewportLayer* BaseMaterialTool::followedBy(BaseMaterialToolOverlay* overlay)
{
    // Qt drops both connections when either the tool or the overlay is destroyed, so nothing has
    // to disconnect them.
    connect(this, &BaseMaterialTool::resetClicked, overlay, &BaseMaterialToolOverlay::resetTransform);
    connect(this, &BaseMaterialTool::modeChanged, overlay, &BaseMaterialToolOverlay::modeChanged);
    return overlay;
}

} // namespace krel::shapes
