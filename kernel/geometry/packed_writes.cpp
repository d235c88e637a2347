/*
 * Encodes ids, byte arrays and text into the writer's buffer, or hands them to the stream's own
 * operators when the writer is not packed. Packed fields are built from the integer operators and
 * `raw`, which claim space through `room`; it flushes earlier bytes when space runs out, so fields
 * keep their order.
 */
#include "kernel/geometry/packed_writes.h"

#include <algorithm>
#include <atomic>

namespace krel {

namespace {
std::atomic<bool> s_forceGeneric {false};

// The version a stream has unless a writer chose another.
const int DefaultVersion = QDataStream().version();
} // namespace

bool PackedWrites::packs(const QDataStream& stream)
{
    // Evaluated once per writer, at construction, so a later change of the flag leaves existing
    // writers on their route.
    return !s_forceGeneric.load(std::memory_order_relaxed) && stream.device()
           && stream.byteOrder() == QDataStream::BigEndian
           && stream.floatingPointPrecision() == QDataStream::DoublePrecision && stream.version() == DefaultVersion;
}

void PackedWrites::forceGenericWrites(bool force)
{
    s_forceGeneric.store(force, std::memory_order_relaxed);
}

void PackedWrites::raw(const char* data, int size)
{
    if (size <= 0)
        return;
    if (!m_packed) {
        m_stream.writeRawData(data, size);
        return;
    }
    if (char* out = room(size)) {
        std::memcpy(out, data, std::size_t(size));
        return;
    }
    // `room` gave null for a block over 512 bytes but has already flushed, so this direct write
    // lands after the earlier fields.
    m_stream.writeRawData(data, size);
}

void PackedWrites::lengthAndBytes(const char* data, quint32 size)
{
    *this << size;
    raw(data, int(size));
}

PackedWrites& PackedWrites::operator<<(const QUuid& id)
{
    if (!m_packed) {
        m_stream << id;
        return *this;
    }
    // The RFC 4122 form, which a big-endian stream writes.
    *this << quint32(id.data1) << quint16(id.data2) << quint16(id.data3);
    raw(reinterpret_cast<const char*>(id.data4), 8);
    return *this;
}

PackedWrites& PackedWrites::operator<<(const QByteArray& bytes)
{
    if (!m_packed) {
        m_stream << bytes;
        return *this;
    }
    // Null is marked by 0xffffffff and empty by length 0, which keeps the two distinct.
    if (bytes.isNull())
        return *this << quint32(0xffffffffu);
    lengthAndBytes(bytes.constData(), quint32(bytes.size()));
    return *this;
}

PackedWrites& PackedWrites::operator<<(const QString& text)
{
    if (!m_packed) {
        m_stream << text;
        return *this;
    }
    if (text.isNull())
        return *this << quint32(0xffffffffu);
    // The prefix counts bytes, not units: three units give 6.
    const int length = text.size();
    *this << quint32(length) * 2u;
    const ushort* units = text.utf16();
    int done = 0;
    while (done < length) {
        // In pieces that fit the buffer, each unit big-endian.
        const int piece = std::min(length - done, Capacity / 2);
        // Not null here, since a piece is at most 256 units, or 512 bytes; 600 units go out as
        // 256, 256 and 88.
        char* out = room(piece * 2);
        for (int i = 0; i < piece; ++i) {
            const ushort unit = units[done + i];
            out[2 * i] = char(unit >> 8);
            out[2 * i + 1] = char(unit & 0xff);
        }
        done += piece;
    }
    return *this;
}

PackedWrites& PackedWrites::operator<<(const char* text)
{
    if (!m_packed) {
        m_stream << text;
        return *this;
    }
    if (!text)
        return *this << quint32(0);
    // An empty text gives length 1 and its zero byte, while a null pointer gives length 0 alone.
    lengthAndBytes(text, quint32(qstrlen(text) + 1));
    return *this;
}

} // namespace krel
