#pragma once
// Writes the small fields of a record in QDataStream's own form, gathered
// and handed to the stream in one write. Every `stream << field` is a
// device write with its bookkeeping, and a project's records are millions
// of fields of a few bytes; most of a save's time went there.
//
// The bytes are exactly those `stream << field` writes, field by field.
// They are gathered only for a stream in the form records use (big-endian,
// doubles at double precision, the default version); for any other stream,
// or while `forceGenericWrites` holds, every field goes through the stream
// at once, in order, which is also what a test compares the gathered bytes
// with. Whatever was gathered goes to the stream before the stream is used
// directly: call `flush` (or let the writer go) before writing through the
// stream yourself.
//
// One thread; a writer lives on the stack for the record it writes.

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QUuid>

#include <cstring>
#include <type_traits>

namespace krel {

class PackedWrites
{
public:
    explicit PackedWrites(QDataStream& stream) : m_stream(stream), m_packed(packs(stream)) {}
    ~PackedWrites() { flush(); }
    PackedWrites(const PackedWrites&) = delete;
    PackedWrites& operator=(const PackedWrites&) = delete;

    // Whether fields of `stream` are gathered (its form is the records'
    // form and no test holds writes to the generic route).
    static bool packs(const QDataStream& stream);
    // Holds every writer to the stream's own operators, field by field;
    // for tests comparing the two routes. Not for use while records are
    // written on other threads.
    static void forceGenericWrites(bool force);

    // Hands what is gathered to the stream; false when the stream failed.
    bool flush()
    {
        if (m_size > 0) {
            m_stream.writeRawData(m_buffer, m_size);
            m_size = 0;
        }
        return m_stream.status() == QDataStream::Ok;
    }
    // The stream, with nothing gathered left in front of it.
    QDataStream& stream()
    {
        flush();
        return m_stream;
    }
    bool packed() const { return m_packed; }

    PackedWrites& operator<<(bool v) { return packedInt(quint8(v ? 1 : 0), v); }
    PackedWrites& operator<<(qint8 v) { return packedInt(quint8(v), v); }
    PackedWrites& operator<<(quint8 v) { return packedInt(v, v); }
    PackedWrites& operator<<(qint16 v) { return packedInt(quint16(v), v); }
    PackedWrites& operator<<(quint16 v) { return packedInt(v, v); }
    PackedWrites& operator<<(qint32 v) { return packedInt(quint32(v), v); }
    PackedWrites& operator<<(quint32 v) { return packedInt(v, v); }
    PackedWrites& operator<<(qint64 v) { return packedInt(quint64(v), v); }
    PackedWrites& operator<<(quint64 v) { return packedInt(v, v); }
    PackedWrites& operator<<(double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof(bits));
        return packedInt(bits, v);
    }
    // A stream at double precision writes a float as a double.
    PackedWrites& operator<<(float v)
    {
        if (!m_packed) {
            m_stream << v;
            return *this;
        }
        return *this << double(v);
    }
    PackedWrites& operator<<(const QUuid& id);
    PackedWrites& operator<<(const QByteArray& bytes);
    PackedWrites& operator<<(const QString& text);
    // As `stream << const char*`: the length with the closing zero, then
    // the bytes and the zero.
    PackedWrites& operator<<(const char* text);

    // A pointer would otherwise be written as a bool; records of pointed-to
    // things have writers of their own.
    template <class T>
    PackedWrites& operator<<(const T*) = delete;

    // Bytes as they are (as `writeRawData`).
    void raw(const char* data, int size);

private:
    static constexpr int Capacity = 512;

    // Room for `size` more bytes, handing the gathered ones over first when
    // they would not fit; null when `size` is larger than the whole buffer.
    char* room(int size)
    {
        if (m_size + size > Capacity) {
            flush();
            if (size > Capacity)
                return nullptr;
        }
        char* at = m_buffer + m_size;
        m_size += size;
        return at;
    }

    template <class Bits, class Value>
    PackedWrites& packedInt(Bits bits, Value v)
    {
        if (!m_packed) {
            m_stream << v;
            return *this;
        }
        char* out = room(int(sizeof(Bits)));
        for (int i = int(sizeof(Bits)) - 1; i >= 0; --i, bits = Bits(bits >> 4 >> 4))
            out[i] = char(bits & 0xff);
        return *this;
    }

    // A length followed by `size` bytes (QDataStream's writeBytes).
    void lengthAndBytes(const char* data, quint32 size);

    QDataStream& m_stream;
    const bool m_packed;
    int m_size = 0;
    char m_buffer[Capacity];
};

} // namespace krel
