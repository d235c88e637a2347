#pragma once

#include "studio/plugins/process_raster_plugin.h"

namespace krel::pixels {

class ProcessFlip : public ProcessRasterPlugin
{
public:
    static const QByteArray IdType;

    ProcessFlip();

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    Raster process(const Raster& source, const QHash<unsigned int, QVariant>& values) override;
    void layoutParameters(ParameterViewGroup* group) override;
};

} // namespace krel::pixels
