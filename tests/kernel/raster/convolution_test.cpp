/*
 * Checks a 3 by 3 convolution on rasters small enough to work out by hand. greyFilled builds a
 * constant Gray8 raster, and values flattens channel 0 row by row so that a whole result compares
 * with one literal list. The tests own each returned raster through a unique_ptr. Later cases
 * cover sums that leave the byte range and inputs that are passed through instead of filtered.
 */
#include "raster_test_util.h"

#include "kernel/raster/raster_convolution.h"

#include <gtest/gtest.h>

#include <memory>

namespace convolution_test {

using namespace krel;
using namespace krel::test;

Raster greyFilled(unsigned w, unsigned h, std::uint8_t v)
{
    Raster r(w, h, Gray8, rgba(0, 0, 0, 0));
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            pixelAt(r, x, y)[0] = v;
    return r;
}
std::vector<int> values(const Raster& r)
{
    std::vector<int> v;
    for (unsigned y = 0; y < r.height(); ++y)
        for (unsigned x = 0; x < r.width(); ++x)
            v.push_back(pixelAt(r, x, y)[0]);
    return v;
}
TEST(Convolution, OnesOverTens)
{
    Raster src = greyFilled(3, 3, 10);
    float k[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    std::unique_ptr<Raster> out(RasterConvolution::convolve(&src, k));
    // Neighbours outside the raster add nothing and the sum is not divided by the kernel total: a
    // corner sees 4 pixels (40), an edge 6 (60), the centre 9 (90).
    EXPECT_EQ(values(*out), (std::vector<int> {40, 60, 40, 60, 90, 60, 40, 60, 40}));
    EXPECT_EQ(values(src), std::vector<int>(9, 10)) << "source unchanged";
}

TEST(Convolution, KernelIsIndexedColumnFirst)
{
    Raster src(3, 3, Gray8, rgba(0, 0, 0, 0));
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 3; ++x)
            pixelAt(src, x, y)[0] = std::uint8_t(10 * y + x + 1);
    float right[3][3] = {};
    // The first index is the column, so [2][1] weighs the right-hand neighbour: the first pixel
    // takes the 2 beside it, and the last column reads outside and gets 0.
    right[2][1] = 1;
    std::unique_ptr<Raster> left(RasterConvolution::convolve(&src, right));
    EXPECT_EQ(values(*left), (std::vector<int> {2, 3, 0, 12, 13, 0, 22, 23, 0}));
    float below[3][3] = {};
    below[1][2] = 1;
    std::unique_ptr<Raster> up(RasterConvolution::convolve(&src, below));
    EXPECT_EQ(values(*up), (std::vector<int> {11, 12, 13, 21, 22, 23, 0, 0, 0}));
}

TEST(Convolution, LowBitsWithoutClamping)
{
    Raster ones = greyFilled(4, 4, 1);
    float neg[3][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
    std::unique_ptr<Raster> out(RasterConvolution::convolve(&ones, neg));
    // The low byte of the negative sum is stored: four neighbours give -4, hence 252; six give -6,
    // hence 250; nine give -9, hence 247.
    EXPECT_EQ(pixelAt(*out, 0, 0)[0], 252);
    EXPECT_EQ(pixelAt(*out, 1, 0)[0], 250);
    EXPECT_EQ(pixelAt(*out, 1, 1)[0], 247);

    Raster single = greyFilled(1, 1, 128);
    float centre[3][3] = {{0, 0, 0}, {0, 2, 0}, {0, 0, 0}};
    std::unique_ptr<Raster> wrapped(RasterConvolution::convolve(&single, centre));
    EXPECT_EQ(pixelAt(*wrapped, 0, 0)[0], 0) << "256 stores 0";
    float big[3][3] = {{0, 0, 0}, {0, 1e30f, 0}, {0, 0, 0}};
    std::unique_ptr<Raster> huge(RasterConvolution::convolve(&single, big));
    EXPECT_EQ(pixelAt(*huge, 0, 0)[0], 0) << "beyond 32 bits stores 0";
}

TEST(Convolution, OtherFormatsAndMissingArguments)
{
    Raster rgba8(4, 4, RGBA8, rgba(0, 0, 0, 0));
    scramble(rgba8);
    rgba8.position = point_d(2, 3);
    float k[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    std::unique_ptr<Raster> copy(RasterConvolution::convolve(&rgba8, k));
    // An all-ones kernel would change scrambled pixels, so equality shows that RGBA8 is copied,
    // not filtered.
    EXPECT_TRUE(*copy == rgba8);
    EXPECT_EQ(pixelBytes(*copy), pixelBytes(rgba8));

    Raster empty(0, 5, Gray8, rgba(0, 0, 0, 0));
    std::unique_ptr<Raster> e(RasterConvolution::convolve(&empty, k));
    EXPECT_EQ(e->width(), 0u);

    Raster grey = greyFilled(2, 2, 9);
    std::unique_ptr<Raster> noKernel(RasterConvolution::convolve(&grey, nullptr));
    EXPECT_EQ(values(*noKernel), std::vector<int>(4, 9));
    std::unique_ptr<Raster> noSource(RasterConvolution::convolve(nullptr, k));
    EXPECT_TRUE(noSource->isNull());
}

} // namespace convolution_test
