#include "kernel/geometry/compressed_bytes.h"

#include "kernel/geometry/shared_work_task.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>

namespace krel {

namespace {

// The fastest level: an undo step is compressed on every redo of it, and
// the faster levels already take node records to a tenth.
constexpr int Level = 1;

// How many full slices a writer lets wait for the pool: enough to keep a
// pool thread busy while the writer makes the next, few enough that the
// expanded bytes held stay a small part of a large stream.
constexpr std::size_t WaitingSlices = 4;

} // namespace

// Bytes made once, by a pool thread or by the first thread that needs them
// before a pool thread has started on them.
class SliceBytes
{
public:
    explicit SliceBytes(std::function<QByteArray()> make) : m_make(std::move(make)) {}

    bool isDone() const { return m_state.load(std::memory_order_acquire) == Done; }

    // Makes the bytes unless another thread took them first.
    void makeIfUntaken()
    {
        int expected = Waiting;
        if (!m_state.compare_exchange_strong(expected, Making, std::memory_order_acq_rel))
            return;
        m_bytes = m_make();
        // What the bytes were made from is let go at once.
        m_make = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_state.store(Done, std::memory_order_release);
        }
        m_finished.notify_all();
    }

    // The bytes, made here when nobody has started on them.
    const QByteArray& bytes()
    {
        if (!isDone()) {
            makeIfUntaken();
            std::unique_lock<std::mutex> lock(m_mutex);
            m_finished.wait(lock, [this] { return isDone(); });
        }
        return m_bytes;
    }

private:
    enum State { Waiting, Making, Done };

    std::atomic<int> m_state {Waiting};
    std::function<QByteArray()> m_make;
    QByteArray m_bytes;
    std::mutex m_mutex;
    std::condition_variable m_finished;
};

namespace {

// A slice's bytes made on a pool thread. Bytes nobody waits for any more
// are not worth making.
void makeSliceBytes(std::shared_ptr<SliceBytes>& work)
{
    if (work.use_count() > 1)
        work->makeIfUntaken();
}

void startOnPool(const std::shared_ptr<SliceBytes>& work)
{
    QThreadPool::globalInstance()->start(new SharedWorkTask<SliceBytes>(work, makeSliceBytes));
}

// qCompress writes into room for the slice expanded and then shrinks the
// array's length, not its allocation: each slice kept on an undo stack
// would hold a whole expanded slice's worth of memory for a tenth of it in
// bytes. The compressed bytes are moved into an allocation of their size.
QByteArray compressedSlice(const QByteArray& expanded)
{
    QByteArray compressed = qCompress(expanded, Level);
    if (compressed.capacity() > compressed.size())
        compressed.squeeze();
    return compressed;
}

} // namespace

struct CompressedBytes::Slice : SliceBytes {
    explicit Slice(QByteArray expanded)
        : SliceBytes([expanded]() { return compressedSlice(expanded); })
    {
    }
};

// The expanded bytes of one slice, made ahead of the reader.
struct CompressedBytesReader::Ahead : SliceBytes {
    explicit Ahead(std::shared_ptr<CompressedBytes::Slice> slice)
        : SliceBytes([slice]() { return qUncompress(slice->bytes()); })
    {
    }
};

CompressedBytes CompressedBytes::of(const QByteArray& bytes)
{
    if (bytes.isNull())
        return CompressedBytes();
    CompressedBytesWriter writer;
    writer.write(bytes);
    return writer.finish();
}

qint64 CompressedBytes::compressedSize() const
{
    qint64 total = 0;
    for (const std::shared_ptr<Slice>& slice : m_slices)
        total += slice->bytes().size();
    return total;
}

QByteArray CompressedBytes::expandSlice(int index) const
{
    if (index < 0 || index >= m_slices.size())
        return QByteArray();
    return qUncompress(m_slices.at(index)->bytes());
}

QByteArray CompressedBytes::expanded() const
{
    if (m_null)
        return QByteArray();
    QByteArray out(0, Qt::Uninitialized);
    if (m_size <= 0 || m_size > qint64(std::numeric_limits<int>::max()))
        return out;
    out.reserve(int(m_size));
    for (int i = 0; i < m_slices.size(); ++i)
        out.append(expandSlice(i));
    return out;
}

void CompressedBytes::writeTo(QDataStream& stream) const
{
    if (m_null || m_size > qint64(std::numeric_limits<int>::max())) {
        stream << QByteArray();
        return;
    }
    stream << quint32(m_size);
    for (int i = 0; i < m_slices.size() && stream.status() == QDataStream::Ok; ++i) {
        const QByteArray slice = expandSlice(i);
        if (stream.writeRawData(slice.constData(), slice.size()) != slice.size())
            stream.setStatus(QDataStream::WriteFailed);
    }
}

void CompressedBytes::clear()
{
    m_slices.clear();
    m_size = 0;
    m_null = true;
}

// ---- writing ----

CompressedBytesWriter::CompressedBytesWriter()
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

CompressedBytesWriter::~CompressedBytesWriter() = default;

void CompressedBytesWriter::compressPending()
{
    if (m_pending.isEmpty())
        return;
    const qint64 size = m_pending.size();
    auto slice = std::make_shared<CompressedBytes::Slice>(std::move(m_pending));
    m_pending = QByteArray();
    m_out.m_slices.append(slice);
    m_out.m_size += size;
    while (!m_waiting.empty() && m_waiting.front()->isDone())
        m_waiting.pop_front();
    if (m_waiting.size() >= WaitingSlices) {
        m_waiting.front()->bytes();
        m_waiting.pop_front();
    }
    m_waiting.push_back(slice);
    startOnPool(slice);
}

CompressedBytes CompressedBytesWriter::finish()
{
    compressPending();
    m_pending = QByteArray();
    m_waiting.clear();
    m_out.m_null = false;
    CompressedBytes out = std::move(m_out);
    m_out = CompressedBytes();
    return out;
}

qint64 CompressedBytesWriter::readData(char* data, qint64 maxSize)
{
    Q_UNUSED(data)
    Q_UNUSED(maxSize)
    return -1;
}

qint64 CompressedBytesWriter::writeData(const char* data, qint64 size)
{
    if (size < 0)
        return -1;
    qint64 left = size;
    while (left > 0) {
        if (m_pending.capacity() < int(CompressedBytes::SliceSize))
            m_pending.reserve(int(CompressedBytes::SliceSize));
        const qint64 room = CompressedBytes::SliceSize - m_pending.size();
        const qint64 piece = std::min(room, left);
        m_pending.append(data, int(piece));
        data += piece;
        left -= piece;
        if (m_pending.size() >= CompressedBytes::SliceSize)
            compressPending();
    }
    return size;
}

// ---- reading ----

CompressedBytesReader::CompressedBytesReader(const CompressedBytes& bytes) : m_bytes(bytes)
{
    // Unbuffered, as a QBuffer is: `pos` is then where `readData` reads.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

CompressedBytesReader::~CompressedBytesReader() = default;

qint64 CompressedBytesReader::readData(char* data, qint64 maxSize)
{
    qint64 at = pos();
    qint64 done = 0;
    while (done < maxSize && at < m_bytes.size()) {
        const int index = int(at / CompressedBytes::SliceSize);
        if (index != m_sliceIndex) {
            if (m_ahead && m_aheadIndex == index)
                m_slice = m_ahead->bytes();
            else
                m_slice = m_bytes.expandSlice(index);
            m_ahead.reset();
            m_sliceIndex = index;
            // A reader goes through a stream front to back: the next slice
            // is expanded while this one is read.
            if (index + 1 < m_bytes.m_slices.size()) {
                m_aheadIndex = index + 1;
                m_ahead = std::make_shared<Ahead>(m_bytes.m_slices.at(index + 1));
                startOnPool(m_ahead);
            }
        }
        const qint64 offset = at - qint64(index) * CompressedBytes::SliceSize;
        if (offset >= m_slice.size())
            return done > 0 ? done : -1; // a slice that did not expand
        const qint64 piece = std::min<qint64>(maxSize - done, m_slice.size() - offset);
        std::memcpy(data + done, m_slice.constData() + offset, size_t(piece));
        done += piece;
        at += piece;
    }
    return done;
}

qint64 CompressedBytesReader::writeData(const char* data, qint64 size)
{
    Q_UNUSED(data)
    Q_UNUSED(size)
    return -1;
}

} // namespace krel
