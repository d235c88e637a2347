/*
 * Turns the command's arguments into one call of a GUI hook, and reports Acted even when that hook
 * is not installed.
 */
#include "studio/commands/create_panel_command.h"

#include <QSizeF>

namespace krel {

const QByteArray CreatePanelCommand::IdType = QByteArrayLiteral("krel.plugin.command.create_panel");

CreatePanelCommand::CreatePanelCommand(CommandContainer* container, const QByteArray& id)
    : Command(container, id, Always, nullptr)
{
}

Command::Result CreatePanelCommand::execute(const CommandContext& context) const
{
    const auto panel = context.arguments.constFind(QStringLiteral("panelId"));
    if (panel == context.arguments.constEnd())
        return Stopped;
    const QByteArray panelId = panel->toByteArray();
    const GuiHooks& hooks = guiHooks();
    // Only the presence of the key counts: "insert" set to false still docks the panel, and
    // "dimensions" is then not read.
    if (context.arguments.contains(QStringLiteral("insert"))) {
        if (hooks.insertPanel)
            hooks.insertPanel(panelId, 0);
        return Acted;
    }
    // Without "dimensions" the hook receives 0 by 0.
    QSizeF size(0, 0);
    const auto dimensions = context.arguments.constFind(QStringLiteral("dimensions"));
    if (dimensions != context.arguments.constEnd())
        size = dimensions->toSizeF();
    if (hooks.createWindow)
        hooks.createWindow(panelId, size.width(), size.height());
    return Acted;
}

} // namespace krel
