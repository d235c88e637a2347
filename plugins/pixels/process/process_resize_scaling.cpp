#include "plugins/pixels/process/process_resize_scaling.h"

#include "kernel/raster/pixel_buffer.h"
#include "kernel/raster/strips.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace krel::pixels {

namespace {

std::atomic<bool> qtResizingOnly {false};
std::atomic<bool> scalarKernelsOnly {false};

bool vectorKernels()
{
#ifdef __SSE2__
    return !scalarKernelsOnly.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// The weights of a shrunk side sum to this.
constexpr int kBoxUnit = 1 << 14;

std::uint32_t load(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store(std::uint8_t* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// Qt's premultiplication of an ARGB32 word: each colour channel c becomes
// (c·a + (c·a >> 8) + 128) >> 8, which is not always round(c·a / 255).
std::uint32_t premultipliedLikeQt(std::uint32_t p)
{
    const std::uint32_t a = p >> 24;
    std::uint32_t br = (p & 0x00ff00ffu) * a;
    br = ((br + ((br >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    std::uint32_t g = ((p >> 8) & 0xffu) * a;
    g = ((g + (g >> 8) + 0x80u) >> 8) & 0xffu;
    return br | (g << 8) | (a << 24);
}

// premultipliedLikeQt over `count` words.
void premultiplyRow(const std::uint8_t* from, std::uint8_t* to, std::size_t count, bool vector)
{
    std::size_t x = 0;
#ifdef __SSE2__
    if (vector) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i half = _mm_set1_epi16(0x80);
        const __m128i alphaBytes = _mm_set1_epi32(int(0xff000000u));
        auto channels = [&](__m128i words) {
            __m128i alpha = _mm_shufflelo_epi16(words, _MM_SHUFFLE(3, 3, 3, 3));
            alpha = _mm_shufflehi_epi16(alpha, _MM_SHUFFLE(3, 3, 3, 3));
            __m128i t = _mm_mullo_epi16(words, alpha);
            t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half);
            return _mm_srli_epi16(t, 8);
        };
        for (; x + 4 <= count; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * x));
            const __m128i colour =
                _mm_packus_epi16(channels(_mm_unpacklo_epi8(p, zero)), channels(_mm_unpackhi_epi8(p, zero)));
            const __m128i out = _mm_or_si128(_mm_andnot_si128(alphaBytes, colour), _mm_and_si128(alphaBytes, p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * x), out);
        }
    }
#else
    (void)vector;
#endif
    for (; x < count; ++x)
        store(to + 4 * x, premultipliedLikeQt(load(from + 4 * x)));
}

// The four channels of a word in 16-bit lanes (blue, red, green, alpha
// from the bottom), where a weight of up to 256 cannot carry into the next.
std::uint64_t lanes16(std::uint32_t p)
{
    return std::uint64_t(p & 0x00ff00ffu) | (std::uint64_t(p & 0xff00ff00u) << 24);
}

// (p·(256 − w) + q·w) >> 8 in every channel: the bilinear step of Qt's
// scaler, truncating, for 0 ≤ w ≤ 256.
std::uint32_t mix256(std::uint32_t p, std::uint32_t q, std::uint32_t w)
{
    std::uint64_t t = lanes16(p) * (256u - w) + lanes16(q) * w;
    t = (t >> 8) & 0x00ff00ff00ff00ffull;
    return std::uint32_t(t) | std::uint32_t(t >> 24);
}

// Blue and red, green and alpha of a word in 32-bit lanes: a box sum of
// weights totalling 2^14, shifted right by 4 and weighed by 2^14 again,
// stays below 2^32 in each.
std::uint64_t blueRed32(std::uint32_t p)
{
    return std::uint64_t(p & 0xffu) | (std::uint64_t(p & 0xff0000u) << 16);
}

std::uint64_t greenAlpha32(std::uint32_t p)
{
    return std::uint64_t((p >> 8) & 0xffu) | (std::uint64_t(p >> 24) << 32);
}

// One side's sampling as Qt's scaler lays it out.
struct Side {
    // Growing (or kept): the left sample and its right neighbour's weight
    // in 1/256 (0 at the ends).
    std::vector<int> index;
    std::vector<int> fraction;
    // Shrinking: for each output position the taps [start, start + count)
    // of `tap` and `weight`, whose weights sum to 2^14.
    std::vector<int> start;
    std::vector<int> count;
    std::vector<int> tap;
    std::vector<int> weight;
    int mostTaps = 0;
};

Side grownSide(int from, int to)
{
    Side side;
    side.index.resize(std::size_t(to));
    side.fraction.resize(std::size_t(to));
    std::int64_t at = std::int64_t(0x8000 * from / to) - 0x8000;
    const std::int64_t step = (std::int64_t(from) << 16) / to;
    for (int i = 0; i < to; ++i, at += step) {
        const std::int64_t whole = at >> 16;
        side.index[std::size_t(i)] = int(std::max<std::int64_t>(0, whole));
        side.fraction[std::size_t(i)] = whole < 0 || whole >= from - 1 ? 0 : int((at >> 8) & 0xff);
    }
    return side;
}

Side shrunkSide(int from, int to)
{
    Side side;
    side.start.resize(std::size_t(to));
    side.count.resize(std::size_t(to));
    const std::int64_t step = (std::int64_t(from) << 16) / to;
    const int full = int(((std::int64_t(to) << 14) + from - 1) / from);
    std::int64_t at = 0;
    for (int i = 0; i < to; ++i, at += step) {
        const int first = int(at >> 16);
        const int firstWeight = int(((0x10000 - (at & 0xffff)) * full) >> 16);
        side.start[std::size_t(i)] = int(side.tap.size());
        // A tap past the end never carries weight; it is read at the last
        // sample instead.
        auto add = [&](int k, int w) {
            side.tap.push_back(std::min(first + k, from - 1));
            side.weight.push_back(w);
        };
        add(0, firstWeight);
        int left = kBoxUnit - firstWeight;
        int k = 1;
        for (; left > full; left -= full, ++k)
            add(k, full);
        add(k, left);
        side.count[std::size_t(i)] = k + 1;
        side.mostTaps = std::max(side.mostTaps, k + 1);
    }
    return side;
}

// Source rows in premultiplied words: read where they are when the raster
// is premultiplied already, premultiplied into a ring of `ringRows` scratch
// rows otherwise. Rows are asked for in increasing runs of at most `ringRows`.
class PremultipliedRows
{
public:
    PremultipliedRows(const Raster& source, int ringRows)
        : m_data(source.pixelData()), m_scan(std::size_t(source.scanWidth())), m_width(std::size_t(source.width())),
          m_straight(!source.isPremultiplied()), m_vector(vectorKernels()), m_slots(ringRows)
    {
        if (m_straight) {
            m_rows.resize(m_width * 4 * std::size_t(ringRows));
            m_held.assign(std::size_t(ringRows), -1);
        }
    }

    const std::uint8_t* row(int y)
    {
        const std::uint8_t* from = m_data + std::size_t(y) * m_scan;
        if (!m_straight)
            return from;
        const std::size_t slot = std::size_t(y % m_slots);
        std::uint8_t* to = m_rows.data() + slot * m_width * 4;
        if (m_held[slot] != y) {
            premultiplyRow(from, to, m_width, m_vector);
            m_held[slot] = y;
        }
        return to;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_scan;
    std::size_t m_width;
    bool m_straight;
    bool m_vector;
    int m_slots;
    std::vector<std::uint8_t> m_rows;
    std::vector<int> m_held;
};

// Runs fn(first, end) over the output rows cut into strips by the strip
// rule; every output row is computed from the source alone, so the cut
// changes no byte.
template <class Fn>
void forEachRowStrip(Raster& out, Fn fn)
{
    const bgra8_view whole = rasterView<bgra8_view>(out);
    QList<bgra8_view> strips = subdivideViews(whole, 0);
    const auto* base = reinterpret_cast<const std::uint8_t*>(&*whole.row_begin(0));
    const auto scan = std::ptrdiff_t(out.scanWidth());
    blockingStripMap(strips, [&](const bgra8_view& strip) {
        const auto* top = reinterpret_cast<const std::uint8_t*>(&*strip.row_begin(0));
        const int first = int((top - base) / scan);
        fn(first, first + int(strip.height()));
    });
}

// Both sides grown or kept: each output row mixes two source rows by its
// vertical weight first, then neighbouring samples of that mix by the
// horizontal weight, as Qt's bilinear step does.
void scaleUp(const Raster& source, Raster& out)
{
    const int sw = int(source.width());
    const int dw = int(out.width());
    const int dh = int(out.height());
    const Side across = grownSide(sw, dw);
    const Side down = grownSide(int(source.height()), dh);
    forEachRowStrip(out, [&](int firstRow, int endRow) {
        PremultipliedRows rows(source, 2);
        std::vector<std::uint8_t> mixed(std::size_t(sw) * 4);
        for (int y = firstRow; y < endRow; ++y) {
            const int sy = down.index[std::size_t(y)];
            const std::uint32_t fy = std::uint32_t(down.fraction[std::size_t(y)]);
            const std::uint8_t* line = rows.row(sy);
            if (fy > 0) {
                const std::uint8_t* below = rows.row(sy + 1);
                for (int x = 0; x < sw; ++x)
                    store(mixed.data() + 4 * std::size_t(x),
                          mix256(load(line + 4 * std::size_t(x)), load(below + 4 * std::size_t(x)), fy));
                line = mixed.data();
            }
            std::uint8_t* to = out.pixelData() + std::size_t(y) * out.scanWidth();
            for (int x = 0; x < dw; ++x) {
                const std::uint8_t* p = line + 4 * std::size_t(across.index[std::size_t(x)]);
                const std::uint32_t fx = std::uint32_t(across.fraction[std::size_t(x)]);
                store(to + 4 * std::size_t(x), fx > 0 ? mix256(load(p), load(p + 4), fx) : load(p));
            }
        }
    });
}

#ifdef __SSE2__
// scaleDown's sums with SSE2: pairs of taps along a row through one
// multiply-add of 16-bit channels and weights (both below 2^15), rows
// weighed in 64-bit lanes.
void scaleDownVector(const Side& across, const Side& down, const Raster& source, Raster& out)
{
    const int dw = int(out.width());
    // Per output column its taps in pairs: two sample offsets and their
    // weights packed as 16-bit halves (an odd last tap pairs with weight 0).
    std::vector<int> pairStart(std::size_t(dw) + 1);
    std::vector<int> first;
    std::vector<int> second;
    std::vector<int> weights;
    for (int x = 0; x < dw; ++x) {
        pairStart[std::size_t(x)] = int(first.size());
        const int from = across.start[std::size_t(x)];
        const int end = from + across.count[std::size_t(x)];
        for (int k = from; k < end; k += 2) {
            const bool pair = k + 1 < end;
            first.push_back(4 * across.tap[std::size_t(k)]);
            second.push_back(4 * across.tap[std::size_t(pair ? k + 1 : k)]);
            weights.push_back(across.weight[std::size_t(k)] | (pair ? across.weight[std::size_t(k + 1)] << 16 : 0));
        }
    }
    pairStart[std::size_t(dw)] = int(first.size());
    forEachRowStrip(out, [&](int firstRow, int endRow) {
        PremultipliedRows rows(source, down.mostTaps);
        std::vector<const std::uint8_t*> lines(std::size_t(std::max(down.mostTaps, 1)));
        const __m128i zero = _mm_setzero_si128();
        for (int y = firstRow; y < endRow; ++y) {
            const int from = down.start[std::size_t(y)];
            const int taps = down.count[std::size_t(y)];
            for (int t = 0; t < taps; ++t)
                lines[std::size_t(t)] = rows.row(down.tap[std::size_t(from + t)]);
            std::uint8_t* to = out.pixelData() + std::size_t(y) * out.scanWidth();
            for (int x = 0; x < dw; ++x) {
                const int p0 = pairStart[std::size_t(x)];
                const int p1 = pairStart[std::size_t(x) + 1];
                __m128i even = zero;
                __m128i odd = zero;
                for (int t = 0; t < taps; ++t) {
                    const std::uint8_t* line = lines[std::size_t(t)];
                    __m128i h = zero;
                    for (int p = p0; p < p1; ++p) {
                        const __m128i a = _mm_cvtsi32_si128(int(load(line + first[std::size_t(p)])));
                        const __m128i b = _mm_cvtsi32_si128(int(load(line + second[std::size_t(p)])));
                        const __m128i wide = _mm_unpacklo_epi8(_mm_unpacklo_epi32(a, b), zero);
                        const __m128i paired = _mm_unpacklo_epi16(wide, _mm_srli_si128(wide, 8));
                        h = _mm_add_epi32(h, _mm_madd_epi16(paired, _mm_set1_epi32(weights[std::size_t(p)])));
                    }
                    h = _mm_srli_epi32(h, 4);
                    const __m128i wy = _mm_set1_epi32(down.weight[std::size_t(from + t)]);
                    even = _mm_add_epi64(even, _mm_mul_epu32(h, wy));
                    odd = _mm_add_epi64(odd, _mm_mul_epu32(_mm_srli_epi64(h, 32), wy));
                }
                // Blue and red in `even`, green and alpha in `odd`.
                even = _mm_srli_epi64(even, 24);
                odd = _mm_srli_epi64(odd, 24);
                const __m128i both = _mm_or_si128(even, _mm_slli_epi64(odd, 8));
                const std::uint32_t low = std::uint32_t(_mm_cvtsi128_si32(both));
                const std::uint32_t high = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(both, 8)));
                store(to + 4 * std::size_t(x), (low & 0xffffu) | (high << 16));
            }
        }
    });
}
#endif

#ifdef __SSE2__
// Qt's premultiplication of two pixels in 16-bit lanes, alpha kept.
__m128i premultipliedLanes(__m128i words)
{
    __m128i alpha = _mm_shufflelo_epi16(words, _MM_SHUFFLE(3, 3, 3, 3));
    alpha = _mm_shufflehi_epi16(alpha, _MM_SHUFFLE(3, 3, 3, 3));
    __m128i t = _mm_mullo_epi16(words, alpha);
    t = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    return _mm_or_si128(_mm_andnot_si128(alphaLanes, t), _mm_and_si128(alphaLanes, words));
}

// Both sides halved exactly. Every weight is then 2^13: a row's pair sums
// to 2^13·(p + q), shifted right by 4 it is 2^9·(p + q), and the two rows
// weighed by 2^13 and shifted right by 24 give the sum of the four
// premultiplied samples shifted right by 2, which this computes directly,
// premultiplying straight samples in the same registers.
void halveVector(const Raster& source, Raster& out)
{
    const int dw = int(out.width());
    const bool straight = !source.isPremultiplied();
    const __m128i zero = _mm_setzero_si128();
    forEachRowStrip(out, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            const std::uint8_t* top = source.pixelData() + std::size_t(2 * y) * source.scanWidth();
            const std::uint8_t* bottom = top + source.scanWidth();
            std::uint8_t* to = out.pixelData() + std::size_t(y) * out.scanWidth();
            int x = 0;
            for (; x + 2 <= dw; x += 2) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 8 * std::size_t(x)));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 8 * std::size_t(x)));
                __m128i aLow = _mm_unpacklo_epi8(a, zero);
                __m128i aHigh = _mm_unpackhi_epi8(a, zero);
                __m128i bLow = _mm_unpacklo_epi8(b, zero);
                __m128i bHigh = _mm_unpackhi_epi8(b, zero);
                if (straight) {
                    aLow = premultipliedLanes(aLow);
                    aHigh = premultipliedLanes(aHigh);
                    bLow = premultipliedLanes(bLow);
                    bHigh = premultipliedLanes(bHigh);
                }
                const __m128i low = _mm_add_epi16(aLow, bLow);
                const __m128i high = _mm_add_epi16(aHigh, bHigh);
                const __m128i left = _mm_add_epi16(low, _mm_srli_si128(low, 8));
                const __m128i right = _mm_add_epi16(high, _mm_srli_si128(high, 8));
                const __m128i sums = _mm_srli_epi16(_mm_unpacklo_epi64(left, right), 2);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 4 * std::size_t(x)), _mm_packus_epi16(sums, zero));
            }
            for (; x < dw; ++x) {
                std::uint32_t p[4] = {load(top + 8 * std::size_t(x)), load(top + 8 * std::size_t(x) + 4),
                                      load(bottom + 8 * std::size_t(x)), load(bottom + 8 * std::size_t(x) + 4)};
                std::uint32_t pixel = 0;
                for (int c = 0; c < 4; ++c) {
                    std::uint32_t sum = 0;
                    for (std::uint32_t q : p)
                        sum += ((straight ? premultipliedLikeQt(q) : q) >> (8 * c)) & 0xffu;
                    pixel |= (sum >> 2) << (8 * c);
                }
                store(to + 4 * std::size_t(x), pixel);
            }
        }
    });
}
#endif

// Both sides shrunk: each output pixel is the box sum of its taps along a
// row, shifted right by 4, summed over its rows' taps and shifted right by
// 24, in unsigned 32-bit channels as Qt's vector route computes it.
void scaleDown(const Raster& source, Raster& out)
{
    const int dw = int(out.width());
    const int dh = int(out.height());
#ifdef __SSE2__
    if (vectorKernels() && source.width() == 2 * out.width() && source.height() == 2 * out.height()) {
        halveVector(source, out);
        return;
    }
#endif
    const Side across = shrunkSide(int(source.width()), dw);
    const Side down = shrunkSide(int(source.height()), dh);
#ifdef __SSE2__
    if (vectorKernels()) {
        scaleDownVector(across, down, source, out);
        return;
    }
#endif
    forEachRowStrip(out, [&](int firstRow, int endRow) {
        PremultipliedRows rows(source, down.mostTaps);
        std::vector<std::uint64_t> sums(std::size_t(dw) * 2);
        constexpr std::uint64_t shiftedMask = 0x0fffffff0fffffffull;
        for (int y = firstRow; y < endRow; ++y) {
            std::fill(sums.begin(), sums.end(), 0);
            const int first = down.start[std::size_t(y)];
            for (int t = first; t < first + down.count[std::size_t(y)]; ++t) {
                const std::uint8_t* line = rows.row(down.tap[std::size_t(t)]);
                const std::uint64_t wy = std::uint64_t(down.weight[std::size_t(t)]);
                for (int x = 0; x < dw; ++x) {
                    std::uint64_t br = 0;
                    std::uint64_t ga = 0;
                    const int from = across.start[std::size_t(x)];
                    const int end = from + across.count[std::size_t(x)];
                    for (int k = from; k < end; ++k) {
                        const std::uint32_t p = load(line + 4 * std::size_t(across.tap[std::size_t(k)]));
                        const std::uint64_t wx = std::uint64_t(across.weight[std::size_t(k)]);
                        br += blueRed32(p) * wx;
                        ga += greenAlpha32(p) * wx;
                    }
                    sums[2 * std::size_t(x)] += ((br >> 4) & shiftedMask) * wy;
                    sums[2 * std::size_t(x) + 1] += ((ga >> 4) & shiftedMask) * wy;
                }
            }
            std::uint8_t* to = out.pixelData() + std::size_t(y) * out.scanWidth();
            for (int x = 0; x < dw; ++x) {
                const std::uint64_t br = sums[2 * std::size_t(x)];
                const std::uint64_t ga = sums[2 * std::size_t(x) + 1];
                const std::uint32_t pixel = std::uint32_t((br >> 24) & 0xff) | std::uint32_t((ga >> 24) & 0xff) << 8
                    | std::uint32_t(br >> 56) << 16 | std::uint32_t(ga >> 56) << 24;
                store(to + 4 * std::size_t(x), pixel);
            }
        }
    });
}

} // namespace

bool scalesLikeSmoothScaled(const Raster& source, int width, int height)
{
    if (source.format() != RGBA8 || source.isNull() || !source.pixelData() || width <= 0 || height <= 0)
        return false;
    const std::int64_t sw = source.width();
    const std::int64_t sh = source.height();
    // The same size: Qt hands the image back as it is.
    if (width == sw && height == sh)
        return false;
    const bool grows = width >= sw && height >= sh;
    const bool shrinks = width < sw && height < sh;
    if (!grows && !shrinks)
        return false;
    if (source.isPremultiplied())
        return true;
    return std::int64_t(height) * 2 < sh || std::int64_t(width) * 2 < sw || sw * sh >= (std::int64_t(1) << 20);
}

std::unique_ptr<Raster> smoothScaledRgba8(const Raster& source, int width, int height)
{
    if (!scalesLikeSmoothScaled(source, width, height))
        return nullptr;
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    unsigned char* buffer = newPixelBuffer(bytes);
    if (!buffer)
        return nullptr;
    // Every byte is written below: the buffer needs no clearing.
    auto out = std::make_unique<Raster>(buffer, unsigned(width), unsigned(height), RGBA8, false);
    out->setIsPremultiplied(true);
    if (width >= int(source.width()))
        scaleUp(source, *out);
    else
        scaleDown(source, *out);
    return out;
}

void forceQtResizing(bool force)
{
    qtResizingOnly.store(force, std::memory_order_relaxed);
}

bool isQtResizingForced()
{
    return qtResizingOnly.load(std::memory_order_relaxed);
}

void forceScalarResizing(bool force)
{
    scalarKernelsOnly.store(force, std::memory_order_relaxed);
}

} // namespace krel::pixels
