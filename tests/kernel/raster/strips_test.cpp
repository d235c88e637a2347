/*
 * Checks how a grey view is cut into horizontal strips and how work is spread over them. The
 * cutting tests go through cut(), which turns the strips' pixel pointers back into row numbers, so
 * that tops and heights can be compared with worked values. The transform tests change or copy
 * pixels in the strips and then look at the whole buffer. Strip workers may run at the same time:
 * they write their own pixels without a lock, while results gathered in common variables are
 * guarded by a mutex. The thread count, set for a scope by StripThreads, decides the expected
 * cuts.
 */
#include "raster_test_util.h"

#include "kernel/raster/strips.h"

#include <gtest/gtest.h>

#include <boost/gil/algorithm.hpp>

#include <QThread>

#include <algorithm>
#include <mutex>
#include <vector>

namespace strips_test {

using namespace krel;
using namespace krel::test;

struct Strip {
    std::ptrdiff_t top;
    std::ptrdiff_t height;
};

// The storage is refilled on each call and the views point into it, but the returned strips are
// plain numbers and stay valid when the same storage is used again.
std::vector<Strip> cut(std::ptrdiff_t w, std::ptrdiff_t h, int overlap, std::vector<std::uint8_t>& storage)
{
    storage.assign(std::size_t(w * h), 0);
    const gray8_view view = boost::gil::interleaved_view(
        std::size_t(w), std::size_t(h), reinterpret_cast<boost::gil::gray8_pixel_t*>(storage.data()), w);
    std::vector<Strip> out;
    for (const gray8_view& s : subdivideViews(view, overlap)) {
        EXPECT_EQ(s.width(), w);
        const auto offset = reinterpret_cast<const std::uint8_t*>(&*s.pixels()) - storage.data();
        // One byte per pixel and no padding make the byte offset divided by the width the row:
        // 3320 / 20 = 166. A view of zero width has no such division and reports row 0.
        out.push_back({w > 0 ? offset / w : 0, s.height()});
    }
    return out;
}

std::vector<std::ptrdiff_t> tops(const std::vector<Strip>& s)
{
    std::vector<std::ptrdiff_t> t;
    for (const Strip& x : s)
        t.push_back(x.top);
    return t;
}
std::vector<std::ptrdiff_t> heights(const std::vector<Strip>& s)
{
    std::vector<std::ptrdiff_t> t;
    for (const Strip& x : s)
        t.push_back(x.height);
    return t;
}

TEST(Strips, EightThreadsThousandRows)
{
    StripThreads threads(8);
    std::vector<std::uint8_t> mem;
    const auto plain = cut(20, 1000, 0, mem);
    // Eight threads give six strips. 1000 / 6 is 166, and the four rows left over make the last
    // strip 170.
    EXPECT_EQ(tops(plain), (std::vector<std::ptrdiff_t> {0, 166, 332, 498, 664, 830}));
    EXPECT_EQ(heights(plain), (std::vector<std::ptrdiff_t> {166, 166, 166, 166, 166, 170}));

    const auto overlapped = cut(20, 1000, 1, mem);
    // Each strip after the first starts one row earlier and ends where it did without overlap: 165
    // + 167 = 332. The first can't start earlier and reaches one row further down instead.
    EXPECT_EQ(tops(overlapped), (std::vector<std::ptrdiff_t> {0, 165, 331, 497, 663, 829}));
    EXPECT_EQ(heights(overlapped), (std::vector<std::ptrdiff_t> {167, 167, 167, 167, 167, 171}));
    for (const Strip& s : overlapped) {
        EXPECT_GE(s.top, 0);
        EXPECT_LE(s.top + s.height, 1000);
    }
}

TEST(Strips, SmallViewsAndFewThreadsAreNotCut)
{
    std::vector<std::uint8_t> mem;
    {
        StripThreads threads(8);
        // 99 x 101 is 9999 pixels and stays whole, while the 100 x 100 view below, with 10000, is
        // cut.
        const auto small = cut(99, 101, 0, mem);
        ASSERT_EQ(small.size(), 1u);
        EXPECT_EQ(small[0].top, 0);
        EXPECT_EQ(small[0].height, 101);
        EXPECT_EQ(cut(100, 100, 0, mem).size(), 6u);
        // An empty view still yields one strip, not an empty list.
        EXPECT_EQ(cut(0, 0, 0, mem).size(), 1u);
    }
    for (int t : {0, 1}) {
        StripThreads threads(t);
        EXPECT_EQ(cut(1000, 1000, 0, mem).size(), 1u) << t;
    }
    // Three threads still give a single strip, and its height must stay at 1000 even when an
    // overlap is asked for.
    for (int ov : {0, 3}) {
        StripThreads threads(3);
        const auto one = cut(1000, 1000, ov, mem);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].height, 1000);
    }
}

TEST(Strips, RemainderGoesToTheLastStrip)
{
    std::vector<std::uint8_t> mem;
    {
        // Four threads give two strips: 7 / 2 is 3, and the last strip takes the remaining 4.
        StripThreads threads(4);
        EXPECT_EQ(heights(cut(1429, 7, 0, mem)), (std::vector<std::ptrdiff_t> {3, 4}));
    }
    {
        StripThreads threads(8);
        // Four rows over six strips round down to none each, so five strips are empty and the last
        // holds everything. Code that receives strips must therefore accept a height of zero.
        EXPECT_EQ(heights(cut(2500, 4, 0, mem)), (std::vector<std::ptrdiff_t> {0, 0, 0, 0, 0, 4}));
    }
}

TEST(Strips, SingleViewTransformPassesStripBounds)
{
    StripThreads threads(8);
    std::vector<std::uint8_t> mem(100 * 1000, 0);
    const gray8_view view = boost::gil::interleaved_view(
        100, 1000, reinterpret_cast<boost::gil::gray8_pixel_t*>(mem.data()), 100);
    std::mutex lock;
    std::vector<bounds_i> seen;
    concurrentViewTransform(view, bounds_i(10, 20, 110, 1020), [&](const gray8_view& strip, const bounds_i& b) {
        for (std::ptrdiff_t y = 0; y < strip.height(); ++y)
            for (std::ptrdiff_t x = 0; x < strip.width(); ++x)
                strip(x, y)[0] = std::uint8_t(strip(x, y)[0] + 1);
        // Only the list needs the lock, as strips without overlap share no pixels.
        std::lock_guard<std::mutex> locker(lock);
        seen.push_back(b);
    });
    // Strips may finish in any order, so they are sorted before the comparison.
    std::sort(seen.begin(), seen.end(), [](const bounds_i& a, const bounds_i& b) { return a.y1 < b.y1; });
    std::vector<int> y1s;
    for (const bounds_i& b : seen) {
        EXPECT_EQ(b.x1, 10);
        EXPECT_EQ(b.x2, 110);
        y1s.push_back(b.y1);
    }
    // The tops are shifted by the bounds' own y1: 20 + 166 = 186.
    EXPECT_EQ(y1s, (std::vector<int> {20, 186, 352, 518, 684, 850}));
    for (std::uint8_t v : mem)
        ASSERT_EQ(v, 1) << "every pixel visited exactly once";
}

// An image that is not cut runs on the calling thread, whole; a cut one
// still reaches every strip.
TEST(Strips, AnUncutViewRunsOnTheCallingThread)
{
    StripThreads threads(8);
    // 50 rows make 5000 pixels, too few to cut; 1000 rows make 100000 and give six strips.
    for (const int rows : {50, 1000}) {
        std::vector<std::uint8_t> mem(std::size_t(100 * rows), 0);
        const gray8_view view = boost::gil::interleaved_view(
            100, std::size_t(rows), reinterpret_cast<boost::gil::gray8_pixel_t*>(mem.data()), 100);
        std::mutex lock;
        int strips = 0;
        bool onCaller = true;
        QThread* caller = QThread::currentThread();
        concurrentViewTransform(view, bounds_i(0, 0, 100, rows), [&](const gray8_view& strip, const bounds_i&) {
            for (std::ptrdiff_t y = 0; y < strip.height(); ++y)
                for (std::ptrdiff_t x = 0; x < strip.width(); ++x)
                    strip(x, y)[0] = std::uint8_t(strip(x, y)[0] + 1);
            std::lock_guard<std::mutex> locker(lock);
            ++strips;
            onCaller = onCaller && QThread::currentThread() == caller;
        });
        EXPECT_EQ(strips, rows == 50 ? 1 : 6) << rows;
        // For the cut view the test leaves open which threads did the work.
        if (rows == 50) {
            EXPECT_TRUE(onCaller);
        }
        for (std::uint8_t v : mem)
            ASSERT_EQ(v, 1) << rows;
    }
}

TEST(Strips, TwoViewTransformPairsSameRows)
{
    StripThreads threads(8);
    std::vector<std::uint8_t> a(200 * 300), b(200 * 300, 0);
    // Neighbouring rows differ by 200 * 7 modulo 256, which is 120, so pairing a strip with
    // shifted rows would show.
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = std::uint8_t(i * 7);
    const gray8_view va = boost::gil::interleaved_view(200, 300, reinterpret_cast<boost::gil::gray8_pixel_t*>(a.data()), 200);
    const gray8_view vb = boost::gil::interleaved_view(200, 300, reinterpret_cast<boost::gil::gray8_pixel_t*>(b.data()), 200);
    concurrentViewTransform(va, vb, [](const gray8_view& s1, const gray8_view& s2) {
        // A failed ASSERT leaves only this lambda; the failure is recorded and the other strips go
        // on.
        ASSERT_EQ(s1.height(), s2.height());
        boost::gil::copy_pixels(s1, s2);
    });
    EXPECT_EQ(a, b);

    // Mismatched sizes are clipped to the common part instead of running off.
    std::vector<std::uint8_t> c(100 * 50, 0);
    const gray8_view vc = boost::gil::interleaved_view(100, 50, reinterpret_cast<boost::gil::gray8_pixel_t*>(c.data()), 100);
    concurrentViewTransform(va, vc, [](const gray8_view& s1, const gray8_view& s2) { boost::gil::copy_pixels(s1, s2); });
    EXPECT_EQ(c[99], a[99]);
    // The last common pixel, column 99 of row 49, lies at 4999 in the narrow buffer and at 9899 in
    // the wide one.
    EXPECT_EQ(c[49 * 100 + 99], a[49 * 200 + 99]);
}

TEST(Strips, ThreadOverrideFallsBackToPlatform)
{
    setStripThreadCount(5);
    EXPECT_EQ(stripThreadCount(), 5);
    setStripThreadCount(-1);
    // The platform's count depends on the machine, so only its sign can be checked.
    EXPECT_GE(stripThreadCount(), 0);
}

// What the caller wrote before the map is what every item reads, and what
// every item wrote is what the caller reads after it: plain memory on both
// sides, items long enough to be spread over the pool's threads, so the
// thread checker sees the order the map makes or reports it.
TEST(Strips, BlockingStripMapHandsItemsOverAndBack)
{
    constexpr std::size_t kItems = 16;
    constexpr std::size_t kValues = 20000;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<int> input(kItems * kValues);
        for (std::size_t k = 0; k < input.size(); ++k)
            input[k] = int(k % 1000) + round;
        // Each item reads its own stretch of the input and writes only its own results, so the
        // items need no lock among themselves.
        struct Item {
            std::size_t first;
            std::vector<int> results;
        };
        std::vector<Item> items;
        for (std::size_t k = 0; k < kItems; ++k)
            items.push_back({k * kValues, {}});
        // The lambda holds the input by reference and the results are read straight afterwards, so
        // the call must not return before the last item is done.
        blockingStripMap(items, [&input](Item& item) {
            item.results.resize(kValues);
            for (std::size_t v = 0; v < kValues; ++v)
                item.results[v] = input[item.first + v] * 2;
        });
        for (const Item& item : items) {
            ASSERT_EQ(item.results.size(), kValues);
            // A step of 997 samples 21 values per item. At index 1234 in round 3 the input is 234
            // + 3 = 237 and the result 474.
            for (std::size_t v = 0; v < kValues; v += 997)
                EXPECT_EQ(item.results[v], 2 * (int((item.first + v) % 1000) + round)) << item.first + v;
        }
    }
}

} // namespace strips_test
