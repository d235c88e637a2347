#include "plugins/pixels/process/process_rotate.h"

#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"

namespace krel::pixels {

const QByteArray ProcessRotate::IdType = QByteArrayLiteral("krel.plugin.process.rotate");

using namespace krel::rows;

const ParameterRow ProcessRotateRows[] = {
    {0, plain("Mode")},
};

ProcessRotate::ProcessRotate()
    : OneOptionProcess(ProcessRotateRows, IdType,
                       new OptionParameter(0,
                                           {QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"),
                                            QStringLiteral("270")},
                                           1, 0x82))
{
}

Raster ProcessRotate::process(const Raster& source, const QHash<unsigned int, QVariant>& values)
{
    const int index = values.value(0).toInt();
    const int turns = index >= 1 && index <= 3 ? index : 0;
    // The cosine and sine of the quarter turns, exactly: cos(pi / 2)
    // computed in floating point is 6e-17, not 0, and that residue gives
    // the turned raster a transparent extra row and column and resamples
    // every pixel instead of moving it.
    static const double cosines[] = {1.0, 0.0, -1.0, 0.0};
    static const double sines[] = {0.0, 1.0, 0.0, -1.0};
    const double c = cosines[turns];
    const double s = sines[turns];
    Raster result(source);
    result.transform(trans_affine(c, s, -s, c, 0.0, 0.0), Raster::SmoothTransform);
    return result;
}

} // namespace krel::pixels
