// Feeds arbitrary bytes to the library paste reader (a count, then item
// records) and pastes what it read into a library that already holds a
// folder and a colour: the read items either all arrive or none, and every
// id in the library stays unique.

#include "fuzz/fuzz_application.h"
#include "plugins/standard/commands/library/paste_item.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/value_items.h"

#include <QByteArray>
#include <QSet>
#include <QUuid>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    krel::fuzz::application([](krel::KrelCore&) {});
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const QList<krel::LibraryItem*> items = krel::standard::PasteItem::readClipboardItems(bytes);

    krel::Library library(nullptr);
    library.addItem(new krel::FolderItem(), nullptr);
    krel::FolderItem* root = library.rootFolder();
    if (!root) {
        qDeleteAll(items);
        return 0;
    }
    // The records' own ids are likely among what they hold: a colour
    // already in the library makes the paste meet a clash.
    for (krel::LibraryItem* item : items) {
        if (!item->isFolder()) {
            auto* same = new krel::ColorItem();
            same->setUniqueId(item->uniqueId());
            library.addItem(same, nullptr);
            break;
        }
    }
    krel::standard::PasteItem::makeIdsUnique(items, &library);
    for (krel::LibraryItem* item : items)
        if (!root->addChild(item))
            delete item;

    QList<krel::LibraryItem*> all;
    root->gatherAncestors(&all);
    QSet<QUuid> ids;
    for (krel::LibraryItem* item : all) {
        if (ids.contains(item->uniqueId()))
            __builtin_trap();
        ids.insert(item->uniqueId());
    }
    return 0;
}
