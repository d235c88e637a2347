/*
 * Recolours a raster in place through a Qt colour transform. The colour pass takes the source
 * space from the input raster and the target from the chosen option, then hands the destination
 * view to convertColorSpace, which rewrites the three colour bytes of each pixel strip by strip.
 * When either space is not valid, for example because there is no input raster, the pixels stay as
 * they are.
 */
#include "plugins/pixels/nodes/color_space_convert_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"
#include "plugins/pixels/plugin/raster_views.h"

#include "studio/evaluation/node_cache.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include "kernel/raster/raster.h"

#include <QColorTransform>

namespace krel::pixels {

const QByteArray ColorSpaceConvertNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.color_convert");

void convertColorSpace(const bgra8_view& view, const QColorSpace& from, const QColorSpace& to)
{
    // Equal spaces leave early as well, so an sRGB raster with option 0 keeps its exact bytes.
    if (!from.isValid() || !to.isValid() || from == to)
        return;
    const QColorTransform transform = from.transformationToColorSpace(to);
    // The first mapping builds the transform's tables; doing it here keeps
    // that work off the strips, which then only read them.
    (void)transform.map(QRgb(0xFF808080u));
    forEachStrip(view, [&transform](const bgra8_view& strip) {
        forEachRun(strip, [&transform](auto first, std::size_t count) {
            auto* p = reinterpret_cast<std::uint8_t*>(&*first);
            for (std::size_t i = 0; i < count; ++i, p += 4) {
                // Pixels lie in memory as blue, green, red, alpha, while qRgba takes red first,
                // hence the reversed indices. p[3] is passed in but not written back, which keeps
                // the alpha.
                const QRgb in = qRgba(p[2], p[1], p[0], p[3]);
                const QRgb out = transform.map(in);
                p[0] = std::uint8_t(qBlue(out));
                p[1] = std::uint8_t(qGreen(out));
                p[2] = std::uint8_t(qRed(out));
            }
        });
    });
}

using namespace krel::rows;

const ParameterRow ColorSpaceConvertNodeRows[] = {
    {ColorSpaceConvertNode::ColorSpaceParameter, plain("Color Space")},
};

ColorSpaceConvertNode::ColorSpaceConvertNode()
    : GroupedRowsNode(ColorSpaceConvertNodeRows, IdType, 0, StraightAlpha, MaskBlend)
{
}

QColorSpace ColorSpaceConvertNode::colorSpaceOf(int option)
{
    // The cases follow the order of the labels in addOwnParameters; moving one without the other
    // would pair a label with a different space. An index such as 5 gives an invalid space, for
    // which convertColorSpace changes nothing.
    switch (option) {
    case 0: return QColorSpace(QColorSpace::SRgb);
    case 1: return QColorSpace(QColorSpace::SRgbLinear);
    case 2: return QColorSpace(QColorSpace::AdobeRgb);
    case 3: return QColorSpace(QColorSpace::DisplayP3);
    case 4: return QColorSpace(QColorSpace::ProPhotoRgb);
    default: return QColorSpace();
    }
}

void ColorSpaceConvertNode::addOwnParameters()
{
    addParameter(new OptionParameter(ColorSpaceParameter,
                                     {QStringLiteral("SRgb"), QStringLiteral("SRgbLinear"), QStringLiteral("AdobeRgb"),
                                      QStringLiteral("DisplaceP3"), QStringLiteral("ProPhotoRgb")},
                                     0, 0x82));
}

void ColorSpaceConvertNode::evaluateBGRA8(NodeCache* cache, boost::gil::bgra8_view_t&, const bounds_i&,
                                          boost::gil::bgra8_view_t& destination, const bounds_i&,
                                          const EvaluationContext&) const
{
    if (!cache)
        return;
    // The source colour space is the input's: the output port's raster
    // belongs to the previous pass, which the GUI may be reading.
    const auto* input = static_cast<const Raster*>(cache->data(InputPort, 0));
    const QColorSpace from = input ? input->colorSpace : QColorSpace();
    convertColorSpace(destination, from, colorSpaceOf(cache->integerValue(ColorSpaceParameter)));
}

} // namespace krel::pixels
