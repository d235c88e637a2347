/*
 * Holds a falloff curve as the parameter's value and reports its memory use.
 */
#include "studio/parameters/curve_parameter.h"

#include "studio/parameters/variant_value.h"

namespace krel {

CurveParameter::CurveParameter() : Parameter(0, QVariant::fromValue(FalloffCurve()), 0x82, 0, DataCurve) {}

// Starts with the default curve, the S from (0, 0) to (1, 1).
CurveParameter::CurveParameter(const unsigned int& id, unsigned int dirty)
    : Parameter(id, QVariant::fromValue(FalloffCurve()), dirty, 0, DataCurve)
{
}

CurveParameter::CurveParameter(const unsigned int& id, const FalloffCurve& value, unsigned int dirty)
    : Parameter(id, QVariant::fromValue(value), dirty, 0, DataCurve)
{
}

unsigned int CurveParameter::memoryUsage() const
{
    // The curve in the value is measured on each call instead of being counted as a fixed size.
    return Parameter::memoryUsage() + variantMemoryUsage<FalloffCurve>(value());
}

unsigned int CurveParameter::valueMemoryUsage(const QVariant& value) const
{
    return variantMemoryUsage<FalloffCurve>(value) + 16;
}

} // namespace krel
