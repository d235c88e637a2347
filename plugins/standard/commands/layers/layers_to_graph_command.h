#pragma once
// Opens the layers-to-graph dialog for the layers of the selection; the
// dialog performs and records the conversion.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class LayersToGraphCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit LayersToGraphCommand(CommandContainer* container);
    // Opens the dialog, which performs and records the conversion.
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
