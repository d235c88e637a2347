#pragma once
// Copies the rendered raster of the first selected layer to the clipboard,
// only the selected pixels whenever the scene has a pixel selection.
// Answers Acted when it copied and Stopped when nothing was copied.
//
// Threading: GUI thread only.

#include "studio/commands/command.h"

namespace krel {

class Layer;
class Raster;

} // namespace krel

namespace krel::pixels {

class CopyRasterLayerCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit CopyRasterLayerCommand(CommandContainer* container);

    Result execute(const CommandContext& context) const override;

    // What copying the first selected node would put on the clipboard: a
    // copy of its layer's rendered raster, only the selected pixels when
    // the scene's pixel selection has bounds; null when nothing is to be
    // copied. `layer` receives the layer. The caller owns the raster.
    static Raster* selectedLayerRaster(Layer** layer);
};

} // namespace krel::pixels
