#include "plugins/layout/clip_bolt.h"

#include "plugins/layout/clip_bolt_cache.h"
#include "plugins/layout/layout_bolt_support.h"

#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/data_type.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/pixel_format.h"
#include "kernel/raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace krel {
namespace layout {

namespace clip_bolt {

std::int64_t truncated(double v)
{
    if (!(v == v))
        return 0;
    return std::int64_t(std::clamp(std::trunc(v), -1e15, 1e15));
}

// Reads pixels of a raster by document position: pixel (i, j) lies at the
// truncated position + (i, j), as the raster's byte copies place it.
struct PixelWindow
{
    explicit PixelWindow(const Raster& r)
        : raster(r), x0(truncated(r.position.x)), y0(truncated(r.position.y)),
          info(pixelFormatInfo(r.format()))
    {
    }
    bool holds(std::int64_t x, std::int64_t y) const
    {
        return x >= x0 && y >= y0 && x - x0 < std::int64_t(raster.width()) && y - y0 < std::int64_t(raster.height());
    }
    const unsigned char* at(std::int64_t x, std::int64_t y) const
    {
        return raster.pixelData() + std::size_t(y - y0) * raster.scanWidth() + std::size_t(x - x0) * raster.pitch();
    }
    // The mask's coverage at a pixel, 0 to 1.
    double coverage(std::int64_t x, std::int64_t y) const
    {
        if (!holds(x, y))
            return 0.0;
        const unsigned char* p = at(x, y);
        unsigned int channel = 0;
        if (info.channelCount > 1) {
            if (!info.hasAlpha)
                return 1.0;
            channel = info.channelCount - 1;
        }
        if (info.channelSize == 16) {
            std::uint16_t w = 0;
            std::memcpy(&w, p + channel * 2, 2);
            return w / 65535.0;
        }
        return p[channel] / 255.0;
    }
    const Raster& raster;
    std::int64_t x0;
    std::int64_t y0;
    PixelFormatInfo info;
};

// min(255, c · 255 / a) in integers for every alpha and channel byte, so
// that the 8-bit rewrite needs no division per pixel.
const std::uint8_t* straightBytes()
{
    static const std::vector<std::uint8_t> table = [] {
        std::vector<std::uint8_t> t(256 * 256, 0);
        for (std::uint32_t a = 1; a < 256; ++a)
            for (std::uint32_t c = 0; c < 256; ++c)
                t[a << 8 | c] = std::uint8_t(std::min<std::uint32_t>(255, c * 255 / a));
        return t;
    }();
    return table.data();
}

template <class Word>
std::uint32_t straightChannel(std::uint32_t c, std::uint32_t a)
{
    constexpr std::uint32_t top = std::numeric_limits<Word>::max();
    if constexpr (sizeof(Word) == 1)
        return straightBytes()[a << 8 | c];
    else
        return a == 0 ? 0 : std::min<std::uint32_t>(top, c * top / a);
}

// Rewrites the target in place: pixels outside the overlap turn
// transparent, pixels inside keep the part of their alpha the mask allows.
// The same as copying the overlap out, clearing the target and writing the
// copy back, without the copy.
template <class Word>
void rewritePixels(const PixelWindow& mask, Raster& target, const bounds_i& area)
{
    constexpr std::uint32_t top = std::numeric_limits<Word>::max();
    constexpr std::size_t pixelBytes = sizeof(Word) * 4;
    const PixelWindow into(target);
    const bool premultiplied = target.isPremultiplied();
    const std::int64_t width = std::int64_t(target.width());
    // The overlap's columns as pixel indices of the target.
    const std::int64_t i1 = std::clamp(std::int64_t(area.x1) - into.x0, std::int64_t(0), width);
    const std::int64_t i2 = std::clamp(std::int64_t(area.x2) - into.x0, i1, width);
    const std::int64_t mx1 = mask.x0;
    const std::int64_t mx2 = mask.x0 + std::int64_t(mask.raster.width());
    for (std::int64_t j = 0; j < std::int64_t(target.height()); ++j) {
        unsigned char* row = target.pixelData() + std::size_t(j) * target.scanWidth();
        const std::int64_t y = into.y0 + j;
        if (y < area.y1 || y >= area.y2 || i1 >= i2) {
            std::memset(row, 0, std::size_t(width) * pixelBytes);
            continue;
        }
        std::memset(row, 0, std::size_t(i1) * pixelBytes);
        std::memset(row + std::size_t(i2) * pixelBytes, 0, std::size_t(width - i2) * pixelBytes);
        const bool maskRow = y >= mask.y0 && y - mask.y0 < std::int64_t(mask.raster.height());
        unsigned char* p = row + std::size_t(i1) * pixelBytes;
        // A pixel equal to the one before under the same coverage takes the
        // result computed for it.
        Word lastIn[4] = {0, 0, 0, 0};
        Word lastOut[4] = {0, 0, 0, 0};
        double lastCoverage = -1.0;
        for (std::int64_t i = i1; i < i2; ++i, p += pixelBytes) {
            const std::int64_t x = into.x0 + i;
            const double m = maskRow && x >= mx1 && x < mx2 ? mask.coverage(x, y) : 0.0;
            Word s[4];
            std::memcpy(s, p, sizeof(s));
            if (m == lastCoverage && std::memcmp(s, lastIn, sizeof(s)) == 0) {
                std::memcpy(p, lastOut, sizeof(lastOut));
                continue;
            }
            const std::uint32_t a = s[3];
            Word out[4];
            if (premultiplied) {
                const double f = m * (double(a) / top);
                for (int c = 0; c < 3; ++c)
                    out[c] = Word(straightChannel<Word>(s[c], a) * f);
                out[3] = Word(f * top);
            } else {
                for (int c = 0; c < 3; ++c)
                    out[c] = s[c];
                out[3] = Word(m * a);
            }
            std::memcpy(p, out, sizeof(out));
            std::memcpy(lastIn, s, sizeof(s));
            std::memcpy(lastOut, out, sizeof(out));
            lastCoverage = m;
        }
    }
}

// The 8-bit rewrite's results as tables. With a mask of byte coverage the
// coverage is b / 255.0, so every result depends only on bytes; the tables
// hold exactly what the rule above computes in doubles.
struct ByteTables
{
    // Premultiplied, opaque pixel: channel c under coverage b.
    std::vector<std::uint8_t> opaque;
    // Premultiplied, full coverage: channel c of alpha a, and the alpha.
    std::vector<std::uint8_t> covered;
    std::uint8_t coveredAlpha[256];
    // Straight: alpha a under coverage b.
    std::vector<std::uint8_t> straightAlpha;
};

const ByteTables& byteTables()
{
    static const ByteTables tables = [] {
        ByteTables t;
        t.opaque.resize(256 * 256);
        t.covered.resize(256 * 256);
        t.straightAlpha.resize(256 * 256);
        for (std::uint32_t b = 0; b < 256; ++b) {
            const double m = b / 255.0;
            const double f = 1.0 * (double(b) / 255);
            t.coveredAlpha[b] = std::uint8_t(f * 255);
            for (std::uint32_t c = 0; c < 256; ++c) {
                t.opaque[b << 8 | c] = std::uint8_t(straightChannel<std::uint8_t>(c, 255) * (m * (255.0 / 255)));
                t.covered[b << 8 | c] = std::uint8_t(straightChannel<std::uint8_t>(c, b) * f);
                t.straightAlpha[b << 8 | c] = std::uint8_t(m * c);
            }
        }
        return t;
    }();
    return tables;
}

// The mask's coverage bytes along one target row: from target column
// `from` to `to`, read at `data` stepping by `step` bytes; 0 elsewhere.
struct CoverageRow
{
    const std::uint8_t* data = nullptr;
    std::ptrdiff_t step = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// The row of the target at document row `y`, whose column 0 lies at
// document column `x0`, cut to its columns [i1, i2).
CoverageRow coverageRow(const PixelWindow& mask, std::int64_t y, std::int64_t x0, std::int64_t i1, std::int64_t i2)
{
    static const std::uint8_t full = 255;
    CoverageRow row;
    row.from = row.to = i1;
    if (y < mask.y0 || y - mask.y0 >= std::int64_t(mask.raster.height()))
        return row;
    const std::int64_t from = std::max(i1, mask.x0 - x0);
    const std::int64_t to = std::min(i2, mask.x0 + std::int64_t(mask.raster.width()) - x0);
    if (from >= to)
        return row;
    const PixelFormatInfo& info = mask.info;
    if (info.channelCount > 1 && !info.hasAlpha) {
        row.data = &full;
    } else {
        const unsigned int channel = info.channelCount > 1 ? info.channelCount - 1 : 0;
        row.data = mask.at(from + x0, y) + channel;
        row.step = std::ptrdiff_t(mask.raster.pitch());
    }
    row.from = from;
    row.to = to;
    return row;
}

// Rewrites `count` straight pixels under the coverage read at `m`.
void rewriteStraightRun(unsigned char* p, std::int64_t count, const std::uint8_t* m, std::ptrdiff_t step,
                        const ByteTables& t)
{
    for (std::int64_t i = 0; i < count; ++i, p += 4, m += step)
        p[3] = t.straightAlpha[std::uint32_t(*m) << 8 | p[3]];
}

// Four pixels from `p` all equal to `pixel`, under four coverage bytes
// from `m` all equal to `cover`.
bool fourRepeat(const unsigned char* p, std::uint32_t pixel, const std::uint8_t* m, std::ptrdiff_t step,
                std::uint32_t cover)
{
    std::uint32_t four[4];
    std::memcpy(four, p, sizeof(four));
    return four[0] == pixel && four[1] == pixel && four[2] == pixel && four[3] == pixel && m[0] == cover
        && m[step] == cover && m[2 * step] == cover && m[3 * step] == cover;
}

// Rewrites `count` premultiplied pixels under the coverage read at `m`.
void rewritePremultipliedRun(unsigned char* p, std::int64_t count, const std::uint8_t* m, std::ptrdiff_t step,
                             const ByteTables& t)
{
    // Layers are mostly runs of one colour under runs of one coverage: a
    // pixel equal to the one before under the same coverage takes the
    // result computed for it, and such runs go on four pixels at a time.
    std::uint32_t lastIn = 0;
    std::uint32_t lastCover = 256;
    std::uint32_t lastOut = 0;
    std::int64_t i = 0;
    while (i < count) {
        const std::uint32_t b = *m;
        std::uint32_t in;
        std::memcpy(&in, p, 4);
        if (in == lastIn && b == lastCover) {
            const bool changes = lastOut != lastIn;
            do {
                if (changes)
                    std::memcpy(p, &lastOut, 4);
                ++i;
                p += 4;
                m += step;
            } while (i < count && (i & 3) != 0 && std::memcmp(p, &lastIn, 4) == 0 && *m == lastCover);
#if defined(__SSE2__)
            // Under a mask of four-byte pixels, eight at a time: the same
            // repeat asked of two groups of four with one comparison each.
            // The loads reach three bytes into the pixel after the eighth,
            // so one more must follow in the row.
            if (step == 4) {
                const __m128i inV = _mm_set1_epi32(int(lastIn));
                const __m128i coverV = _mm_set1_epi32(int(lastCover));
                const __m128i outV = _mm_set1_epi32(int(lastOut));
                const __m128i low = _mm_set1_epi32(0xff);
                while (i + 8 < count) {
                    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
                    const __m128i m0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)), low);
                    const __m128i m1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 16)), low);
                    const __m128i same = _mm_and_si128(
                        _mm_and_si128(_mm_cmpeq_epi32(p0, inV), _mm_cmpeq_epi32(p1, inV)),
                        _mm_and_si128(_mm_cmpeq_epi32(m0, coverV), _mm_cmpeq_epi32(m1, coverV)));
                    if (_mm_movemask_epi8(same) != 0xffff)
                        break;
                    if (changes) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), outV);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), outV);
                    }
                    i += 8;
                    p += 32;
                    m += 32;
                }
            }
#endif
            while (i + 4 <= count && fourRepeat(p, lastIn, m, step, lastCover)) {
                if (changes) {
                    const std::uint32_t four[4] = {lastOut, lastOut, lastOut, lastOut};
                    std::memcpy(p, four, sizeof(four));
                }
                i += 4;
                p += 16;
                m += 4 * step;
            }
            continue;
        }
        const std::uint32_t a = p[3];
        if (b == 0 || a == 0) {
            std::memset(p, 0, 4);
        } else if (a == 255) {
            if (b != 255) {
                const std::uint8_t* scaled = &t.opaque[b << 8];
                p[0] = scaled[p[0]];
                p[1] = scaled[p[1]];
                p[2] = scaled[p[2]];
                p[3] = scaled[255];
            }
        } else if (b == 255) {
            const std::uint8_t* scaled = &t.covered[a << 8];
            p[0] = scaled[p[0]];
            p[1] = scaled[p[1]];
            p[2] = scaled[p[2]];
            p[3] = t.coveredAlpha[a];
        } else {
            const double f = (b / 255.0) * (double(a) / 255);
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t(straightChannel<std::uint8_t>(p[c], a) * f);
            p[3] = std::uint8_t(f * 255);
        }
        lastIn = in;
        lastCover = b;
        std::memcpy(&lastOut, p, 4);
        ++i;
        p += 4;
        m += step;
    }
}

// The 8-bit target under a mask of byte coverage: the same results as
// rewritePixels, from the tables, leaving untouched what stays the same.
void rewriteBytes(const PixelWindow& mask, Raster& target, const bounds_i& area)
{
    static const std::uint8_t none = 0;
    const ByteTables& t = byteTables();
    const PixelWindow into(target);
    const bool premultiplied = target.isPremultiplied();
    const std::int64_t width = std::int64_t(target.width());
    const std::int64_t i1 = std::clamp(std::int64_t(area.x1) - into.x0, std::int64_t(0), width);
    const std::int64_t i2 = std::clamp(std::int64_t(area.x2) - into.x0, i1, width);
    const auto run = premultiplied ? rewritePremultipliedRun : rewriteStraightRun;
    for (std::int64_t j = 0; j < std::int64_t(target.height()); ++j) {
        unsigned char* row = target.pixelData() + std::size_t(j) * target.scanWidth();
        const std::int64_t y = into.y0 + j;
        if (y < area.y1 || y >= area.y2 || i1 >= i2) {
            std::memset(row, 0, std::size_t(width) * 4);
            continue;
        }
        std::memset(row, 0, std::size_t(i1) * 4);
        std::memset(row + std::size_t(i2) * 4, 0, std::size_t(width - i2) * 4);
        const CoverageRow cover = coverageRow(mask, y, into.x0, i1, i2);
        run(row + std::size_t(i1) * 4, cover.from - i1, &none, 0, t);
        run(row + std::size_t(cover.from) * 4, cover.to - cover.from, cover.data, cover.step, t);
        run(row + std::size_t(cover.to) * 4, i2 - cover.to, &none, 0, t);
    }
}

} // namespace clip_bolt

const QByteArray ClipBolt::IdType = QByteArrayLiteral("krel.plugin.bolt.clip");

const ParameterRow ClipBoltRows[] = {
    {ClipBolt::ClearLayerParameter, plain("Clear Layer")},
    {ClipBolt::SvgCompatibleParameter, plain("SVG Compatible")},
};

ClipBolt::ClipBolt() : GroupedRowsBolt(ClipBoltRows, IdType, BoltKindAttributes) {}

void ClipBolt::addOwnParameters()
{
    addParameter(new BoolParameter(ClearLayerParameter, true, BoltParameterDirty, 1));
    addParameter(new BoolParameter(SvgCompatibleParameter, false, BoltParameterDirty, 1));
}

NodeCache* ClipBolt::createCache(NodeCache* parent)
{
    return new ClipBoltCache(this, parent);
}

QVariant ClipBolt::layerParameterData(unsigned int id, Parameter::ParameterRole role, bool* handled) const
{
    if (id != Layer::RenderOrderParameter)
        return false;
    // Role 12 is "enabled", role 13 "driven".
    if (role == Parameter::EnabledRole) {
        if (handled)
            *handled = true;
        return false;
    }
    if (role == Parameter::ParameterRole(13)) {
        if (handled)
            *handled = true;
        return true;
    }
    return false;
}

void ClipBolt::removedFromLayer(Layer* layer)
{
    if (!layer)
        return;
    if (SceneNode* render = layer->renderNode(0))
        render->markDirty();
}

bool ClipBolt::clipRaster(const Raster& mask, Raster& target)
{
    using namespace clip_bolt;
    const PixelFormat format = target.format();
    if (format != RGBA8 && format != RGBA16)
        return false;
    if (target.isNull() || !target.pixelData())
        return true;
    const bounds_d m = mask.bounds();
    const bounds_d d = target.bounds();
    if (mask.isNull() || !mask.pixelData() || !m.isValid() || !d.isValid() || m.x2 < d.x1 || d.x2 < m.x1
        || m.y2 < d.y1 || d.y2 < m.y1) {
        target.clear();
        return true;
    }
    const bounds_i overlap(int(truncated(std::max(m.x1, d.x1))), int(truncated(std::max(m.y1, d.y1))),
                           int(truncated(std::min(m.x2, d.x2))), int(truncated(std::min(m.y2, d.y2))));
    const PixelWindow maskWindow(mask);
    if (format == RGBA8 && maskWindow.info.channelSize != 16)
        rewriteBytes(maskWindow, target, overlap);
    else if (format == RGBA8)
        rewritePixels<std::uint8_t>(maskWindow, target, overlap);
    else
        rewritePixels<std::uint16_t>(maskWindow, target, overlap);
    return true;
}

void ClipBolt::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    auto* boltCache = dynamic_cast<BoltCache*>(cache);
    LayerCache* layer = layerOf(boltCache);
    if (!layer || !layer->renderCache(0))
        return;
    SceneCache* scene = layer->sceneCache();
    if (!scene)
        return;
    const unsigned int channel = scene->channelId();
    const int kind = scene->snapshot().outputType;
    layer->setValue(Layer::RenderOrderParameter, 1);

    if (kind == DataGraphic) {
        if (layer->dataCacheType(channel) != DataGraphic)
            return;
        auto* graphic = static_cast<Graphic*>(layer->dataCache(channel));
        if (!graphic)
            return;
        if (cache->boolValue(SvgCompatibleParameter))
            graphic->clipMode = ClipMode::ClipByShape;
        else if (cache->boolValue(ClearLayerParameter))
            graphic->clipMode = ClipMode::ClipHidden;
        else
            graphic->clipMode = ClipMode::ClipAndDraw;
        return;
    }
    if (kind != DataRaster || layer->dataCacheType(channel) != DataRaster)
        return;
    const auto* mask = static_cast<const Raster*>(layer->dataCache(channel));
    if (!mask)
        return;

    QVector<LayerCache*> family;
    for (LayerCache* child : layer->children())
        child->gatherFamily(family);
    for (LayerCache* member : qAsConst(family)) {
        if (!member->isRenderable(channel) || member->dataCacheType(channel) != DataRaster)
            continue;
        auto* data = static_cast<Raster*>(member->dataCache(channel));
        if (!data)
            continue;
        const PixelFormat format = data->format();
        if (format != RGBA8 && format != RGBA16)
            continue;
        // A layer that shows its render node's raster as it is borrows it;
        // that raster is the node's output, which others read, so the
        // layer gets a copy of its own to clip.
        SceneNodeCache* render = member->renderCache(channel);
        if (render && render->defaultOutputData(channel) == data) {
            auto* own = new Raster(*data);
            clipRaster(*mask, *own);
            member->setDataCache(DataRaster, own, true, channel);
            continue;
        }
        clipRaster(*mask, *data);
    }
    layer->setIsClipping(cache->boolValue(ClearLayerParameter));
}

} // namespace layout
} // namespace krel
