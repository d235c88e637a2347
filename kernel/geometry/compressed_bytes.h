#pragma once
// A long byte stream kept compressed in memory: what an undo step holds
// while the nodes it gives back do not exist. Node records repeat
// themselves (the same kinds, the same defaults), so they shrink to a tenth
// and less; the stream is written and read through devices that compress
// and expand one slice at a time, so that neither direction ever holds the
// whole stream expanded beside what it is made from or made into.
//
// The bytes read back are exactly the bytes written.
//
// A writer hands each full slice to a pool thread and goes on: a large
// step's records are written while the slices before are compressed, and
// what is left is compressed while the step goes on with the nodes. Only a
// few slices wait at a time; whatever asks for a slice's bytes (reading,
// writing, the size) waits for it, or compresses it itself when no pool
// thread has taken it yet, so a busy pool never stalls a reader.
//
// Any thread; a value and its devices belong to one thread at a time.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QVector>

#include <deque>
#include <memory>

namespace krel {

class CompressedBytes
{
public:
    // How many expanded bytes each slice holds (the last holds the rest).
    static constexpr qint64 SliceSize = qint64(1) << 18;
    // One slice: expanded bytes until they are compressed, then the
    // compressed bytes, which no longer change. Shared by copies.
    struct Slice;

    CompressedBytes() = default;
    // The bytes given, compressed; a null array stays null.
    static CompressedBytes of(const QByteArray& bytes);

    // Null as a default byte array is (written as one, read back as one);
    // what a writer finished is not, even when nothing was written.
    bool isNull() const { return m_null; }
    bool isEmpty() const { return m_size == 0; }
    // The expanded length.
    qint64 size() const { return m_size; }
    // What the slices take.
    qint64 compressedSize() const;
    // The bytes expanded in one array.
    QByteArray expanded() const;
    // Writes the bytes exactly as `stream << expanded()` would, a slice at
    // a time.
    void writeTo(QDataStream& stream) const;
    void clear();

private:
    friend class CompressedBytesWriter;
    friend class CompressedBytesReader;

    QByteArray expandSlice(int index) const;

    QVector<std::shared_ptr<Slice>> m_slices;
    qint64 m_size = 0;
    bool m_null = true;
};

// A write-only device that compresses what is written into a
// `CompressedBytes`, one slice at a time. `finish` compresses the last
// slice and hands the value over; a device closed or destroyed unfinished
// drops what was written.
class CompressedBytesWriter : public QIODevice
{
public:
    CompressedBytesWriter();
    ~CompressedBytesWriter() override;

    bool isSequential() const override { return true; }
    CompressedBytes finish();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void compressPending();

    CompressedBytes m_out;
    QByteArray m_pending;
    // Slices handed to the pool that may not be compressed yet, oldest
    // first; the writer waits for the oldest when too many are.
    std::deque<std::shared_ptr<CompressedBytes::Slice>> m_waiting;
};

// A read-only device over a `CompressedBytes` (which must outlive it) that
// can seek; it expands the slice being read and keeps only that one,
// besides the next, which a pool thread expands meanwhile.
class CompressedBytesReader : public QIODevice
{
public:
    explicit CompressedBytesReader(const CompressedBytes& bytes);
    ~CompressedBytesReader() override;

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    struct Ahead;

    const CompressedBytes& m_bytes;
    QByteArray m_slice;
    int m_sliceIndex = -1;
    // The next slice, being expanded on a pool thread.
    std::shared_ptr<Ahead> m_ahead;
    int m_aheadIndex = -1;
};

} // namespace krel
