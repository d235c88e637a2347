// PackedWrites gives, field by field, the bytes of QDataStream's own
// operators, for a seeded run of every field type it takes, in the records'
// stream form and in any other.

#include "kernel/geometry/packed_writes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>

#include <functional>
#include <limits>
#include <random>

namespace packed_writes_test {

using krel::PackedWrites;

// One field written both ways: through the writer and through the stream.
struct Field
{
    std::function<void(PackedWrites&)> packed;
    std::function<void(QDataStream&)> plain;
};

// Both functions hold copies of one value, so the two ways of writing get the same input however
// often they are called.
template <class T>
Field field(T value)
{
    return {[value](PackedWrites& out) { out << value; }, [value](QDataStream& s) { s << value; }};
}

// The draws decide the kinds and lengths from the seed alone. The lengths range from nothing to
// well over a thousand bytes, so fields fall at many different places in the writer's buffer.
std::vector<Field> fields(unsigned seed)
{
    std::mt19937 random(seed);
    // It draws from the same engine by reference, so each call also moves on the sequence that
    // picks the later fields.
    auto real = [&] { return std::uniform_real_distribution<double>(-1e9, 1e9)(random); };
    std::vector<Field> list;
    for (int i = 0; i < 300; ++i) {
        switch (random() % 16) {
        case 0: list.push_back(field(bool(random() & 1))); break;
        case 1: list.push_back(field(qint8(random()))); break;
        case 2: list.push_back(field(quint8(random()))); break;
        case 3: list.push_back(field(qint16(random()))); break;
        case 4: list.push_back(field(quint16(random()))); break;
        case 5: list.push_back(field(qint32(random()))); break;
        case 6: list.push_back(field(quint32(random()))); break;
        case 7: list.push_back(field(qint64((quint64(random()) << 32) | random()))); break;
        case 8: list.push_back(field(quint64((quint64(random()) << 32) | random()))); break;
        case 9: {
            const double specials[] = {-0.0, std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN(), real()};
            list.push_back(field(specials[random() % 4]));
            break;
        }
        case 10: list.push_back(field(float(real()))); break;
        // This id does not come from the seeded engine and differs from run to run. The comparison
        // still holds because both functions captured the same one.
        case 11: list.push_back(field(QUuid::createUuid())); break;
        case 12: {
            // Null, empty, short and longer than the writer's buffer.
            QByteArray bytes(int(random() % 3 == 0 ? 400 + random() % 1200 : random() % 20), 'x');
            for (char& c : bytes)
                c = char(random());
            // A null array is kept apart from an empty one because QDataStream writes a different
            // length for each: 0xffffffff for null and 0 for empty.
            list.push_back(field(random() % 5 == 0 ? QByteArray() : bytes));
            break;
        }
        case 13: {
            QString text;
            const int length = int(random() % 3 == 0 ? 200 + random() % 700 : random() % 20);
            // The code units run from 1 to 0xfffe, so lone surrogates can occur. QDataStream
            // writes UTF-16 units as they are, and the writer has to do the same.
            for (int c = 0; c < length; ++c)
                text += QChar(ushort(1 + random() % 0xfffe));
            list.push_back(field(random() % 5 == 0 ? QString() : text));
            break;
        }
        case 14: {
            // Null and empty differ in the stream too: null gives a length of 0, while the empty
            // text gives a length of 1 for its terminating zero. The array is static and holds
            // literals, so the captured pointers stay valid.
            static const char* const texts[] = {nullptr, "", "krel::point_d"};
            const char* text = texts[random() % 3];
            list.push_back({[text](PackedWrites& out) { out << text; }, [text](QDataStream& s) { s << text; }});
            break;
        }
        // Raw bytes carry no length in front, so here the writer must add nothing of its own. The
        // size may be 0 and goes up to 699.
        default: {
            QByteArray raw(int(random() % 700), 'r');
            list.push_back({[raw](PackedWrites& out) { out.raw(raw.constData(), raw.size()); },
                            [raw](QDataStream& s) { s.writeRawData(raw.constData(), raw.size()); }});
            break;
        }
        }
    }
    return list;
}

// The form is applied before the first write, since a later change would leave the earlier bytes
// in another form. The status is checked with EXPECT because ASSERT can't be used in a function
// that returns a value.
QByteArray written(const std::function<void(QDataStream&)>& form, const std::function<void(QDataStream&)>& write)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    form(stream);
    write(stream);
    EXPECT_EQ(stream.status(), QDataStream::Ok);
    return bytes;
}

TEST(PackedWrites, EveryFieldGivesTheStreamsBytesInEveryForm)
{
    // The first entry changes nothing, so the records' form is QDataStream's default: big-endian
    // with double precision. Each other entry changes one setting, and each of those must make the
    // writer stop packing.
    const std::pair<const char*, std::function<void(QDataStream&)>> forms[] = {
        {"records' form", [](QDataStream&) {}},
        {"little-endian", [](QDataStream& s) { s.setByteOrder(QDataStream::LittleEndian); }},
        {"single precision", [](QDataStream& s) { s.setFloatingPointPrecision(QDataStream::SinglePrecision); }},
        {"Qt 4.8", [](QDataStream& s) { s.setVersion(QDataStream::Qt_4_8); }},
    };
    for (unsigned seed = 1; seed <= 20; ++seed) {
        // One list serves all the forms of a seed, so the forms are compared on identical values.
        const std::vector<Field> list = fields(seed);
        for (const auto& form : forms) {
            const QByteArray expected = written(form.second, [&](QDataStream& s) {
                for (const Field& f : list)
                    f.plain(s);
            });
            const QByteArray actual = written(form.second, [&](QDataStream& s) {
                // The writer is local to this function and nothing calls flush, so its destructor
                // has to hand over the remaining bytes before written() checks the status and
                // returns.
                PackedWrites out(s);
                // This compares pointers, not text. It works because the loop variable refers to
                // the array's own entries, and it is true for the first one alone.
                EXPECT_EQ(out.packed(), form.first == forms[0].first);
                for (const Field& f : list)
                    f.packed(out);
            });
            EXPECT_EQ(actual, expected) << "seed " << seed << ", " << form.first;
        }
    }
}

// What was gathered goes to the stream before anything written through the
// stream itself, and a failed device shows in the writer's answer.
TEST(PackedWrites, GatheredBytesComeFirstAndFailuresShow)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    {
        PackedWrites out(stream);
        out << qint32(1);
        // Asking for the stream must first send on the gathered 1, or the 2 written directly would
        // land ahead of it. The 3 follows when the block ends.
        out.stream() << qint32(2);
        out << qint32(3);
    }
    const QByteArray expected = written([](QDataStream&) {}, [](QDataStream& s) { s << qint32(1) << qint32(2) << qint32(3); });
    EXPECT_EQ(bytes, expected);

    // The buffer is never opened, so writing to it fails.
    QBuffer closed;
    QDataStream failing(&closed);
    PackedWrites out(failing);
    out << qint32(1);
    // The value may only have been gathered so far, so flush is the point at which the failed
    // write has to become known.
    EXPECT_FALSE(out.flush());
    EXPECT_NE(failing.status(), QDataStream::Ok);
}

} // namespace packed_writes_test
