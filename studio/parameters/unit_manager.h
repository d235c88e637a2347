#pragma once
// Measurement units of numeric parameters and the conversions between them.
// Values are stored in the base unit of their group (pixels, degrees,
// milliseconds); percent and decimal values are stored as shown.

#include <QString>
#include <QVariant>
#include <QVector>

namespace krel {

// One bit per unit; a set of units (a parameter's unit group) or-s them.
enum Unit : int {
    NoUnit = 0,
    Pixel = 1,
    Inch = 2,
    Feet = 4,
    Yard = 8,
    Millimeter = 16,
    Centimeter = 32,
    Meter = 64,
    Point = 128,
    Degree = 256,
    Radian = 512,
    Percent = 1024,
    Decimal = 2048,
    Millisecond = 4096,
    Second = 8192,
    Minute = 16384,
    Hour = 32768,
};

class UnitManager
{
public:
    UnitManager() = default;

    static double convertValue(double value, Unit from, Unit to, double dpi);
    // Numbers are converted; any other value comes back unchanged.
    static QVariant convertVariant(const QVariant& value, Unit from, Unit to, double dpi);
    static QString unitSuffix(Unit unit);
    static QString unitName(Unit unit);
    // The first unit of the set in menu order; 0 for an empty set.
    static Unit defaultUnit(Unit units);
    static QVector<Unit> breakdownUnits(Unit units);
};

} // namespace krel
