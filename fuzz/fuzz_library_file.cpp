// Feeds arbitrary bytes to the library's readers. The first byte picks one:
// 0 a library file (imported from disk into a library), 1 an item record,
// 2 the library record of a project, 3 the library-item drag payload.
// Whatever is read is written back, measured and dropped again.

#include "fuzz/fuzz_application.h"
#include "fuzz/fuzz_support.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void exercise(krel::LibraryItem* item)
{
    if (!item)
        return;
    (void)item->memoryUsage();
    (void)item->icon(QSize(8, 8));
    (void)krel::fuzz::written(item);
}

void exerciseLibrary(krel::Library& library)
{
    for (krel::LibraryItem* item : library.items())
        exercise(item);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << &library;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    krel::fuzz::application([](krel::KrelCore&) {});
    if (size < 1)
        return 0;
    const QByteArray bytes = krel::fuzz::payloadAfterSelector(data, size);
    switch (data[0] % 4) {
    case 0: {
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("input.brvlib"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 0;
        file.close();
        krel::Library library(nullptr);
        library.importItems(path, nullptr);
        exerciseLibrary(library);
        break;
    }
    case 1: {
        QDataStream in(bytes);
        krel::LibraryItem* item = nullptr;
        in >> item;
        exercise(item);
        delete item;
        break;
    }
    case 2: {
        krel::Library library(nullptr);
        krel::Library* target = &library;
        QDataStream in(bytes);
        in >> target;
        exerciseLibrary(library);
        break;
    }
    default: {
        krel::Library library(nullptr);
        library.addItem(new krel::FolderItem(), nullptr);
        QList<krel::LibraryItem*> items;
        (void)library.readItemPayload(bytes, &items);
        break;
    }
    }
    return 0;
}
