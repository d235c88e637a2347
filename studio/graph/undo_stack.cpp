/*
 * Keeps a list of undo records with an index into it and moves that index by undoing or redoing
 * the records it passes. push() cuts off the undone tail, appends and enforces the maximum;
 * setIndex() does the walking for undo() and redo(). Listeners hear of changes through the
 * dispatcher. Records that cannot be kept but may still be in use go to a parking list shared by
 * all stacks, which a zero-delay timer empties.
 */
#include "studio/graph/undo_stack.h"

#include "studio/core/core.h"
#include "studio/core/event_dispatcher.h"
#include "studio/core/logging.h"
#include "studio/graph/undo.h"
#include "studio/graph/undo_group.h"
#include "studio/parameters/event_code.h"

#include <QCoreApplication>
#include <QList>
#include <QTimer>

namespace krel {

namespace {

const QByteArray kUndoMaxSizeKey = QByteArrayLiteral("krel.settings.undo.max_size");
constexpr int kUndoMaxSizeFallback = 10;

enum StackEvent { RecordPushed = 142, RecordRemoved = 143, StackChanged = 144 };

UndoStack::SelectionRestorer& selectionRestorer()
{
    static UndoStack::SelectionRestorer restorer;
    return restorer;
}

QList<Undo*>& droppedRecords()
{
    static QList<Undo*> records;
    return records;
}

// True while a release timer is waiting, so many records parked in one turn share a single timer.
bool& releaseQueued()
{
    static bool queued = false;
    return queued;
}

// Parks a record the stack could not keep; its creator may still use it
// right after the push. It goes at the next event-loop turn: not at a later
// push or a stack's deletion, which may happen inside that very record's
// redo (a deletion that takes a nested graph and its stack with it).
void parkDroppedRecord(Undo* undo)
{
    droppedRecords().append(undo);
    // Without an application object there is no event loop to wait for; the record stays parked
    // until releaseDroppedRecords() is called.
    if (releaseQueued() || !QCoreApplication::instance())
        return;
    releaseQueued() = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        // Reset before the release, so a record parked by a destructor during it queues a timer of
        // its own.
        releaseQueued() = false;
        UndoStack::releaseDroppedRecords();
    });
}

int maxSizeSetting()
{
    bool ok = false;
    const int size = applicationSetting(kUndoMaxSizeKey, kUndoMaxSizeFallback).toInt(&ok);
    // A setting that does not convert to a number gives the fallback of 10.
    return ok ? size : kUndoMaxSizeFallback;
}

} // namespace

struct UndoStack::Impl {
    QList<Undo*> records;
    // Also the number of applied records: those at 0 to index - 1 are applied, those from index on
    // can be redone. With three records and an index of 1, record 0 is applied and records 1 and 2
    // are undone.
    int index = 0;
    int maxSize = kUndoMaxSizeFallback;
    EventDispatcher dispatcher;
    UndoStack* owner = nullptr;

    void dispatch(int code, void* sender, void* a) { dispatcher.dispatch(code, sender, a, nullptr); }
};

UndoStack::UndoStack() : d(std::make_unique<Impl>())
{
    d->owner = this;
    d->maxSize = maxSizeSetting();
}

UndoStack::~UndoStack()
{
    // Whoever follows the stack (the undo manager) lets go of it first.
    d->dispatch(ModelWillBeDestroyed, this, nullptr);
    qDeleteAll(d->records);
    d->records.clear();
}

void UndoStack::releaseDroppedRecords()
{
    // Taken first: a record's destructor may push or release again.
    const QList<Undo*> records = std::move(droppedRecords());
    // A moved-from list has no promised content, so it is emptied explicitly to keep the records
    // from being deleted twice.
    droppedRecords().clear();
    qDeleteAll(records);
}

void UndoStack::releaseLater(Undo* undo)
{
    if (undo)
        parkDroppedRecord(undo);
}

void UndoStack::push(Undo* undo)
{
    if (!undo)
        return;
    // The undone records go newest first. With three records and an index of 1, two are deleted
    // and the new one takes position 1.
    while (d->records.size() > d->index) {
        Undo* top = d->records.last();
        // Sent while the record is still alive and in the list, with the record itself as sender.
        d->dispatch(RecordRemoved, top, nullptr);
        d->records.removeLast();
        delete top;
    }
    const int before = d->records.size();
    d->records.append(undo);
    ++d->index;
    // `before` is the length without the new record. At a maximum of 10 with ten records held, the
    // eleventh pushes out the oldest and the index returns to 10. One push drops at most one
    // record here, so a stack read in longer than its maximum does not shrink to it by pushing.
    if (before >= d->maxSize) {
        Undo* oldest = d->records.takeFirst();
        d->index = qMax(0, d->index - 1);
        // With a maximum of 0 the new record is itself the oldest. It is parked instead of
        // deleted, so the pointer in the RecordPushed event below is still valid.
        if (oldest == undo)
            parkDroppedRecord(oldest);
        else
            delete oldest;
    }
    d->dispatch(StackChanged, this, nullptr);
    d->dispatch(RecordPushed, this, undo);
}

void UndoStack::pop()
{
    if (d->records.isEmpty())
        return;
    // The record is deleted without being undone. Of three records with an index of 3, the index
    // falls to 2; an index of 1 stays.
    delete d->records.takeLast();
    d->index = qMin(d->index, d->records.size());
    // The record is already freed, so the sender is the stack, unlike in push().
    d->dispatch(RecordRemoved, this, nullptr);
}

void UndoStack::setMaxSize(int size)
{
    if (size == d->maxSize)
        return;
    d->maxSize = size;
    // Trimming only forgets the oldest records; the index keeps counting
    // the applied ones that remain, so nothing applied is taken back.
    while (d->records.size() > qMax(0, size)) {
        delete d->records.takeFirst();
        // With five records all applied and a new maximum of 3, two go and the index falls from 5
        // to 3.
        d->index = qMax(0, d->index - 1);
    }
}

int UndoStack::maxSize() const { return d->maxSize; }
int UndoStack::index() const { return d->index; }
int UndoStack::size() const { return d->records.size(); }
bool UndoStack::canUndo() const { return d->index > 0; }
bool UndoStack::canRedo() const { return d->index < d->records.size(); }

void UndoStack::setIndex(int target)
{
    if (target == d->index)
        return;
    // undo() at index 0 asks for -1, and redo() at the end asks for one past the size; both end
    // here with a warning and no change.
    if (target < 0 || target > d->records.size()) {
        qCWarning(lcGraph).noquote() << QStringLiteral("[UndoStackPrivate::setIndex] index %1 is out of bounds of stack size: %2")
                                            .arg(target)
                                            .arg(d->records.size());
        return;
    }
    if (target > d->index) {
        for (int p = d->index; p < target; ++p) {
            // The index moves before the record runs, so code called from redo() already sees this
            // record as applied. Going from 1 to 3 redoes records 1 and then 2.
            d->index = p + 1;
            d->records.at(p)->redo();
        }
    } else {
        for (int p = d->index - 1; p >= target; --p) {
            // As above, the index moves first. Going from 3 to 1 undoes records 2 and then 1.
            d->index = p;
            d->records.at(p)->undo();
        }
        // Only the record the walk ends on brings its selection back.
        const SelectionSet selection = d->records.at(target)->selection();
        qCDebug(lcGraph) << "Undo" << selection.nodeCount();
        // A record without a stored selection leaves the current one alone.
        if (selection.nodeCount() >= 1 && selectionRestorer())
            selectionRestorer()(selection);
    }
    d->dispatch(StackChanged, this, nullptr);
}

void UndoStack::undo() { setIndex(d->index - 1); }
void UndoStack::redo() { setIndex(d->index + 1); }

void UndoStack::clear()
{
    // The list is emptied and the index reset before any record is deleted, so a destructor that
    // looks at the stack finds it empty.
    const QList<Undo*> records = std::move(d->records);
    d->records.clear();
    d->index = 0;
    qDeleteAll(records);
    d->dispatch(StackChanged, this, nullptr);
}

Undo* UndoStack::undoAtIndex(int index) const
{
    return d->records.at(index);
}

int UndoStack::memoryUsage() const
{
    int bytes = 32;
    for (Undo* record : d->records)
        bytes += record->memoryUsage();
    return bytes;
}

void UndoStack::addEventListener(IEventListener* listener, const QByteArray& key)
{
    d->dispatcher.addListener(listener, key);
}

void UndoStack::removeEventListener(IEventListener* listener)
{
    d->dispatcher.removeListener(listener);
}

void UndoStack::installSelectionRestorer(SelectionRestorer restorer)
{
    selectionRestorer() = std::move(restorer);
}

QDataStream& operator<<(QDataStream& stream, UndoStack* stack)
{
    if (!stack)
        return stream;
    stream << qint32(stack->index()) << qint32(stack->size());
    for (int i = 0; i < stack->size(); ++i)
        stream << stack->undoAtIndex(i);
    return stream;
}

struct UndoStackReader {
    static void fill(UndoStack& stack, const QList<Undo*>& records, int index)
    {
        stack.d->records = records;
        // An index of 7 read with three records becomes 3, a negative one 0.
        stack.d->index = qBound(0, index, records.size());
    }
};

QDataStream& operator>>(QDataStream& stream, UndoStack*& stack)
{
    qint32 index = 0;
    qint32 count = 0;
    stream >> index >> count;
    QList<Undo*> records;
    // The result needs no check: on failure the list comes back empty, which bounds the index to
    // 0, and the stream holds the error.
    readUndoRecords(stream, count, records);
    stack = new UndoStack;
    // The maximum is not applied to what was read.
    UndoStackReader::fill(*stack, records, index);
    return stream;
}

} // namespace krel
