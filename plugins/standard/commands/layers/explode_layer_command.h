#pragma once
// Moves the children of every layer that holds a selected node up one
// level, keeping their place on the canvas, and deletes those layers; one
// undo group "Explode". A layer without children is left alone, and with
// none to explode nothing changes.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class ExplodeLayerCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit ExplodeLayerCommand(CommandContainer* container);
    // Moves the children of every layer that holds a selected node up one
    // level and deletes those layers, in one step "Explode".
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
