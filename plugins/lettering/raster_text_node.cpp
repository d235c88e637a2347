#include "plugins/lettering/raster_text_node.h"

#include "plugins/lettering/glyph_outlines.h"
#include "plugins/lettering/raster_text_node_cache.h"

#include "studio/core/core.h"
#include "studio/document/scene.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/rect_d_parameter.h"
#include "studio/parameters/string_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/raster/raster.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

namespace krel {
namespace lettering {

namespace {

// Every parameter re-evaluates the node when it changes.
constexpr unsigned int RasterTextDirtyFlags = 0x82;

// A font description that QFont cannot read leaves the default font; the
// size, the bitmap preference and the spacing apply either way.
QFont rasterTextFont(const QString& description, int size, double spacing)
{
    QFont font = glyph_outlines::fontFromDescription(description);
    // A size that is not positive would make Qt warn and keep its own.
    if (size > 0)
        font.setPointSize(size);
    font.setStyleStrategy(QFont::PreferBitmap);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// An image over the raster's own pixels. Formats the raster does not show
// as an image of their own byte order are wrapped here where Qt has one.
QImage rasterTextImage(Raster& raster)
{
    QImage image = raster.toQImage();
    if (image.isNull() && raster.format() == RGB8 && raster.pixelData() && raster.width() && raster.height())
        image = QImage(raster.pixelData(), int(raster.width()), int(raster.height()), int(raster.scanWidth()),
                       QImage::Format_BGR888);
    return image;
}

} // namespace

const QByteArray RasterTextNode::IdType = QByteArrayLiteral("krel.plugin.node.raster_text");

namespace {

// The names and units of the kind's own parameters.
const ParameterRow RasterTextNodeRows[] = {
    {RasterTextNode::FontParameter, rows::key("krel.plugin.node.text.font")},
    {RasterTextNode::TextParameter, rows::key("krel.plugin.node.text.text")},
    {RasterTextNode::BoundsParameter, rows::plain("Bounds")},
    {RasterTextNode::FontSizeParameter, rows::key("krel.plugin.node.text.font_size")},
    {RasterTextNode::LeadingParameter, rows::key("krel.plugin.node.text.leading")},
    {RasterTextNode::SpacingParameter, rows::plain("Character Spacing")},
    {RasterTextNode::HorizontalAlignmentParameter, rows::plain("Horizontal Alignment")},
    {RasterTextNode::VerticalAlignmentParameter, rows::plain("Vertical Alignment")},
    {RasterTextNode::WrapTextParameter, rows::plain("Wrap Text")},
    {RasterTextNode::FillColorParameter, rows::plain("Fill Color")},
};

} // namespace

RasterTextNode::RasterTextNode() : WithParameterRows(RasterTextNodeRows, IdType, RasterInput) {}

NodeInformation RasterTextNode::info()
{
    using C = NodeInformation::NodeCategoryIds;
    return kindInformation<RasterTextNode>({C::Raster, C::Generator}, 0, 1);
}

void RasterTextNode::init()
{
    SceneNode::init();
    addParameter(new StringParameter(FontParameter, QString(), RasterTextDirtyFlags));
    addParameter(new StringParameter(TextParameter, QStringLiteral("Text"), RasterTextDirtyFlags));
    addParameter(new RectDParameter(BoundsParameter, rect_d(0.0, 0.0, 300.0, 300.0), RasterTextDirtyFlags));
    addParameter(new DoubleParameter(FontSizeParameter, 72.0, RasterTextDirtyFlags));
    addParameter(new DoubleParameter(LeadingParameter, 10.0, RasterTextDirtyFlags));
    addParameter(new DoubleParameter(SpacingParameter, 0.0, RasterTextDirtyFlags));
    addParameter(new OptionParameter(HorizontalAlignmentParameter,
                                     {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")}, 0,
                                     RasterTextDirtyFlags));
    addParameter(new OptionParameter(VerticalAlignmentParameter,
                                     {QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")}, 0,
                                     RasterTextDirtyFlags));
    addParameter(new BoolParameter(WrapTextParameter, true, RasterTextDirtyFlags));
    addParameter(new ColorParameter(FillColorParameter, Color(0.0, 0.0, 0.0, 0.0, 1.0), RasterTextDirtyFlags));
    addDataPort(portWithEmptyData(DataRaster, OutputPort, QStringLiteral("Output"), OutputDirection));
}

void RasterTextNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (cache)
        addIdsGroup(cache, layout, IdType,
                    {FontParameter, TextParameter, FillColorParameter, BoundsParameter, FontSizeParameter,
                     SpacingParameter, LeadingParameter, HorizontalAlignmentParameter});
}

RasterTextArea rasterTextArea(const rect_d& bounds)
{
    // The rectangle is stored as x, y, width, height in the four fields.
    const double x = bounds.x1;
    const double y = bounds.y1;
    const double w = bounds.x2;
    const double h = bounds.y2;
    RasterTextArea area;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) || !(w > 0.0)
        || !(h > 0.0))
        return area;
    const double left = std::floor(x);
    const double top = std::floor(y);
    constexpr double lowest = double(std::numeric_limits<int>::min());
    constexpr double highest = double(std::numeric_limits<int>::max());
    if (left < lowest || left > highest || top < lowest || top > highest)
        return area;
    const double width = std::min(std::ceil(x + w) - left, double(Raster::MaxDimension));
    const double height = std::min(std::ceil(y + h) - top, double(Raster::MaxDimension));
    if (!(width >= 1.0) || !(height >= 1.0))
        return area;
    area.valid = true;
    area.left = int(left);
    area.top = int(top);
    area.width = unsigned(width);
    area.height = unsigned(height);
    return area;
}

void RasterTextNode::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    const int size = cache->integerValue(FontSizeParameter);
    const double leading = cache->doubleValue(LeadingParameter);
    const double spacing = cache->doubleValue(SpacingParameter);
    const rect_d bounds = variantAs(cache->value(BoundsParameter), rect_d(0.0, 0.0, 0.0, 0.0));
    const RasterTextArea area = rasterTextArea(bounds);
    if (!area.valid) {
        cache->setData(OutputPort, new Raster(), true, 0);
        return;
    }

    const QFont font = rasterTextFont(cache->stringValue(FontParameter), size, spacing);
    const QStringList lines = cache->value(TextParameter).toString().split(QLatin1Char('\n'));
    const QFontMetrics metrics(font);
    const int fontHeight = metrics.height();
    const double gap = leading + metrics.leading();
    int flag = Qt::AlignLeft;
    switch (cache->integerValue(HorizontalAlignmentParameter)) {
    case 1: flag = Qt::AlignHCenter; break;
    case 2: flag = Qt::AlignRight; break;
    default: break;
    }

    // Outside any scene the text is drawn into 8-bit colour with alpha.
    PixelFormat format = RGBA8;
    if (const Scene* owner = scene()) {
        const PixelFormat sceneFormat = owner->pixelFormat(1);
        if (pixelFormatInfo(sceneFormat).known)
            format = sceneFormat;
    }
    auto* raster = new Raster(area.width, area.height, format, Color(false));
    raster->position = point_d(area.left, area.top);

    QImage image = rasterTextImage(*raster);
    if (!image.isNull()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        QColor ink(cache->colorValue(FillColorParameter));
        // A 16-bit raster keeps blue, green, red, alpha while its image reads
        // the same words as red, green, blue, alpha: the ink is given in the
        // image's order so that the raster stores the colour asked for.
        if (raster->format() == RGBA16)
            ink = QColor::fromRgba64(ink.rgba64().blue(), ink.rgba64().green(), ink.rgba64().red(),
                                     ink.rgba64().alpha());
        painter.setPen(ink);
        painter.setFont(font);
        double y = 0.0;
        for (const QString& line : lines) {
            // Lines wholly outside the raster are not drawn; the test also
            // keeps a runaway leading from reaching the integer conversion.
            if (y < double(area.height) && y + fontHeight > 0.0)
                painter.drawText(QRect(0, int(std::trunc(y)), int(area.width), fontHeight), flag, line);
            y += size + gap;
        }
    }
    cache->setData(OutputPort, raster, true, 0);
}

NodeCache* RasterTextNode::createCache(NodeCache* parent)
{
    return new RasterTextNodeCache(this, parent);
}

} // namespace lettering
} // namespace krel
