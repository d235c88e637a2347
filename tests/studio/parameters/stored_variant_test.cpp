/*
 * Checks which variants readStoredVariant accepts from a byte stream and what it leaves behind
 * when it refuses one. Most cases write bytes with Qt's own variant writer, or build the header by
 * hand where that writer could not produce the form, then read them back through a fresh stream.
 * Accepted values must reproduce the same bytes, while refused ones must leave the stream in an
 * error state and the variant invalid. The accepted set is process-wide state filled by
 * registerValueTypes and registerStoredValueType, so each test registers the value types before it
 * reads.
 */
#include "studio/parameters/stored_variant.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/masks/component_mask.h"
#include "kernel/paint/gradient.h"
#include "kernel/paint/material.h"
#include "kernel/paint/pattern.h"
#include "kernel/raster/color.h"
#include "kernel/raster/raster.h"
#include "studio/parameters/falloff_curve.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/multi_option_selection.h"
#include "studio/plugins/value_types.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPolygon>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace krel {
namespace stored_variant_test {

struct VariantCase
{
    // Becomes the suffix of the test's name, so it must be unique within its suite and hold only
    // letters, digits and underscores.
    std::string name;
    // Called in the test body, after SetUp has registered the types, and not when the parameter
    // list is built.
    std::function<QVariant()> make;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// object's raw bytes.
void PrintTo(const VariantCase& c, std::ostream* os)
{
    *os << c.name;
}

// Produces Qt's layout: a 32-bit type id, a one-byte null flag, then the payload, so QVariant(2.5)
// takes 4 + 1 + 8 = 13 bytes. Custom types all share the id QMetaType::User and carry their name
// before the payload, because their real ids are handed out at run time.
QByteArray writeVariant(const QVariant& value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

class StoredVariantRoundTrip : public ::testing::TestWithParam<VariantCase>
{
protected:
    void SetUp() override { registerValueTypes(); }
};

// Compares the bytes of a second write instead of the values, which needs no equality operator on
// the types and also covers the null flag.
TEST_P(StoredVariantRoundTrip, ReadsWhatWasWrittenAndWritesTheSameBytes)
{
    const QVariant written = GetParam().make();
    const QByteArray bytes = writeVariant(written);
    QDataStream in(bytes);
    QVariant read;
    EXPECT_TRUE(readStoredVariant(in, read));
    EXPECT_EQ(in.status(), QDataStream::Ok);
    // A reader that stops short would shift whatever a record stores after this value.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(read.userType(), written.userType());
    EXPECT_EQ(writeVariant(read), bytes);
}

// The invalid variant counts as accepted, so a true result does not imply isValid(). Some values
// are picked for width: the longlong is -(2^40), beyond 32 bits, and the point's 70000 does not
// fit in 16.
INSTANTIATE_TEST_SUITE_P(
    AcceptedTypes, StoredVariantRoundTrip,
    ::testing::Values(
        VariantCase {"invalid", [] { return QVariant(); }},
        VariantCase {"bool", [] { return QVariant(true); }},
        VariantCase {"int", [] { return QVariant(int(-42)); }},
        VariantCase {"uint", [] { return QVariant(uint(42)); }},
        VariantCase {"longlong", [] { return QVariant(-(qlonglong(1) << 40)); }},
        VariantCase {"ulonglong", [] { return QVariant(qulonglong(1) << 40); }},
        VariantCase {"double", [] { return QVariant(2.5); }},
        VariantCase {"float", [] { return QVariant(1.25f); }},
        VariantCase {"string", [] { return QVariant(QStringLiteral("rim")); }},
        VariantCase {"null_string", [] { return QVariant(QString()); }},
        VariantCase {"byte_array", [] { return QVariant(QByteArrayLiteral("bytes")); }},
        VariantCase {"qcolor", [] { return QVariant(QColor(10, 20, 30, 40)); }},
        VariantCase {"qpoint", [] { return QVariant(QPoint(-3, 70000)); }},
        VariantCase {"graph_address", [] { return QVariant::fromValue(GraphAddress()); }},
        VariantCase {"point_d", [] { return QVariant::fromValue(point_d(1.5, -2.0)); }},
        VariantCase {"point_i", [] { return QVariant::fromValue(point_i(3, 4)); }},
        VariantCase {"point_f", [] { return QVariant::fromValue(point_f(1.0f, 2.0f)); }},
        VariantCase {"bounds_d", [] { return QVariant::fromValue(bounds_d(0.0, 1.0, 2.0, 3.0)); }},
        VariantCase {"rect_d", [] { return QVariant::fromValue(rect_d(1.0, 2.0, 3.0, 4.0)); }},
        VariantCase {"size_d", [] { return QVariant::fromValue(size_d(4.0, 5.0)); }},
        VariantCase {"margin_d", [] { return QVariant::fromValue(margin_d()); }},
        VariantCase {"color", [] { return QVariant::fromValue(Color(1.0, 0.0, 0.0, 0.0, 1.0, Color::RGB)); }},
        VariantCase {"trans_affine", [] { return QVariant::fromValue(trans_affine()); }},
        VariantCase {"layer_transform", [] { return QVariant::fromValue(LayerTransform()); }},
        VariantCase {"material", [] { return QVariant::fromValue(Material()); }},
        VariantCase {"component_mask", [] { return QVariant::fromValue(ComponentMask()); }},
        VariantCase {"graphic_mask", [] { return QVariant::fromValue(GraphicMask()); }},
        VariantCase {"variable_info", [] { return QVariant::fromValue(VariableInfo()); }},
        VariantCase {"gradient", [] { return QVariant::fromValue(Gradient()); }},
        VariantCase {"pattern", [] { return QVariant::fromValue(Pattern()); }},
        VariantCase {"raster", [] { return QVariant::fromValue(Raster()); }},
        VariantCase {"falloff_curve", [] { return QVariant::fromValue(FalloffCurve()); }},
        VariantCase {"multi_option_selection", [] { return QVariant::fromValue(MultiOptionSelection()); }}),
    [](const ::testing::TestParamInfo<VariantCase>& info) { return info.param.name; });

class StoredVariantRefusal : public ::testing::TestWithParam<VariantCase>
{
protected:
    void SetUp() override { registerValueTypes(); }
};

// The payloads are well formed, so the refusal has to come from the type alone.
TEST_P(StoredVariantRefusal, LeavesTheVariantNullAndMarksTheStreamCorrupt)
{
    QByteArray bytes = writeVariant(GetParam().make());
    // What follows the variant must not be read.
    bytes += QByteArray(8, '\x7f');
    QDataStream in(bytes);
    // Starts out valid, so an invalid variant afterwards proves that the reader cleared it and did
    // not merely leave it untouched.
    QVariant read = QVariant(7);
    EXPECT_FALSE(readStoredVariant(in, read));
    EXPECT_EQ(in.status(), QDataStream::ReadCorruptData);
    EXPECT_FALSE(read.isValid());
}

INSTANTIATE_TEST_SUITE_P(
    RefusedTypes, StoredVariantRefusal,
    ::testing::Values(VariantCase {"qfont", [] { return QVariant(QFont(QStringLiteral("Sans"), 12)); }},
                      VariantCase {"qpolygon", [] { return QVariant(QPolygon(QVector<QPoint> {{1, 2}, {3, 4}})); }},
                      VariantCase {"qimage", [] { return QVariant(QImage(4, 4, QImage::Format_ARGB32)); }},
                      VariantCase {"string_list", [] { return QVariant(QStringList {QStringLiteral("a")}); }}),
    [](const ::testing::TestParamInfo<VariantCase>& info) { return info.param.name; });

TEST(StoredVariantUnknownName, IsRefused)
{
    registerValueTypes();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Streaming a literal writes its length including the closing zero, here 17, then the
        // characters. The integer stands in as a payload.
        out << quint32(QMetaType::User) << qint8(0) << "krel::NoSuchType" << qint32(1);
    }
    QDataStream in(bytes);
    QVariant read = QVariant(7);
    EXPECT_FALSE(readStoredVariant(in, read));
    EXPECT_EQ(in.status(), QDataStream::ReadCorruptData);
    EXPECT_FALSE(read.isValid());
}

TEST(StoredVariantUnknownName, QtNamedUserTypeIsRefused)
{
    // A registered meta-type that is not one of ours.
    registerValueTypes();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Qt can resolve this name, so a successful look-up must not be enough to accept a type.
        // No payload follows; expecting ReadCorruptData and not ReadPastEnd shows that the refusal
        // comes before any attempt to load a font.
        out << quint32(QMetaType::User) << qint8(0) << "QFont";
    }
    QDataStream in(bytes);
    QVariant read;
    EXPECT_FALSE(readStoredVariant(in, read));
    EXPECT_EQ(in.status(), QDataStream::ReadCorruptData);
    EXPECT_FALSE(read.isValid());
}

// A meta-type's name as records hold it: a byte array, with Qt's closing
// zero or without it. Each form is read twice in a row, the second time
// from the names kept from the first.
struct NameForm
{
    const char* name;
    QByteArray bytes;   // the byte array's form: length, then bytes
    bool reads;         // a point_d follows and is read
};

// Writes a 32-bit length and then the bytes, so the 13 characters of krel::point_d give 17 bytes.
// An empty but non-null array gives just a length of 0.
QByteArray arrayForm(const QByteArray& name)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << name;
    return bytes;
}

// Lets the stated length disagree with what follows, such as 40 announced and 13 present. The
// length 0xffffffff is Qt's mark for a null byte array.
QByteArray lengthOnly(quint32 length, const QByteArray& tail)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << length;
    return bytes + tail;
}

class StoredVariantNameForm : public ::testing::TestWithParam<NameForm>
{
protected:
    void SetUp() override { registerValueTypes(); }
};

TEST_P(StoredVariantNameForm, ReadsTheTypeItNamesOrRefuses)
{
    for (int round = 0; round < 2; ++round) {
        QByteArray bytes;
        {
            // The inner scope ends this writer before the array is extended directly, since its
            // buffer keeps a write position of its own.
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << quint32(QMetaType::User) << qint8(0);
        }
        bytes += GetParam().bytes;
        if (GetParam().reads) {
            // Append places the point after the header and name; plain WriteOnly would start again
            // at the first byte.
            QDataStream out(&bytes, QIODevice::Append);
            out << point_d(1.5, -2.0);
        }
        QDataStream in(bytes);
        QVariant read = QVariant(7);
        const bool ok = readStoredVariant(in, read);
        EXPECT_EQ(ok, GetParam().reads) << "round " << round;
        if (GetParam().reads) {
            EXPECT_EQ(in.status(), QDataStream::Ok) << "round " << round;
            // Stops here on a wrong type, because value<point_d>() would otherwise quietly return
            // a default point.
            ASSERT_EQ(read.userType(), qMetaTypeId<point_d>()) << "round " << round;
            EXPECT_EQ(read.value<point_d>().x, 1.5);
            EXPECT_EQ(read.value<point_d>().y, -2.0);
            EXPECT_TRUE(in.atEnd());
        } else {
            // Accepts either error status, as these forms include both names that resolve to
            // nothing and names cut off by the end of the data.
            EXPECT_NE(in.status(), QDataStream::Ok) << "round " << round;
            EXPECT_FALSE(read.isValid()) << "round " << round;
        }
    }
}

// The explicit sizes keep zeros that a plain literal would lose: 14 is 13 characters plus the
// closing zero, and 19 is 13, a zero, the four letters of junk and the closing zero. The unknown
// name is 301 bytes long, and the last form announces 5000 bytes but supplies 300.
INSTANTIATE_TEST_SUITE_P(
    Forms, StoredVariantNameForm,
    ::testing::Values(NameForm {"with_zero", arrayForm(QByteArray("krel::point_d", 14)), true},
                      NameForm {"without_zero", arrayForm(QByteArrayLiteral("krel::point_d")), true},
                      // Qt's look-up reads a name up to its first zero.
                      NameForm {"zero_inside", arrayForm(QByteArray("krel::point_d\0junk", 19)), true},
                      NameForm {"long_unknown", arrayForm(QByteArray(300, 'x') + '\0'), false},
                      NameForm {"empty", arrayForm(QByteArray("")), false},
                      NameForm {"only_zero", arrayForm(QByteArray(1, '\0')), false},
                      NameForm {"null", lengthOnly(0xffffffffu, QByteArray()), false},
                      NameForm {"cut_short", lengthOnly(40, QByteArrayLiteral("krel::point_d")), false},
                      NameForm {"long_cut_short", lengthOnly(5000, QByteArray(300, 'x')), false}),
    [](const ::testing::TestParamInfo<NameForm>& info) { return info.param.name; });

// A value type a plug-in brings, with stream operators of its own.
struct PluginValue
{
    qint32 number = 0;
};

// Lives in the type's own namespace so that Qt's meta-type templates find it, and must write
// exactly what the reader below takes.
QDataStream& operator<<(QDataStream& stream, const PluginValue& v)
{
    return stream << v.number;
}

QDataStream& operator>>(QDataStream& stream, PluginValue& v)
{
    return stream >> v.number;
}

} // namespace stored_variant_test
} // namespace krel

// The macro specialises a Qt template and has to stand at global scope, hence the namespaces
// closed above and reopened below. It must also precede the first use of the type in a QVariant.
Q_DECLARE_METATYPE(krel::stored_variant_test::PluginValue)

namespace krel {
namespace stored_variant_test {

// Knowing a type to Qt, stream operators included, does not make it readable here;
// registerStoredValueType has to accept its id as well.
TEST(StoredVariantPluginType, IsReadOnlyOnceRegistered)
{
    registerValueTypes();
    const int id = qRegisterMetaType<PluginValue>("krel::stored_variant_test::PluginValue");
    // Needed before the value is written, since QVariant saves a custom type through its
    // registered operators.
    qRegisterMetaTypeStreamOperators<PluginValue>("krel::stored_variant_test::PluginValue");
    PluginValue value;
    value.number = 41;
    const QByteArray bytes = writeVariant(QVariant::fromValue(value));
    // A registration lasts for the process: only its first run of this test
    // sees the type refused.
    static bool registered = false;
    if (!registered) {
        QDataStream in(bytes);
        QVariant read;
        EXPECT_FALSE(readStoredVariant(in, read));
        EXPECT_EQ(in.status(), QDataStream::ReadCorruptData);
    }
    registered = true;
    EXPECT_TRUE(registerStoredValueType(id));
    // Registering the same id again succeeds too, so callers need not track whether they have done
    // it.
    EXPECT_TRUE(registerStoredValueType(id));
    QDataStream in(bytes);
    QVariant read;
    ASSERT_TRUE(readStoredVariant(in, read));
    EXPECT_EQ(in.status(), QDataStream::Ok);
    ASSERT_EQ(read.userType(), id);
    EXPECT_EQ(read.value<PluginValue>().number, 41);
    EXPECT_EQ(writeVariant(read), bytes);
    // The built-in value types stay accepted beside it.
    const QByteArray point = writeVariant(QVariant::fromValue(point_d(1.5, -2.0)));
    QDataStream pointIn(point);
    EXPECT_TRUE(readStoredVariant(pointIn, read));
}

// Covers a built-in Qt type, the invalid id and a number no type is expected to hold. The read at
// the end confirms that the rejected attempt did not let QFont in.
TEST(StoredVariantPluginType, QtTypesAndUnknownIdsAreNotTaken)
{
    EXPECT_FALSE(registerStoredValueType(QMetaType::QFont));
    EXPECT_FALSE(registerStoredValueType(QMetaType::UnknownType));
    EXPECT_FALSE(registerStoredValueType(987654));
    QByteArray bytes = writeVariant(QVariant(QFont(QStringLiteral("Sans"), 12)));
    QDataStream in(bytes);
    QVariant read;
    EXPECT_FALSE(readStoredVariant(in, read));
}

} // namespace stored_variant_test
} // namespace krel
