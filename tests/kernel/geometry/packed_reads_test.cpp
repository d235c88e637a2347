// PackedReads gives, field by field, the values QDataStream's own
// operators read, for seeded runs of every field type it takes, in the
// records' stream form (read in blocks) and in others (read field by
// field); and a run the stream cannot give whole fails the stream, as the
// field reads would.

#include "kernel/geometry/packed_reads.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>

#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace packed_reads_test {

using krel::PackedReads;

// One field: its size in the records' form, how it is written, and how it
// is read both ways, each read giving its value's bits for comparison.
struct Field
{
    // A double counts 8 here even under single precision, where the stream holds only 4 bytes for
    // it. The sum of these sizes is therefore a true byte count only in the forms that write
    // doubles whole.
    int size;
    std::function<void(QDataStream&)> write;
    std::function<quint64(PackedReads&)> packed;
    std::function<quint64(QDataStream&)> plain;
};

// Comparing bits rather than values lets a NaN match itself and keeps -0.0 apart from 0.0, neither
// of which operator== would do.
template <class T>
quint64 bitsOf(T v)
{
    // memcpy fills only sizeof(T) bytes, so the rest must start at zero for two equal small values
    // to give equal results.
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof(T));
    return bits;
}

template <class T>
Field field(T value, int size)
{
    // The value is captured by copy because the functions are called long after this call has
    // returned. The two readers capture nothing and depend only on T, so the type drawn here also
    // decides which operator>> is tested.
    return {size, [value](QDataStream& s) { s << value; },
            [](PackedReads& in) {
                T v {};
                in >> v;
                return bitsOf(v);
            },
            [](QDataStream& s) {
                T v {};
                s >> v;
                return bitsOf(v);
            }};
}

// The list depends only on the seed, so the seed and field index in a failure message are enough
// to find the field again.
std::vector<Field> fields(unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<Field> list;
    for (int i = 0; i < 400; ++i) {
        switch (random() % 10) {
        case 0: list.push_back(field(bool(random() & 1), 1)); break;
        case 1: list.push_back(field(qint8(random()), 1)); break;
        case 2: list.push_back(field(quint8(random()), 1)); break;
        case 3: list.push_back(field(qint16(random()), 2)); break;
        case 4: list.push_back(field(quint16(random()), 2)); break;
        case 5: list.push_back(field(qint32(random()), 4)); break;
        case 6: list.push_back(field(quint32(random()), 4)); break;
        // The engine gives 32 bits a draw, so two draws are joined to reach the upper half of a
        // 64-bit field as well.
        case 7: list.push_back(field(qint64((quint64(random()) << 32) | random()), 8)); break;
        case 8: list.push_back(field(quint64((quint64(random()) << 32) | random()), 8)); break;
        default: {
            // These are the doubles whose bits are easily lost: the sign of zero, infinity and
            // NaN. The fourth is an ordinary number, drawn on each pass even when another entry is
            // picked.
            const double specials[] = {-0.0, std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN(),
                                       std::uniform_real_distribution<double>(-1e9, 1e9)(random)};
            list.push_back(field(specials[random() % 4], 8));
            break;
        }
        }
    }
    return list;
}

struct StreamForm
{
    const char* name;
    QDataStream::ByteOrder order;
    QDataStream::FloatingPointPrecision precision;
    // The answer PackedReads::packs must give for this form. Only big-endian with double precision
    // expects true.
    bool packs;
};

class PackedReadsForm : public ::testing::TestWithParam<StreamForm>
{
protected:
    // The writer and both readers need the same settings, since a QDataStream doesn't record its
    // byte order or precision in the bytes.
    void setForm(QDataStream& s) const
    {
        s.setByteOrder(GetParam().order);
        s.setFloatingPointPrecision(GetParam().precision);
    }
};

// Two streams walk over the same bytes in step, one through runs and one field by field, so a run
// that took too many or too few bytes would also put the fields after it out of line.
TEST_P(PackedReadsForm, RunsReadTheValuesOfFieldReads)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::vector<Field> list = fields(seed);
        QByteArray bytes;
        {
            // The writing stream ends with this block, before the bytes are opened for reading.
            QDataStream out(&bytes, QIODevice::WriteOnly);
            setForm(out);
            for (const Field& f : list)
                f.write(out);
        }
        QDataStream packedIn(bytes);
        QDataStream plainIn(bytes);
        setForm(packedIn);
        setForm(plainIn);
        EXPECT_EQ(PackedReads::packs(packedIn), GetParam().packs);
        std::mt19937 random(seed);
        std::size_t at = 0;
        while (at < list.size()) {
            // Runs of one to twelve fields.
            const std::size_t end = std::min(list.size(), at + 1 + random() % 12);
            // The run's length has to be known before its first field is read, so the sizes are
            // added up first: a qint16, a double and a qint32 give 2 + 8 + 4 = 14.
            int size = 0;
            for (std::size_t i = at; i < end; ++i)
                size += list[i].size;
            // Each run lives for one pass of the loop and is gone before the next one is opened on
            // the same stream. The inner loop moves the index on to the end of the run, which is
            // what brings the outer loop to its end.
            PackedReads run(packedIn, size);
            for (; at < end; ++at)
                ASSERT_EQ(list[at].packed(run), list[at].plain(plainIn)) << "seed " << seed << " field " << at;
        }
        // Nothing may be left over or asked for beyond the end. With single precision the sizes
        // add up to more than the stream holds, so this also shows that the announced size takes
        // no bytes when the form isn't packed.
        EXPECT_EQ(packedIn.status(), QDataStream::Ok);
        EXPECT_TRUE(packedIn.atEnd());
    }
}

// The last argument turns each form's name into part of the test name, so the names may hold only
// letters, digits and underscores and must differ.
INSTANTIATE_TEST_SUITE_P(Forms, PackedReadsForm,
                         ::testing::Values(StreamForm {"Records", QDataStream::BigEndian,
                                                       QDataStream::DoublePrecision, true},
                                           StreamForm {"LittleEndian", QDataStream::LittleEndian,
                                                       QDataStream::DoublePrecision, false},
                                           StreamForm {"SinglePrecision", QDataStream::BigEndian,
                                                       QDataStream::SinglePrecision, false}),
                         [](const ::testing::TestParamInfo<StreamForm>& info) { return info.param.name; });

// A run of a qint16, a double and a qint32 (14 bytes), cut at every length.
TEST(PackedReads, RunCutShortFailsTheStreamLikeFieldReads)
{
    QByteArray whole;
    {
        QDataStream out(&whole, QIODevice::WriteOnly);
        out << qint16(7) << 2.5 << qint32(-9);
    }
    // The cut stops one byte short of the whole, so every length tried lacks something, from 0 to
    // 13 of 14 bytes.
    for (int cut = 0; cut < whole.size(); ++cut) {
        const QByteArray bytes = whole.left(cut);
        QDataStream plain(bytes);
        qint16 a = 0;
        double b = 0.0;
        qint32 c = 0;
        plain >> a >> b >> c;
        QDataStream packed(bytes);
        // Values other than zero, so that the zeros expected below must have been written by the
        // failed run.
        a = 1;
        b = 1.0;
        c = 1;
        // The temporary is destroyed at the end of this statement, before the status is compared.
        PackedReads(packed, 14) >> a >> b >> c;
        EXPECT_EQ(packed.status(), plain.status()) << "cut at " << cut;
        EXPECT_NE(packed.status(), QDataStream::Ok) << "cut at " << cut;
        // All three are zero even when the first field's bytes were there. Cut at 5, a plain read
        // still gives 7 for the qint16, whereas the run fails as a whole. Only the status is held
        // to match the field reads.
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0.0);
        EXPECT_EQ(c, 0);
    }
}

// The limit is the announced 4 bytes, not the end of the stream: the second value's bytes are
// present, yet it reads as zero and the stream fails.
TEST(PackedReads, ReadingPastTheRunFailsTheStream)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(5) << qint32(6);
    }
    QDataStream in(bytes);
    qint32 a = 0;
    qint32 b = 1;
    PackedReads(in, 4) >> a >> b;
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(in.status(), QDataStream::ReadPastEnd);
}

// An earlier failure keeps its own status, and the device stays at position 0 although the four
// bytes asked for are there.
TEST(PackedReads, AFailedStreamIsReadAsZeroWithoutMoving)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(5);
    }
    QDataStream in(bytes);
    in.setStatus(QDataStream::ReadCorruptData);
    qint32 a = 1;
    PackedReads(in, 4) >> a;
    EXPECT_EQ(a, 0);
    EXPECT_EQ(in.status(), QDataStream::ReadCorruptData);
    EXPECT_EQ(in.device()->pos(), 0);
}

} // namespace packed_reads_test
