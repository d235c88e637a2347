#pragma once
// Copies the first selected layer's raster like the copy-layer command, then
// appends a delete-pixels node behind the layer's render node, which takes
// the pixel selection as its mask in pixel selection mode. One undo step;
// Acted when it cut, Stopped when nothing was copied.
//
// Threading: GUI thread only.

#include "studio/commands/command.h"

namespace krel::pixels {

class CutRasterLayerCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit CutRasterLayerCommand(CommandContainer* container);

    Result execute(const CommandContext& context) const override;
};

} // namespace krel::pixels
