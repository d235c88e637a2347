#pragma once
// Gradient paint for the renderer: the colour table built from a
// gradient's stops (kept per thread for the stops last seen, since a scene
// repaints the same gradients over and over), the shared shape functions that map a point of
// gradient space to a distance along the gradient, and the span generator
// that joins them (with optional dithering of the table index).
//
// Gradient space is scaled so that one gradient unit is 1600 integer steps
// of the shape functions: the span interpolator works in 1/256 pixel and
// the shape functions receive 1/16 of that, over a matrix scaled by 100.

#include "kernel/paint/gradient.h"
#include "kernel/render/render_pipeline.h"
#include "kernel/render/span_interpolator.h"

#include <agg_math.h>
#include <agg_span_gradient.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace krel {

// ---------------------------------------------------------------------------
// Colour table

template <class ColorT>
class GradientColorTable {
public:
    using color_type = ColorT;
    using value_type = typename ColorT::value_type;

    // Larger requests are cut to this; step counts come from streams as 16
    // bits, but the gradient's field is a plain int that code may set to
    // anything.
    static constexpr unsigned MaxSize = 65536;

    // The dither switch is the gradient's.
    GradientColorTable(const Gradient& gradient, unsigned requested, bool premultiply)
        : GradientColorTable(gradient, requested, premultiply, gradient.dither)
    {
    }
    GradientColorTable(const Gradient& gradient, unsigned requested, bool premultiply, bool dither)
        : m_linear(gradient.interpolation != Gradient::BezierInterpolation), m_dither(dither)
    {
        const unsigned size = requested >= 5 ? std::min(requested, MaxSize) : 4u;
        m_stops.reserve(gradient.stops.size());
        for (const Gradient::StopData& stop : gradient.stops) {
            double position = stop.position;
            if (!(position >= 0.0))
                position = 0.0;
            else if (position > 1.0)
                position = 1.0;
            m_stops.push_back(
                Stop {position, stop.midpoint, render_detail::preparedColor<ColorT>(stop.color, premultiply)});
        }
        // The entries depend only on the prepared stops, the size and the
        // interpolation; dithering reads them as they are.
        KeptTables& kept = keptTables();
        for (const Kept& k : kept.tables) {
            if (k.entries && k.linear == m_linear && k.entries->size() == size && sameStops(k.stops, m_stops)) {
                m_shared = k.entries;
                m_entries = m_shared->data();
                return;
            }
        }
        // AGG's colour types leave their channels uninitialised.
        auto entries = std::make_shared<std::vector<ColorT>>(size, ColorT(0, 0, 0, 0));
        fill(*entries);
        m_shared = entries;
        m_entries = m_shared->data();
        if (size <= MaxKeptSize) {
            Kept& slot = kept.tables[kept.next];
            kept.next = (kept.next + 1) % KeptCount;
            slot.stops = m_stops;
            slot.linear = m_linear;
            slot.entries = m_shared;
        }
    }

    unsigned size() const { return unsigned(m_shared->size()); }
    const ColorT& operator[](unsigned i) const { return m_entries[i]; }
    bool dither() const { return m_dither; }
    bool linear() const { return m_linear; }

    // Interpolation of one channel pair by the weight (0 .. 1 << shift),
    // rounding the step towards minus infinity.
    static value_type mixChannel(unsigned c1, unsigned c2, std::int64_t weight)
    {
        const std::int64_t delta = (std::int64_t(c2) - std::int64_t(c1)) * weight;
        const std::int64_t step = delta >= 0 ? (delta >> ColorT::base_shift)
                                             : -((-delta + (std::int64_t(1) << ColorT::base_shift) - 1) >>
                                                 ColorT::base_shift);
        std::int64_t v = std::int64_t(c1) + step;
        v = std::clamp<std::int64_t>(v, 0, std::int64_t(ColorT::base_mask));
        return value_type(v);
    }

    ColorT interpolate(const ColorT& c1, const ColorT& c2, double t, double midpoint) const
    {
        double s = t;
        if (!m_linear) {
            const double p1 = (1.0 - midpoint) / 2.0;
            const double p2 = 1.0 - midpoint / 2.0;
            const double u = 1.0 - t;
            s = 3.0 * p1 * u * u * t + 3.0 * p2 * u * t * t + t * t * t;
        }
        const double scale = double(std::int64_t(1) << ColorT::base_shift);
        double w = std::floor(s * scale + 0.5);
        // A midpoint outside 0..1 can push the curve past its ends; the
        // weight stays within the two colours.
        if (!(w >= 0.0))
            w = 0.0;
        else if (w > scale)
            w = scale;
        const std::int64_t weight = std::int64_t(w);
        ColorT out;
        out.r = mixChannel(c1.r, c2.r, weight);
        out.g = mixChannel(c1.g, c2.g, weight);
        out.b = mixChannel(c1.b, c2.b, weight);
        out.a = mixChannel(c1.a, c2.a, weight);
        return out;
    }

private:
    struct Stop {
        double position;
        double midpoint;
        ColorT color;
    };

    // Tables kept per thread: a few, and none of the largest sizes, so what
    // a thread holds stays small.
    static constexpr int KeptCount = 4;
    static constexpr std::size_t MaxKeptSize = 8192;
    struct Kept {
        std::vector<Stop> stops;
        bool linear = true;
        std::shared_ptr<const std::vector<ColorT>> entries;
    };
    struct KeptTables {
        Kept tables[KeptCount];
        int next = 0;
    };
    static KeptTables& keptTables()
    {
        thread_local KeptTables kept;
        return kept;
    }
    static bool sameStops(const std::vector<Stop>& a, const std::vector<Stop>& b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const ColorT& ca = a[i].color;
            const ColorT& cb = b[i].color;
            if (a[i].position != b[i].position || a[i].midpoint != b[i].midpoint || ca.r != cb.r || ca.g != cb.g ||
                ca.b != cb.b || ca.a != cb.a)
                return false;
        }
        return true;
    }

    void fill(std::vector<ColorT>& entries) const
    {
        const std::size_t k = m_stops.size();
        const long size = long(entries.size());
        // One stop paints its colour everywhere; none leaves transparent
        // black (the entries' initial value).
        if (k == 0)
            return;
        if (k == 1) {
            std::fill(entries.begin(), entries.end(), m_stops.front().color);
            return;
        }
        long start = long(std::floor(double(size) * m_stops[0].position + 0.5));
        start = std::clamp(start, 0L, size);
        for (long j = 0; j < start; ++j)
            entries[std::size_t(j)] = m_stops[0].color;
        for (std::size_t i = 1; i < k; ++i) {
            long end = long(std::floor(double(size) * m_stops[i].position + 0.5)) - 1;
            if (end < 1)
                end = 1;
            if (end > size - 1)
                end = size - 1;
            if (end <= start)
                continue;
            const double len = double(end - start + 1);
            for (long j = start; j < end; ++j)
                entries[std::size_t(j)] = interpolate(m_stops[i - 1].color, m_stops[i].color,
                                                        double(j - start) / len, m_stops[i].midpoint);
            start = end;
        }
        for (long j = start; j < size; ++j)
            entries[std::size_t(j)] = m_stops[k - 1].color;
    }

    std::shared_ptr<const std::vector<ColorT>> m_shared;
    const ColorT* m_entries = nullptr;
    std::vector<Stop> m_stops;
    bool m_linear;
    bool m_dither;
};

// ---------------------------------------------------------------------------
// Shape functions: x and y in 1/16 subpixels of gradient space, d the
// length of one gradient unit in the same steps.

namespace gradient_detail {
// Integer square root through AGG's table for values that fit 32 bits (the
// common case, bit-exact with the library); beyond that the squares would
// wrap, so the root is taken in floating point.
// AGG's fast_sqrt with the highest bit found by one instruction instead
// of a chain of table reads; the same table gives the same roots.
inline unsigned tableSqrt(unsigned val)
{
    int bit = val ? 31 - __builtin_clz(val) : 0;
    unsigned shift = 11;
    bit -= 9;
    if (bit > 0) {
        bit = (bit >> 1) + (bit & 1);
        shift -= unsigned(bit);
        val >>= (bit << 1);
    }
    return unsigned(agg::g_sqrt_table[val]) >> shift;
}
inline int sqrt64(std::uint64_t v)
{
    if (v <= 0xFFFFFFFFull)
        return int(tableSqrt(unsigned(v)));
    return int(std::sqrt(double(v)));
}
inline std::uint64_t magnitude(int v)
{
    return v < 0 ? std::uint64_t(-std::int64_t(v)) : std::uint64_t(v);
}
// The radial shape's value at each of `n` points (what
// gradient_radial::calculate gives), several points at a time where the
// processor allows.
void radialValues(const int* x, const int* y, int* values, unsigned n);
// Four-byte colours by value: `out[i]` is `lut[clamp(values[i], low - 1,
// high) - (low - 1)]`; low - 1 and high are ints.
void lookupColours(const int* values, unsigned n, int low, int high, const std::uint32_t* lut, std::uint32_t* out);
// A whole span of a padded radial gradient in four-byte colours: the
// points of the two lines (shifted right by `shift`), their values and the
// colours by value as lookupColours reads them. False (and nothing
// written) where the processor or the lines do not allow the vector route.
bool radialColours(const LineSteps& x, const LineSteps& y, int shift, unsigned n, int low, int high,
                   const std::uint32_t* lut, std::uint32_t* out);
// Tests hold the scalar routes (of the calls above) to compare the vector
// ones with them.
void forceScalarRadialValues(bool scalar);
// Holds the radial colours to the eight-point route on processors that
// have the sixteen-point one, so tests reach both.
void forceEightLaneRadialColours(bool eight);
} // namespace gradient_detail

struct gradient_x {
    static int calculate(int x, int, int) { return x; }
};

struct gradient_radial {
    static int calculate(int x, int y, int)
    {
        const std::uint64_t ax = gradient_detail::magnitude(x);
        const std::uint64_t ay = gradient_detail::magnitude(y);
        return gradient_detail::sqrt64(ax * ax + ay * ay);
    }
};

struct gradient_diamond {
    static int calculate(int x, int y, int)
    {
        const std::uint64_t m = std::max(gradient_detail::magnitude(x), gradient_detail::magnitude(y));
        return int(std::min<std::uint64_t>(m, 0x7FFFFFFF));
    }
};

struct gradient_xy {
    static int calculate(int x, int y, int d)
    {
        if (d <= 0)
            return 0;
        const std::uint64_t v =
            gradient_detail::magnitude(x) * gradient_detail::magnitude(y) / std::uint64_t(d);
        return int(std::min<std::uint64_t>(v, 0x7FFFFFFF));
    }
};

struct gradient_sqrt_xy {
    static int calculate(int x, int y, int)
    {
        return gradient_detail::sqrt64(gradient_detail::magnitude(x) * gradient_detail::magnitude(y));
    }
};

// One full turn: 0 on the negative x axis coming from negative y, d/4 on
// the negative y axis, d/2 on the positive x axis, 3d/4 on the positive y
// axis and d back on the negative x axis.
struct gradient_conic {
    static int calculate(int x, int y, int d)
    {
        return int(std::floor(double(d) * (std::atan2(double(y), double(x)) + M_PI) / (2.0 * M_PI) + 0.5));
    }
};

class gradient_polymorphic_wrapper_base {
public:
    virtual ~gradient_polymorphic_wrapper_base() = default;
    virtual int calculate(int x, int y, int d) const = 0;
    // The values of `n` points at once: one call per span rather than one
    // per pixel.
    virtual void calculateSpan(const int* x, const int* y, int* values, unsigned n, int d) const = 0;
    // Whether the value depends on x alone (so that a span along which x
    // does not change has one value).
    virtual bool xOnly() const { return false; }
};

template <class F>
class gradient_wrapper : public gradient_polymorphic_wrapper_base {
public:
    int calculate(int x, int y, int d) const override { return m_gradient.calculate(x, y, d); }
    void calculateSpan(const int* x, const int* y, int* values, unsigned n, int d) const override
    {
        if constexpr (std::is_same_v<F, gradient_radial>) {
            gradient_detail::radialValues(x, y, values, n);
        } else {
            for (unsigned i = 0; i < n; ++i)
                values[i] = m_gradient.calculate(x[i], y[i], d);
        }
    }
    bool xOnly() const override { return std::is_same_v<F, gradient_x>; }

private:
    F m_gradient;
};

template <class F>
class gradient_reflect_wrapper : public gradient_polymorphic_wrapper_base {
public:
    gradient_reflect_wrapper() : m_adaptor(m_gradient) {}
    gradient_reflect_wrapper(const gradient_reflect_wrapper&) = delete;
    gradient_reflect_wrapper& operator=(const gradient_reflect_wrapper&) = delete;
    int calculate(int x, int y, int d) const override { return m_adaptor.calculate(x, y, d); }
    void calculateSpan(const int* x, const int* y, int* values, unsigned n, int d) const override
    {
        for (unsigned i = 0; i < n; ++i)
            values[i] = m_adaptor.calculate(x[i], y[i], d);
    }
    bool xOnly() const override { return std::is_same_v<F, gradient_x>; }

private:
    F m_gradient;
    agg::gradient_reflect_adaptor<F> m_adaptor;
};

template <class F>
class gradient_repeat_wrapper : public gradient_polymorphic_wrapper_base {
public:
    gradient_repeat_wrapper() : m_adaptor(m_gradient) {}
    gradient_repeat_wrapper(const gradient_repeat_wrapper&) = delete;
    gradient_repeat_wrapper& operator=(const gradient_repeat_wrapper&) = delete;
    int calculate(int x, int y, int d) const override { return m_adaptor.calculate(x, y, d); }
    void calculateSpan(const int* x, const int* y, int* values, unsigned n, int d) const override
    {
        for (unsigned i = 0; i < n; ++i)
            values[i] = m_adaptor.calculate(x[i], y[i], d);
    }
    bool xOnly() const override { return std::is_same_v<F, gradient_x>; }

private:
    F m_gradient;
    agg::gradient_repeat_adaptor<F> m_adaptor;
};

// The shared, stateless shape-function objects, one per shape and spread.
class GradientSpanFactory {
public:
    GradientSpanFactory() = default;

    // Never null. Types outside 1..4 are linear; overshoots other than
    // Reflect and Repeat do not spread.
    static const gradient_polymorphic_wrapper_base* spanAdapter(const Gradient& gradient);

    static const gradient_wrapper<gradient_radial> radial;
    static const gradient_wrapper<gradient_diamond> diamond;
    static const gradient_wrapper<gradient_x> x;
    static const gradient_wrapper<gradient_xy> xy;
    static const gradient_wrapper<gradient_sqrt_xy> sqrt_xy;
    static const gradient_wrapper<gradient_conic> conic;
    static const gradient_reflect_wrapper<gradient_radial> radial_reflect;
    static const gradient_reflect_wrapper<gradient_diamond> diamond_reflect;
    static const gradient_reflect_wrapper<gradient_x> x_reflect;
    static const gradient_reflect_wrapper<gradient_xy> xy_reflect;
    static const gradient_reflect_wrapper<gradient_sqrt_xy> sqrt_xy_reflect;
    static const gradient_reflect_wrapper<gradient_conic> conic_reflect;
    static const gradient_repeat_wrapper<gradient_radial> radial_repeat;
    static const gradient_repeat_wrapper<gradient_diamond> diamond_repeat;
    static const gradient_repeat_wrapper<gradient_x> x_repeat;
    static const gradient_repeat_wrapper<gradient_xy> xy_repeat;
    static const gradient_repeat_wrapper<gradient_sqrt_xy> sqrt_xy_repeat;
    static const gradient_repeat_wrapper<gradient_conic> conic_repeat;
};

// ---------------------------------------------------------------------------
// Span generator

template <class ColorT, class Interpolator = SpanInterpolatorLinear<8>>
class GradientSpanGenerator {
public:
    using color_type = ColorT;
    enum : int { downscale_shift = Interpolator::subpixel_shift - agg::gradient_subpixel_shift };

    GradientSpanGenerator(Interpolator& interpolator, const gradient_polymorphic_wrapper_base& shape,
                          const GradientColorTable<ColorT>& table, int d1 = 0, int d2 = 1600)
        : m_interpolator(&interpolator), m_shape(&shape), m_table(&table), m_d1(d1), m_d2(d2)
    {
    }

    void prepare() {}

    // Whether every row gives the same colours to spans of the same start
    // and length: a padded linear gradient, not dithered, whose value does
    // not move with the device row (see generate).
    bool rowInvariant() const
    {
        return !m_table->dither() &&
               m_shape == static_cast<const gradient_polymorphic_wrapper_base*>(&GradientSpanFactory::x) &&
               m_interpolator->transformer().shx == 0.0;
    }

    // The span in blocks: coordinates stepped along the span, the shape
    // evaluated for the block in one call, and the table index divided
    // through a reciprocal with exact correction. A shape of x alone over
    // a span along which x does not change is evaluated once. Every index
    // is the one generateOneByOne gives.
    void generate(ColorT* span, int x, int y, unsigned len)
    {
        const bool dither = m_table->dither();
        const bool padded = m_shape == static_cast<const gradient_polymorphic_wrapper_base*>(&GradientSpanFactory::x);
        // A padded linear gradient whose value does not move with the
        // device row gives every span of the same start and length the
        // same colours: the interpolator's x coordinates come from x * sx
        // + y * shx + tx, and with shx zero the row adds an exact zero.
        const bool rowInvariant = !dither && padded && m_interpolator->transformer().shx == 0.0;
        const agg::trans_affine& mx = m_interpolator->transformer();
        if (rowInvariant && m_cacheLen == len && m_cacheX == x && len <= m_cache.size() && m_cacheSx == mx.sx &&
            m_cacheTx == mx.tx) {
            std::copy(m_cache.begin(), m_cache.begin() + len, span);
            return;
        }
        const std::int64_t dd = std::max(std::int64_t(m_d2) - std::int64_t(m_d1), std::int64_t(1));
        const std::int64_t size = std::int64_t(m_table->size());
        const std::int64_t last = size - 1;
        const std::int64_t top = last * dd; // numerators from here on give the last entry
        // ceil(2^64 / dd): the high word of n times it is n / dd or one
        // more or less for the numerators here (below 2^48), and the
        // correction makes it exact.
        const std::uint64_t magic = dd > 1 ? ~std::uint64_t(0) / std::uint64_t(dd) + 1 : 0;
        const std::int64_t d1 = m_d1;
        auto indexOf = [&](int value) {
            const std::int64_t n = (std::int64_t(value) - d1) * size;
            if (n <= 0)
                return std::int64_t(0);
            if (n >= top)
                return last;
            std::int64_t q = dd > 1 ? std::int64_t(highProduct(std::uint64_t(n), magic)) : n;
            if (q * dd > n)
                --q;
            else if ((q + 1) * dd <= n)
                ++q;
            return q;
        };
        const ColorT* table = &(*m_table)[0];
        m_interpolator->begin(double(x) + 0.5, double(y) + 0.5, len);
        if (!dither && len > 1 && m_shape->xOnly() && m_interpolator->xConstant()) {
            int xs = 0;
            int ys = 0;
            m_interpolator->coordinates(&xs, &ys);
            const ColorT c = table[unsigned(indexOf(m_shape->calculate(xs >> downscale_shift, ys >> downscale_shift, m_d2)))];
            std::fill(span, span + len, c);
            return;
        }
        if (!dither && padded) {
            // A linear gradient padded at its ends: the value is x itself.
            LineSteps xs = m_interpolator->xSteps();
            for (unsigned i = 0; i < len; ++i) {
                span[i] = table[unsigned(indexOf(xs.y >> downscale_shift))];
                xs.step();
            }
            if (rowInvariant) {
                m_cache.assign(span, span + len);
                m_cacheX = x;
                m_cacheLen = len;
                m_cacheSx = m_interpolator->transformer().sx;
                m_cacheTx = m_interpolator->transformer().tx;
            }
            return;
        }
        if (!dither &&
            m_shape == static_cast<const gradient_polymorphic_wrapper_base*>(&GradientSpanFactory::radial)) {
            // A radial gradient padded at its ends: the values in blocks
            // without the virtual call, the colours by value.
            const ColorT* lut = colourLookup(len, dd, size);
            // Values from d1 - 1 to d1 + dd as ints: the lookup by value
            // can clamp in 32 bits.
            const bool narrow = std::int64_t(d1) - 1 >= std::numeric_limits<int>::min() &&
                                std::int64_t(d1) + dd <= std::numeric_limits<int>::max();
            if constexpr (sizeof(ColorT) == 4 && std::is_trivially_copyable_v<ColorT>) {
                if (lut && narrow &&
                    gradient_detail::radialColours(m_interpolator->xSteps(), m_interpolator->ySteps(),
                                                   downscale_shift, len, int(d1), int(d1 + dd),
                                                   reinterpret_cast<const std::uint32_t*>(lut),
                                                   reinterpret_cast<std::uint32_t*>(span)))
                    return;
            }
            constexpr unsigned Block = 256;
            int xs[Block];
            int ys[Block];
            int values[Block];
            while (len) {
                const unsigned n = std::min(len, Block);
                m_interpolator->coordinatesBlock(xs, ys, n, downscale_shift);
                gradient_detail::radialValues(xs, ys, values, n);
                if constexpr (sizeof(ColorT) == 4 && std::is_trivially_copyable_v<ColorT>) {
                    if (lut && narrow) {
                        gradient_detail::lookupColours(values, n, int(d1), int(d1 + dd),
                                                       reinterpret_cast<const std::uint32_t*>(lut),
                                                       reinterpret_cast<std::uint32_t*>(span));
                        span += n;
                        len -= n;
                        continue;
                    }
                }
                if (lut) {
                    for (unsigned i = 0; i < n; ++i)
                        span[i] = lut[std::clamp<std::int64_t>(std::int64_t(values[i]) - d1, -1, dd) + 1];
                } else {
                    for (unsigned i = 0; i < n; ++i)
                        span[i] = table[unsigned(indexOf(values[i]))];
                }
                span += n;
                len -= n;
            }
            return;
        }
        constexpr unsigned Block = 64;
        int xs[Block];
        int ys[Block];
        int values[Block];
        while (len) {
            const unsigned n = std::min(len, Block);
            m_interpolator->coordinatesBlock(xs, ys, n, downscale_shift);
            m_shape->calculateSpan(xs, ys, values, n, m_d2);
            if (dither) {
                for (unsigned i = 0; i < n; ++i) {
                    std::int64_t k = indexOf(values[i]);
                    k += (std::rand() >> 30) - 1;
                    k = std::clamp<std::int64_t>(k, 0, last);
                    span[i] = table[unsigned(k)];
                }
            } else {
                for (unsigned i = 0; i < n; ++i)
                    span[i] = table[unsigned(indexOf(values[i]))];
            }
            span += n;
            len -= n;
        }
    }

    // One pixel at a time through the shape's single-point call: the
    // reference the block path is tested against.
    void generateOneByOne(ColorT* span, int x, int y, unsigned len)
    {
        const std::int64_t dd = std::max(std::int64_t(m_d2) - std::int64_t(m_d1), std::int64_t(1));
        const std::int64_t size = std::int64_t(m_table->size());
        const bool dither = m_table->dither();
        m_interpolator->begin(double(x) + 0.5, double(y) + 0.5, len);
        for (; len; --len) {
            int xs = 0;
            int ys = 0;
            m_interpolator->coordinates(&xs, &ys);
            const int value = m_shape->calculate(xs >> downscale_shift, ys >> downscale_shift, m_d2);
            std::int64_t i = (std::int64_t(value) - m_d1) * size / dd;
            i = std::clamp<std::int64_t>(i, 0, size - 1);
            if (dither) {
                i += (std::rand() >> 30) - 1;
                i = std::clamp<std::int64_t>(i, 0, size - 1);
            }
            *span++ = (*m_table)[unsigned(i)];
            ++(*m_interpolator);
        }
    }

private:
    // The colour of each value from d1 - 1 (and everything below) to d2
    // (and everything above), once the fill has asked for enough pixels to
    // pay for it; null before that or when the range is too wide. Entries
    // are the table's at the index the division gives.
    const ColorT* colourLookup(unsigned len, std::int64_t dd, std::int64_t size)
    {
        constexpr std::int64_t MaxRange = 1 << 14;
        if (!m_lookup.empty())
            return m_lookup.data();
        m_pixels += len;
        if (dd > MaxRange || std::int64_t(m_pixels) < 4 * dd)
            return nullptr;
        const std::int64_t last = size - 1;
        m_lookup.resize(std::size_t(dd + 2));
        for (std::int64_t j = -1; j <= dd; ++j) {
            const std::int64_t n = j * size;
            const std::int64_t k = n <= 0 ? 0 : n >= last * dd ? last : n / dd;
            m_lookup[std::size_t(j + 1)] = (*m_table)[unsigned(k)];
        }
        return m_lookup.data();
    }

    static std::uint64_t highProduct(std::uint64_t a, std::uint64_t b)
    {
#if defined(__SIZEOF_INT128__)
        return std::uint64_t((static_cast<unsigned __int128>(a) * b) >> 64);
#else
        const std::uint64_t al = a & 0xFFFFFFFFu, ah = a >> 32, bl = b & 0xFFFFFFFFu, bh = b >> 32;
        const std::uint64_t mid = (al * bl >> 32) + (ah * bl & 0xFFFFFFFFu) + (al * bh & 0xFFFFFFFFu);
        return ah * bh + (ah * bl >> 32) + (al * bh >> 32) + (mid >> 32);
#endif
    }

    Interpolator* m_interpolator;
    const gradient_polymorphic_wrapper_base* m_shape;
    const GradientColorTable<ColorT>* m_table;
    int m_d1;
    int m_d2;
    // The last row-invariant span (start, length and the matrix terms its
    // coordinates came from).
    std::vector<ColorT> m_cache;
    int m_cacheX = 0;
    unsigned m_cacheLen = 0;
    double m_cacheSx = 0.0;
    double m_cacheTx = 0.0;
    // Colours by value, built by colourLookup.
    std::vector<ColorT> m_lookup;
    std::uint64_t m_pixels = 0;
};

// The interpolator matrix of a device-to-gradient matrix: one gradient unit
// becomes 100 subpixel units before the generator's 1/16 downscale.
inline agg::trans_affine gradientInterpolatorMatrix(const agg::trans_affine& deviceToGradient)
{
    agg::trans_affine m = deviceToGradient;
    m.sx *= 100.0;
    m.shy *= 100.0;
    m.shx *= 100.0;
    m.sy *= 100.0;
    m.tx *= 100.0;
    m.ty *= 100.0;
    return m;
}

// The table size asked for by a gradient's step count (a negative count is
// read as the unsigned value it was stored as, and so cut to the maximum).
inline unsigned gradientTableRequest(const Gradient& gradient)
{
    return unsigned(gradient.steps);
}

} // namespace krel
