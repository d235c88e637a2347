#pragma once
// The parameter kinds that hold one value of a kernel type and have no
// channels; they differ only in the value's type. The value travels in the
// record as a registered value type.

#include "studio/parameters/parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/paint/gradient.h"
#include "kernel/paint/material.h"
#include "kernel/paint/pattern.h"
#include "kernel/raster/raster.h"

namespace krel {

// `EmptyHoldsDefault`: the empty parameter already holds the type's default
// value and data type; otherwise it has no value and no data type until a
// record or a copy fills it.
template <class Value, DataType Type, bool EmptyHoldsDefault>
class ValueParameter : public Parameter
{
public:
    ValueParameter()
        : Parameter(0, EmptyHoldsDefault ? QVariant::fromValue(Value()) : QVariant(), 0x82, 0,
                    EmptyHoldsDefault ? Type : DataUnknown)
    {
    }
    ValueParameter(const unsigned int& id, const Value& value, unsigned int dirty)
        : Parameter(id, QVariant::fromValue(value), dirty, 0, Type)
    {
    }

    unsigned int memoryUsage() const override
    {
        return Parameter::memoryUsage() + variantMemoryUsage<Value>(value());
    }
    unsigned int valueMemoryUsage(const QVariant& value) const override
    {
        return variantMemoryUsage<Value>(value) + 16;
    }
};

using GradientParameter = ValueParameter<Gradient, DataGradient, true>;
using RasterParameter = ValueParameter<Raster, DataRaster, true>;
using MaterialParameter = ValueParameter<Material, DataMaterial, false>;
using PatternParameter = ValueParameter<Pattern, DataPattern, false>;

} // namespace krel
