/*
 * Creates an about window on the heap and shows it without waiting for it. No pointer is kept, so
 * the window manages its own lifetime.
 */
#include "plugins/standard/commands/application/about_command.h"

#include "studio/gui/about_window.h"

namespace krel::standard {

const QByteArray AboutCommand::IdType = QByteArrayLiteral("krel.plugin.command.about");

AboutCommand::AboutCommand(CommandContainer* container) : Command(container, IdType, Always) {}

Command::Result AboutCommand::execute(const CommandContext& context) const
{
    Q_UNUSED(context)
    auto* window = new AboutWindow();
    window->show();
    return Acted;
}

} // namespace krel::standard
