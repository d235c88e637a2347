#pragma once
// While a StampBatch lives on a thread, the local-time stamps that node
// records read on that thread convert each distinct wall time once: records
// read together (an undo step, a project) hold a few instants many times
// over, and each conversion has the C library look at the time-zone file
// again. The zone is taken to stay as it is while the batch lives; the
// values read are those a plain read gives.

#include <QtGlobal>

class QDataStream;

namespace krel {

class StampBatch
{
public:
    StampBatch();
    ~StampBatch();
    StampBatch(const StampBatch&) = delete;
    StampBatch& operator=(const StampBatch&) = delete;
};

// Reads a stamp as QDataStream reads a QDateTime and answers the instant
// it names, in milliseconds since the epoch (what toMSecsSinceEpoch() gives),
// or `invalid` for a stamp that is not valid. Inside a batch a local wall
// time read before is not converted again: both the conversion from wall
// time and the one back to an instant look at the time-zone file.
qint64 readStampInstant(QDataStream& stream, qint64 invalid);

} // namespace krel
