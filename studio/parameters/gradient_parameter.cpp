/*
 * Holds a gradient as the parameter's value and reports its memory use, measured from the gradient
 * itself.
 */
#include "studio/parameters/gradient_parameter.h"

#include "studio/parameters/variant_value.h"

namespace krel {

GradientParameter::GradientParameter() : Parameter(0, QVariant::fromValue(Gradient()), 0x82, 0, DataGradient) {}

GradientParameter::GradientParameter(const unsigned int& id, const Gradient& value, unsigned int dirty)
    : Parameter(id, QVariant::fromValue(value), dirty, 0, DataGradient)
{
}

unsigned int GradientParameter::memoryUsage() const
{
    return Parameter::memoryUsage() + variantMemoryUsage<Gradient>(value());
}

// Measures the variant passed in, which need not be the parameter's current value, and adds a
// fixed 16.
unsigned int GradientParameter::valueMemoryUsage(const QVariant& value) const
{
    return variantMemoryUsage<Gradient>(value) + 16;
}

} // namespace krel
