// Lists made with room through `SharedList::withRoom` reuse the blocks of
// such lists their thread dropped, and only those no other list still
// holds; what a reused list holds and marks is what a new one would.

#include "kernel/geometry/shared_list.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace shared_list_test {

using krel::SharedList;

// A type of its own, so that no other code's spares share the thread's.
struct Item
{
    double a = 0.0;
    double b = 0.0;
    bool operator==(const Item& o) const { return a == o.a && b == o.b; }
};

using List = SharedList<Item>;

TEST(SharedListRoom, ADroppedListsBlockIsTakenAgainEmptyAndUnsettled)
{
    const Item* storage = nullptr;
    {
        List list = List::withRoom(5);
        EXPECT_TRUE(list.empty());
        EXPECT_GE(list.capacity(), 5u);
        for (int i = 0; i < 5; ++i)
            list.push_back({double(i), -double(i)});
        list.markSettled();
        storage = list.data();
    }
    List again = List::withRoom(5);
    EXPECT_EQ(std::as_const(again).data(), storage);
    EXPECT_TRUE(again.empty());
    EXPECT_FALSE(again.settled());
    EXPECT_FALSE(again.isShared());
    again.push_back({7.0, 8.0});
    EXPECT_EQ(again.list(), std::vector<Item>({{7.0, 8.0}}));
    // Of another room, the block is not the one kept.
    List other = List::withRoom(6);
    EXPECT_NE(std::as_const(other).data(), std::as_const(again).data());
}

TEST(SharedListRoom, ABlockAnotherListStillHoldsIsNotReused)
{
    List copy;
    const Item* storage = nullptr;
    {
        List list = List::withRoom(3);
        list.assign({{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}});
        storage = std::as_const(list).data();
        copy = list;
    }
    List taken = List::withRoom(3);
    EXPECT_NE(std::as_const(taken).data(), storage);
    taken.assign({{9.0, 9.0}, {9.0, 9.0}, {9.0, 9.0}});
    EXPECT_EQ(copy.list(), std::vector<Item>({{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}}));
    // Dropped by its last owner, it is kept after all.
    copy = List();
    List last = List::withRoom(3);
    EXPECT_EQ(std::as_const(last).data(), storage);
    EXPECT_TRUE(last.empty());
}

TEST(SharedListRoom, ABlockGoesToTheThreadThatDropsIt)
{
    List list = List::withRoom(4);
    list.push_back({1.0, 1.0});
    const Item* storage = std::as_const(list).data();
    const Item* takenThere = nullptr;
    std::thread([&] {
        List moved = std::move(list);
        moved = List();
        List kept = List::withRoom(4);
        takenThere = std::as_const(kept).data();
    }).join();
    EXPECT_EQ(takenThere, storage);
    List here = List::withRoom(4);
    EXPECT_NE(std::as_const(here).data(), storage);
}

TEST(SharedListRoom, ListsOfNoRoomOrTooMuchAreOrdinary)
{
    List none = List::withRoom(0);
    EXPECT_TRUE(none.empty());
    none.push_back({1.0, 2.0});
    EXPECT_EQ(none.size(), 1u);
    // Too large to keep: freed when dropped, made anew each time.
    for (int i = 0; i < 2; ++i) {
        List large = List::withRoom(1000);
        EXPECT_GE(large.capacity(), 1000u);
        EXPECT_TRUE(large.empty());
        large.resize(1000);
    }
}

} // namespace shared_list_test
