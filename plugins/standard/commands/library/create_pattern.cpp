/*
 * Shows a raster input dialog and, through its rasterCreated signal, wraps what it delivers in a
 * pattern item; execute() has returned by then.
 */
#include "plugins/standard/commands/library/create_pattern.h"

#include "studio/document/value_items.h"
#include "studio/widgets/raster_input_dialog.h"

#include "kernel/paint/pattern.h"
#include "kernel/raster/raster.h"

namespace krel::standard {

const QByteArray CreatePattern::IdType = QByteArrayLiteral("krel.plugin.command.library.create_pattern");

CreatePattern::CreatePattern(CommandContainer* container) : BaseCreateCommand(container, IdType) {}

Command::Result CreatePattern::execute(const CommandContext&) const
{
    auto* dialog = new RasterInputDialog(nullptr);
    // The dialog has no parent to delete it, so closing it must.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &RasterInputDialog::rasterCreated, this, &CreatePattern::rasterCreated);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return Acted;
}

// Runs once per delivered raster, so one dialog can yield several items.
void CreatePattern::rasterCreated(const Raster& raster)
{
    Pattern pattern;
    pattern.setRaster(raster);
    createItem(new PatternItem(pattern, QStringLiteral("Pattern")));
}

} // namespace krel::standard
