/*
 * A one-option process that returns its result by value and takes the source as const.
 */
#pragma once

#include "plugins/pixels/process/one_option_process.h"

namespace krel::pixels {

class ProcessTrim : public OneOptionProcess
{
public:
    static const QByteArray IdType;

    ProcessTrim();

    Raster process(const Raster& source, const QHash<unsigned int, QVariant>& values) override;
};

} // namespace krel::pixels
