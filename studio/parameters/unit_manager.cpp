/*
 * Converts numbers between measurement units and supplies the suffixes, names and ordering that go
 * with them. A conversion passes through the base unit of the group, toBase first and fromBase
 * second, so a unit needs one factor rather than one for each partner. Nothing is stored between
 * calls, and the caller passes the dpi each time. The functions that take a set of units test its
 * bits in menu order, so the numeric order of the flags has no influence on their results.
 */
#include "studio/parameters/unit_manager.h"

namespace krel {

namespace {

constexpr double InchesPerMillimeter = 0.03937007874;
constexpr double InchesPerCentimeter = 0.3937007874;
constexpr double InchesPerMeter = 39.3700787402;
constexpr double DegreesPerRadian = 57.29577951308232;
constexpr double RadiansPerDegree = 0.017453292519943295;

// Menu order: Centimeter follows Inch rather than the flag order.
constexpr Unit MenuOrder[] = {Pixel, Inch,   Centimeter, Feet,    Yard,        Millimeter,
                              Meter, Point,  Degree,     Radian,  Percent,     Decimal,
                              Millisecond, Second, Minute, Hour};

// Lengths become pixels, angles degrees and times milliseconds. For example, 2 feet at 96 dpi give
// 2 * 96 * 12 = 2304 pixels.
double toBase(double v, Unit from, double dpi)
{
    switch (from) {
    case Inch: return v * dpi;
    case Feet: return v * dpi * 12.0;
    case Yard: return v * dpi * 36.0;
    case Millimeter: return v * dpi * InchesPerMillimeter;
    case Centimeter: return v * dpi * InchesPerCentimeter;
    case Meter: return v * dpi * InchesPerMeter;
    // A point is 1/72 inch: at 144 dpi, 1 point gives 1 / (72 / 144) = 2 pixels.
    case Point: return v / (72.0 / dpi);
    case Radian: return v * DegreesPerRadian;
    case Second: return v * 1000.0;
    case Minute: return v * 60000.0;
    case Hour: return v * 3600000.0;
    // Base units, Percent, Decimal and NoUnit have no factor and pass through unchanged.
    default: return v;
    }
}

// Mirrors toBase case by case; a unit added to one switch must be added to the other, or its
// values won't survive a round trip. Lengths are divided by dpi, so it must not be zero.
double fromBase(double v, Unit to, double dpi)
{
    switch (to) {
    case Inch: return v / dpi;
    case Feet: return v / (dpi * 12.0);
    case Yard: return v / (dpi * 36.0);
    case Millimeter: return v / (dpi * InchesPerMillimeter);
    case Centimeter: return v / (dpi * InchesPerCentimeter);
    case Meter: return v / (dpi * InchesPerMeter);
    case Point: return v * (72.0 / dpi);
    case Radian: return v * RadiansPerDegree;
    case Second: return v / 1000.0;
    case Minute: return v / 60000.0;
    case Hour: return v / 3600000.0;
    default: return v;
    }
}

} // namespace

double UnitManager::convertValue(double value, Unit from, Unit to, double dpi)
{
    // Both units must belong to one group, because the intermediate number doesn't say which group
    // it came from. One inch to points at 96 dpi runs 1 -> 96 pixels -> 96 * (72 / 96) = 72.
    return fromBase(toBase(value, from, dpi), to, dpi);
}

QVariant UnitManager::convertVariant(const QVariant& value, Unit from, Unit to, double dpi)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    // Text that parses as a number passes this test too, so the string "2.5" comes back as a
    // double.
    if (!ok)
        return value;
    return QVariant(convertValue(v, from, to, dpi));
}

QString UnitManager::unitSuffix(Unit unit)
{
    switch (unit) {
    case Pixel: return QStringLiteral(" px");
    case Inch: return QStringLiteral(" in");
    case Feet: return QStringLiteral(" ft");
    case Yard: return QStringLiteral(" yd");
    case Millimeter: return QStringLiteral(" mm");
    case Centimeter: return QStringLiteral(" cm");
    case Meter: return QStringLiteral(" m");
    case Point: return QStringLiteral(" pt");
    case Degree: return QString(QLatin1Char(' ')) + QChar(0x00B0);
    case Radian: return QStringLiteral(" rad");
    case Percent: return QStringLiteral(" %");
    case Millisecond: return QStringLiteral(" ms");
    case Second: return QStringLiteral(" sec");
    case Minute: return QStringLiteral(" min");
    case Hour: return QStringLiteral(" hr");
    default: return QString();
    }
}

QString UnitManager::unitName(Unit unit)
{
    switch (unit) {
    case Inch: return QStringLiteral("Inch");
    case Feet: return QStringLiteral("Feet");
    case Yard: return QStringLiteral("Yard");
    case Millimeter: return QStringLiteral("Millimeter");
    case Centimeter: return QStringLiteral("Centimeter");
    case Meter: return QStringLiteral("Meter");
    case Point: return QStringLiteral("Point");
    case Degree: return QStringLiteral("Degree");
    case Radian: return QStringLiteral("Radian");
    case Percent: return QStringLiteral("Percent");
    case Decimal: return QStringLiteral("Decimal");
    case Millisecond: return QStringLiteral("Millisecond");
    case Second: return QStringLiteral("Second");
    case Minute: return QStringLiteral("Minute");
    case Hour: return QStringLiteral("Hour");
    default: return QStringLiteral("Pixel");
    }
}

Unit UnitManager::defaultUnit(Unit units)
{
    // The first match wins: for Feet | Centimeter the result is Centimeter, although Feet has the
    // lower bit.
    for (Unit u : MenuOrder)
        if (units & u)
            return u;
    return NoUnit;
}

QVector<Unit> UnitManager::breakdownUnits(Unit units)
{
    // An empty set gives an empty vector.
    QVector<Unit> out;
    for (Unit u : MenuOrder)
        if (units & u)
            out.append(u);
    return out;
}

} // namespace krel
