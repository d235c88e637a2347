#pragma once
// Puts the pivot of each layer selected in the active viewport at the
// centre of its content (the layer with its descendants, in its own
// space). Each pivot is written as an ordinary value change.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class CenterLayerPivotCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit CenterLayerPivotCommand(CommandContainer* container);

    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
