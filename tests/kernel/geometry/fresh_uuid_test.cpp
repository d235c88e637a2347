#include "kernel/geometry/fresh_uuid.h"

#include <gtest/gtest.h>

#include <QSet>

#include <thread>
#include <vector>

namespace fresh_uuid_test {

using namespace krel;

// Random ids as QUuid::createUuid gives them: version 4, the DCE variant,
// and no two alike, also between threads.
TEST(FreshUuid, RandomVersionFourIdsThatNeverRepeat)
{
    constexpr int PerThread = 20000;
    std::vector<std::vector<QUuid>> made(4);
    std::vector<std::thread> threads;
    for (auto& list : made)
        threads.emplace_back([&list] {
            for (int i = 0; i < PerThread; ++i)
                list.push_back(freshUuid());
        });
    for (std::thread& t : threads)
        t.join();
    QSet<QUuid> seen;
    for (const auto& list : made) {
        for (const QUuid& id : list) {
            EXPECT_EQ(id.version(), QUuid::Random);
            EXPECT_EQ(id.variant(), QUuid::DCE);
            seen.insert(id);
        }
    }
    EXPECT_EQ(seen.size(), 4 * PerThread);
    // Round-trips through its text as any other id does.
    const QUuid id = freshUuid();
    EXPECT_EQ(QUuid(id.toString()), id);
}

} // namespace fresh_uuid_test
