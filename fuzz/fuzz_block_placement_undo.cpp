// Feeds arbitrary bytes to the diagram's block placement record reader and
// checks that whatever reads whole writes back, reads back the same and
// writes the same bytes again; undone and redone, a record read from bytes
// finds no nodes (there is no project) and changes nothing. The same bytes
// behind the framework's envelope must not read at all: the framework
// cannot make this record. The application object is made first, as the
// program has it before any record is read.

#include "fuzz/fuzz_application.h"
#include "fuzz/fuzz_support.h"
#include "plugins/standard/diagram/block_placement_undo.h"
#include "studio/commands/undo_manager.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace krel;
using namespace krel::standard;

namespace {

QByteArray bodyOf(BlockPlacementUndo& record)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    record.writeToStream(out);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        krel::fuzz::application(krel::fuzz::registerNodeAndGraph);
        Undo::installFactory(&UndoManager::createUndo);
        return true;
    }();
    Q_UNUSED(prepared)
    const QByteArray bytes = krel::fuzz::inputBytes(data, size);
    {
        QDataStream in(bytes);
        BlockPlacementUndo record;
        record.readFromStream(in);
        if (in.status() == QDataStream::Ok) {
            record.memoryUsage();
            record.isEmpty();
            record.undo();
            record.redo();
            const QByteArray again = bodyOf(record);
            QDataStream back(again);
            BlockPlacementUndo copy;
            copy.readFromStream(back);
            if (back.status() != QDataStream::Ok || copy.mode() != record.mode()
                || copy.entries().size() != record.entries().size() || bodyOf(copy) != again)
                __builtin_trap();
        }
    }
    {
        QByteArray envelope;
        {
            QDataStream out(&envelope, QIODevice::WriteOnly);
            out << qint32(Undo::BlockPlacement);
        }
        envelope += bytes;
        QDataStream in(envelope);
        Undo* read = nullptr;
        in >> read;
        std::unique_ptr<Undo> owned(read);
        if (read || in.status() == QDataStream::Ok)
            __builtin_trap();
    }
    return 0;
}
