#include "kernel/geometry/compressed_bytes.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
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

struct CompressedBytes::Slice {
    enum State { Expanded, Compressing, Compressed };

    explicit Slice(QByteArray bytes) : expanded(std::move(bytes)) {}

    // Compresses the bytes unless another thread took them first.
    void compressIfUntaken()
    {
        int expected = Expanded;
        if (state.compare_exchange_strong(expected, Compressing, std::memory_order_acq_rel))
            compress();
    }

    // The compressed bytes, made here when nobody has started on them.
    const QByteArray& compressedBytes()
    {
        if (state.load(std::memory_order_acquire) != Compressed) {
            compressIfUntaken();
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [this] { return state.load(std::memory_order_acquire) == Compressed; });
        }
        return compressed;
    }

    std::atomic<int> state {Expanded};
    QByteArray expanded;
    QByteArray compressed;
    std::mutex mutex;
    std::condition_variable finished;

private:
    void compress()
    {
        compressed = qCompress(expanded, Level);
        expanded = QByteArray();
        {
            std::lock_guard<std::mutex> lock(mutex);
            state.store(Compressed, std::memory_order_release);
        }
        finished.notify_all();
    }
};

namespace {

// Qt's pool hands the runnable to its thread through its own queue, which
// the thread checker does not see: the slice is published through an
// atomic the pool thread acquires before it reads anything else.
class SliceCompression : public QRunnable
{
public:
    explicit SliceCompression(std::shared_ptr<CompressedBytes::Slice> slice)
    {
        m_slice.store(new std::shared_ptr<CompressedBytes::Slice>(std::move(slice)), std::memory_order_release);
    }
    ~SliceCompression() override { delete m_slice.load(std::memory_order_acquire); }
    void run() override
    {
        std::shared_ptr<CompressedBytes::Slice>* slice = m_slice.load(std::memory_order_acquire);
        // A slice nobody holds any more is not worth compressing.
        if (slice->use_count() > 1)
            (*slice)->compressIfUntaken();
    }

private:
    std::atomic<std::shared_ptr<CompressedBytes::Slice>*> m_slice {nullptr};
};

} // namespace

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
        total += slice->compressedBytes().size();
    return total;
}

QByteArray CompressedBytes::expandSlice(int index) const
{
    if (index < 0 || index >= m_slices.size())
        return QByteArray();
    return qUncompress(m_slices.at(index)->compressedBytes());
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
    while (!m_waiting.empty()
           && m_waiting.front()->state.load(std::memory_order_acquire) == CompressedBytes::Slice::Compressed)
        m_waiting.pop_front();
    if (m_waiting.size() >= WaitingSlices) {
        m_waiting.front()->compressedBytes();
        m_waiting.pop_front();
    }
    m_waiting.push_back(slice);
    QThreadPool::globalInstance()->start(new SliceCompression(std::move(slice)));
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
            m_slice = m_bytes.expandSlice(index);
            m_sliceIndex = index;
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
