#pragma once
// Appends a perspective deform node behind the selected layer's render
// node with its source box and target quad set to the layer's content: a
// vector layer's graphic bounds with stroke, or (through the node's
// default connection) a raster layer's raster bounds.

#include "studio/commands/command.h"

namespace krel::pixels {

class AppendPerspectiveCommand : public Command
{
    Q_OBJECT
public:
    explicit AppendPerspectiveCommand(CommandContainer* container);

    // 2 once appended; 0 (nothing added) when the selected layer's render
    // node has no cache.
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::pixels
