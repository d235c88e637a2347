/*
 * Declares the process that composites a raster over a background colour, which is its single
 * option.
 */
#pragma once

#include "plugins/pixels/process/one_option_process.h"

namespace krel::pixels {

class ProcessAddBGColor : public OneOptionProcess
{
public:
    static const QByteArray IdType;

    ProcessAddBGColor();

    Raster process(const Raster& source, const QHash<unsigned int, QVariant>& values) override;
};

} // namespace krel::pixels
