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
// One thread; the device under it must stay open while this one lives.

#include "kernel/geometry/record_buffer.h"

#include <QIODevice>

namespace krel {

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

    // Lengths are filled in among the gathered bytes, or in the device when
    // they were handed over already (a device that can seek).
    bool canPatchLengths() const override;
    bool patchLength(qint64 at, quint32 length) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool handOver();

    // Starts the disk writes of what was handed over since the last start.
    void startWriteback();

    QIODevice* m_target = nullptr;
    // The file's descriptor, or -1 when the device is no file.
    int m_handle = -1;
    qint64 m_writebackFrom = 0;
    char* m_data = nullptr;
    qint64 m_size = 0;
    qint64 m_capacity = 0;
    bool m_failed = false;
};

} // namespace krel
