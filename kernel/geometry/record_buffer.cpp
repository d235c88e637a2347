#include "kernel/geometry/record_buffer.h"

#include <climits>

namespace krel {

RecordBuffer::RecordBuffer()
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

RecordBuffer::~RecordBuffer() = default;

void RecordBuffer::patchLength(qint64 at, quint32 length)
{
    if (at < 0 || at + 4 > qint64(m_bytes.size()))
        return;
    char* out = m_bytes.data() + at;
    out[0] = char(length >> 24);
    out[1] = char(length >> 16);
    out[2] = char(length >> 8);
    out[3] = char(length);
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
    if (qint64(m_bytes.size()) + size >= qint64(INT_MAX))
        return -1;
    m_bytes.insert(m_bytes.end(), data, data + size);
    return size;
}

namespace detail {

qint64 beginInPlaceBody(QDataStream& stream, RecordBuffer& buffer)
{
    const qint64 lengthAt = buffer.size();
    stream << quint32(0);
    return lengthAt;
}

bool endInPlaceBody(QDataStream& stream, RecordBuffer& buffer, qint64 lengthAt)
{
    const qint64 length = buffer.size() - (lengthAt + 4);
    if (length < 0 || length >= qint64(INT_MAX)) {
        stream.setStatus(QDataStream::WriteFailed);
        return false;
    }
    buffer.patchLength(lengthAt, quint32(length));
    return true;
}

void writeGatheredBody(QDataStream& stream, const RecordBuffer& body)
{
    // A body that wrote nothing is an empty array (length 0), as the byte
    // array under a stream opened for writing is.
    stream.writeBytes(body.constData(), uint(body.size()));
}

} // namespace detail

} // namespace krel
