/*
 * Resizes a raster to a percentage of its size or to a given number of pixels, as the mode
 * parameter says. The process method turns either choice into whole target sides, then tries
 * smoothScaledRgba8 and falls back to Qt's smooth scaling. The percentages and the pixel sizes are
 * separate parameters, and the layout shows the one that fits the current mode.
 */
#include "plugins/pixels/process/process_resize.h"

#include "plugins/pixels/process/process_resize_scaling.h"

#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/point_d_parameter.h"

#include <QImage>

#include <algorithm>

namespace krel::pixels {

const QByteArray ProcessResize::IdType = QByteArrayLiteral("krel.plugin.process.resize");

namespace {

// Both dimension parameters are made here, so they differ in id, start value and unit but share
// the linking of width and height.
PointDParameter* resizeDimensions(unsigned int id, const point_d& value, Unit unit)
{
    auto* p = new PointDParameter(id, value, 0x82);
    p->setUnit(unit);
    p->setCanLinkValues(true);
    p->setIsValuesLinked(true);
    return p;
}

// Truncated to whole pixels and stopped at the raster limit, so a huge
// factor never asks for more than a raster may hold.
int resizeSide(double v)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(v > 0.0))
        return 0;
    return int(std::min(v, double(Raster::MaxDimension)));
}

} // namespace

ProcessResize::ProcessResize() : ProcessRasterPlugin(IdType)
{
    addParameter(resizeDimensions(PercentParameter, point_d(50.0, 50.0), Percent));
    addParameter(resizeDimensions(PixelParameter, point_d(100.0, 100.0), Pixel));
    // A new mode shows the other dimensions: the stack lays out again.
    addParameter(new OptionParameter(ModeParameter, {QStringLiteral("Relative"), QStringLiteral("Absolute")}, 0,
                                     0x40082));
}

QVariant ProcessResize::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    using namespace krel::rows;
    static const ParameterRow rows[] = {
        {PercentParameter, plain("Dimensions")},
        {PixelParameter, plain("Dimensions")},
        {ModeParameter, plain("Mode")},
    };
    // An invalid answer means the table has nothing for this id and role, and the base is asked
    // instead.
    const QVariant answer = rowData(rows, id, role);
    return answer.isValid() ? answer : ProcessRasterPlugin::parameterData(id, role);
}

Raster ProcessResize::process(const Raster& source, const QHash<unsigned int, QVariant>& values)
{
    // A missing mode converts to 0, which is relative.
    const bool absolute = values.value(ModeParameter).toInt() == 1;
    point_d size;
    if (absolute) {
        size = values.value(PixelParameter).value<point_d>();
    } else {
        const point_d percent = values.value(PercentParameter).value<point_d>();
        // A width of 201 at 50 percent is 100.5 here and becomes 100 in resizeSide.
        size = point_d(double(source.width()) * percent.x / 100.0, double(source.height()) * percent.y / 100.0);
    }
    const int w = resizeSide(size.x);
    const int h = resizeSide(size.y);
    // A side below one pixel also ends here: a width of 1 at 50 percent is 0.5, truncated to 0,
    // and the result is a null raster.
    if (w <= 0 || h <= 0 || source.isNull())
        return Raster();
    if (!isQtResizingForced()) {
        // A null result is not an error; control goes on to the Qt scaling below.
        if (std::unique_ptr<Raster> scaled = smoothScaledRgba8(source, w, h))
            return std::move(*scaled);
    }
    // Both sides are already final, so Qt must not adjust them to keep the proportions.
    const QImage scaled = source.toQImage().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return Raster(scaled, true);
}

void ProcessResize::layoutParameters(ParameterViewGroup* group)
{
    group->addParameter(ModeParameter);
    // Without a model the mode is taken as relative, the same default that process uses.
    const bool absolute = group->model() && group->model()->parameterValue(ModeParameter).toInt() == 1;
    group->addParameter(absolute ? PixelParameter : PercentParameter);
}

} // namespace krel::pixels
