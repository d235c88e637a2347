#pragma once
// Imports image files into the library's root folder and opens the first
// imported item: a raster becomes a transparent raster scene of its size
// at 72 dpi that holds it, a graphic a vector scene of its bounds, a node
// item its own graph. The files are the context's "path" list (the
// command line's image files), else one file chosen in a dialog that
// starts in the remembered import folder and lists the suffixes of the
// registered raster and graphic readers.
//
// GUI thread only.

#include "plugins/standard/commands/library/base_create_command.h"

namespace krel::standard {

class CreateRasterFromImage : public BaseCreateCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CreateRasterFromImage(CommandContainer* container);
    Result execute(const CommandContext& context) const override;

private:
    void openItem(LibraryItem* item) const;
};

} // namespace krel::standard
