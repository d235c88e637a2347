/*
 * Checks what numeric parameters add to the common record, and when their bounds and unit carry
 * over. Expected bytes are built by hand and compared with the part a kind appends; further tests
 * cut a record short, copy between kinds, and read a point's coordinates from variants.
 */
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/point_d_parameter.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QVersionNumber>

namespace krel {
namespace numeric_parameter_test {
// The bytes a kind appends after the common parameter record.
template <typename P>
QByteArray numericTail(P& p)
{
    // Writes the same parameter twice, first with the base part alone through a qualified call,
    // then in full, and returns what follows the base length. This holds only as long as a kind
    // writes the base part first.
    QByteArray base;
    {
        QDataStream out(&base, QIODevice::WriteOnly);
        p.Parameter::writeToStream(out);
    }
    QByteArray whole;
    {
        QDataStream out(&whole, QIODevice::WriteOnly);
        p.writeToStream(out);
    }
    return whole.mid(base.size());
}

TEST(NumericParameterRecord, DecimalsWriteDoubleBoundsAndWholeNumbersInt32Bounds)
{
    std::unique_ptr<DoubleParameter> d(DoubleParameter::createBounded(1, QVariant(1.0), -2.0, 8.0, 2));
    d->setUnit(Millimeter);
    QByteArray expected;
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        // Two doubles and an int32 make 20 bytes; the whole-number kind below needs 12.
        out << -2.0 << 8.0 << qint32(Millimeter);
    }
    EXPECT_EQ(numericTail(*d), expected);

    std::unique_ptr<IntegerParameter> i(IntegerParameter::createBounded(1, QVariant(1), -2, 8, 2));
    i->setUnit(Degree);
    expected.clear();
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        out << qint32(-2) << qint32(8) << qint32(Degree);
    }
    EXPECT_EQ(numericTail(*i), expected);
}

TEST(NumericParameterRecord, AShortTailKeepsBoundsAndUnit)
{
    std::unique_ptr<IntegerParameter> source(IntegerParameter::createBounded(1, QVariant(1), -2, 8, 2));
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        source->writeToStream(out);
    }
    bytes.chop(4); // the unit is missing
    // Its bounds and unit differ from the source, so taking over -2 and 8 before noticing the
    // missing unit would show.
    std::unique_ptr<IntegerParameter> target(IntegerParameter::createBounded(1, QVariant(1), 0, 5, 2));
    target->setUnit(Inch);
    QDataStream in(bytes);
    target->readFromStream(in, QVersionNumber(1, 1, 7));
    EXPECT_NE(in.status(), QDataStream::Ok);
    EXPECT_EQ(target->minimum(), 0);
    EXPECT_EQ(target->maximum(), 5);
    EXPECT_EQ(target->unit(), Inch);
}

TEST(NumericParameterCopy, BoundsAndUnitTravelOnlyBetweenKindsOfOneBoundType)
{
    std::unique_ptr<IntegerParameter> i(IntegerParameter::createBounded(1, QVariant(3), -4, 9, 2));
    i->setUnit(Point);
    IntegerParameter sameKind(1, QVariant(0), 2);
    sameKind.copyFrom(*i);
    EXPECT_EQ(sameKind.minimum(), -4);
    EXPECT_EQ(sameKind.maximum(), 9);
    EXPECT_EQ(sameKind.unit(), Point);

    DoubleParameter decimal(1, QVariant(0.0), 2);
    // The source has int bounds, so the decimal target keeps its own unlimited minimum and no
    // unit.
    decimal.copyFrom(*i);
    EXPECT_EQ(decimal.minimum(), std::numeric_limits<double>::lowest());
    EXPECT_EQ(decimal.unit(), NoUnit);

    // A point parameter shares the decimal bounds.
    std::unique_ptr<DoubleParameter> d(DoubleParameter::createBounded(1, QVariant(1.0), 0.0, 2.0, 2));
    PointDParameter point(2, point_d(0, 0), 2);
    point.copyFrom(*d);
    EXPECT_EQ(point.maximum(), 2.0);
}

TEST(PointDParameterValues, OnlyAStoredPointGivesItsCoordinates)
{
    PointDParameter p(1, point_d(0, 0), 2);
    EXPECT_EQ(p.variantToValues(QVariant::fromValue(point_d(1.5, -3))), (QList<double>{1.5, -3.0}));
    // Even other point types are not converted: point_i(4, 5) gives zeros, not 4 and 5.
    for (const QVariant& other : {QVariant(), QVariant(2.0), QVariant(QStringLiteral("1,2")),
                                  QVariant::fromValue(point_i(4, 5)), QVariant::fromValue(point_f(1, 2))})
        EXPECT_EQ(p.variantToValues(other), (QList<double>{0.0, 0.0})) << other.typeName();
}

} // namespace numeric_parameter_test

} // namespace krel
