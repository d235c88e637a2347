/*
 * Declares the process that mirrors a raster horizontally, vertically or both ways, as its option
 * says.
 */
#pragma once

#include "plugins/pixels/process/one_option_process.h"

namespace krel::pixels {

class ProcessFlip : public OneOptionProcess
{
public:
    static const QByteArray IdType;

    ProcessFlip();

    Raster process(const Raster& source, const QHash<unsigned int, QVariant>& values) override;
};

} // namespace krel::pixels
