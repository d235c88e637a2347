#pragma once
// Reads a library file (".brvlib") chosen in a dialog that starts in the
// remembered import folder into the root folder of the project's library,
// every item with a fresh id. While the dialog is open the windows are
// obscured and locked. A file that cannot be read is named in an alert.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class ImportItems : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit ImportItems(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
