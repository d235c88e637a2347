/*
 * Carries a material as a parameter value, leaving storage, copying and records to the base class
 * and adding only memory estimates that include what the held material takes up.
 */
#include "studio/parameters/material_parameter.h"

#include "studio/parameters/variant_value.h"

namespace krel {

MaterialParameter::MaterialParameter() = default;

MaterialParameter::MaterialParameter(const unsigned int& id, const Material& value, unsigned int dirty)
    : Parameter(id, QVariant::fromValue(value), dirty, 0, DataMaterial)
{
}

unsigned int MaterialParameter::memoryUsage() const
{
    return Parameter::memoryUsage() + variantMemoryUsage<Material>(value());
}

unsigned int MaterialParameter::valueMemoryUsage(const QVariant& value) const
{
    return variantMemoryUsage<Material>(value) + 16;
}

} // namespace krel
