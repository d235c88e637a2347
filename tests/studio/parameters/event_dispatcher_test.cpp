
/*
 * Pins down how an event dispatcher calls its listeners: in registration order, once each, with
 * additions and removals allowed while a dispatch is running. Recorders write their id into a
 * shared log, which gives the order across listeners, and keep their own list of codes. Their
 * actions call back into the dispatcher, which is how the tests reach nested dispatches, list
 * changes during a walk and the depth limit.
 */
#include "studio/core/event_dispatcher.h"
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace krel {
namespace event_dispatcher_test {
// Records every call and runs an optional action inside it.
struct Recorder : IEventListener
{
    // The log is borrowed and may be null, in which case calls are recorded in codes alone.
    explicit Recorder(int id, std::vector<int>* log) : id(id), log(log) {}
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(sender)
        Q_UNUSED(a)
        Q_UNUSED(b)
        codes.push_back(code);
        if (log)
            log->push_back(id);
        // Runs after recording, so an outer event stands before the nested ones it causes in this
        // recorder's codes.
        if (action)
            action(code);
    }
    int id;
    std::vector<int>* log;
    std::vector<int> codes;
    std::function<void(int)> action;
};

TEST(EventDispatcher, CallsListenersInRegistrationOrderWithAllArguments)
{
    EventDispatcher dispatcher;
    struct Capture : IEventListener
    {
        void receiveEvent(int c, void* s, void* x, void* y) override
        {
            code = c;
            sender = s;
            a = x;
            b = y;
        }
        int code = 0;
        void* sender = nullptr;
        void* a = nullptr;
        void* b = nullptr;
    } capture;
    std::vector<int> log;
    Recorder r1(1, &log), r2(2, &log), r3(3, &log);
    dispatcher.addListener(&r2, "two");
    dispatcher.addListener(&r1, "one");
    dispatcher.addListener(&r3, "three");
    // A second registration under another name is ignored: r2 keeps its first place and is called
    // once.
    dispatcher.addListener(&r2, "again");
    dispatcher.addListener(&capture, "capture");
    int s = 0, x = 0, y = 0;
    dispatcher.dispatch(42, &s, &x, &y);
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(capture.code, 42);
    EXPECT_EQ(capture.sender, &s);
    EXPECT_EQ(capture.a, &x);
    EXPECT_EQ(capture.b, &y);

    // Removing with no dispatch running erases at once; unknown listeners
    // and null are ignored.
    log.clear();
    Recorder stranger(9, &log);
    dispatcher.removeListener(&r1);
    dispatcher.removeListener(&stranger);
    dispatcher.removeListener(nullptr);
    dispatcher.addListener(nullptr, "null");
    dispatcher.dispatch(1, nullptr, nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<int>{2, 3}));
}

TEST(EventDispatcher, ListenerAddedDuringDispatchReceivesTheCurrentEvent)
{
    EventDispatcher dispatcher;
    std::vector<int> log;
    Recorder late(2, &log);
    Recorder first(1, &log);
    first.action = [&](int) { dispatcher.addListener(&late, "late"); };
    dispatcher.addListener(&first, "first");
    // Many additions inside one dispatch force the list to grow while it is
    // walked.
    std::vector<std::unique_ptr<Recorder>> many;
    // A null log keeps these 64 out of the order check, which then covers the first two recorders.
    for (int i = 0; i < 64; ++i)
        many.push_back(std::make_unique<Recorder>(100 + i, nullptr));
    late.action = [&](int) {
        for (auto& r : many)
            dispatcher.addListener(r.get(), "many");
    };
    // The walk must notice entries appended behind its position: first adds late, late adds the
    // 64, and all of them get event 7.
    dispatcher.dispatch(7, nullptr, nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    for (auto& r : many)
        EXPECT_EQ(r->codes, std::vector<int>{7});
}

TEST(EventDispatcher, ListenerRemovedDuringDispatchIsSkippedAndPurgedAtTheOutermostEnd)
{
    EventDispatcher dispatcher;
    std::vector<int> log;
    Recorder a(1, &log), b(2, &log), c(3, &log);
    dispatcher.addListener(&a, "a");
    dispatcher.addListener(&b, "b");
    dispatcher.addListener(&c, "c");
    int nested = 0;
    a.action = [&](int code) {
        // The nested dispatch calls this action again with code 11; the check stops it from
        // recursing.
        if (code == 10) {
            dispatcher.removeListener(&c);
            // A nested dispatch must not purge: the outer walk still runs.
            ++nested;
            dispatcher.dispatch(11, nullptr, nullptr, nullptr);
        }
    };
    dispatcher.dispatch(10, nullptr, nullptr, nullptr);
    EXPECT_EQ(nested, 1);
    EXPECT_TRUE(c.codes.empty());
    // The nested event 11 finishes before the outer walk gets from a to b, so b sees 11 before 10.
    EXPECT_EQ(b.codes, (std::vector<int>{11, 10}));

    // Purged: adding it again now appends it at the end rather than
    // reviving an entry in its old place.
    a.action = nullptr;
    dispatcher.addListener(&c, "c");
    // With no dispatch running, b is erased at once and then appended behind c, which gives the
    // order 1, 3, 2.
    dispatcher.removeListener(&b);
    dispatcher.addListener(&b, "b");
    log.clear();
    dispatcher.dispatch(12, nullptr, nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<int>{1, 3, 2}));
}

TEST(EventDispatcher, RemovedAndAddedAgainInOneDispatchKeepsItsPlace)
{
    EventDispatcher dispatcher;
    std::vector<int> log;
    Recorder a(1, &log), b(2, &log), c(3, &log), d(4, &log);
    dispatcher.addListener(&a, "a");
    dispatcher.addListener(&b, "b");
    dispatcher.addListener(&c, "c");
    dispatcher.addListener(&d, "d");
    // Removal during a walk leaves the slot in place, so b gets its old one back and still
    // receives this event, while c is skipped.
    a.action = [&](int) {
        dispatcher.removeListener(&b);
        dispatcher.addListener(&b, "b");
        dispatcher.removeListener(&c);
    };
    dispatcher.dispatch(1, nullptr, nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 4}));
    a.action = nullptr;
    log.clear();
    dispatcher.dispatch(2, nullptr, nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 4}));
}

TEST(EventDispatcher, SixNestedDispatchesArriveTheSeventhIsDropped)
{
    EventDispatcher dispatcher;
    Recorder r(1, nullptr);
    int depth = 0;
    r.action = [&](int) {
        ++depth;
        // The first call sends 101 and the sixth, holding code 105, sends 106, which is dropped
        // and ends the recursion.
        dispatcher.dispatch(100 + depth, nullptr, nullptr, nullptr);
    };
    dispatcher.addListener(&r, "r");
    dispatcher.dispatch(100, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.codes, (std::vector<int>{100, 101, 102, 103, 104, 105}));

    // The limit is per dispatcher: another dispatcher at full depth still
    // delivers.
    EventDispatcher other;
    Recorder o(2, nullptr);
    other.addListener(&o, "o");
    r.codes.clear();
    depth = 0;
    r.action = [&](int) {
        // Calls one to five nest further; the sixth runs at full depth and turns to the other
        // dispatcher.
        if (++depth < 6)
            dispatcher.dispatch(0, nullptr, nullptr, nullptr);
        else
            other.dispatch(77, nullptr, nullptr, nullptr);
    };
    dispatcher.dispatch(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.codes.size(), 6u);
    EXPECT_EQ(o.codes, std::vector<int>{77});

    // After unwinding, dispatch works as before.
    r.action = nullptr;
    r.codes.clear();
    dispatcher.dispatch(5, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.codes, std::vector<int>{5});
}

} // namespace event_dispatcher_test

} // namespace krel
