#pragma once

#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/process_raster_plugin.h"

namespace krel::pixels {

class ProcessTrim : public WithParameterRows<ProcessRasterPlugin>
{
public:
    static const QByteArray IdType;

    ProcessTrim();

    Raster process(const Raster& source, const QHash<unsigned int, QVariant>& values) override;
    void layoutParameters(ParameterViewGroup* group) override;
};

} // namespace krel::pixels
