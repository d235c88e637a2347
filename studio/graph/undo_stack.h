#pragma once
// The undo records of one graph, oldest first, with the index that parts
// the applied records (below it) from the undone ones, a length cap and
// listeners for its events: 142 a record was pushed, 143 a record leaves
// the top, 144 the stack changed, and `ModelWillBeDestroyed` as it goes.
//
// Every graph owns one; GUI thread only.

#include <QByteArray>
#include <QDataStream>
#include <QString>

#include <functional>
#include <memory>

namespace krel {

class IEventListener;
class SelectionSet;
class Undo;

class UndoStack
{
public:
    UndoStack();
    ~UndoStack();
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;

    // Takes ownership. Undone records are discarded first; a full stack
    // drops its oldest record.
    void push(Undo* undo);
    void pop();
    void setMaxSize(int size);
    int maxSize() const;
    // Walks the index, undoing or redoing each record on the way.
    void setIndex(int index);
    int index() const;
    int size() const;
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    void clear();
    // Unchecked: callers keep `index` within 0 and size − 1.
    Undo* undoAtIndex(int index) const;
    int memoryUsage() const;

    void addEventListener(IEventListener* listener, const QByteArray& key);
    void removeEventListener(IEventListener* listener);

    // The last record of an undo walk hands its stored node selection here;
    // the undo manager installs the selection manager behind it.
    using SelectionRestorer = std::function<void(const SelectionSet&)>;
    static void installSelectionRestorer(SelectionRestorer restorer);

    // A record that a push could not keep (a maximum of 0) is still the
    // creator's to use right after the push; it is parked and freed at the
    // next event-loop turn, when the undo manager goes, or here.
    static void releaseDroppedRecords();
    // Parks a record that no stack keeps (also the undo manager's when it
    // has no stack) until its creator is done with it.
    static void releaseLater(Undo* undo);

    struct Impl;

private:
    friend struct UndoStackReader;
    std::unique_ptr<Impl> d;
};

// qint32 index, qint32 count, the record envelopes oldest first.
QDataStream& operator<<(QDataStream& stream, UndoStack* stack);
// Always a new stack (the caller owns it) with the maximum from the
// settings; the index is kept as read but within the records read. A
// damaged record list leaves it empty and the stream in error.
QDataStream& operator>>(QDataStream& stream, UndoStack*& stack);

} // namespace krel
