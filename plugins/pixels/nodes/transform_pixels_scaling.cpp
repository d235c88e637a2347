#include "plugins/pixels/nodes/transform_pixels_scaling.h"

#include <QPainter>

#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <random>
#include <vector>

namespace krel::pixels {

namespace {

using u64 = std::uint64_t;

std::atomic<bool> qtOnly {false};

// Qt fetches a span for blending 2048 pixels at a time, working out each
// fetch's source position afresh; within a fetch the position steps on.
constexpr int FetchLength = 2048;

// Qt's 16.16 fixed point.
constexpr double FixedScale = 65536.0;

// A straight ARGB32 pixel as Qt premultiplies it into 16-bit words (red,
// green, blue, alpha from the low word up) when its group of eight holds
// a pixel that is not opaque: each byte doubled into a word, multiplied
// by the alpha word, the high half kept and rounded by its own top bit.
inline u64 multipliedWords(std::uint32_t p)
{
    const unsigned a16 = (p >> 24) * 257u;
    auto mul = [a16](unsigned c) -> u64 {
        const unsigned t = (c * 257u * a16) >> 16;
        return t + (t >> 15);
    };
    return mul((p >> 16) & 0xffu) | mul((p >> 8) & 0xffu) << 16 | mul(p & 0xffu) << 32 | u64(a16) << 48;
}

// The words of an opaque pixel in a group of opaque pixels, which Qt
// leaves unmultiplied.
inline u64 opaqueWords(std::uint32_t p)
{
    return u64((p >> 16) & 0xffu) * 257u | u64((p >> 8) & 0xffu) * 257u << 16 | u64(p & 0xffu) * 257u << 32
        | u64(0xffff) << 48;
}

// Rounds a word to a byte as QRgba64 does: (w + 128 - ((w + 128) >> 8)) >> 8.
inline unsigned wordToByte(unsigned w)
{
    const unsigned t = w + 128u;
    return (t - (t >> 8)) >> 8;
}

inline unsigned lane(u64 p, int i)
{
    return unsigned(p >> (16 * i)) & 0xffffu;
}

inline std::uint32_t packBgra(unsigned r, unsigned g, unsigned b, unsigned a)
{
    return b | g << 8 | r << 16 | a << 24;
}

// Saturations of Qt's packs: dword to unsigned word, then the word read as
// signed to an unsigned byte.
inline unsigned toWord(int v)
{
    return unsigned(std::clamp(v, 0, 65535));
}
inline unsigned wordAsByte(unsigned w)
{
    const int s = int(std::int16_t(std::uint16_t(w)));
    return unsigned(std::clamp(s, 0, 255));
}

// Qt's store of four premultiplied 16-bit pixels into straight ARGB32.
void storeFour(const u64* px, std::uint32_t* out)
{
    bool allClear = true;
    bool allOpaque = true;
    for (int i = 0; i < 4; ++i) {
        const unsigned a = lane(px[i], 3);
        allClear = allClear && a == 0;
        allOpaque = allOpaque && a == 0xffff;
    }
    if (allClear) {
        std::memset(out, 0, 16);
        return;
    }
    if (allOpaque) {
        for (int i = 0; i < 4; ++i)
            out[i] = packBgra(wordToByte(lane(px[i], 0)), wordToByte(lane(px[i], 1)), wordToByte(lane(px[i], 2)), 255u);
        return;
    }
    const __m128 a = _mm_setr_ps(float(lane(px[0], 3)), float(lane(px[1], 3)), float(lane(px[2], 3)),
                                 float(lane(px[3], 3)));
    const __m128 ia = _mm_rcp_ps(a);
    const __m128 refined =
        _mm_mul_ps(_mm_sub_ps(_mm_add_ps(ia, ia), _mm_mul_ps(_mm_mul_ps(a, ia), ia)), _mm_set1_ps(255.0f));
    alignas(16) float factor[4];
    _mm_store_ps(factor, refined);
    for (int i = 0; i < 4; ++i) {
        const unsigned alpha = lane(px[i], 3);
        if (alpha == 0) {
            out[i] = 0;
            continue;
        }
        alignas(16) std::int32_t c[4];
        const __m128 channels = _mm_setr_ps(float(lane(px[i], 0)), float(lane(px[i], 1)), float(lane(px[i], 2)), 0.0f);
        _mm_store_si128(reinterpret_cast<__m128i*>(c), _mm_cvtps_epi32(_mm_mul_ps(channels, _mm_set1_ps(factor[i]))));
        out[i] = packBgra(wordAsByte(toWord(c[0])), wordAsByte(toWord(c[1])), wordAsByte(toWord(c[2])),
                          wordToByte(alpha));
    }
}

// Qt's store of one pixel after the last group of four of a fetch.
std::uint32_t storeOne(u64 p)
{
    const unsigned alpha = lane(p, 3);
    if (alpha == 0)
        return 0;
    if (alpha == 0xffff)
        return packBgra(wordToByte(lane(p, 0)), wordToByte(lane(p, 1)), wordToByte(lane(p, 2)), 255u);
    const __m128 a = _mm_set_ss(float(alpha));
    const __m128 ia = _mm_rcp_ss(a);
    const __m128 refined =
        _mm_mul_ss(_mm_sub_ss(_mm_add_ss(ia, ia), _mm_mul_ss(ia, _mm_mul_ss(ia, a))), _mm_set_ss(65535.0f));
    const float factor = _mm_cvtss_f32(refined);
    alignas(16) std::int32_t c[4];
    const __m128 channels = _mm_setr_ps(float(lane(p, 0)), float(lane(p, 1)), float(lane(p, 2)), 0.0f);
    _mm_store_si128(reinterpret_cast<__m128i*>(c), _mm_cvtps_epi32(_mm_mul_ps(channels, _mm_set1_ps(factor))));
    return packBgra(wordToByte(toWord(c[0])), wordToByte(toWord(c[1])), wordToByte(toWord(c[2])), wordToByte(alpha));
}

// The inverse matrix and its flags as Qt's span data holds them.
struct SpanMatrix {
    double m11 = 0, m12 = 0, m21 = 0, m22 = 0, dx = 0, dy = 0;
};

bool spanMatrix(const QTransform& transform, const QPoint& at, SpanMatrix* out)
{
    QTransform copy = transform;
    copy.translate(qreal(at.x()), qreal(at.y()));
    QTransform delta;
    delta.translate(1.0 / 65536, 1.0 / 65536);
    bool invertible = false;
    const QTransform inv = (delta * copy).inverted(&invertible);
    if (!invertible || !inv.isAffine() || inv.m12() != 0.0 || inv.m21() != 0.0)
        return false;
    out->m11 = inv.m11();
    out->m12 = inv.m12();
    out->m21 = inv.m21();
    out->m22 = inv.m22();
    out->dx = inv.dx();
    out->dy = inv.dy();
    const double f1 = out->m11 * out->m11 + out->m21 * out->m21;
    const double f2 = out->m12 * out->m12 + out->m22 * out->m22;
    return f1 < 1e4 && f2 < 1e4 && f1 > (1.0 / 65536) && f2 > (1.0 / 65536) && std::fabs(out->dx) < 1e4
        && std::fabs(out->dy) < 1e4;
}

// Qt's test for its fixed-point route over a fetch of `length` pixels.
bool fixedPointFits(const SpanMatrix& m, double cx, double cy, int length)
{
    double fx = (m.m21 * cy + m.m11 * cx + m.dx) * FixedScale;
    double fy = (m.m22 * cy + m.m12 * cx + m.dy) * FixedScale;
    double minc = std::min(fx, fy);
    double maxc = std::max(fx, fy);
    fx += std::trunc(m.m11 * FixedScale) * length;
    fy += std::trunc(m.m12 * FixedScale) * length;
    minc = std::min(minc, std::min(fx, fy));
    maxc = std::max(maxc, std::max(fx, fy));
    return minc >= double(std::numeric_limits<int>::min()) && maxc <= double(std::numeric_limits<int>::max());
}

void setUpPainter(QPainter& painter, const QTransform& transform)
{
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(transform, false);
}

std::uint32_t* rowOf(QImage& image, int y)
{
    return reinterpret_cast<std::uint32_t*>(image.scanLine(y));
}

// The pixels of the painting when they are all fully covered: the scaled
// rectangle's edges lie on pixel boundaries, so that Qt's rasterizer gives
// every row of it one span of full coverage, which Qt fetches, converts and
// stores from its first pixel on. (Partly covered edges join their row's
// span in Qt's fetches and would move its grouping.) Qt is asked for the
// coverage of the middle row by painting an opaque image into the same
// rectangle on a premultiplied image, where the alpha it leaves is the
// coverage itself.
bool alignedBox(const QImage& target, const QImage& image, const QTransform& transform, const QPoint& at, QRect* box)
{
    const QRectF rect(qreal(at.x()), qreal(at.y()), qreal(image.width()), qreal(image.height()));
    const QPointF topLeft = transform.map(rect.topLeft());
    const QPointF bottomRight = transform.map(rect.bottomRight());
    const double edges[4] = {topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
    int whole[4];
    for (int i = 0; i < 4; ++i) {
        const double r = std::nearbyint(edges[i]);
        if (!(std::fabs(edges[i] - r) <= 1e-7) || std::fabs(r) > 1e6)
            return false;
        whole[i] = int(r);
    }
    const int w = target.width();
    const int h = target.height();
    if (whole[0] < 0 || whole[1] < 0 || whole[2] > w || whole[3] > h || whole[0] >= whole[2] || whole[1] >= whole[3])
        return false;
    const int py = (whole[1] + whole[3]) / 2;
    QImage probe(w, py + 1, QImage::Format_ARGB32_Premultiplied);
    if (probe.isNull())
        return false;
    auto* row = reinterpret_cast<std::uint32_t*>(probe.scanLine(py));
    std::memset(row, 0, std::size_t(w) * 4);
    QImage white(3, 3, QImage::Format_ARGB32_Premultiplied);
    white.fill(0xffffffffu);
    {
        QPainter painter(&probe);
        painter.setClipRect(QRect(0, py, w, 1));
        setUpPainter(painter, transform);
        painter.drawImage(rect, white, QRectF(0, 0, 3, 3));
    }
    for (int x = 0; x < w; ++x) {
        const unsigned coverage = row[x] >> 24;
        if (coverage != (x >= whole[0] && x < whole[2] ? 255u : 0u))
            return false;
    }
    *box = QRect(whole[0], whole[1], whole[2] - whole[0], whole[3] - whole[1]);
    return true;
}

std::atomic<bool> scalarOnly {false};

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// One source row as Qt converts it: premultiplied as in its mixed groups,
// and as it stands in its groups of opaque pixels.
struct WordRow {
    int y = -1;
    std::vector<u64> mixed;
    std::vector<u64> opaque;
    // How many of the pixels before each one are not opaque.
    std::vector<int> clearBefore;
};

void convertRowPlain(const std::uint32_t* p, std::size_t n, u64* mixed, u64* opaque)
{
    for (std::size_t x = 0; x < n; ++x) {
        mixed[x] = multipliedWords(p[x]);
        opaque[x] = opaqueWords(p[x]);
    }
}

// The same words four pixels at a time, with Qt's own vector arithmetic.
__attribute__((target("avx2"))) void convertRowAvx2(const std::uint32_t* p, std::size_t n, u64* mixed, u64* opaque)
{
    std::size_t x = 0;
    const __m256i times257 = _mm256_set1_epi16(257);
    for (; x + 4 <= n; x += 4) {
        __m256i v = _mm256_mullo_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x))), times257);
        // Memory order blue, green, red, alpha to red, green, blue, alpha.
        v = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xc6), 0xc6);
        const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xff), 0xff);
        __m256i t = _mm256_mulhi_epu16(v, alpha);
        t = _mm256_add_epi16(t, _mm256_srli_epi16(t, 15));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mixed + x), _mm256_blend_epi16(t, v, 0x88));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(opaque + x), v);
    }
    for (; x < n; ++x) {
        mixed[x] = multipliedWords(p[x]);
        opaque[x] = opaqueWords(p[x]);
    }
}

const WordRow& wordsOf(WordRow* cache, const QImage& image, int y, bool avx2)
{
    for (int i = 0; i < 2; ++i)
        if (cache[i].y == y)
            return cache[i];
    // Rows are asked for in rising order: the lower one is done with.
    WordRow& row = cache[0].y < cache[1].y ? cache[0] : cache[1];
    row.y = y;
    const std::size_t n = std::size_t(image.width());
    row.mixed.resize(n);
    row.opaque.resize(n);
    row.clearBefore.resize(n + 1);
    const auto* p = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    row.clearBefore[0] = 0;
    for (std::size_t x = 0; x < n; ++x)
        row.clearBefore[x + 1] = row.clearBefore[x] + int(p[x] < 0xff000000u);
    if (avx2)
        convertRowAvx2(p, n, row.mixed.data(), row.opaque.data());
    else
        convertRowPlain(p, n, row.mixed.data(), row.opaque.data());
    return row;
}

// The source pixels and the weight of the right one for every column of
// the box.
struct Columns {
    std::vector<int> x1;
    std::vector<int> x2;
    std::vector<unsigned> distx;
    // Per column the horizontal weights as Qt lays them out (the left
    // pixel's four words first) and a mask that keeps the weighed sum,
    // clear where the right weight is 0 and Qt keeps the left pixel.
    struct Lanes {
        alignas(16) std::uint16_t words[8];
    };
    std::vector<Lanes> weights;
    std::vector<Lanes> keep;
    // Per group of four columns: whether each reads two neighbouring
    // source pixels and has a right weight, so that the AVX2 route can
    // load its pairs whole and weigh them without a mask.
    std::vector<unsigned char> plainGroup;
    // Per group whose four columns read no more than four neighbouring
    // source pixels from the first one on (scaling up by 4/3 or more):
    // where each column's pair lies in them, as indices of 32-bit lanes,
    // so that the rows can be interpolated once per source pixel and the
    // pairs picked out afterwards. Empty where a group is not so.
    struct Picks {
        alignas(32) std::int32_t lanes[16];
        bool compact = false;
    };
    std::vector<Picks> picks;
    // Whether the columns read every source pixel between their first and
    // last (true when scaling up), so that a group's opacity is a count.
    bool contiguous = false;
};

// The two source samples, along one axis of `size` samples, that a
// position whose whole part is `whole` falls between; both are the edge
// sample outside the source.
inline std::pair<int, int> samplePair(int whole, int size)
{
    if (whole < 0)
        return {0, 0};
    if (whole >= size - 1)
        return {size - 1, size - 1};
    return {whole, whole + 1};
}

inline void setLanes(Columns::Lanes& l, unsigned low, unsigned high)
{
    for (int i = 0; i < 4; ++i) {
        l.words[i] = std::uint16_t(low);
        l.words[i + 4] = std::uint16_t(high);
    }
}

inline __m128i wordPair(const u64* row, int a, int b)
{
    return a + 1 == b ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + a))
                      : _mm_set_epi64x(static_cast<long long>(row[b]), static_cast<long long>(row[a]));
}

// Whether every source pixel a group of columns reads from `raw` is opaque.
inline bool groupOpaque(const std::uint32_t* raw, const Columns& c, int from, int to)
{
    for (int i = from; i < to; ++i)
        if ((raw[c.x1[std::size_t(i)]] & raw[c.x2[std::size_t(i)]]) < 0xff000000u)
            return false;
    return true;
}

inline bool groupOpaque(const WordRow& row, const Columns& c, int from, int to)
{
    const int first = c.x1[std::size_t(from)];
    const int last = c.x2[std::size_t(to) - 1];
    return row.clearBefore[std::size_t(last) + 1] == row.clearBefore[std::size_t(first)];
}

// Qt's interpolation of one output pixel from its pairs of upper and lower
// words (the lower ones unused when disty is 0).
inline __m128i interpolatePair(__m128i v, __m128i lower, unsigned disty, unsigned distx)
{
    if (disty)
        v = _mm_add_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(short((0x10000u - disty) & 0xffffu))),
                          _mm_mulhi_epu16(lower, _mm_set1_epi16(short(disty))));
    if (distx) {
        const __m128i w =
            _mm_unpacklo_epi64(_mm_set1_epi16(short((0x10000u - distx) & 0xffffu)), _mm_set1_epi16(short(distx)));
        v = _mm_mulhi_epu16(v, w);
        v = _mm_add_epi16(v, _mm_srli_si128(v, 8));
    }
    return v;
}

// One row of the box on the plain route: Qt's fetch, conversion,
// interpolation and store over the row's single span, its groups of four
// counted from the span's start.
void paintRowPlain(std::uint32_t* out, const QImage& image, const Columns& c, int n, int y1, int y2, unsigned disty,
                   WordRow* cache)
{
    const auto* rawTop = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y1));
    const auto* rawBottom = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y2));
    const WordRow& top = wordsOf(cache, image, y1, false);
    const WordRow& bottom = wordsOf(cache, image, y2, false);
    for (int g = 0; g < n; g += 4) {
        const int end = std::min(n, g + 4);
        const u64* t = groupOpaque(rawTop, c, g, end) ? top.opaque.data() : top.mixed.data();
        const u64* b = disty ? (groupOpaque(rawBottom, c, g, end) ? bottom.opaque.data() : bottom.mixed.data()) : t;
        u64 words[4];
        for (int i = g; i < end; ++i) {
            const int a1 = c.x1[std::size_t(i)];
            const int a2 = c.x2[std::size_t(i)];
            words[i - g] = u64(_mm_cvtsi128_si64(
                interpolatePair(wordPair(t, a1, a2), wordPair(b, a1, a2), disty, c.distx[std::size_t(i)])));
        }
        if (end - g == 4) {
            storeFour(words, out + g);
        } else {
            for (int i = g; i < end; ++i)
                out[i] = storeOne(words[i - g]);
        }
    }
}

// Qt's vector store of four premultiplied 16-bit pixels (two in each
// argument) into straight ARGB32, instruction for instruction: the bytes
// storeFour gives.
__attribute__((target("avx2"))) inline void storeFourAvx2(__m128i v01, __m128i v23, std::uint32_t* out)
{
    const __m128i alphaMask = _mm_set1_epi64x(static_cast<long long>(0xffff000000000000ull));
    const bool clear01 = _mm_testz_si128(v01, alphaMask);
    const bool clear23 = _mm_testz_si128(v23, alphaMask);
    if (clear01 && clear23) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_setzero_si128());
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(128);
    const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const __m128i p0 = _mm_cvtepu16_epi32(v01);
    const __m128i p1 = _mm_unpackhi_epi16(v01, zero);
    const __m128i p2 = _mm_cvtepu16_epi32(v23);
    const __m128i p3 = _mm_unpackhi_epi16(v23, zero);
    __m128i bytes;
    if (_mm_testc_si128(v01, alphaMask) && _mm_testc_si128(v23, alphaMask)) {
        auto toBytes = [&](__m128i v) {
            v = _mm_add_epi32(v, half);
            return _mm_srli_epi32(_mm_sub_epi32(v, _mm_srli_epi32(v, 8)), 8);
        };
        bytes = _mm_packus_epi16(_mm_packus_epi32(toBytes(p0), toBytes(p1)), _mm_packus_epi32(toBytes(p2), toBytes(p3)));
    } else {
        const __m128i a01 = _mm_srli_epi64(v01, 48);
        const __m128i a23 = _mm_srli_epi64(v23, 48);
        __m128i alphas = _mm_packus_epi32(a01, a23);
        const __m128 af = _mm_cvtepi32_ps(alphas);
        // The 128-bit reciprocal, as Qt takes it: its estimate is the
        // processor's own and is not to be mixed with another width's.
        const __m128 ia = _mm_rcp_ps(af);
        alphas = _mm_add_epi32(alphas, half);
        const __m128i clearMask01 = _mm_cmpeq_epi64(a01, zero);
        const __m128i clearMask23 = _mm_cmpeq_epi64(a23, zero);
        alphas = _mm_slli_epi32(_mm_srli_epi32(_mm_sub_epi32(alphas, _mm_srli_epi32(alphas, 8)), 8), 24);
        const __m128 f =
            _mm_mul_ps(_mm_sub_ps(_mm_add_ps(ia, ia), _mm_mul_ps(_mm_mul_ps(af, ia), ia)), _mm_set1_ps(255.0f));
        const __m128i c0 = _mm_cvtps_epi32(_mm_mul_ps(_mm_shuffle_ps(f, f, 0x00), _mm_cvtepi32_ps(p0)));
        const __m128i c1 = _mm_cvtps_epi32(_mm_mul_ps(_mm_shuffle_ps(f, f, 0x55), _mm_cvtepi32_ps(p1)));
        const __m128i c2 = _mm_cvtps_epi32(_mm_mul_ps(_mm_shuffle_ps(f, f, 0xaa), _mm_cvtepi32_ps(p2)));
        const __m128i c3 = _mm_cvtps_epi32(_mm_mul_ps(_mm_shuffle_ps(f, f, 0xff), _mm_cvtepi32_ps(p3)));
        const __m128i w01 = _mm_andnot_si128(clearMask01, _mm_packus_epi32(c0, c1));
        const __m128i w23 = _mm_andnot_si128(clearMask23, _mm_packus_epi32(c2, c3));
        bytes = _mm_blendv_epi8(_mm_packus_epi16(w01, w23), alphas, _mm_set1_epi32(int(0xff000000u)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, order));
}

// Whether Qt's store takes its reciprocal route for a group of four:
// neither all clear nor all opaque.
__attribute__((target("avx2"))) inline bool mixedGroup(__m128i v01, __m128i v23)
{
    const __m128i alphaMask = _mm_set1_epi64x(static_cast<long long>(0xffff000000000000ull));
    const bool clear = _mm_testz_si128(v01, alphaMask) && _mm_testz_si128(v23, alphaMask);
    const bool opaque = _mm_testc_si128(v01, alphaMask) && _mm_testc_si128(v23, alphaMask);
    return !clear && !opaque;
}

// The colour words of two pixels times their factors in `f`, rounded.
__attribute__((target("avx2"))) inline __m256i scaledChannels(__m128i v, __m256 f, int first)
{
    const __m256i pick = _mm256_setr_epi32(first, first, first, first, first + 1, first + 1, first + 1, first + 1);
    const __m256 factor = _mm256_permutevar8x32_ps(f, pick);
    return _mm256_cvtps_epi32(_mm256_mul_ps(factor, _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(v))));
}

// Two groups of four on Qt's reciprocal route at once: each element meets
// the same operations as in storeFourAvx2 (the reciprocal estimate still
// taken 128 bits at a time), only laid out across 256 bits.
__attribute__((target("avx2"))) inline void storeEightMixed(__m128i v01, __m128i v23, __m128i v45, __m128i v67,
                                                              std::uint32_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i a01 = _mm_srli_epi64(v01, 48);
    const __m128i a23 = _mm_srli_epi64(v23, 48);
    const __m128i a45 = _mm_srli_epi64(v45, 48);
    const __m128i a67 = _mm_srli_epi64(v67, 48);
    const __m128i aLow = _mm_packus_epi32(a01, a23);
    const __m128i aHigh = _mm_packus_epi32(a45, a67);
    const __m128 afLow = _mm_cvtepi32_ps(aLow);
    const __m128 afHigh = _mm_cvtepi32_ps(aHigh);
    const __m256 af = _mm256_set_m128(afHigh, afLow);
    const __m256 ia = _mm256_set_m128(_mm_rcp_ps(afHigh), _mm_rcp_ps(afLow));
    const __m256 f = _mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(ia, ia), _mm256_mul_ps(_mm256_mul_ps(af, ia), ia)),
                                   _mm256_set1_ps(255.0f));
    __m256i alphas = _mm256_add_epi32(_mm256_set_m128i(aHigh, aLow), _mm256_set1_epi32(128));
    alphas = _mm256_slli_epi32(_mm256_srli_epi32(_mm256_sub_epi32(alphas, _mm256_srli_epi32(alphas, 8)), 8), 24);
    const __m256i c01 = scaledChannels(v01, f, 0);
    const __m256i c23 = scaledChannels(v23, f, 2);
    const __m256i c45 = scaledChannels(v45, f, 4);
    const __m256i c67 = scaledChannels(v67, f, 6);
    // Packed words hold pixels 0, 2 | 1, 3 and 4, 6 | 5, 7.
    const __m128i m01 = _mm_cmpeq_epi64(a01, zero);
    const __m128i m23 = _mm_cmpeq_epi64(a23, zero);
    const __m128i m45 = _mm_cmpeq_epi64(a45, zero);
    const __m128i m67 = _mm_cmpeq_epi64(a67, zero);
    const __m256i clearA = _mm256_set_m128i(_mm_unpackhi_epi64(m01, m23), _mm_unpacklo_epi64(m01, m23));
    const __m256i clearB = _mm256_set_m128i(_mm_unpackhi_epi64(m45, m67), _mm_unpacklo_epi64(m45, m67));
    const __m256i wA = _mm256_andnot_si256(clearA, _mm256_packus_epi32(c01, c23));
    const __m256i wB = _mm256_andnot_si256(clearB, _mm256_packus_epi32(c45, c67));
    // Bytes of pixels 0, 2, 4, 6 | 1, 3, 5, 7 back into order.
    __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(wA, wB), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    bytes = _mm256_blendv_epi8(bytes, alphas, _mm256_set1_epi32(int(0xff000000u)));
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4, 7,
                                           10, 9, 8, 11, 14, 13, 12, 15);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(bytes, order));
}

// Two output pixels' pairs of words side by side.
__attribute__((target("avx2"))) inline __m256i twoPairs(const u64* row, const Columns& c, int i)
{
    if (c.plainGroup[std::size_t(i) / 4])
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(row + c.x1[std::size_t(i) + 1]),
                                   reinterpret_cast<const __m128i*>(row + c.x1[std::size_t(i)]));
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(wordPair(row, c.x1[std::size_t(i)], c.x2[std::size_t(i)])),
        wordPair(row, c.x1[std::size_t(i) + 1], c.x2[std::size_t(i) + 1]), 1);
}

// Qt's interpolation of two output pixels at once: the same 16-bit
// products lane by lane.
__attribute__((target("avx2"))) inline __m256i interpolateTwo(__m256i v, __m256i lower, __m256i vidy, __m256i vdy,
                                                               bool vertical, const Columns& c, int i)
{
    if (vertical)
        v = _mm256_add_epi16(_mm256_mulhi_epu16(v, vidy), _mm256_mulhi_epu16(lower, vdy));
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.weights[std::size_t(i)].words));
    __m256i h = _mm256_mulhi_epu16(v, w);
    h = _mm256_add_epi16(h, _mm256_srli_si256(h, 8));
    if (c.plainGroup[std::size_t(i) / 4])
        return h;
    const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.keep[std::size_t(i)].words));
    return _mm256_blendv_epi8(v, h, keep);
}

// A group of four columns as Qt converts it, interpolated into two pairs
// of pixels (the low word quad of each half of a result is a pixel).
__attribute__((target("avx2"))) inline void groupOfFour(const WordRow& top, const WordRow& bottom,
                                                        const std::uint32_t* rawTop, const std::uint32_t* rawBottom,
                                                        const Columns& c, int g, __m256i vidy, __m256i vdy,
                                                        bool vertical, __m128i* v01, __m128i* v23)
{
    const bool opaqueTop = c.contiguous ? groupOpaque(top, c, g, g + 4) : groupOpaque(rawTop, c, g, g + 4);
    const bool opaqueBottom =
        vertical && (c.contiguous ? groupOpaque(bottom, c, g, g + 4) : groupOpaque(rawBottom, c, g, g + 4));
    const u64* t = opaqueTop ? top.opaque.data() : top.mixed.data();
    const u64* b = vertical ? (opaqueBottom ? bottom.opaque.data() : bottom.mixed.data()) : t;
    const Columns::Picks& pick = c.picks[std::size_t(g) / 4];
    __m256i r01;
    __m256i r23;
    if (pick.compact) {
        // The vertical step is the same word by word wherever the pairs
        // are gathered, so it runs once on the four source pixels.
        const std::size_t k = std::size_t(c.x1[std::size_t(g)]);
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + k));
        if (vertical)
            v = _mm256_add_epi16(_mm256_mulhi_epu16(v, vidy),
                                 _mm256_mulhi_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k)), vdy));
        const __m256i p01 = _mm256_permutevar8x32_epi32(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(pick.lanes)));
        const __m256i p23 =
            _mm256_permutevar8x32_epi32(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(pick.lanes + 8)));
        r01 = interpolateTwo(p01, p01, vidy, vdy, false, c, g);
        r23 = interpolateTwo(p23, p23, vidy, vdy, false, c, g + 2);
    } else {
        r01 = interpolateTwo(twoPairs(t, c, g), twoPairs(b, c, g), vidy, vdy, vertical, c, g);
        r23 = interpolateTwo(twoPairs(t, c, g + 2), twoPairs(b, c, g + 2), vidy, vdy, vertical, c, g + 2);
    }
    *v01 = _mm256_castsi256_si128(_mm256_permute4x64_epi64(r01, 0x08));
    *v23 = _mm256_castsi256_si128(_mm256_permute4x64_epi64(r23, 0x08));
}

// One row of the box on the AVX2 route: the plain route's bytes.
__attribute__((target("avx2"))) void paintRowAvx2(std::uint32_t* out, const QImage& image, const Columns& c, int n,
                                                   int y1, int y2, unsigned disty, WordRow* cache)
{
    const auto* rawTop = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y1));
    const auto* rawBottom = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y2));
    const WordRow& top = wordsOf(cache, image, y1, true);
    const WordRow& bottom = wordsOf(cache, image, y2, true);
    const __m256i vidy = _mm256_set1_epi16(short((0x10000u - disty) & 0xffffu));
    const __m256i vdy = _mm256_set1_epi16(short(disty));
    const bool vertical = disty != 0;
    int g = 0;
    for (; g + 8 <= n; g += 8) {
        __m128i v01, v23, v45, v67;
        groupOfFour(top, bottom, rawTop, rawBottom, c, g, vidy, vdy, vertical, &v01, &v23);
        groupOfFour(top, bottom, rawTop, rawBottom, c, g + 4, vidy, vdy, vertical, &v45, &v67);
        if (mixedGroup(v01, v23) && mixedGroup(v45, v67)) {
            storeEightMixed(v01, v23, v45, v67, out + g);
        } else {
            storeFourAvx2(v01, v23, out + g);
            storeFourAvx2(v45, v67, out + g + 4);
        }
    }
    for (; g + 4 <= n; g += 4) {
        __m128i v01, v23;
        groupOfFour(top, bottom, rawTop, rawBottom, c, g, vidy, vdy, vertical, &v01, &v23);
        storeFourAvx2(v01, v23, out + g);
    }
    if (g < n) {
        const u64* t = groupOpaque(rawTop, c, g, n) ? top.opaque.data() : top.mixed.data();
        const u64* b = vertical ? (groupOpaque(rawBottom, c, g, n) ? bottom.opaque.data() : bottom.mixed.data()) : t;
        for (int i = g; i < n; ++i) {
            const int a1 = c.x1[std::size_t(i)];
            const int a2 = c.x2[std::size_t(i)];
            out[i] = storeOne(u64(_mm_cvtsi128_si64(
                interpolatePair(wordPair(t, a1, a2), wordPair(b, a1, a2), disty, c.distx[std::size_t(i)]))));
        }
    }
}

// The fully covered box as Qt computes it, span by span.
bool paintBox(QImage& target, const QImage& image, const SpanMatrix& m, const QRect& box)
{
    const int xa = box.left();
    const int xb = box.left() + box.width();
    const int n = box.width();
    const int sw = image.width();
    const int sh = image.height();
    for (int y = box.top(); y < box.top() + box.height(); ++y)
        for (int x0 = xa; x0 < xb; x0 += FetchLength)
            if (!fixedPointFits(m, x0 + 0.5, y + 0.5, std::min(FetchLength, xb - x0)))
                return false;

    Columns c;
    c.x1.resize(std::size_t(n));
    c.x2.resize(std::size_t(n));
    c.distx.resize(std::size_t(n));
    c.weights.resize(std::size_t(n) + 1);
    c.keep.resize(std::size_t(n) + 1);
    const int fdx = int(m.m11 * FixedScale);
    for (int x0 = xa; x0 < xb; x0 += FetchLength) {
        const double cx = x0 + 0.5;
        const double cy = box.top() + 0.5;
        int fx = int((m.m21 * cy + m.m11 * cx + m.dx) * FixedScale) - 32768;
        for (int x = x0; x < std::min(xb, x0 + FetchLength); ++x, fx += fdx) {
            const auto [v, v2] = samplePair(fx >> 16, sw);
            c.x1[std::size_t(x - xa)] = v;
            c.x2[std::size_t(x - xa)] = v2;
            const unsigned d = unsigned(fx) & 0xffffu;
            c.distx[std::size_t(x - xa)] = d;
            setLanes(c.weights[std::size_t(x - xa)], (0x10000u - d) & 0xffffu, d);
            setLanes(c.keep[std::size_t(x - xa)], d ? 0xffffu : 0u, 0u);
        }
    }

    c.plainGroup.assign(std::size_t(n + 3) / 4, 0);
    c.contiguous = true;
    for (int i = 0; i < n; ++i) {
        if (i > 0 && c.x1[std::size_t(i)] - c.x1[std::size_t(i) - 1] > 1)
            c.contiguous = false;
    }
    c.picks.assign(std::size_t(n + 3) / 4, Columns::Picks());
    for (int g = 0; g + 4 <= n; g += 4) {
        bool plain = true;
        bool pairs = true;
        for (int i = g; i < g + 4; ++i) {
            plain = plain && c.x2[std::size_t(i)] == c.x1[std::size_t(i)] + 1 && c.distx[std::size_t(i)] != 0;
            pairs = pairs && c.x2[std::size_t(i)] == c.x1[std::size_t(i)] + 1;
        }
        c.plainGroup[std::size_t(g) / 4] = plain;
        const int k = c.x1[std::size_t(g)];
        Columns::Picks& pick = c.picks[std::size_t(g) / 4];
        pick.compact = pairs && c.x1[std::size_t(g) + 3] - k <= 2 && k + 4 <= sw;
        for (int i = 0; i < 4 && pick.compact; ++i) {
            const int o = c.x1[std::size_t(g + i)] - k;
            for (int l = 0; l < 4; ++l)
                pick.lanes[i * 4 + l] = 2 * o + l;
        }
    }
    const bool vector = hasAvx2() && !scalarOnly.load(std::memory_order_relaxed);
    WordRow cache[2];
    for (int y = box.top(); y < box.top() + box.height(); ++y) {
        const double cy = y + 0.5;
        const double cx = xa + 0.5;
        const int fy = int((m.m22 * cy + m.m12 * cx + m.dy) * FixedScale) - 32768;
        const auto [y1, y2] = samplePair(fy >> 16, sh);
        if (vector)
            paintRowAvx2(rowOf(target, y) + xa, image, c, n, y1, y2, unsigned(fy) & 0xffffu, cache);
        else
            paintRowPlain(rowOf(target, y) + xa, image, c, n, y1, y2, unsigned(fy) & 0xffffu, cache);
    }
    return true;
}

bool paintUnchecked(QImage& target, const QImage& image, const QTransform& transform, const QPoint& at, QRect* painted)
{
    if (target.format() != QImage::Format_ARGB32 || image.format() != QImage::Format_ARGB32 || target.isNull()
        || image.isNull())
        return false;
    if (transform.type() != QTransform::TxScale || !(transform.m11() > 0) || !(transform.m22() > 0))
        return false;
    // Qt's reciprocal route expects the floating-point exceptions masked.
    if (!(_mm_getcsr() & 0x80u))
        return false;
    SpanMatrix m;
    if (!spanMatrix(transform, at, &m))
        return false;
    QRect box;
    if (!alignedBox(target, image, transform, at, &box))
        return false;
    if (!paintBox(target, image, m, box))
        return false;
    *painted = box;
    return true;
}

// Whether this machine's Qt paints a small corpus with the bytes
// paintUnchecked gives: Qt picks its premultiplying and unpremultiplying
// routes by the processor, and only the ones reproduced here are used.
bool routesMatchQt()
{
    std::mt19937 rng(20261220u);
    const int w = 61;
    const int h = 9;
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const unsigned pick = rng() % 4;
            // Opaque runs of dark values tell the groups apart.
            const unsigned a = x < 16 ? 255u : pick == 0 ? 0u : pick == 1 ? 255u : unsigned(rng() % 256);
            const unsigned c = x < 16 ? unsigned(rng() % 128) : unsigned(rng() % 256);
            p[x] = a << 24 | c << 16 | unsigned(rng() % 256) << 8 | unsigned(rng() % 256);
        }
    }
    // Whole-pixel edges in every case; 1.2 steps by a truncated increment,
    // and its wide case crosses Qt's fetch length.
    struct Check {
        int width, height;
        double sx, sy, tx, ty;
    };
    static const Check checks[] = {{61, 9, 2.0, 2.0, 3, 1}, {40, 10, 1.25, 0.5, 0, 2}, {60, 8, 0.75, 3.0, 1, 0},
                                   {1800, 5, 1.2, 1.2, 0, 0}, {61, 7, 3.0, 1.0, 2, 0}};
    for (const Check& k : checks) {
        const QImage part = image.copy(0, 0, std::min(k.width, w), k.height);
        QImage source = part;
        if (k.width > w) {
            source = QImage(k.width, k.height, QImage::Format_ARGB32);
            for (int y = 0; y < k.height; ++y)
                for (int x = 0; x < k.width; ++x)
                    reinterpret_cast<std::uint32_t*>(source.scanLine(y))[x] =
                        reinterpret_cast<const std::uint32_t*>(part.constScanLine(y))[(x * 7) % part.width()];
        }
        QTransform t;
        t.translate(k.tx, k.ty);
        t.scale(k.sx, k.sy);
        const int tw = int(std::lround(k.width * k.sx + k.tx)) + 1;
        const int th = int(std::lround(k.height * k.sy + k.ty)) + 1;
        QImage ours(tw, th, QImage::Format_ARGB32);
        ours.fill(0u);
        QImage qt = ours.copy();
        QRect box;
        if (!paintUnchecked(ours, source, t, QPoint(0, 0), &box))
            return false;
        QPainter painter(&qt);
        setUpPainter(painter, t);
        painter.drawImage(QPoint(0, 0), source);
        painter.end();
        if (ours != qt)
            return false;
    }
    return true;
}

} // namespace

bool paintScaledStraight(QImage& target, const QImage& image, const QTransform& transform, const QPoint& at,
                         TargetPixels pixels)
{
    if (qtOnly.load(std::memory_order_relaxed))
        return false;
    static const bool matches = routesMatchQt();
    if (!matches)
        return false;
    QRect box;
    if (!paintUnchecked(target, image, transform, at, &box))
        return false;
    if (pixels == TargetPixels::Unset) {
        for (int y = 0; y < target.height(); ++y) {
            std::uint32_t* row = rowOf(target, y);
            if (y < box.top() || y > box.bottom()) {
                std::memset(row, 0, std::size_t(target.width()) * 4);
                continue;
            }
            std::memset(row, 0, std::size_t(box.left()) * 4);
            std::memset(row + box.left() + box.width(), 0, std::size_t(target.width() - box.left() - box.width()) * 4);
        }
    }
    return true;
}

void forceQtScalePainting(bool force)
{
    qtOnly.store(force, std::memory_order_relaxed);
}

void forceScalarScaleStores(bool force)
{
    scalarOnly.store(force, std::memory_order_relaxed);
}

} // namespace krel::pixels
