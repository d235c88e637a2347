#pragma once
// A count of the times any cache let go of bits it had pending (washed,
// cleaned or read from a stream). While it stays, every bit marked on a
// cache since is still pending there, so a walk that marked a chain of
// caches need not be repeated for the same bits.

#include <QtGlobal>

namespace krel {

quint64 pendingBitsDropped();
void notePendingBitsDropped();

} // namespace krel
