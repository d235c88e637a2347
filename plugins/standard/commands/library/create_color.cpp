/*
 * Builds a colour item from the fill colour in the application's settings and passes it through
 * createItem() and then editName().
 */
#include "plugins/standard/commands/library/create_color.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/gui/krel_core.h"
#include "studio/core/settings.h"
#include "studio/document/value_items.h"

#include "kernel/paint/material.h"
#include "studio/core/core.h"

namespace krel::standard {

const QByteArray CreateColor::IdType = QByteArrayLiteral("krel.plugin.command.library.create_color");

CreateColor::CreateColor(CommandContainer* container) : BaseCreateCommand(container, IdType) {}

Command::Result CreateColor::execute(const CommandContext&) const
{
    // Without settings a default-constructed material supplies the colour, so an item is made
    // either way.
    Settings* settings = core::settings();
    const Material material = settings ? settings->material() : Material();
    editName(createItem(new ColorItem(material.fillColor(), QStringLiteral("Color"))));
    return Acted;
}

} // namespace krel::standard
