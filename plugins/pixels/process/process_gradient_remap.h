/*
 * Declares the process that maps a raster's luminance onto a gradient, its one parameter, which it
 * lays out itself.
 */
#pragma once

#include "studio/plugins/process_raster_plugin.h"

namespace krel::pixels {

class ProcessGradientRemap : public ProcessRasterPlugin
{
public:
    static const QByteArray IdType;

    ProcessGradientRemap();

    Raster process(const Raster& source, const QHash<unsigned int, QVariant>& values) override;
    void layoutParameters(ParameterViewGroup* group) override;
};

} // namespace krel::pixels
