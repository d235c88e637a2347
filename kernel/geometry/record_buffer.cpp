#include "kernel/geometry/record_buffer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace krel {

RecordBuffer::RecordBuffer()
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

RecordBuffer::~RecordBuffer()
{
    std::free(m_data);
}

bool RecordBuffer::patchLength(qint64 at, quint32 length)
{
    if (at < 0 || at + 4 > m_size)
        return false;
    char* out = m_data + at;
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
    // A byte array holds less than 2 GiB; so does what is written into one.
    // Writes go where the device stands: at the end, or over bytes already
    // written after a seek back (a record that fills in a length itself).
    const qint64 at = std::min(pos(), m_size);
    const qint64 needed = std::max(m_size, at + size);
    if (needed >= qint64(INT_MAX))
        return -1;
    if (needed > m_capacity) {
        const qint64 capacity = std::min<qint64>(qint64(INT_MAX), std::max<qint64>({needed, 2 * m_capacity, 256}));
        auto* grown = static_cast<char*>(std::realloc(m_data, std::size_t(capacity)));
        if (!grown)
            return -1;
        m_data = grown;
        m_capacity = capacity;
    }
    std::memcpy(m_data + at, data, std::size_t(size));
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
