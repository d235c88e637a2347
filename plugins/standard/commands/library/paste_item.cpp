/*
 * Turns the clipboard's bytes into library items, gives clashing ones new ids, and adds them to a
 * folder of the open project's library. The command's enabled state combines the project state
 * with what the clipboard offers, and is worked out again at each clipboard change. In execute the
 * order matters: read, make ids unique, add to the folder, then select what was added.
 */
#include "plugins/standard/commands/library/paste_item.h"

#include "plugins/standard/commands/library/base_item_command.h"
#include "plugins/standard/library/library_model.h"
#include "plugins/standard/library/library_panel.h"
#include "plugins/standard/library/library_tree_view.h"

#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QUuid>

namespace krel::standard {

namespace {

// Every item record holds at least the length field of its type id.
constexpr qint64 kLeastRecordBytes = 4;

bool clipboardOffersItems()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    return data && data->hasFormat(QString::fromLatin1(LibraryItem::LibraryItemMime));
}

} // namespace

const QByteArray PasteItem::IdType = QByteArrayLiteral("krel.plugin.command.library.paste_item");

PasteItem::PasteItem(CommandContainer* container) : Command(container, IdType, ProjectOpen)
{
    setScope(PanelScope);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::changed, this, &PasteItem::changed);
}

PasteItem::~PasteItem() = default;

void PasteItem::changeEnabledState(bool enabled)
{
    // Keeps the caller's flag apart from the combined state. If changed() passed on the combined
    // state instead, one clipboard without items would leave the command disabled even after items
    // were copied again.
    m_projectOpen = enabled;
    Command::changeEnabledState(enabled && clipboardOffersItems());
}

void PasteItem::changed(QClipboard::Mode)
{
    changeEnabledState(m_projectOpen);
}

QList<LibraryItem*> PasteItem::readClipboardItems(const QByteArray& bytes)
{
    QList<LibraryItem*> items;
    QDataStream in(bytes);
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok)
        return items;
    // Checks the count before the loop trusts it. With 16 bytes, 12 are left after the count, so
    // at most 12 / 4 = 3 records can fit, and a count of 4 is refused.
    const qint64 left = bytes.size() - in.device()->pos();
    if (qint64(count) > left / kLeastRecordBytes)
        return items;
    for (quint32 i = 0; i < count; ++i) {
        LibraryItem* item = nullptr;
        in >> item;
        // A failed read may still have produced an item, so it is deleted along with those read
        // earlier. The result is the full list or nothing.
        if (!item || in.status() != QDataStream::Ok) {
            delete item;
            qDeleteAll(items);
            return {};
        }
        items.append(item);
    }
    return items;
}

// Must run before the items join the library, otherwise each lookup by id would find the pasted
// item itself and treat it as a clash.
void PasteItem::makeIdsUnique(const QList<LibraryItem*>& items, const Library* library)
{
    QSet<QUuid> taken;
    auto used = [&](const QUuid& id) { return taken.contains(id) || (library && library->findItemById(id)); };
    for (LibraryItem* item : items) {
        if (!item)
            continue;
        QList<LibraryItem*> family;
        if (item->isFolder())
            static_cast<FolderItem*>(item)->gatherAncestors(&family);
        else
            family.append(item);
        // Only a clash with the library renames the item. Two pasted records sharing an id that
        // the library lacks both keep their names, and the second gets a new id below.
        if (library && library->findItemById(item->uniqueId())) {
            item->setName(item->name() + QStringLiteral(" - Copy"));
            for (LibraryItem* member : family)
                member->regenUniqueId();
        }
        // Ids inside a folder may clash even where the folder's own does
        // not, and two pasted records may carry the same ids.
        for (LibraryItem* member : family) {
            // Loops because a new id is tested like the old one. Each accepted id goes into taken,
            // so later members and later records are compared with it too.
            while (used(member->uniqueId()))
                member->regenUniqueId();
            taken.insert(member->uniqueId());
        }
    }
}

Command::Result PasteItem::execute(const CommandContext& context) const
{
    Project* project = context.project ? context.project : Project::current();
    Library* library = project ? project->library() : nullptr;
    if (!library || !library->rootFolder())
        return Stopped;
    LibraryPanel* panel = BaseItemCommand::contextPanel(context);
    FolderItem* target = library->rootFolder();
    const QList<LibraryItem*> selected = BaseItemCommand::selectedItems(panel);
    // The target is the parent even when the selected item is itself a folder, so pasted items
    // land beside it and not inside it.
    if (!selected.isEmpty() && selected.first()->parent())
        target = selected.first()->parent();

    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    const QString format = QString::fromLatin1(LibraryItem::LibraryItemMime);
    // Tests the format again, since the clipboard may differ from what it was when the enabled
    // state was last set.
    if (!data || !data->hasFormat(format))
        return Stopped;
    const QList<LibraryItem*> items = readClipboardItems(data->data(format));
    if (items.isEmpty())
        return Stopped;
    makeIdsUnique(items, library);
    QList<LibraryItem*> pasted;
    for (LibraryItem* item : items) {
        // An item the folder refuses still belongs to this function and is deleted. Only accepted
        // ones go into pasted, so the tree is never asked to select a deleted item.
        if (target->addChild(item))
            pasted.append(item);
        else
            delete item;
    }
    if (panel && panel->tree())
        panel->tree()->selectItems(pasted);
    return Acted;
}

} // namespace krel::standard
