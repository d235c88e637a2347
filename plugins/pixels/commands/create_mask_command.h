#pragma once
// Turns the scene's pixel selection into raster mask generators connected
// to the free mask ports of the selected nodes' render nodes, in one undo
// step. Enabled while the active scene has a pixel selection and a free
// mask port is selected.
//
// Threading: GUI thread only.

#include "studio/commands/command.h"

namespace krel::pixels {

class CreateMaskCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit CreateMaskCommand(CommandContainer* container);

    void changeEnabledState(bool enabled) override;
    Result execute(const CommandContext& context) const override;

public slots:
    void rasterSelectionChanged();
};

} // namespace krel::pixels
