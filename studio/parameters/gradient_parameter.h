#pragma once
// A gradient; no channels. The value travels in the record as a
// registered value type.

#include "studio/parameters/parameter.h"

#include "kernel/paint/gradient.h"

namespace krel {

class GradientParameter : public Parameter
{
public:
    GradientParameter();
    GradientParameter(const unsigned int& id, const Gradient& value, unsigned int dirty);

    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
};

} // namespace krel
