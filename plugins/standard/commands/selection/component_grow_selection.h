#pragma once
// Grows the point or span selection of the selected vector nodes by one
// span along their paths.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class ComponentGrowSelection : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit ComponentGrowSelection(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
