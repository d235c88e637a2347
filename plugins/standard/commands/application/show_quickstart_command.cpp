/*
 * Creates a quick-start widget on the heap and shows it without waiting for it. Each run makes
 * another one, even while an earlier one is still open.
 */
#include "plugins/standard/commands/application/show_quickstart_command.h"

#include "studio/gui/quick_start_widget.h"

namespace krel::standard {

const QByteArray ShowQuickstartCommand::IdType = QByteArrayLiteral("krel.plugin.command.show_quickstart");

ShowQuickstartCommand::ShowQuickstartCommand(CommandContainer* container) : Command(container, IdType, Always) {}

Command::Result ShowQuickstartCommand::execute(const CommandContext& context) const
{
    Q_UNUSED(context)
    auto* widget = new QuickStartWidget();
    widget->show();
    return Acted;
}

} // namespace krel::standard
