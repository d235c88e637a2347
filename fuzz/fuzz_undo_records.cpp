// Feeds arbitrary bytes to the undo readers; the first byte picks the
// reader (modulo 4): 0 a selection set, 1 a record envelope, 2 a record
// list as a group body holds it, 3 an undo stack. What reads cleanly is
// walked (undone and redone, which finds no nodes without a project),
// measured and written back; a selection set must read back. Records hold
// nodes and GUI-side values, so the application object is made first, as
// the program has it before any record is read.

#include "fuzz/fuzz_application.h"
#include "fuzz/fuzz_support.h"
#include "studio/commands/undo_manager.h"
#include "studio/graph/selection_set.h"
#include "studio/graph/undo.h"
#include "studio/graph/undo_group.h"
#include "studio/graph/undo_stack.h"
#include "studio/plugins/value_types.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace krel;

namespace {

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    krel::fuzz::application(krel::fuzz::registerNodeAndGraph);
    registerValueTypes();
    Undo::installFactory(&UndoManager::createUndo);
}

void exercise(Undo* record)
{
    record->memoryUsage();
    record->isEmpty();
    record->undo();
    record->redo();
    record->endCapture();
    const QByteArray again = krel::fuzz::written(record);
    QDataStream back(again);
    Undo* copy = nullptr;
    back >> copy;
    std::unique_ptr<Undo> owned(copy);
    // What read cleanly writes a record that reads back and writes the
    // same bytes.
    if (!copy || back.status() != QDataStream::Ok || krel::fuzz::written(copy) != again)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    prepare();
    const QByteArray bytes = krel::fuzz::payloadAfterSelector(data, size);
    QDataStream in(bytes);
    switch (data[0] % 4) {
    case 0: {
        SelectionSet set;
        in >> set;
        if (in.status() == QDataStream::Ok) {
            set.setType(PathComponent);
            set.firstNode();
            krel::fuzz::requireReadsBack(set);
        }
        break;
    }
    case 1: {
        Undo* record = nullptr;
        in >> record;
        std::unique_ptr<Undo> owned(record);
        if (record)
            exercise(record);
        break;
    }
    case 2: {
        UndoGroup group(QString {});
        group.readFromStream(in);
        if (in.status() == QDataStream::Ok)
            exercise(&group);
        break;
    }
    default: {
        UndoStack* stack = nullptr;
        in >> stack;
        std::unique_ptr<UndoStack> owned(stack);
        if (stack && in.status() == QDataStream::Ok) {
            stack->memoryUsage();
            stack->setIndex(0);
            stack->setIndex(stack->size());
            stack->setMaxSize(2);
            krel::fuzz::written(stack);
        }
        break;
    }
    }
    UndoStack::releaseDroppedRecords();
    return 0;
}
