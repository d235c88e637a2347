#pragma once
// Writing the raster record for transfers that live briefly.

#include <QDataStream>

#include <functional>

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

// How many large images (over 1 MiB of pixels) have their PNG bytes kept by
// a digest (tests).
int keptLargeRecordImages();
// Sets the PNG bytes kept for large images (tests of what does not fit);
// a negative value returns to the figure of 128 MB. Forgets what is kept.
void setKeptLargeRecordBudget(qint64 bytes);

// Encodes ahead of a write the large images its raster records hold, on
// worker threads: a save writes its records one after another on one
// thread, and the PNG form of each large image takes about a second, while
// the stream cannot leave a gap for bytes that finish later. Runs `write`
// into a stream that drops what it is given; the large images (over
// 1 MiB of pixels) whose PNG bytes are not kept from an earlier write are
// encoded meanwhile and their bytes kept, so that the same records written
// next only find them. Nothing else is encoded in the pass. What the
// cache cannot hold (128 MB of PNG bytes, less what this pass
// found kept from before) is left to the write, which
// encodes it as it always does; the bytes it writes are the same either
// way. The images being encoded on helpers are copies, one per helper at
// most. Calling thread; a call inside another's `write` does nothing.
void encodeRecordImagesAhead(const std::function<void(QDataStream&)>& write);

} // namespace krel
