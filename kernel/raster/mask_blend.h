#pragma once
// Combining a processed raster with what was there before through a mask.
// The blend kernels weigh each output pixel between its processed value
// (the output as it stands) and the unprocessed raster by the mask's
// weight; the saturating composite adds a separately processed part back
// onto the output. Both cut their region into horizontal strips by the
// rule of subdivideViews and run them as a blocking map on Qt's global
// pool, so the caller's thread waits until every strip is done.
//
// Regions are in raster-bounds coordinates. Every view is clipped to the
// pixels of all the rasters involved, so a region that reaches past one
// of them (fractional positions, odd sizes) never reads or writes outside
// pixel memory.

#include "kernel/geometry/primitives.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/strips.h"

#include <boost/gil/image_view_factory.hpp>
#include <boost/gil/typedefs.hpp>

#include <QList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

namespace krel {

using gray32f_pixel = boost::gil::gray32f_pixel_t;

// The weight (0..1) of one mask pixel. BGRA masks are premultiplied by
// their alpha first, so a transparent pixel weighs nothing whatever its
// colour; an 8-bit one goes through an integer grey level.
struct MaskWeightConverter {
    template <class Pixel>
    void operator()(const Pixel& p, gray32f_pixel& out) const
    {
        out = gray32f_pixel(weight(p));
    }

    static std::uint32_t mul8(std::uint32_t a, std::uint32_t b)
    {
        const std::uint32_t x = a * b + 128;
        return (x + (x >> 8)) >> 8;
    }
    template <class P>
    static float weightBGRA8(const P& p)
    {
        using namespace boost::gil;
        const std::uint32_t a = get_color(p, alpha_t());
        const std::uint32_t r = mul8(get_color(p, red_t()), a);
        const std::uint32_t g = mul8(get_color(p, green_t()), a);
        const std::uint32_t b = mul8(get_color(p, blue_t()), a);
        const std::uint32_t grey = (4915 * r + 9667 * g + 1802 * b + 8192) >> 14;
        return float(grey) / 255.0f;
    }
    template <class P>
    static float weightBGRA16(const P& p)
    {
        using namespace boost::gil;
        const std::uint64_t a = get_color(p, alpha_t());
        const float r = float(std::uint64_t(get_color(p, red_t())) * a / 65535u);
        const float g = float(std::uint64_t(get_color(p, green_t())) * a / 65535u);
        const float b = float(std::uint64_t(get_color(p, blue_t())) * a / 65535u);
        return (g / 65535.0f * 0.59f + r / 65535.0f * 0.30f) + b / 65535.0f * 0.11f;
    }
    static float weight(const boost::gil::bgra8_pixel_t& p) { return weightBGRA8(p); }
    static float weight(const boost::gil::bgra16_pixel_t& p) { return weightBGRA16(p); }
    static float weight(const boost::gil::gray8_pixel_t& p) { return float(std::uint8_t(p)) / 255.0f; }
    static float weight(const boost::gil::gray16_pixel_t& p) { return float(std::uint16_t(p)) / 65535.0f; }
};

namespace mask_blend_detail {

// The region truncated toward zero; an invalid one gives the empty region.
inline bounds_i truncatedRegion(const bounds_d& region)
{
    if (!region.isValid())
        return bounds_i();
    return bounds_i(detail::truncToInt(region.x1), detail::truncToInt(region.y1), detail::truncToInt(region.x2),
                    detail::truncToInt(region.y2));
}

// The pixels a raster holds, in raster-bounds coordinates (its position
// truncated toward zero, as views are placed).
inline bounds_i pixelArea(const Raster& raster)
{
    const std::int64_t x = detail::truncToInt(raster.position.x);
    const std::int64_t y = detail::truncToInt(raster.position.y);
    return bounds_i(int(x), int(y), int(std::min<std::int64_t>(INT32_MAX, x + raster.width())),
                    int(std::min<std::int64_t>(INT32_MAX, y + raster.height())));
}

// The region cut to the pixel areas of the rasters; the empty region when
// nothing is left.
inline bounds_i clipRegion(bounds_i region, std::initializer_list<const Raster*> rasters)
{
    if (!region.isValid())
        return bounds_i();
    for (const Raster* raster : rasters) {
        if (!raster || !raster->pixelData() || raster->isNull())
            return bounds_i();
        const bounds_i area = pixelArea(*raster);
        region.x1 = std::max(region.x1, area.x1);
        region.y1 = std::max(region.y1, area.y1);
        region.x2 = std::min(region.x2, area.x2);
        region.y2 = std::min(region.y2, area.y2);
        if (region.x1 >= region.x2 || region.y1 >= region.y2)
            return bounds_i();
    }
    return region;
}

// A view of `region` (already clipped to the raster) over the raster's
// memory; a zero-size view for the empty region.
template <class View, class Ptr>
View regionView(Raster& raster, const bounds_i& region)
{
    if (!region.isValid() || region.x1 >= region.x2 || region.y1 >= region.y2 || !raster.pixelData())
        return View();
    const bounds_i area = pixelArea(raster);
    const std::ptrdiff_t left = std::ptrdiff_t(region.x1) - area.x1;
    const std::ptrdiff_t top = std::ptrdiff_t(region.y1) - area.y1;
    unsigned char* first = raster.pixelData() + top * std::ptrdiff_t(raster.scanWidth())
                         + left * std::ptrdiff_t(sizeof(typename View::value_type));
    return boost::gil::interleaved_view(std::ptrdiff_t(region.x2) - region.x1, std::ptrdiff_t(region.y2) - region.y1,
                                        reinterpret_cast<Ptr>(first), std::ptrdiff_t(raster.scanWidth()));
}

template <class OutView, class MaskView>
struct BlendStrip {
    OutView output;
    OutView unprocessed;
    MaskView mask;
};

// Channels in memory order blue, green, red, alpha; each row of an
// interleaved view is one run of them.
template <class View>
inline typename boost::gil::channel_type<View>::type* channelRow(const View& view, std::ptrdiff_t y)
{
    return reinterpret_cast<typename boost::gil::channel_type<View>::type*>(&*view.row_begin(y));
}

// The blended values lie between the two inputs, so they fit the channel;
// the clamp only guards against rounding at the ends.
template <class Channel>
inline Channel storeBlended(double v)
{
    constexpr double top = double(std::numeric_limits<Channel>::max());
    return Channel(v > 0.0 ? (v < top ? v : top) : 0.0);
}

// Per pixel, premultiplied colours: every channel moves linearly by m.
template <class OutView, class MaskView>
void blendPremultipliedStrip(const BlendStrip<OutView, MaskView>& s)
{
    using Channel = typename boost::gil::channel_type<OutView>::type;
    const std::ptrdiff_t w = s.output.width();
    for (std::ptrdiff_t y = 0; y < s.output.height(); ++y) {
        Channel* o = channelRow(s.output, y);
        const Channel* u = channelRow(s.unprocessed, y);
        auto k = s.mask.row_begin(y);
        for (std::ptrdiff_t x = 0; x < w; ++x, o += 4, u += 4) {
            const double m = double(float(boost::gil::get_color(k[x], boost::gil::gray_color_t())));
            const double ua = double(u[3]);
            const double a = (double(o[3]) - ua) * m + ua;
            if (a > 0.0) {
                for (int c = 0; c < 3; ++c)
                    o[c] = storeBlended<Channel>((double(o[c]) - double(u[c])) * m + double(u[c]));
            } else {
                o[0] = o[1] = o[2] = Channel(0);
            }
            o[3] = storeBlended<Channel>(a);
        }
    }
}

// Per pixel, straight colours: the colours are weighed by their alphas,
// so a transparent side contributes no colour.
template <class OutView, class MaskView>
void blendStraightStrip(const BlendStrip<OutView, MaskView>& s)
{
    using Channel = typename boost::gil::channel_type<OutView>::type;
    const std::ptrdiff_t w = s.output.width();
    for (std::ptrdiff_t y = 0; y < s.output.height(); ++y) {
        Channel* o = channelRow(s.output, y);
        const Channel* u = channelRow(s.unprocessed, y);
        auto k = s.mask.row_begin(y);
        for (std::ptrdiff_t x = 0; x < w; ++x, o += 4, u += 4) {
            const double m = double(float(boost::gil::get_color(k[x], boost::gil::gray_color_t())));
            const double pa = double(o[3]);
            const double ua = double(u[3]);
            const double a = (pa - ua) * m + ua;
            if (a > 0.0) {
                for (int c = 0; c < 3; ++c) {
                    const double uc = double(u[c]) * ua;
                    o[c] = storeBlended<Channel>(((double(o[c]) * pa - uc) * m + uc) / a);
                }
            } else {
                o[0] = o[1] = o[2] = Channel(0);
            }
            o[3] = storeBlended<Channel>(a);
        }
    }
}

// Per pixel, grey: the difference is formed in integers, the blend in
// single precision.
template <class OutView, class MaskView>
void blendGrayStrip(const BlendStrip<OutView, MaskView>& s)
{
    using namespace boost::gil;
    using Channel = typename channel_type<OutView>::type;
    constexpr float top = float(std::numeric_limits<Channel>::max());
    for (std::ptrdiff_t y = 0; y < s.output.height(); ++y) {
        auto o = s.output.row_begin(y);
        auto u = s.unprocessed.row_begin(y);
        auto k = s.mask.row_begin(y);
        for (std::ptrdiff_t x = 0; x < s.output.width(); ++x) {
            const float m = float(get_color(k[x], gray_color_t()));
            const int pv = int(Channel(o[x]));
            const int uv = int(Channel(u[x]));
            const float v = float(pv - uv) * m + float(uv);
            o[x] = Channel(v > 0.0f ? std::min(v, top) : 0.0f);
        }
    }
}

template <class OutView, class OutPtr, class MaskView, class MaskPtr, class StripFn>
void runBlend(Raster* output, Raster* unprocessed, Raster* mask, const bounds_d& region, StripFn strip)
{
    using namespace boost::gil;
    using MaskWeightView = typename color_converted_view_type<MaskView, gray32f_pixel, MaskWeightConverter>::type;
    using Strip = BlendStrip<OutView, MaskWeightView>;
    const bounds_i r = clipRegion(truncatedRegion(region), {output, unprocessed, mask});
    if (!r.isValid())
        return;
    const OutView o = regionView<OutView, OutPtr>(*output, r);
    const OutView u = regionView<OutView, OutPtr>(*unprocessed, r);
    const MaskWeightView k =
        color_converted_view<gray32f_pixel>(regionView<MaskView, MaskPtr>(*mask, r), MaskWeightConverter());
    const QList<OutView> os = subdivideViews(o, 0);
    const QList<OutView> us = subdivideViews(u, 0);
    const QList<MaskWeightView> ks = subdivideViews(k, 0);
    QList<Strip> work;
    work.reserve(os.size());
    for (int i = 0; i < os.size() && i < us.size() && i < ks.size(); ++i)
        work.append(Strip {os.at(i), us.at(i), ks.at(i)});
    const std::function<void(const Strip&)> fn = strip;
    blockingStripMap(work, [&fn](Strip& s) { fn(s); });
}

template <class View>
void addSaturatingStrip(const View& output, const View& extracted)
{
    using namespace boost::gil;
    using Channel = typename channel_type<View>::type;
    constexpr unsigned top = std::numeric_limits<Channel>::max();
    constexpr std::ptrdiff_t channels = num_channels<View>::value;
    const std::ptrdiff_t count = std::min(output.width(), extracted.width()) * channels;
    const std::ptrdiff_t rows = std::min(output.height(), extracted.height());
    // Each row is one run of channels in memory; as plain arrays the
    // compiler turns the clamped sum into saturating vector adds.
    for (std::ptrdiff_t y = 0; y < rows; ++y) {
        auto* o = reinterpret_cast<Channel*>(&*output.row_begin(y));
        const auto* e = reinterpret_cast<const Channel*>(&*extracted.row_begin(y));
        for (std::ptrdiff_t i = 0; i < count; ++i)
            o[i] = Channel(std::min<unsigned>(unsigned(o[i]) + unsigned(e[i]), top));
    }
}

} // namespace mask_blend_detail

// Blends the output (processed) with the unprocessed raster inside
// `region`, weighted by the mask; outputs with four channels. The output
// must be 8- or 16-bit BGRA and the unprocessed raster of the same
// format; the caller picks the instance by the formats. A premultiplied
// output is blended channel by channel, a straight one with the colours
// weighed by their alphas.
template <class OutView, class OutPtr, class MaskView, class MaskPtr>
void blendColor(Raster* output, Raster* unprocessed, Raster* mask, bounds_base<double> region)
{
    using namespace boost::gil;
    using namespace mask_blend_detail;
    using MaskWeightView = typename color_converted_view_type<MaskView, gray32f_pixel, MaskWeightConverter>::type;
    if (!output)
        return;
    if (output->isPremultiplied())
        runBlend<OutView, OutPtr, MaskView, MaskPtr>(output, unprocessed, mask, region,
                                                     &blendPremultipliedStrip<OutView, MaskWeightView>);
    else
        runBlend<OutView, OutPtr, MaskView, MaskPtr>(output, unprocessed, mask, region,
                                                     &blendStraightStrip<OutView, MaskWeightView>);
}

// The same for grey outputs (8- or 16-bit).
template <class OutView, class OutPtr, class MaskView, class MaskPtr>
void blendGray(Raster* output, Raster* unprocessed, Raster* mask, bounds_base<double> region)
{
    using namespace boost::gil;
    using namespace mask_blend_detail;
    using MaskWeightView = typename color_converted_view_type<MaskView, gray32f_pixel, MaskWeightConverter>::type;
    if (!output)
        return;
    runBlend<OutView, OutPtr, MaskView, MaskPtr>(output, unprocessed, mask, region,
                                                 &blendGrayStrip<OutView, MaskWeightView>);
}

// Picks the blend instance by the output's and the mask's formats. Pixel
// formats without a kernel (three channels) are the caller's to convert
// first: they are left alone here and false is returned.
bool blendMasked(Raster* output, Raster* unprocessed, Raster* mask, const bounds_d& region);

// Adds the extracted raster onto the output channel by channel, saturating
// at the channel maximum, over the truncated bounds of the extracted
// raster. Both must have the same four- or one-channel format; false and
// nothing changed otherwise.
bool addSaturating(Raster* output, Raster* extracted);

// The per-strip functions of the saturating composite, one per format.
void addSaturatingBGRA8(const bgra8_view& output, const bgra8_view& extracted);
void addSaturatingBGRA16(const bgra16_view& output, const bgra16_view& extracted);
void addSaturatingGRAY8(const gray8_view& output, const gray8_view& extracted);
void addSaturatingGRAY16(const gray16_view& output, const gray16_view& extracted);

// A copy of a three-channel raster with an opaque alpha channel added (8-
// or 16-bit); null for any other format. The kernels read four-channel
// pixels only, so three-channel rasters are converted rather than misread.
Raster* withAlphaChannel(const Raster& raster);

} // namespace krel
