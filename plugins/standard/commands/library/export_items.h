#pragma once
// Writes the items of the library panel's selected rows into one library
// file (".brvlib") chosen in a save dialog that starts in the remembered
// export folder, and clears the tree's selection. A file that cannot be
// written is named in an alert and leaves the library as it was.
//
// Stateless; GUI thread only.

#include "plugins/standard/commands/library/base_item_command.h"

namespace krel::standard {

class ExportItems : public BaseItemCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit ExportItems(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
