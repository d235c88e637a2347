#pragma once
// The base of the gradient and pattern tools: a tool without a node of its
// own whose whole interaction lives in its gizmo layer. It keeps the
// material mode (what the overlay edits: the selected layer's fill, its
// stroke, or a material fill node over selected paths), sets the selection
// mode and selection-layer features each mode needs, and passes mode
// changes and the Reset button on to the overlay.
//
// Threading: GUI thread only.

#include "studio/tools/tool.h"

namespace krel::shapes {

class BaseMaterialToolOverlay;

class BaseMaterialTool : public Tool
{
    Q_OBJECT
public:
    enum MaterialMode : int { LayerFillMode = 0, LayerStrokeMode = 1, PathMode = 2 };
    Q_ENUM(MaterialMode)
    enum : unsigned int { ModeParameter = 0, ResetParameter = 1 };

    explicit BaseMaterialTool(const QByteArray& toolId);

    MaterialMode mode() const;

    void parameterUpdated(Parameter* parameter) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    // None in the base.
    ViewportLayer* createGizmoLayer() override;

signals:
    void modeChanged(krel::shapes::BaseMaterialTool::MaterialMode mode);
    void resetClicked();

protected:
    // `overlay`, made for the current mode, wired to follow the mode and
    // take the Reset button.
    ViewportLayer* followedBy(BaseMaterialToolOverlay* overlay);

private:
    MaterialMode m_mode = LayerFillMode;
};

} // namespace krel::shapes
