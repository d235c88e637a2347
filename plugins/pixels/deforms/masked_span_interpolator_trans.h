#pragma once
// An AGG span interpolator that moves each pixel only as far as a mask
// allows: where the mask is full a pixel samples the transform's source
// point, where it is empty its own position, linearly in between. The
// span generators call it as they call AGG's span_interpolator_trans.

#include <agg_basics.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace krel::pixels {

// A mask read as one grey channel in 0..1, in the coordinates of the
// raster being rendered: element (x, y) is pixel y * width + x from the
// origin, rows `stride` bytes apart. Lookups outside the view read 0, so a
// pixel that the mask does not cover is not moved.
template <class Pixel>
struct MaskGreyView {
    const std::uint8_t* origin = nullptr;
    std::ptrdiff_t width = 0;
    std::ptrdiff_t height = 0;
    std::ptrdiff_t stride = 0;

    double at(double tx, double ty) const
    {
        if (!origin || !(tx >= 0.0) || !(ty >= 0.0) || tx >= double(width) || ty >= double(height))
            return 0.0;
        const std::ptrdiff_t col = std::ptrdiff_t(tx);
        const std::ptrdiff_t row = std::ptrdiff_t(ty);
        return Pixel::grey(origin + row * stride + col * Pixel::Bytes);
    }
};

// An 8-bit grey mask: value / 255.
struct MaskGrey8 {
    enum { Bytes = 1 };
    static double grey(const std::uint8_t* p) { return p[0] / 255.0; }
};

// An 8-bit BGRA mask converted as image views convert colour to grey:
// colour times alpha with 8-bit rounding, then the integer luminance.
struct MaskBgra8 {
    enum { Bytes = 4 };
    static std::uint32_t multiply(std::uint32_t a, std::uint32_t b)
    {
        const std::uint32_t t = a * b + 128;
        return (t + (t >> 8)) >> 8;
    }
    static double grey(const std::uint8_t* p)
    {
        const std::uint32_t a = p[3];
        const std::uint32_t b = multiply(p[0], a);
        const std::uint32_t g = multiply(p[1], a);
        const std::uint32_t r = multiply(p[2], a);
        return double((4915u * r + 9667u * g + 1802u * b + 8192u) >> 14) / 255.0;
    }
};

template <class Transformer, class MaskView, unsigned SubpixelShift = 8>
class masked_span_interpolator_trans
{
public:
    using trans_type = Transformer;
    enum subpixel_scale_e { subpixel_shift = SubpixelShift, subpixel_scale = 1 << subpixel_shift };

    masked_span_interpolator_trans(const trans_type& trans, const MaskView& mask) : m_trans(&trans), m_mask(mask) {}

    const trans_type& transformer() const { return *m_trans; }

    void begin(double x, double y, unsigned)
    {
        m_x = x;
        m_y = y;
        place();
    }
    void operator++()
    {
        m_x += 1.0;
        place();
    }
    void coordinates(int* x, int* y) const
    {
        *x = m_ix;
        *y = m_iy;
    }

private:
    // Rounded half away from zero; far points (a quad edge near its
    // vanishing line) are held inside the int range, where they read the
    // transparent background like any other point off the source.
    static int toSubpixel(double v)
    {
        const double s = v * subpixel_scale;
        if (!(s == s))
            return 0;
        const double limit = 1073741824.0;
        if (s >= limit)
            return int(limit);
        if (s <= -limit)
            return -int(limit);
        return int(s < 0.0 ? s - 0.5 : s + 0.5);
    }
    void place()
    {
        double tx = m_x;
        double ty = m_y;
        m_trans->transform(&tx, &ty);
        const double m = m_mask.at(tx, ty);
        m_ix = toSubpixel(m_x + (tx - m_x) * m);
        m_iy = toSubpixel(m_y + (ty - m_y) * m);
    }

    const trans_type* m_trans;
    MaskView m_mask;
    double m_x = 0.0;
    double m_y = 0.0;
    int m_ix = 0;
    int m_iy = 0;
};

} // namespace krel::pixels
