#pragma once
// Crops the active scene to the bounds of the current selection: a raster
// scene's pixel selection in pixel mode, the viewport selection's bounds
// in every other mode. Enabled by the node selection or by a pixel
// selection.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class CropSceneToSelection : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    // Follows the application selection manager's pixel selection.
    explicit CropSceneToSelection(CommandContainer* container);
    // 0 without an active viewport, else 2.
    Result execute(const CommandContext& context) const override;
    // Enabled by the node selection, or by a pixel selection of the active
    // scene.
    void changeEnabledState(bool enabled) override;

public slots:
    void rasterSelectionChanged();
};

} // namespace krel::standard
