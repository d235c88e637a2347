#include "kernel/geometry/large_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

using namespace krel;

// The advice may only change how later faults are served: lists reserved
// below and above the advised size keep what they held, and storage
// advised after it was written still reads back the same.
TEST(LargeBuffer, ReservingKeepsTheListAndAdviceKeepsTheBytes)
{
    for (const std::size_t count : {std::size_t(0), std::size_t(1000), LargeBufferBytes / 8 + 12345}) {
        std::vector<std::uint64_t> list(777);
        std::iota(list.begin(), list.end(), std::uint64_t(5));
        reserveLarge(list, count);
        EXPECT_GE(list.capacity(), count);
        ASSERT_EQ(list.size(), 777u);
        for (std::size_t i = 0; i < list.size(); ++i)
            ASSERT_EQ(list[i], i + 5);
        const std::uint64_t* before = list.data();
        reserveLarge(list, count / 2);
        EXPECT_EQ(list.data(), before) << "a smaller reserve moved the list";
    }

    std::vector<std::uint32_t> written(3 * LargeBufferBytes / 4 + 99);
    std::iota(written.begin(), written.end(), 0u);
    adviseHugePages(written.data(), written.size() * 4);
    adviseHugePages(written.data() + 1, 0);
    for (std::size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], std::uint32_t(i));
}
