#pragma once
// Reads a run of small fixed-size fields of a record, in QDataStream's own
// form, from one block taken from the stream in one read. Every
// `stream >> field` is a device read with its bookkeeping, a few hundred
// instructions for a field of a few bytes, and a project's records are
// millions of such fields; the read side of what PackedWrites does for a
// save.
//
// The reader is told how many bytes the fields it reads take. For a stream
// in the form records use (big-endian, doubles at double precision) those
// bytes are read at once and the fields decoded from them; for any other
// stream every field goes through the stream, in order. A run that the
// stream cannot give whole fails the stream (past its end, as the field
// reads would) and reads its fields as zero; readers keep a record only
// when the stream is still good after it, so what they keep is the same
// either way. Reading more fields than the run holds fails the stream too.
//
// One thread; a reader lives on the stack for the run it reads.

#include <QDataStream>
#include <QtGlobal>

#include <cstring>

namespace krel {

class PackedReads
{
public:
    PackedReads(QDataStream& stream, int size) : m_stream(stream), m_packed(packs(stream))
    {
        if (!m_packed || stream.status() != QDataStream::Ok)
            return;
        if (size < 0 || size > Capacity) {
            m_packed = false;
            return;
        }
        if (stream.readRawData(m_buffer, size) != size) {
            if (stream.status() == QDataStream::Ok)
                stream.setStatus(QDataStream::ReadPastEnd);
            return;
        }
        m_size = size;
    }
    PackedReads(const PackedReads&) = delete;
    PackedReads& operator=(const PackedReads&) = delete;

    // Whether fields of `stream` are read in blocks.
    static bool packs(const QDataStream& stream)
    {
        return stream.byteOrder() == QDataStream::BigEndian
            && stream.floatingPointPrecision() == QDataStream::DoublePrecision
            && stream.version() >= QDataStream::Qt_4_6;
    }

    PackedReads& operator>>(bool& v)
    {
        qint8 c = 0;
        *this >> c;
        v = c != 0;
        return *this;
    }
    PackedReads& operator>>(qint8& v) { return field<quint8>(v); }
    PackedReads& operator>>(quint8& v) { return field<quint8>(v); }
    PackedReads& operator>>(qint16& v) { return field<quint16>(v); }
    PackedReads& operator>>(quint16& v) { return field<quint16>(v); }
    PackedReads& operator>>(qint32& v) { return field<quint32>(v); }
    PackedReads& operator>>(quint32& v) { return field<quint32>(v); }
    PackedReads& operator>>(qint64& v) { return field<quint64>(v); }
    PackedReads& operator>>(quint64& v) { return field<quint64>(v); }
    PackedReads& operator>>(double& v)
    {
        if (!m_packed) {
            m_stream >> v;
            return *this;
        }
        quint64 bits = 0;
        take(bits);
        std::memcpy(&v, &bits, sizeof(v));
        return *this;
    }

private:
    static constexpr int Capacity = 256;

    template <class Bits, class Value>
    PackedReads& field(Value& v)
    {
        static_assert(sizeof(Bits) == sizeof(Value), "a field is read as the bits of its own size");
        if (!m_packed) {
            m_stream >> v;
            return *this;
        }
        Bits bits = 0;
        take(bits);
        v = Value(bits);
        return *this;
    }

    // The next field's bits, big-endian; zero once the run is used up or
    // was never read whole.
    template <class Bits>
    void take(Bits& bits)
    {
        bits = 0;
        if (m_at + int(sizeof(Bits)) > m_size) {
            if (m_stream.status() == QDataStream::Ok)
                m_stream.setStatus(QDataStream::ReadPastEnd);
            return;
        }
        for (int i = 0; i < int(sizeof(Bits)); ++i)
            bits = Bits((bits << 4 << 4) | Bits(quint8(m_buffer[m_at + i])));
        m_at += int(sizeof(Bits));
    }

    QDataStream& m_stream;
    bool m_packed;
    int m_size = 0;
    int m_at = 0;
    char m_buffer[Capacity];
};

} // namespace krel
