#include "kernel/geometry/compressed_bytes.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace krel {

namespace {

// The fastest level: an undo step is compressed on every redo of it, and
// the faster levels already take node records to a tenth.
constexpr int Level = 1;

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
    for (const QByteArray& slice : m_slices)
        total += slice.size();
    return total;
}

QByteArray CompressedBytes::expandSlice(int index) const
{
    if (index < 0 || index >= m_slices.size())
        return QByteArray();
    return qUncompress(m_slices.at(index));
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
    m_out.m_slices.append(qCompress(m_pending, Level));
    m_out.m_size += m_pending.size();
    m_pending.resize(0);
}

CompressedBytes CompressedBytesWriter::finish()
{
    compressPending();
    m_pending = QByteArray();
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
