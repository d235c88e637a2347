#pragma once
// Opens a raster input dialog; each raster the dialog delivers becomes a
// pattern item "Pattern" in the library folder the user works in then.
// The name is not opened for editing.
//
// The dialog deletes itself when closed, and the connection goes with it.
// GUI thread only.

#include "plugins/standard/commands/library/base_create_command.h"

namespace krel {
class Raster;
} // namespace krel

namespace krel::standard {

class CreatePattern : public BaseCreateCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CreatePattern(CommandContainer* container);
    // Opens the dialog and returns at once.
    Result execute(const CommandContext& context) const override;

public slots:
    void rasterCreated(const krel::Raster& raster);
};

} // namespace krel::standard
