/*
 * Builds a gradient item from the fill gradient in the application's settings and passes it
 * through createItem() and then editName().
 */
#include "plugins/standard/commands/library/create_gradient.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/gui/krel_core.h"
#include "studio/core/settings.h"
#include "studio/document/value_items.h"

#include "kernel/paint/material.h"
#include "studio/core/core.h"

namespace krel::standard {

const QByteArray CreateGradient::IdType = QByteArrayLiteral("krel.plugin.command.library.create_gradient");

CreateGradient::CreateGradient(CommandContainer* container) : BaseCreateCommand(container, IdType) {}

Command::Result CreateGradient::execute(const CommandContext&) const
{
    Settings* settings = core::settings();
    // Without settings a default-constructed material supplies the gradient, so an item is made
    // either way.
    const Material material = settings ? settings->material() : Material();
    editName(createItem(new GradientItem(material.fillGradient(), QStringLiteral("Gradient"))));
    return Acted;
}

} // namespace krel::standard
