#pragma once
// A record that holds several records under one name and takes them back
// and applies them again together. Groups do not nest in the undo manager.

#include "studio/graph/undo.h"

#include <QList>

namespace krel {

class UndoGroup : public Undo
{
public:
    explicit UndoGroup(const QString& name);
    ~UndoGroup() override;

    // Drops a pending capture, then appends the record (owned).
    void addToGroup(Undo* undo);
    // The record (owned) becomes the pending capture, replacing one pending.
    void startCapture(Undo* undo);
    // Closes the pending capture: kept unless it ends empty.
    void endCapture() override;
    void cancelCapture();

    int count() const { return m_records.size(); }
    Undo* at(int index) const { return m_records.value(index); }
    Undo* pendingCapture() const { return m_pending; }

    // Newest first, once every record has prepared itself.
    void undo() override;
    void prepareUndo() override;
    // Oldest first.
    void redo() override;
    bool isEmpty() const override;
    int memoryUsage() const override;
    // Name, qint32 count, then the record envelopes first added first.
    void readFromStream(QDataStream& stream) override;
    void writeToStream(QDataStream& stream) override;

private:
    QList<Undo*> m_records;
    Undo* m_pending = nullptr;
};

// Reads `count` envelopes into `out`; on a damaged record everything read
// so far is freed, `out` is left empty and the stream keeps its error.
// Counts are never trusted for allocation.
bool readUndoRecords(QDataStream& stream, qint64 count, QList<Undo*>& out);

} // namespace krel
