/*
 * Expands or collapses the whole tree of the library panel the command context names. Both
 * commands derive from Command directly, so unlike the item commands they do not depend on a
 * selection.
 */
#include "plugins/standard/commands/library/expand_all_folders.h"

#include "plugins/standard/commands/library/base_item_command.h"
#include "plugins/standard/library/library_panel.h"
#include "plugins/standard/library/library_tree_view.h"

namespace krel::standard {

const QByteArray ExpandAllFolders::IdType = QByteArrayLiteral("krel.plugin.command.library.expand_all_folders");

ExpandAllFolders::ExpandAllFolders(CommandContainer* container) : Command(container, IdType, ProjectOpen) {}

Command::Result ExpandAllFolders::execute(const CommandContext& context) const
{
    // With another panel or none in the context nothing happens, and the result is still Acted.
    if (LibraryPanel* panel = BaseItemCommand::contextPanel(context))
        panel->tree()->expandAll();
    return Acted;
}

const QByteArray CollapseAllFolders::IdType =
    QByteArrayLiteral("krel.plugin.command.library.collapse_all_folders");

CollapseAllFolders::CollapseAllFolders(CommandContainer* container) : Command(container, IdType, ProjectOpen) {}

Command::Result CollapseAllFolders::execute(const CommandContext& context) const
{
    // The same rule as for expanding: no library panel, no change.
    if (LibraryPanel* panel = BaseItemCommand::contextPanel(context))
        panel->tree()->collapseAll();
    return Acted;
}

} // namespace krel::standard
