#pragma once
// Copies the merged render of the active raster scene to the clipboard, only
// the selected pixels when a pixel selection is edited (selection mode 64).
// Answers Acted when it copied and Stopped when nothing was copied (no
// raster scene, no cache, no rendered raster).
//
// Threading: GUI thread only.

#include "studio/commands/command.h"

namespace krel::pixels {

class CopyMergedRasterCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit CopyMergedRasterCommand(CommandContainer* container);

    Result execute(const CommandContext& context) const override;
};

} // namespace krel::pixels
