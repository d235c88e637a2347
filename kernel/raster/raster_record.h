#pragma once
// Writing the raster record for transfers that live briefly.

#include <QDataStream>

#include <QString>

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
// How many images over 1 MiB of pixels record writes and reads have met
// since start: two figures around a write or read tell whether it met any.
quint64 largeRecordImagesMet();
// Sets the PNG bytes kept for large images (tests of what does not fit);
// a negative value returns to the figure of 128 MB. Forgets what is kept.
void setKeptLargeRecordBudget(qint64 bytes);

// Writes what `write` writes into `stream`, with the large images of its
// raster records encoded ahead on worker threads: a save writes its records
// one after another on one thread, and the PNG form of each large image
// takes about a second, while the stream cannot leave a gap for bytes that
// finish later. `write` runs twice: first into a stream (of the same
// settings) that drops what it is given, while the large images (over
// 1 MiB of pixels) whose PNG bytes are not kept from an earlier write are
// encoded and their bytes kept; nothing else is encoded in that pass. Then
// into `stream`, where those records only find their bytes, and each
// image's digest is the one the pass took when the image lies where it
// did. What the cache cannot hold (128 MB of PNG bytes, less what the pass
// found kept from before) is left to the second run, which encodes it as
// any write does. The bytes written are the same either way. The images
// handed to helpers are copies, one per helper at most. When the pass
// ends, this thread encodes those no helper has taken up yet and waits only
// for the helpers at work: a helper the pool starts later does nothing.
// Calling thread; inside another's `write`, this only runs `write` into
// `stream`.
void writeWithRecordImagesAhead(QDataStream& stream, const std::function<void(QDataStream&)>& write);

// What passes ahead of writes have done since start (tests): encodes
// handed to helpers, and those of them helpers took up.
struct RecordWriteAheadFigures
{
    quint64 handed = 0;
    quint64 helped = 0;
};
RecordWriteAheadFigures recordWriteAheadFigures();

// Runs `read`, which reads records from the file at `path` on this thread,
// with the large images of its raster records decoded ahead on worker
// threads: a project's records are read one after another, and decoding the
// PNG of each large image takes a few hundred milliseconds. A scan of the
// file's bytes finds the images of raster records (the same heads, walks
// and limits the read meets) in the file's order and helpers decode them
// while `read` runs; the read takes a decoded image only for PNG bytes
// equal to those it reads, after its own checks on them, and decodes
// everything else itself as always, so the pixels, failures and streams
// are those of a read without the pass. At most one image per thread that
// decodes waits for the read (256 MB of them unless only one does), each
// within the decoded cache's 64 MB. When this returns, no helper works on
// the pass: those at work have finished the decode they held, and those the
// pool had not started by then do nothing when it does. Calling thread;
// inside another's `read`, or with no helper to spare, this only runs
// `read`.
void readWithRecordImagesAhead(const QString& path, const std::function<void()>& read);

// What passes ahead of reads have done since start (tests): passes run
// with helpers, scans that reached the end of their file, images the
// scans found to decode, and images reads took decoded.
struct RecordReadAheadFigures
{
    quint64 passes = 0;
    quint64 scansEnded = 0;
    quint64 found = 0;
    quint64 taken = 0;
};
RecordReadAheadFigures recordReadAheadFigures();

} // namespace krel
