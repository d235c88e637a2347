#pragma once
// While a StampBatch lives on a thread, the local-time stamps that node
// records read on that thread convert each distinct wall time once: records
// read together (an undo step, a project) hold a few instants many times
// over, and each conversion has the C library look at the time-zone file
// again. The zone is taken to stay as it is while the batch lives; the
// values read are those a plain read gives.

namespace krel {

class StampBatch
{
public:
    StampBatch();
    ~StampBatch();
    StampBatch(const StampBatch&) = delete;
    StampBatch& operator=(const StampBatch&) = delete;
};

} // namespace krel
