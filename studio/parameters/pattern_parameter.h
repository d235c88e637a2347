#pragma once
// A pattern; no channels. The empty parameter has no value and no data type
// until a record or a copy fills it.

#include "studio/parameters/parameter.h"

#include "kernel/paint/pattern.h"

namespace krel {

class PatternParameter : public Parameter
{
public:
    PatternParameter();
    PatternParameter(const unsigned int& id, const Pattern& value, unsigned int dirty);

    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
};

} // namespace krel
