/*
 * Checks unit conversion with a table of cases, and the unit names, suffixes and bit masks with
 * one plain test. A table row carries a value, two units, a dpi and the expected number, and a
 * single parameterized body compares them within 1e-9.
 */
#include "studio/parameters/unit_manager.h"

#include "kernel/geometry/primitives.h"

#include <gtest/gtest.h>

namespace krel {
namespace unit_manager_test {
struct Conversion
{
    double value;
    Unit from;
    Unit to;
    // Matters where pixels meet a length: 1 Point is 1 Pixel at 72 but 300 / 72 at 300.
    double dpi;
    double expected;
};

class UnitConversion : public ::testing::TestWithParam<Conversion>
{
};

TEST_P(UnitConversion, ConvertsThroughTheBaseUnit)
{
    const Conversion& c = GetParam();
    EXPECT_NEAR(UnitManager::convertValue(c.value, c.from, c.to, c.dpi), c.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnitConversion,
    ::testing::Values(Conversion{1, Inch, Pixel, 72, 72}, Conversion{72, Pixel, Inch, 300, 0.24},
                      Conversion{1, Point, Pixel, 72, 1}, Conversion{1, Point, Pixel, 300, 300.0 / 72.0},
                      Conversion{90, Degree, Radian, 72, 1.5707963267948966},
                      Conversion{1, Radian, Degree, 72, 57.29577951308232}, Conversion{1.5, Second, Millisecond, 72, 1500},
                      Conversion{90000, Millisecond, Minute, 72, 1.5}, Conversion{50, Percent, Decimal, 72, 50},
                      Conversion{1, Centimeter, Millimeter, 72, 10}, Conversion{1, Feet, Inch, 96, 12},
                      Conversion{2, Hour, Minute, 72, 120}, Conversion{3, NoUnit, Pixel, 72, 3}));

TEST(UnitManager, VariantsNamesSuffixesAndMenuOrder)
{
    const QVariant point = QVariant::fromValue(point_d(1, 2));
    // A point comes back unscaled, while the double 2.0 becomes 2 * 72 = 144.
    EXPECT_EQ(UnitManager::convertVariant(point, Inch, Pixel, 72).value<point_d>(), point_d(1, 2));
    EXPECT_EQ(UnitManager::convertVariant(QVariant(2.0), Inch, Pixel, 72).toDouble(), 144.0);
    EXPECT_EQ(UnitManager::unitName(NoUnit), QStringLiteral("Pixel"));
    EXPECT_TRUE(UnitManager::unitSuffix(NoUnit).isEmpty());
    EXPECT_TRUE(UnitManager::unitSuffix(Decimal).isEmpty());
    EXPECT_EQ(UnitManager::unitSuffix(Degree), QString::fromUtf8(" \u00b0"));
    EXPECT_EQ(UnitManager::unitName(Centimeter), QStringLiteral("Centimeter"));
    // The comparison is ordered. 255 has eight bits set and yields eight units; 768 = 512 + 256
    // yields two.
    EXPECT_EQ(UnitManager::breakdownUnits(Unit(255)),
              (QVector<Unit>{Pixel, Inch, Centimeter, Feet, Yard, Millimeter, Meter, Point}));
    EXPECT_EQ(UnitManager::breakdownUnits(Unit(768)), (QVector<Unit>{Degree, Radian}));
    // 36 = 32 + 4 allows more than one unit, and Centimeter is the one chosen.
    EXPECT_EQ(UnitManager::defaultUnit(Unit(36)), Centimeter);
    EXPECT_EQ(UnitManager::defaultUnit(NoUnit), NoUnit);
}

} // namespace unit_manager_test

} // namespace krel
