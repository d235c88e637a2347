/*
 * Has the GUI manager write the current layout to the path that layoutPath builds.
 */
#include "plugins/standard/commands/application/save_startup_layout.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/gui/krel_core.h"
#include "studio/gui/gui_manager.h"

namespace krel::standard {

const QByteArray SaveStartupLayout::IdType = QByteArrayLiteral("krel.plugin.command.save_startup_layout");

SaveStartupLayout::SaveStartupLayout(CommandContainer* container) : Command(container, IdType, Always)
{
}

QString SaveStartupLayout::layoutPath()
{
    return KrelCore::appDataPath() + QStringLiteral("/startup.layout");
}

Command::Result SaveStartupLayout::execute(const CommandContext&) const
{
    KrelCore* core = KrelCore::instance();
    // Covers both a missing core and a core without a GUI manager; either way nothing is saved and
    // the result is still Acted.
    if (GuiManager* gui = core ? core->gui() : nullptr)
        gui->saveLayout(layoutPath());
    return Acted;
}

} // namespace krel::standard
