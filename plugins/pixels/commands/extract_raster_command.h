#pragma once
// Extracts the selected pixels of each selected layer into a new
// null-raster layer fed by an extract-pixels node behind the layer's render
// node, in one undo step "Extract", and selects the new layers' nodes.
//
// Threading: GUI thread only.

#include "studio/commands/command.h"

namespace krel::pixels {

class ExtractRasterCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit ExtractRasterCommand(CommandContainer* container);

    Result execute(const CommandContext& context) const override;
};

} // namespace krel::pixels
