/*
 * Checks how the registered value types behave inside QVariant and QDataStream: their names, byte
 * layouts, text forms and ordering. The fixture calls registerValueTypes before each test, because
 * name lookup, variant streaming and comparison go through Qt's global meta-type registry. Values
 * become bytes through test::toBytes, and are then matched against exact bytes, decoded as plain
 * doubles, or read back with test::fromBytes, whose result is checked as a stream status.
 */
#include "studio/plugins/value_types.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/masks/component_mask.h"
#include "kernel/raster/color.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/multi_option_selection.h"
#include "studio/parameters/falloff_curve.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QVariant>

namespace krel {
namespace value_types_test {
// Less-than through the registered comparator.
bool less(const QVariant& a, const QVariant& b)
{
    // QMetaType::compare returns false if the type has no registered comparator, so the
    // expectation keeps the initial 0 from passing for a tie. Only a's type id is passed, so both
    // variants must hold the same type.
    int result = 0;
    EXPECT_TRUE(QMetaType::compare(a.constData(), b.constData(), a.userType(), &result));
    return result < 0;
}

class ValueTypes : public ::testing::Test
{
protected:
    void SetUp() override { registerValueTypes(); }

    static QByteArray variantBytes(const QVariant& v) { return test::toBytes(v); }
    // Gives the form in which QVariant stores a user type's name: a 4-byte length that counts the
    // closing zero, then the characters. "PointD" becomes 4 + 7 = 11 bytes.
    static QByteArray nameBytes(const char* name)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << name;
        return bytes;
    }
    // Reads to the end of the data, so an extra field makes the list longer and fails the caller's
    // comparison.
    static QList<double> doubles(const QByteArray& bytes)
    {
        QDataStream in(bytes);
        QList<double> values;
        while (!in.atEnd()) {
            double v = 0;
            in >> v;
            values << v;
        }
        return values;
    }
};

TEST_F(ValueTypes, PrimaryNamesAndAliases)
{
    struct Name
    {
        int type;
        const char* primary;
    };
    const Name names[] = {
        {qMetaTypeId<GraphAddress>(), "krel::GraphAddress"}, {qMetaTypeId<point_d>(), "krel::point_d"},
        {qMetaTypeId<point_i>(), "krel::point_i"},           {qMetaTypeId<point_f>(), "krel::point_f"},
        {qMetaTypeId<bounds_d>(), "krel::bounds_d"},         {qMetaTypeId<rect_f>(), "krel::rect_f"},
        {qMetaTypeId<size_i>(), "krel::size_i"},             {qMetaTypeId<margin_f>(), "krel::margin_f"},
        {qMetaTypeId<Color>(), "krel::Color"},               {qMetaTypeId<trans_affine>(), "krel::trans_affine"},
        {qMetaTypeId<LayerTransform>(), "krel::LayerTransform"},
        {qMetaTypeId<ComponentMask>(), "krel::ComponentMask"},
        {qMetaTypeId<GraphicMask>(), "krel::GraphicMask"},   {qMetaTypeId<VariableInfo>(), "krel::VariableInfo"},
    };
    for (const Name& n : names)
        EXPECT_STREQ(QMetaType::typeName(n.type), n.primary);
    // An alias resolves to the same id as the primary name, while typeName above still reports the
    // primary one.
    EXPECT_EQ(QMetaType::type("point_d"), qMetaTypeId<point_d>());
    EXPECT_EQ(QMetaType::type("PointD"), qMetaTypeId<point_d>());
    EXPECT_EQ(QMetaType::type("rect_f"), qMetaTypeId<rect_f>());
    EXPECT_EQ(QMetaType::type("margin_i"), qMetaTypeId<margin_i>());
    EXPECT_EQ(QMetaType::type("TransAffine"), qMetaTypeId<trans_affine>());
}

TEST_F(ValueTypes, FloatsStreamAsDoubles)
{
    // 1.5 and 2.5 are exact in both float and double, so plain equality works. Two raw floats
    // would take only 8 bytes.
    const QByteArray bytes = test::toBytes(point_f(1.5f, 2.5f));
    EXPECT_EQ(bytes.size(), 16);
    EXPECT_EQ(doubles(bytes), (QList<double>{1.5, 2.5}));
    const QByteArray inVariant = variantBytes(QVariant::fromValue(point_f(1.5f, 2.5f)));
    EXPECT_TRUE(inVariant.endsWith(bytes));
    EXPECT_NE(inVariant.indexOf(nameBytes("krel::point_f")), -1);
}

TEST_F(ValueTypes, AffineOrder)
{
    trans_affine m;
    m.sx = 2;
    m.shy = 3;
    m.shx = 4;
    m.sy = 5;
    m.tx = 6;
    m.ty = 7;
    // The stream order is sx, sy, shx, shy, tx, ty. Each field has its own value, so a swapped
    // pair would show.
    EXPECT_EQ(doubles(test::toBytes(m)), (QList<double>{2, 5, 4, 3, 6, 7}));
    QVariant back;
    ASSERT_EQ(test::fromBytes(variantBytes(QVariant::fromValue(m)), back), QDataStream::Ok);
    EXPECT_EQ(back.value<trans_affine>(), m);
}

TEST_F(ValueTypes, StreamsNamingAnAliasReadAsThePrimaryType)
{
    const QByteArray written = variantBytes(QVariant::fromValue(point_d(3.0, -4.0)));
    const QByteArray primary = nameBytes("krel::point_d");
    // If the name were missing, replace would change nothing and the loop would pass without
    // testing an alias.
    ASSERT_NE(written.indexOf(primary), -1);
    for (const char* alias : {"PointD", "point_d"}) {
        QByteArray renamed = written;
        renamed.replace(primary, nameBytes(alias));
        QVariant v;
        ASSERT_EQ(test::fromBytes(renamed, v), QDataStream::Ok) << alias;
        EXPECT_EQ(v.userType(), qMetaTypeId<point_d>());
        EXPECT_EQ(v.value<point_d>(), point_d(3.0, -4.0));
    }
}

TEST_F(ValueTypes, VariantsRoundTrip)
{
    LayerTransform t;
    t.tx = 1;
    t.rot = 45;
    t.py = -2;
    GraphAddress address(QUuid::createUuid(), GraphAddress::NodeType);
    address.append(GraphAddress::parameterNode(12));
    const QVariant values[] = {
        QVariant::fromValue(t),
        QVariant::fromValue(address),
        QVariant::fromValue(bounds_i(1, 2, 3, 4)),
        QVariant::fromValue(margin_d(1.5, 2, 3, 4)),
        QVariant::fromValue(size_f(2.5f, 3.5f)),
        QVariant::fromValue(MultiOptionSelection({3, 1})),
        QVariant::fromValue(FalloffCurve()),
    };
    for (const QVariant& v : values) {
        QVariant back;
        ASSERT_EQ(test::fromBytes(variantBytes(v), back), QDataStream::Ok) << v.typeName();
        EXPECT_EQ(back.userType(), v.userType());
        // Comparing bytes covers everything the type writes and needs no registered comparator.
        EXPECT_EQ(variantBytes(back), variantBytes(v)) << v.typeName();
    }
    EXPECT_EQ(test::toBytes(t).size(), 56);
}

TEST_F(ValueTypes, ColorTextAndComparison)
{
    Color c;
    c.channels = {0.5, 0.25, 0, 0};
    c.m_alpha = 1;
    c.format = Color::HSL;
    c.inherit = true;
    // After the four channels come the alpha and the format as a number, here 2 for HSL. With
    // inherit off, the last space remains.
    EXPECT_EQ(QVariant::fromValue(c).toString(), QStringLiteral("Color (0.5,0.25,0,0,1 2 Inherit"));
    c.inherit = false;
    EXPECT_EQ(QVariant::fromValue(c).toString(), QStringLiteral("Color (0.5,0.25,0,0,1 2 "));

    Color near = c;
    // 0.5 + 1e-15 is a different double from 0.5, so this passes only if equality allows a small
    // tolerance.
    near.channels[0] += 1e-15;
    EXPECT_TRUE(QVariant::fromValue(c) == QVariant::fromValue(near));
    Color bigger;
    // All four channels exceed those of c, yet c is not less while both alphas are 1. Raising only
    // the alpha changes the answer.
    bigger.channels = {0.6, 0.3, 0.1, 0.1};
    bigger.m_alpha = 1;
    EXPECT_FALSE(less(QVariant::fromValue(c), QVariant::fromValue(bigger))); // alpha equal
    bigger.m_alpha = 1.5;
    EXPECT_TRUE(less(QVariant::fromValue(c), QVariant::fromValue(bigger)));
}

TEST_F(ValueTypes, GraphAddressTextAndComparison)
{
    const QUuid first = QUuid::createUuid();
    GraphAddress a(first, GraphAddress::NodeType);
    GraphAddress b(QUuid::createUuid(), GraphAddress::NodeType);
    // Neither address is less, yet they are unequal, so a tie in this order must not be taken for
    // equality.
    EXPECT_FALSE(less(QVariant::fromValue(a), QVariant::fromValue(b)));
    EXPECT_FALSE(less(QVariant::fromValue(b), QVariant::fromValue(a)));
    EXPECT_FALSE(QVariant::fromValue(a) == QVariant::fromValue(b));
    GraphAddress longer = a;
    longer.append(GraphAddress::parameterNode(12));
    EXPECT_TRUE(less(QVariant::fromValue(a), QVariant::fromValue(longer)));
    EXPECT_EQ(QVariant::fromValue(a).toString(), first.toString());
    const QString text = QVariant::fromValue(longer).toString();
    // A braced id takes 38 characters, so two ids and one separator make 77. Parameter 12 appears
    // as hex 0000000c.
    EXPECT_EQ(text.size(), 38 * 2 + 1);
    EXPECT_TRUE(text.endsWith(QStringLiteral("{0000000c-0000-0000-0000-000000000000}")));
    EXPECT_TRUE(QVariant::fromValue(GraphAddress()).toString().isNull());
}

TEST_F(ValueTypes, EmptyGraphicMaskLayout)
{
    GraphicMask mask;
    QByteArray expected;
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        // The defaults are taken from the mask itself, so this pins the order and width of the
        // fields, not their values.
        out << qint32(0) << QString::fromStdString(mask.name) << qint32(mask.component) << mask.filled
            << qint32(mask.maskMode);
    }
    EXPECT_EQ(test::toBytes(mask), expected);
}

TEST_F(ValueTypes, GraphAddressRecordStopsAtTheData)
{
    GraphAddress a(QUuid::createUuid(), GraphAddress::LibraryItemType);
    a.append(GraphAddress::parameterNode(3));
    const QByteArray bytes = test::toBytes(a);
    EXPECT_EQ(bytes.size(), 4 + 2 * 20);
    GraphAddress back;
    ASSERT_EQ(test::fromBytes(bytes, back), QDataStream::Ok);
    EXPECT_EQ(back, a);
    QByteArray huge = bytes;
    // QDataStream is big-endian by default, so this is the count's highest byte: 2 becomes
    // 0x7F000002.
    huge[0] = char(0x7F);
    GraphAddress partial;
    EXPECT_NE(test::fromBytes(huge, partial), QDataStream::Ok);
    // The read reports failure but keeps the two entries that the data really held.
    EXPECT_EQ(partial.size(), 2);
}

} // namespace value_types_test

} // namespace krel
