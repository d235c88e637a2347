#pragma once
// Graphics and pixel buffers for the renderer tests.

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "kernel/render/graphic_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace krel::test {

// A graphic of one segment through the points (straight spans), closed
// back onto the first point when asked, with its paths traced.
inline Graphic polygon(const std::vector<point_d>& pts, bool closed = true)
{
    Graphic g;
    for (const point_d& p : pts)
        g.addPoint(p);
    std::vector<Span> spans;
    const std::size_t n = pts.size();
    const std::size_t count = closed ? n : n - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t a = std::uint32_t(i);
        const std::uint32_t b = std::uint32_t((i + 1) % n);
        spans.emplace_back(std::uint32_t(i), a, b, pts[a], pts[b]);
    }
    for (Span& s : spans)
        s.recalculate();
    g.createSegment(spans);
    g.recalculate();
    return g;
}

inline Graphic rectangle(double x1, double y1, double x2, double y2)
{
    return polygon({point_d(x1, y1), point_d(x2, y1), point_d(x2, y2), point_d(x1, y2)});
}

// Fill colour of its own, no stroke.
inline void paintFill(Graphic& g, const Color& c)
{
    Material m;
    m.setFillColor(c);
    m.setFill(ColorFill);
    m.setStrokeFill(NoFill);
    g.material = m;
}

inline Color rgb(double r, double g, double b, double a = 1.0)
{
    return Color(r, g, b, 0.0, a);
}

// A zeroed buffer of four channels per pixel, 8 or 16 bits.
struct Buffer {
    unsigned width;
    unsigned height;
    unsigned bytesPerChannel;
    std::vector<std::uint8_t> bytes;
    row_accessor<unsigned char> rows;

    Buffer(unsigned w, unsigned h, unsigned bpc = 1)
        : width(w), height(h), bytesPerChannel(bpc), bytes(std::size_t(w) * h * 4 * bpc + 1, 0)
    {
        rows.attach(bytes.data(), w, h, int(w * 4 * bpc));
    }

    // Channels in memory order blue, green, red, alpha.
    std::array<unsigned, 4> at(unsigned x, unsigned y) const
    {
        std::array<unsigned, 4> out {};
        const std::size_t base = (std::size_t(y) * width + x) * 4 * bytesPerChannel;
        for (unsigned c = 0; c < 4; ++c) {
            if (bytesPerChannel == 1) {
                out[c] = bytes[base + c];
            } else {
                std::uint16_t v;
                std::memcpy(&v, &bytes[base + 2 * c], 2);
                out[c] = v;
            }
        }
        return out;
    }
    unsigned alpha(unsigned x, unsigned y) const { return at(x, y)[3]; }
    bool allZero() const
    {
        for (std::uint8_t b : bytes)
            if (b)
                return false;
        return true;
    }
    std::size_t nonZeroPixels() const
    {
        std::size_t n = 0;
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                n += alpha(x, y) != 0;
        return n;
    }
};

// Renders `g` into the buffer as straight or as premultiplied colour.
inline void renderInto(GraphicRenderer& r, Buffer& target, Graphic& g, const trans_affine& m, const bounds_d& clip,
                       bool premultiplied)
{
    if (premultiplied)
        r.render_pre(target.rows, &g, m, clip);
    else
        r.render(target.rows, &g, m, clip);
}

} // namespace krel::test
