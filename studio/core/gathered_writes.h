#pragma once
// Gathers the many small writes of a record stream in memory and hands them
// to the device under it (a file being saved) in large blocks: every write
// into a file device pays its bookkeeping, and a project's records are made
// of millions of writes of a few bytes.
//
// Seeking (a record that fills in a length after its body) hands what is
// gathered to the device first and moves it too; bodies written with
// `writeByteArrayRecord` go straight through and have their lengths filled
// in among the gathered bytes, or in the device when those went before. `finish` hands over the
// rest; a write the device does not take whole fails the write that made
// it, or `finish`, so a stream over this device sees every failure.
//
// Under a file on Linux, the system is asked to start writing each large
// stretch to the disk as soon as it is handed over, so that the sync that
// ends a save (QSaveFile's commit) waits only for the last stretch.
//
// Under a file on Linux, stretches of a file written earlier can also be
// copied in (`copyFrom`), a block at a time through the gathering buffer,
// so that nothing of them is held in memory meanwhile; copies that follow
// each other in both files are made as one. A write that defers its copies
// leaves their places open and hands them over at its end
// (`takeDeferredCopies`), to be made on another thread before the file is
// committed, so that its own thread pays only for what it encodes.
//
// One thread; the device under it must stay open while this one lives.

#include "kernel/geometry/record_buffer.h"

#include <QIODevice>

#include <memory>
#include <vector>

class QFileDevice;

namespace krel {

class WrittenFile;

// The copies a write deferred: stretches of earlier files, each to be put
// at its place in the file written. Made on any one thread once the writes
// that left them are done; the files copied from are closed on the thread
// that closes them for every write (see the source file) when this goes.
class DeferredCopies
{
public:
    DeferredCopies() = default;
    ~DeferredCopies();
    DeferredCopies(const DeferredCopies&) = delete;
    DeferredCopies& operator=(const DeferredCopies&) = delete;

    // Makes the copies into the file open at `handle`. False when one
    // failed (a source cut short or unreadable under it): that source is
    // forgotten, and the file must not replace anything.
    bool make(int handle);

private:
    friend class GatheredWrites;
    struct Source
    {
        std::shared_ptr<WrittenFile> file;
        int handle = -1;
    };
    struct Copy
    {
        std::size_t source = 0;
        qint64 from = 0;
        qint64 to = 0;
        qint64 length = 0;
    };
    // Hands each source open to the closing thread.
    static void closeAll(const std::vector<Source>& sources);

    std::vector<Source> m_sources;
    std::vector<Copy> m_copies;
};

class GatheredWrites : public QIODevice, public LengthPatching
{
public:
    // Opens for writing at the device's present position.
    explicit GatheredWrites(QIODevice* target);
    ~GatheredWrites() override;

    bool isSequential() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;

    // Hands everything gathered to the device; false when it took less.
    bool finish();

    // Puts `length` bytes of `source` from `offset` where the device stands,
    // as if they were written; the copy itself may wait for the next write
    // or the finish. False, with nothing written, when the device is no file
    // or `source` is no longer provably the file it was committed as (see
    // WrittenFile): the caller then writes the bytes itself. A copy that
    // fails once made (the source cut short or unreadable under it) fails
    // the write after it, or the finish; the source is forgotten and
    // `copyFailed` answers true.
    bool copyFrom(const std::shared_ptr<WrittenFile>& source, qint64 offset, qint64 length);
    bool copyFailed() const { return m_copyFailed; }
    // From here on copies are not made but left in their places, which
    // later writes pass over; `takeDeferredCopies`, after `finish`, hands
    // them over with the files they copy from.
    void deferCopies() { m_deferCopies = true; }
    std::unique_ptr<DeferredCopies> takeDeferredCopies();
    // The files copied from are closed on a thread of their own once this
    // one is gone (see the source file); returns when every one handed over
    // so far is closed.
    static void waitForClosedSources();

    // Lengths are filled in among the gathered bytes, or in the device when
    // they were handed over already (a device that can seek).
    bool canPatchLengths() const override;
    bool patchLength(qint64 at, quint32 length) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool handOver();
    // Makes the copy waiting, if any.
    bool makeCopy();
    bool copyBytes(int from, qint64 offset, qint64 to, qint64 length);

    // Starts the disk writes of what the file holds up to `end` since the
    // last start.
    void startWriteback(qint64 end);

    using Source = DeferredCopies::Source;

    QIODevice* m_target = nullptr;
    QFileDevice* m_file = nullptr;
    // The file's descriptor, or -1 when the device is no file.
    int m_handle = -1;
    // The files copied from in this write, opened once each.
    std::vector<Source> m_sources;
    // The copy waiting: from the source at `m_copySource`, while nothing is
    // gathered.
    std::size_t m_copySource = 0;
    qint64 m_copyFrom = 0;
    qint64 m_copyLength = 0;
    bool m_copyFailed = false;
    bool m_deferCopies = false;
    std::vector<DeferredCopies::Copy> m_deferred;
    qint64 m_writebackFrom = 0;
    char* m_data = nullptr;
    qint64 m_size = 0;
    qint64 m_capacity = 0;
    bool m_failed = false;
};

} // namespace krel
