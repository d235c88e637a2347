#pragma once
// Adds an empty layer named "New Layer" to the active scene, as one undo
// step.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class CreateLayer : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CreateLayer(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
