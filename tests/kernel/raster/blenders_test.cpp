/*
 * Checks the straight and premultiplied RGB blenders at 8 and 16 bits per channel, first by
 * calling blend_pix on plain arrays and then through rgb_adapter inside an AGG pixel format.
 * Pixels lie in memory as B, G, R while colours are passed as R, G, B, so expected values appear
 * in reverse order.
 */
#include "raster_test_util.h"

#include "kernel/raster/blenders.h"

#include <agg_pixfmt_rgb.h>

#include <gtest/gtest.h>

namespace blenders_test {

using namespace krel;
using namespace krel::test;

TEST(RgbBlenders, StraightAndPremultipliedArithmetic)
{
    std::uint8_t p[3] = {200, 0, 10}; // B, G, R
    blend::blender_rgb<blend::channel8>::blend_pix(p, 100, 255, 10, 128);
    // 200 + ((10 - 200) * 128 >> 8) = 105; 0 + (255 * 128 >> 8) = 127;
    // 10 + ((100 - 10) * 128 >> 8) = 55.
    EXPECT_EQ(Bytes(p, p + 3), (Bytes {105, 127, 55}));

    std::uint8_t q[3] = {200, 200, 200};
    // Alpha 128 leaves a factor of 127 for the old pixel, and cover 255 becomes the factor 256.
    blend::blender_rgb_pre<blend::channel8>::blend_pix(q, 64, 0, 100, 128, 255);
    // (200 * 127 + c * 256) >> 8.
    EXPECT_EQ(Bytes(q, q + 3), (Bytes {199, 99, 163}));

    std::uint16_t w[3] = {60000, 0, 1000};
    blend::blender_rgb<blend::channel16>::blend_pix(w, 0, 65535, 1000, 32768);
    // Blue is 60000 + ((1000 - 60000) * 32768 >> 16) = 30500; green is 65535 * 32768 >> 16 =
    // 32767, rounded down.
    EXPECT_EQ(Words(w, w + 3), (Words {30500, 32767, 500}));
}

TEST(RgbBlenders, AdapterPlugsIntoTheThreeChannelPixelFormat)
{
    using Straight8 = agg::pixfmt_alpha_blend_rgb<
        blend::rgb_adapter<agg::rgba8, blend::blender_rgb<blend::channel8>>, agg::rendering_buffer, 3>;
    Raster r(3, 1, RGB8, rgba(0, 0, 0, 1));
    Straight8 pf(r.buffer());
    pf.blend_pixel(0, 0, agg::rgba8(255, 0, 0, 255), 255);  // opaque, full cover: copied
    pf.blend_pixel(1, 0, agg::rgba8(255, 255, 255, 0), 255); // transparent: nothing
    pf.blend_pixel(2, 0, agg::rgba8(0, 0, 255, 255), 127);  // alpha 255 * 128 >> 8 = 127
    EXPECT_EQ(bytesAt(r, 0, 0), (Bytes {0, 0, 255}));
    EXPECT_EQ(bytesAt(r, 1, 0), (Bytes {0, 0, 0}));
    // The reduced alpha of 127 gives blue 255 * 127 >> 8 = 126.
    EXPECT_EQ(bytesAt(r, 2, 0), (Bytes {126, 0, 0}));

    using Pre16 = agg::pixfmt_alpha_blend_rgb<
        blend::rgb_adapter<agg::rgba16, blend::blender_rgb_pre<blend::channel16>>, agg::rendering_buffer, 3>;
    Raster s(1, 1, RGB16, rgba(1, 1, 1, 1));
    Pre16 pf16(s.buffer());
    // The source is already premultiplied, so full blue at half alpha has 32768 in both places.
    pf16.blend_pixel(0, 0, agg::rgba16(0, 0, 32768, 32768), 255);
    // (65535 * 32767 + c * 65536) >> 16.
    EXPECT_EQ(wordsAt(s, 0, 0), (Words {65534, 32766, 32766}));
}

} // namespace blenders_test
