/*
 * Carries a Pattern as a parameter's variant value and adds the pattern's own size to the base's
 * memory figure.
 */
#include "studio/parameters/pattern_parameter.h"

#include "studio/parameters/variant_value.h"

namespace krel {

PatternParameter::PatternParameter() = default;

PatternParameter::PatternParameter(const unsigned int& id, const Pattern& value, unsigned int dirty)
    : Parameter(id, QVariant::fromValue(value), dirty, 0, DataPattern)
{
}

unsigned int PatternParameter::memoryUsage() const
{
    return Parameter::memoryUsage() + variantMemoryUsage<Pattern>(value());
}

// Measures the variant passed in, not the stored value, plus a fixed 16.
unsigned int PatternParameter::valueMemoryUsage(const QVariant& value) const
{
    return variantMemoryUsage<Pattern>(value) + 16;
}

} // namespace krel
