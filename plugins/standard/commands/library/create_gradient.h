#pragma once
// Adds a gradient item "Gradient", holding the fill gradient of the
// application's default material, to the library folder the user works
// in, and opens its name for editing when the library panel is active.
//
// Stateless; GUI thread only.

#include "plugins/standard/commands/library/base_create_command.h"

namespace krel::standard {

class CreateGradient : public BaseCreateCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CreateGradient(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
