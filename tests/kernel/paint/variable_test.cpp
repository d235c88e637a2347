/*
 * Checks the typed variables that hold a list of items plus a default value: resizing, merging,
 * cloning and their stream records. Records go through the BaseVariable pointer operators, so
 * writing picks the concrete type and reading creates a new object from the type number in the
 * data. The helpers record() and readRecord() wrap the two directions, and readRecord() takes
 * ownership of what the stream created. The later tests feed unknown types, wrong counts and
 * cut-off data to the reader.
 */
#include "kernel/paint/variable.h"
#include "kernel/paint/material.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace variable_test {

using namespace krel;

// The stream operator hands back a raw pointer that the caller owns, so it is wrapped at once. A
// result can be non-null although the status is not Ok, so callers that care must check the status
// too.
std::unique_ptr<BaseVariable> readRecord(const QByteArray& bytes, QDataStream::Status* status = nullptr)
{
    QDataStream in(bytes);
    BaseVariable* v = nullptr;
    in >> v;
    if (status)
        *status = in.status();
    return std::unique_ptr<BaseVariable>(v);
}

// Streams the address, not the object, to reach the operator that also writes the type number
// needed for reading back.
QByteArray record(const BaseVariable& v)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << &v;
    return out;
}

TEST(Variable, IntRecordLayout)
{
    const IntVariable v("w", PointComponent, 3, 7);
    QByteArray expected;
    {
        QDataStream s(&expected, QIODevice::WriteOnly);
        // After the type, the name and the count 3 come the three items and then the default,
        // hence four sevens.
        s << qint32(1) << qint32(1) << QString("w") << qint16(1) << qint32(3) << qint32(7) << qint32(7)
          << qint32(7) << qint32(7);
    }
    EXPECT_EQ(record(v), expected);
}

TEST(Variable, ResizeKeepsDefault)
{
    DoubleVariable v("t", SpanComponent, 4, 2.5);
    EXPECT_EQ(v.items, std::vector<double>(4, 2.5));
    v.items[0] = 1;
    v.resize(0);
    EXPECT_TRUE(v.items.empty());
    EXPECT_EQ(v.defaultValue, 2.5);
    // New items are filled from the default, so the 1 written to items[0] before the shrink does
    // not return.
    v.resize(2);
    EXPECT_EQ(v.items, std::vector<double>(2, 2.5));
    EXPECT_EQ(v.value(1), 2.5);
    // An index past the end yields the default instead of failing.
    EXPECT_EQ(v.value(99), 2.5);
}

TEST(Variable, MergeFollowsOffsets)
{
    IntVariable a("a", PointComponent, 3, 1);
    IntVariable b("b", PointComponent, 2, 0);
    b.items = {8, 9};
    // The target has 3 items but the offset is 5, so two slots are padded with its own default 1
    // before 8 and 9 are placed, making 7 items.
    a.merge(&b, 5);
    EXPECT_EQ(a.items, (std::vector<int> {1, 1, 1, 1, 1, 8, 9}));

    IntVariable ten("t", PointComponent, 10, 4);
    IntVariable three("s", PointComponent, 3, 0);
    // The result ends where the merged items end: 2 + 3 = 5, so the other items of the longer
    // target are cut off.
    ten.merge(&three, 2);
    EXPECT_EQ(ten.items, (std::vector<int> {4, 4, 0, 0, 0}));

    // A variable of another type is not read as this one.
    DoubleVariable d("d", PointComponent, 6, 1.0);
    ten.merge(&d, 0);
    ten.merge(nullptr, 0);
    EXPECT_EQ(ten.items.size(), 5u);

    IntVariable self("x", PointComponent, 2, 3);
    // Source and target share one vector, which grows from 2 to 4 items during the merge.
    // References into it taken before the growth could dangle.
    self.merge(&self, 2);
    EXPECT_EQ(self.items, (std::vector<int> {3, 3, 3, 3}));
}

TEST(Variable, CloneIsIndependent)
{
    ColorVariable c("fill", PathComponent, 2, Color(1, 0, 0, 0, 1));
    // The caller owns the clone. Changing its items, default and name below must leave the
    // original untouched.
    std::unique_ptr<BaseVariable> copy(c.clone());
    auto* cc = dynamic_cast<ColorVariable*>(copy.get());
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->name, "fill");
    EXPECT_EQ(cc->component, PathComponent);
    EXPECT_EQ(cc->variableType(), VariableColor);
    EXPECT_EQ(cc->items, c.items);
    EXPECT_EQ(cc->defaultValue, c.defaultValue);
    cc->items[0] = Color(0, 0, 1, 0, 1);
    cc->defaultValue = Color();
    cc->name = "other";
    EXPECT_EQ(c.items[0], Color(1, 0, 0, 0, 1));
    EXPECT_EQ(c.defaultValue, Color(1, 0, 0, 0, 1));
    EXPECT_EQ(c.name, "fill");
}

// The dynamic_cast shows that the reader rebuilt the same concrete class, not merely some variable
// with equal contents.
template <class V>
void expectRoundTrip(const V& v)
{
    QDataStream::Status status;
    auto back = readRecord(record(v), &status);
    ASSERT_EQ(status, QDataStream::Ok);
    auto* typed = dynamic_cast<V*>(back.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->name, v.name);
    EXPECT_EQ(typed->component, v.component);
    EXPECT_TRUE(typed->items == v.items);
    EXPECT_TRUE(typed->defaultValue == v.defaultValue);
}

TEST(Variable, EveryTypeRoundTrips)
{
    expectRoundTrip(DoubleVariable("thickness", PointComponent, 2, 1.5));
    expectRoundTrip(IntVariable("decoration", PointComponent, 1, -3));
    expectRoundTrip(PointVariable("p", SegmentComponent, 3, point_d(1, 2)));
    expectRoundTrip(VectorVariable("v", SpanComponent, 2, vector_d(-1, 4)));
    expectRoundTrip(ColorVariable("color", PathComponent, 2, Color(0.5, 0.5, 0, 0, 1, Color::HSV, true)));
    expectRoundTrip(TransformVariable("transform", GraphicComponent, 2, trans_affine(1, 2, 3, 4, 5, 6)));
    expectRoundTrip(DoubleVariable("\xc3\xa9t\xc3\xa9", LayerComponent, 0, 0.0)); // UTF-8 name
}

TEST(Variable, MaterialFillVariable)
{
    MaterialFill def;
    def.type = GradientFill;
    def.inherit = true;
    // With no items, the default is the only fill in the record, so its type and inherit flag must
    // travel by themselves.
    const MaterialFillVariable v("fill", PathComponent, 0, def);
    QDataStream::Status status;
    auto back = readRecord(record(v), &status);
    ASSERT_EQ(status, QDataStream::Ok);
    auto* typed = dynamic_cast<MaterialFillVariable*>(back.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->variableType(), VariableMaterialFill);
    EXPECT_TRUE(typed->items.empty());
    EXPECT_EQ(typed->defaultValue.type, GradientFill);
    EXPECT_TRUE(typed->defaultValue.inherit);

    MaterialFillVariable two("fill", PathComponent, 2, MaterialFill());
    // Only the second item differs, so the check fails if items are mixed up or replaced by the
    // default.
    two.items[1].color = Color(0, 0, 1, 0, 1);
    auto again = readRecord(record(two), &status);
    ASSERT_EQ(status, QDataStream::Ok);
    auto* t2 = dynamic_cast<MaterialFillVariable*>(again.get());
    ASSERT_NE(t2, nullptr);
    ASSERT_EQ(t2->items.size(), 2u);
    EXPECT_EQ(t2->items[1].color, Color(0, 0, 1, 0, 1));
    EXPECT_EQ(t2->defaultValue.color, Color(1, 0, 0, 0, 1));
}

TEST(Variable, UnknownTypeCreatesNothing)
{
    for (qint32 type : {-1, 7, 1000}) {
        QByteArray bytes;
        {
            QDataStream s(&bytes, QIODevice::WriteOnly);
            s << type << qint32(1) << QString("x") << qint16(1) << qint32(0) << 0.0;
        }
        QDataStream in(bytes);
        // Starting from a non-null pointer proves that the operator stores null itself. The
        // pointer is only compared, not dereferenced.
        BaseVariable* v = reinterpret_cast<BaseVariable*>(0x1);
        in >> v;
        EXPECT_EQ(v, nullptr) << type;
        EXPECT_NE(in.status(), QDataStream::Ok);
    }
}

TEST(Variable, CountsAreBoundedByTheData)
{
    // A single double follows the count, so each of these counts must end in a bad status, with at
    // most one item stored.
    for (qint32 count : {-5, 2, 1 << 30, std::numeric_limits<qint32>::max()}) {
        QByteArray bytes;
        {
            QDataStream s(&bytes, QIODevice::WriteOnly);
            s << qint32(VariableDouble) << qint32(1) << QString("x") << qint16(1) << count << 1.0;
        }
        QDataStream::Status status;
        auto v = readRecord(bytes, &status);
        EXPECT_NE(status, QDataStream::Ok) << count;
        // The object exists before its items are read and is still returned after the failure, so
        // it has to be freed by its owner.
        ASSERT_NE(v, nullptr);
        EXPECT_LE(static_cast<DoubleVariable*>(v.get())->items.size(), 1u);
    }
    const QByteArray full = record(ColorVariable("c", PathComponent, 3, Color(1, 0, 0, 0, 1)));
    // A partly filled variable may come back for any prefix; the discarded unique_ptr deletes it.
    for (int n = 0; n < full.size(); ++n) {
        QDataStream::Status status;
        readRecord(full.left(n), &status);
        EXPECT_NE(status, QDataStream::Ok) << n;
    }
}

} // namespace variable_test
