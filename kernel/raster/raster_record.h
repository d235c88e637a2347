#pragma once
// Writing the raster record for transfers that live briefly.

#include <QDataStream>

namespace krel {

class Raster;

// The raster record (`operator<<`) with its image deflated at the fastest
// level: read by the same reader, larger, and several times quicker to
// write and read; for records that live briefly (the clipboard), not for
// stored files.
void writeQuickRasterRecord(QDataStream& s, const Raster& r);

// Forgets the PNG bytes and decoded images that records keep for reuse
// across threads, so that the next record written encodes its image and the
// next read decodes it (benchmarks of first saves and opens).
void forgetKeptRecordImages();

} // namespace krel
