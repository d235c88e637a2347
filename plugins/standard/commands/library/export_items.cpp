#include "plugins/standard/commands/library/export_items.h"

#include "plugins/standard/commands/library/remembered_paths.h"
#include "plugins/standard/library/library_model.h"
#include "plugins/standard/library/library_panel.h"
#include "plugins/standard/library/library_tree_view.h"

#include "studio/gui/application.h"
#include "studio/document/library.h"
#include "studio/document/project.h"

#include <QFileDialog>
#include <QItemSelectionModel>
#include <QPointer>

namespace krel::standard {

const QByteArray ExportItems::IdType = QByteArrayLiteral("krel.plugin.command.library.export_items");

ExportItems::ExportItems(CommandContainer* container) : BaseItemCommand(container, IdType) {}

Command::Result ExportItems::execute(const CommandContext& context) const
{
    // The dialog runs an event loop: the panel and the project may go
    // while it is open.
    // From the main menus the active panel may be another one: the items
    // are the ones selected in the library panel the command follows.
    QPointer<LibraryPanel> panel = contextPanel(context);
    if (!panel)
        panel = watchedPanel();
    QPointer<Project> project = context.project ? context.project : Project::current();
    const QString folder = RememberedPaths::folder(RememberedPaths::ExportKey);
    // A name typed without a suffix gets the library suffix, so that the
    // file is one the import dialog lists.
    QFileDialog dialog(nullptr, QStringLiteral("Export Items"), folder, QStringLiteral("Library (*.brvlib)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("brvlib"));
    const QString path = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    if (path.isEmpty())
        return Stopped;
    RememberedPaths::rememberFolderOf(RememberedPaths::ExportKey, path);
    if (!panel)
        return Stopped;
    QList<LibraryItem*> items;
    if (QItemSelectionModel* selection = panel->tree()->selectionModel())
        for (const QModelIndex& row : selection->selectedRows(0))
            if (LibraryItem* item = panel->model()->itemForIndex(row))
                items.append(item);
    panel->tree()->clearSelection();
    if (items.isEmpty() || !project || project != Project::current() || !project->library())
        return Stopped;
    if (!project->library()->exportItems(items, path)) {
        core::alert(QStringLiteral("The library file could not be written to %1.").arg(path), nullptr);
        return Failed;
    }
    return Acted;
}

} // namespace krel::standard
