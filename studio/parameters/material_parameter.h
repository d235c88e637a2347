#pragma once
// A material; no channels. The empty parameter has no value and no data
// type until a record or a copy fills it.

#include "studio/parameters/parameter.h"

#include "kernel/paint/material.h"

namespace krel {

class MaterialParameter : public Parameter
{
public:
    MaterialParameter();
    MaterialParameter(const unsigned int& id, const Material& value, unsigned int dirty);

    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
};

} // namespace krel
