/*
 * Bundles records into one undo step and reads and writes such bundles. A record arrives either
 * finished, through addToGroup(), or as the one pending capture, which endCapture() closes and
 * then keeps or frees. Undo prepares all records and then walks them backwards, redo walks them
 * forwards. Reading recurses through readUndoRecords() when a group holds groups, with a
 * per-thread depth counter to stop it.
 */
#include "studio/graph/undo_group.h"

namespace krel {

namespace {

// Groups never hold groups when made by the manager, but a stream may nest
// them without end; the limit keeps reading off a deep recursion.
constexpr int kMaximumGroupDepth = 32;
// Zero while the outermost group checks it, so 32 levels of groups can be read and a 33rd marks
// the stream corrupt.
thread_local int groupReadDepth = 0;

} // namespace

UndoGroup::UndoGroup(const QString& name) : Undo(name, Group) {}

UndoGroup::~UndoGroup()
{
    delete m_pending;
    qDeleteAll(m_records);
}

void UndoGroup::addToGroup(Undo* undo)
{
    cancelCapture();
    if (undo)
        m_records.append(undo);
}

void UndoGroup::startCapture(Undo* undo)
{
    // Cleared before the delete, so a record's destructor never sees
    // itself pending.
    Undo* previous = m_pending;
    m_pending = undo;
    // Handing in the record that is already pending keeps it alive.
    if (previous != undo)
        delete previous;
}

void UndoGroup::endCapture()
{
    if (!m_pending)
        return;
    Undo* record = m_pending;
    // Detached before the calls below, so code they run that cancels or replaces the capture
    // cannot free this record.
    m_pending = nullptr;
    record->endCapture();
    if (record->isEmpty())
        delete record;
    else
        m_records.append(record);
}

void UndoGroup::cancelCapture()
{
    Undo* record = m_pending;
    m_pending = nullptr;
    delete record;
}

void UndoGroup::undo()
{
    // A nested group prepares its records again from its own undo(), so a record's prepareUndo()
    // can run more than once before its undo().
    prepareUndo();
    for (int i = m_records.size() - 1; i >= 0; --i)
        m_records.at(i)->undo();
}

void UndoGroup::prepareUndo()
{
    for (int i = m_records.size() - 1; i >= 0; --i)
        m_records.at(i)->prepareUndo();
}

void UndoGroup::redo()
{
    for (Undo* record : qAsConst(m_records))
        record->redo();
}

bool UndoGroup::isEmpty() const
{
    // A capture still pending does not count.
    return m_records.isEmpty();
}

int UndoGroup::memoryUsage() const
{
    int bytes = 16;
    for (Undo* record : m_records)
        bytes += record->memoryUsage();
    return bytes;
}

void UndoGroup::readFromStream(QDataStream& stream)
{
    Undo::readFromStream(stream);
    qint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return;
    if (groupReadDepth >= kMaximumGroupDepth) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    // Read into a local list first, so a failed read leaves the group's present records as they
    // were.
    QList<Undo*> records;
    ++groupReadDepth;
    const bool whole = readUndoRecords(stream, count, records);
    --groupReadDepth;
    if (!whole)
        return;
    qDeleteAll(m_records);
    m_records = records;
}

void UndoGroup::writeToStream(QDataStream& stream)
{
    Undo::writeToStream(stream);
    stream << qint32(m_records.size());
    for (Undo* record : qAsConst(m_records))
        stream << record;
}

bool readUndoRecords(QDataStream& stream, qint64 count, QList<Undo*>& out)
{
    // Clears without deleting, so the caller must not pass a list that still owns records.
    out.clear();
    if (stream.status() != QDataStream::Ok)
        return false;
    if (count < 0) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    for (qint64 i = 0; i < count; ++i) {
        Undo* record = nullptr;
        stream >> record;
        if (stream.status() != QDataStream::Ok || !record) {
            delete record;
            qDeleteAll(out);
            out.clear();
            // An error the stream already carries, such as reading past the end, is kept as the
            // cause.
            if (stream.status() == QDataStream::Ok)
                stream.setStatus(QDataStream::ReadCorruptData);
            return false;
        }
        out.append(record);
    }
    return true;
}

} // namespace krel
