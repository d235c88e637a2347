#include "kernel/geometry/record_buffer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace krel {

RecordBuffer::RecordBuffer()
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

RecordBuffer::~RecordBuffer() = default;

void RecordBuffer::reserve(qint64 bytes)
{
    constexpr qint64 Largest = qint64(INT_MAX) - 64;
    if (bytes <= m_bytes.size() || bytes > Largest)
        return;
    m_bytes.resize(int(bytes));
    m_reserved = true;
}

QByteArray RecordBuffer::takeBytes()
{
    QByteArray out = std::move(m_bytes);
    m_bytes = QByteArray();
    const bool reserved = std::exchange(m_reserved, false);
    if (m_size == 0)
        return QByteArray();
    const qint64 room = out.size();
    out.resize(int(m_size));
    // Shrinking a block in place is cheap, and the bytes are kept (an undo
    // record holds them) long after.
    if (reserved && room - m_size > m_size / 8 + 64)
        out.squeeze();
    m_size = 0;
    seek(0);
    return out;
}

bool RecordBuffer::patchLength(qint64 at, quint32 length)
{
    if (at < 0 || at + 4 > m_size)
        return false;
    char* out = m_bytes.data() + at;
    out[0] = char(length >> 24);
    out[1] = char(length >> 16);
    out[2] = char(length >> 8);
    out[3] = char(length);
    return true;
}

qint64 RecordBuffer::readData(char* data, qint64 maxSize)
{
    Q_UNUSED(data)
    Q_UNUSED(maxSize)
    return -1;
}

qint64 RecordBuffer::writeData(const char* data, qint64 size)
{
    if (size <= 0)
        return 0;
    // A byte array holds less than 2 GiB (its block keeps a header too);
    // so does what is written into one. Writes go where the device stands:
    // at the end, or over bytes already written after a seek back (a
    // record that fills in a length itself).
    constexpr qint64 Largest = qint64(INT_MAX) - 64;
    const qint64 at = std::min(pos(), m_size);
    const qint64 needed = std::max(m_size, at + size);
    if (needed > Largest)
        return -1;
    if (needed > m_bytes.size())
        m_bytes.resize(int(std::min<qint64>(Largest, std::max<qint64>({needed, 2 * qint64(m_bytes.size()), 256}))));
    std::memcpy(m_bytes.data() + at, data, std::size_t(size));
    m_size = needed;
    return size;
}

namespace detail {

qint64 beginInPlaceBody(QDataStream& stream)
{
    const qint64 lengthAt = stream.device()->pos();
    stream << quint32(0);
    return lengthAt;
}

void endInPlaceBody(QDataStream& stream, LengthPatching& device, qint64 lengthAt)
{
    const qint64 length = stream.device()->pos() - (lengthAt + 4);
    if (length < 0 || length >= qint64(INT_MAX) || !device.patchLength(lengthAt, quint32(length)))
        stream.setStatus(QDataStream::WriteFailed);
}

void writeGatheredBody(QDataStream& stream, const RecordBuffer& body)
{
    // A body that wrote nothing is an empty array (length 0), as the byte
    // array under a stream opened for writing is.
    stream.writeBytes(body.constData(), uint(body.size()));
}

} // namespace detail

} // namespace krel
