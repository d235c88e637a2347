#include "plugins/pixels/process/process_add_bg_color.h"

#include "studio/parameters/color_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include <algorithm>

namespace krel::pixels {

const QByteArray ProcessAddBGColor::IdType = QByteArrayLiteral("krel.plugin.process.fill_bg_color");

namespace {

// Composites premultiplied pixels over the premultiplied background,
// working in channel units so that exact inputs give exact outputs; a
// straight pixel is premultiplied first. Every channel stops at the full
// scale, so none wraps.
template <typename Word>
void fillBackgroundRow(Word* row, unsigned int width, const double bg[4], double s, bool straight)
{
    for (unsigned int x = 0; x < width; ++x) {
        Word* p = row + std::size_t(x) * 4;
        const double a = double(p[3]);
        const double keep = s - a;
        for (int c = 0; c < 3; ++c) {
            const double own = straight ? double(p[c]) * a / s : double(p[c]);
            p[c] = Word(std::min(s, std::max(0.0, bg[c] * keep + own)));
        }
        p[3] = Word(std::min(s, std::max(0.0, bg[3] * keep + a)));
    }
}

} // namespace

using namespace krel::rows;

const ParameterRow ProcessAddBGColorRows[] = {
    {0, plain("Color")},
};

ProcessAddBGColor::ProcessAddBGColor()
    : OneOptionProcess(ProcessAddBGColorRows, IdType,
                       new ColorParameter(0, Color(1.0, 0.0, 0.0, 0.0, 1.0, Color::RGB), 0x82))
{
}

Raster ProcessAddBGColor::process(const Raster& source, const QHash<unsigned int, QVariant>& values)
{
    Raster result(source);
    if (result.isNull() || !result.pixelData() || (result.format() != RGBA8 && result.format() != RGBA16))
        return result;
    // A missing colour is transparent black: nothing shows through.
    const QVariant value = values.value(0);
    const Color colour = value.canConvert<Color>() ? value.value<Color>().convertedTo(Color::RGB).premultiplied()
                                                   : Color();
    const double bg[4] = {colour.blue(), colour.green(), colour.red(), colour.alpha()};
    const bool straight = !result.isPremultiplied();
    for (unsigned int y = 0; y < result.height(); ++y) {
        unsigned char* row = result.pixelData() + std::size_t(y) * result.scanWidth();
        if (result.format() == RGBA8)
            fillBackgroundRow(row, result.width(), bg, 255.0, straight);
        else
            fillBackgroundRow(reinterpret_cast<quint16*>(row), result.width(), bg, 65535.0, straight);
    }
    result.setIsPremultiplied(true);
    return result;
}

} // namespace krel::pixels
