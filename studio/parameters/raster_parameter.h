#pragma once
// A raster; no channels. The value travels in the record as a registered
// value type.

#include "studio/parameters/parameter.h"

#include "kernel/raster/raster.h"

namespace krel {

class RasterParameter : public Parameter
{
public:
    RasterParameter();
    RasterParameter(const unsigned int& id, const Raster& value, unsigned int dirty);

    unsigned int memoryUsage() const override;
    unsigned int valueMemoryUsage(const QVariant& value) const override;
};

} // namespace krel
