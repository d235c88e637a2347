/*
 * Interface of a raster process that computes its result by value from a const source and a hash
 * of settings keyed by unsigned parameter ids.
 */
#pragma once

#include "studio/plugins/process_raster_plugin.h"

namespace krel::pixels {

class ProcessResize : public ProcessRasterPlugin
{
public:
    static const QByteArray IdType;

    ProcessResize();

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    enum : unsigned int { PercentParameter = 0, PixelParameter = 1, ModeParameter = 2 };
    Raster process(const Raster& source, const QHash<unsigned int, QVariant>& values) override;
    void layoutParameters(ParameterViewGroup* group) override;
};

} // namespace krel::pixels
