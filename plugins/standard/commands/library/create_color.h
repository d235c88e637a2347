#pragma once
// Adds a colour item "Color", holding the fill colour of the application's
// default material, to the library folder the user works in, and opens
// its name for editing when the library panel is active.
//
// Stateless; GUI thread only.

#include "plugins/standard/commands/library/base_create_command.h"

namespace krel::standard {

class CreateColor : public BaseCreateCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CreateColor(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
