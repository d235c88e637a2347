/*
 * Mirrors a raster by way of QImage, along the axes chosen by the mode option.
 */
#include "plugins/pixels/process/process_flip.h"

#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include <QImage>

namespace krel::pixels {

const QByteArray ProcessFlip::IdType = QByteArrayLiteral("krel.plugin.process.flip");

using namespace krel::rows;

const ParameterRow ProcessFlipRows[] = {
    {0, plain("Mode")},
};

ProcessFlip::ProcessFlip()
    : OneOptionProcess(ProcessFlipRows, IdType,
                       new OptionParameter(
                           0, {QStringLiteral("Horizontal"), QStringLiteral("Vertical"), QStringLiteral("Both")}, 0,
                           0x82))
{
}

Raster ProcessFlip::process(const Raster& source, const QHash<unsigned int, QVariant>& values)
{
    if (source.isNull())
        return Raster(source);
    const int index = values.value(0).toInt();
    // Mode 0 mirrors horizontally, 1 vertically and 2 both ways. A missing value converts to 0,
    // and an index outside the list, such as 5, also mirrors horizontally, so some flip takes
    // place for every index.
    const bool vertical = index == 1 || index == 2;
    const bool horizontal = index != 1;
    const QImage mirrored = source.toQImage().mirrored(horizontal, vertical);
    return Raster(mirrored, true);
}

} // namespace krel::pixels
