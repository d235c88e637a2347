// A numbered list against a plain model of its indices. The owner below
// does what a scene does with its root layers: a member put in is written
// its place, one taken out keeps the index it had, a move renumbers the
// whole list, and an index written from outside reads as written until the
// list is renumbered. Lists that keep their changes work an index out from
// them; lists that do not renumber the stretch left off when an index is
// read. Both must read every index as the model has it.

#include "studio/graph/list_numbering.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace krel {
namespace list_numbering_test {

struct Member
{
    Member() { index.setMember(this); }
    NumberedIndex index{-1};
};

class Owner
{
public:
    explicit Owner(bool keep)
    {
        numbering->setRenumber([this](int from, int to) {
            ++renumberings;
            for (int k = from; k < to && k < list.size(); ++k, ++renumbered)
                list.at(k)->index.write(k);
        });
        if (keep)
            numbering->keepShifts([this](int position, const void* member) {
                return position >= 0 && position < list.size() && list.at(position) == member;
            });
    }
    ~Owner() { numbering->setRenumber(nullptr); }

    void put(Member* member, int at)
    {
        member->index.setBase(numbering);
        list.insert(at, member);
        numbering->shift(at, 1, list.size());
        member->index.write(at);
    }
    void take(int at)
    {
        Member* member = list.at(at);
        if (numbering->covers(at))
            member->index.write(at);
        list.remove(at);
        member->index.setBase(nullptr);
        numbering->shift(at, -1, list.size());
    }
    void move(int from, int to)
    {
        list.move(from, to);
        for (int k = 0; k < list.size(); ++k)
            list.at(k)->index.write(k);
        numbering->markSettled();
    }

    std::shared_ptr<ListNumbering> numbering = std::make_shared<ListNumbering>();
    QVector<Member*> list;
    int renumberings = 0;
    // Members written by the renumberings.
    qint64 renumbered = 0;
};

// `n` members put in one behind the other, kept in `pool`.
void putMembers(Owner& owner, std::vector<std::unique_ptr<Member>>& pool, int n)
{
    for (int i = 0; i < n; ++i) {
        pool.push_back(std::make_unique<Member>());
        owner.put(pool.back().get(), i);
    }
}

// Every listed member reads its place.
void expectNumbered(const Owner& owner)
{
    for (int k = 0; k < owner.list.size(); ++k)
        ASSERT_EQ(owner.list.at(k)->index.read(), k);
}

// Seeded runs of changes: single puts and takes anywhere, long runs of them
// in the middle with no read between (as an undo of thousands of layers
// takes them out), moves, explicit settling and outside writes; after each
// change all, some or none of the indices are read.
void followTheModel(bool keep, unsigned seed)
{
    SCOPED_TRACE(keep ? "changes kept" : "stretch renumbered");
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(std::max(n, 1))); };
    Owner owner(keep);
    std::vector<std::unique_ptr<Member>> pool;
    for (int i = 0; i < 160; ++i)
        pool.push_back(std::make_unique<Member>());
    QVector<Member*> out;
    for (const auto& m : pool)
        out.append(m.get());
    QHash<Member*, int> model;
    for (const auto& m : pool)
        model.insert(m.get(), -1);
    // A member written from outside reads as written until the list
    // changes, and has no index the model can tell from then until the
    // list is renumbered whole or it is put in again.
    QSet<Member*> loose;
    auto renumberFrom = [&](int from) {
        for (int k = from; k < owner.list.size(); ++k)
            model[owner.list.at(k)] = k;
    };
    auto put = [&](int at) {
        if (out.isEmpty())
            return;
        Member* m = out.takeAt(pick(out.size()));
        at = std::clamp(at, 0, int(owner.list.size()));
        owner.put(m, at);
        renumberFrom(at);
        loose.remove(m);
    };
    auto take = [&](int at) {
        if (owner.list.isEmpty())
            return;
        at = std::clamp(at, 0, int(owner.list.size()) - 1);
        Member* m = owner.list.at(at);
        owner.take(at);
        out.append(m);
        renumberFrom(at);
    };
    auto check = [&](Member* m, int step, int op) {
        ASSERT_EQ(m->index.read(), model.value(m)) << "step " << step << " op " << op;
    };
    for (int step = 0; step < 400; ++step) {
        const int size = owner.list.size();
        const int op = size < 20 ? 0 : pick(11);
        if (op == 0) {
            put(pick(size + 1));
        } else if (op == 1) {
            take(pick(size));
        } else if (op == 2) {
            // A run of puts in the middle, each behind the last.
            const int from = size / 4 + pick(size / 2);
            for (int k = 0; k < 30; ++k)
                put(from + k);
        } else if (op == 3) {
            // A run of takes, every second member from a place in the
            // middle, the way copies standing beside their originals go.
            const int from = size / 4 + pick(size / 4);
            for (int k = 0; k < 25 && from + k < owner.list.size(); ++k)
                take(from + k);
        } else if (op == 4) {
            // The same backwards.
            int at = size / 2 + pick(size / 2);
            for (int k = 0; k < 25 && at >= 0; ++k, at -= 2)
                take(at);
        } else if (op == 5) {
            // At either end, where nothing behind moves.
            if (pick(2) == 0)
                take(size - 1);
            else
                put(size);
        } else if (op == 6) {
            const int from = pick(size);
            const int to = pick(size);
            owner.move(from, to);
            renumberFrom(0);
            for (Member* m : owner.list)
                loose.remove(m);
        } else if (op == 7) {
            owner.numbering->settle();
        } else if (op == 8) {
            Member* m = owner.list.at(pick(size));
            const int value = pick(size + 10) - 5;
            m->index.write(value);
            model[m] = value;
            loose.insert(m);
            check(m, step, op);
        } else {
            put(pick(size + 1));
            take(pick(owner.list.size()));
        }
        const int reads = pick(3);
        for (const auto& each : pool) {
            Member* m = each.get();
            if (loose.contains(m))
                continue;
            if (reads == 0 || (reads == 1 && pick(8) == 0)) {
                if (keep && owner.list.contains(m)) {
                    // A listed member is found from the changes kept,
                    // without renumbering.
                    const int before = owner.renumberings;
                    ASSERT_EQ(m->index.stored(), model.value(m)) << "step " << step << " op " << op;
                    ASSERT_EQ(owner.renumberings, before) << "step " << step << " op " << op;
                }
                check(m, step, op);
            }
        }
        if (::testing::Test::HasFatalFailure())
            return;
    }
    for (int k = 0; k < owner.list.size(); ++k) {
        if (!loose.contains(owner.list.at(k))) {
            ASSERT_EQ(owner.list.at(k)->index.read(), k);
        }
    }
}

TEST(ListNumbering, IndicesFollowEveryChangeOfTheList)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        followTheModel(true, seed);
        followTheModel(false, seed);
        if (HasFatalFailure())
            return;
    }
}

// Reading a member written before many changes in the middle renumbers
// nothing while the changes are kept, and the list renumbers the stretch
// once they pile up rather than at each change.
TEST(ListNumbering, ReadsBetweenChangesRenumberNothing)
{
    Owner owner(true);
    std::vector<std::unique_ptr<Member>> pool;
    putMembers(owner, pool, 400);
    ASSERT_TRUE(owner.numbering->isSettled());
    // Every second member from the middle on, each read before it goes.
    const int changes = 150;
    for (int k = 0; k < changes; ++k) {
        const int at = 100 + k;
        const int before = owner.renumberings;
        ASSERT_EQ(owner.list.at(at)->index.read(), at);
        ASSERT_EQ(owner.renumberings, before) << k;
        owner.take(at);
    }
    EXPECT_LE(owner.renumberings, changes / ListNumbering::LeastKeptShifts + 1);
    expectNumbered(owner);
}

// A member the list does not hold where its changes put it (one written
// from outside) is not vouched for: the stretch is renumbered and the index
// read as stored, as without kept changes. Outside the stretch it reads as
// written; inside, it is renumbered to its place.
TEST(ListNumbering, AMemberNotWhereTheChangesPutItIsReadAsStored)
{
    struct Case
    {
        int place;
        int written;
        int reads;
    };
    for (const Case& c : {Case{10, 20, 20}, Case{80, 30, 79}, Case{80, 85, 79}}) {
        SCOPED_TRACE(c.place);
        Owner owner(true);
        std::vector<std::unique_ptr<Member>> pool;
        putMembers(owner, pool, 100);
        Member* member = owner.list.at(c.place);
        member->index.write(c.written);
        // The members behind place 50 are left a place off.
        owner.take(50);
        const int before = owner.renumberings;
        EXPECT_EQ(member->index.read(), c.reads);
        EXPECT_EQ(owner.renumberings, before + 1);
        for (int k = 0; k < owner.list.size(); ++k) {
            if (owner.list.at(k) != member) {
                ASSERT_EQ(owner.list.at(k)->index.read(), k);
            }
        }
    }
}

// Members taken out from the last of a run towards the front, each looked
// up just before it goes (as a graph's caches go when a selection is
// deleted from its end, with other members behind the run): the members in front
// stay where their indices say, so the run renumbers the list a few times
// (and once per full record of changes kept), not once for each member. Each step a table's walk of one to a few
// places; the indices read are the model's throughout.
TEST(ListNumbering, TakingARunFromItsEndRenumbersAFewTimes)
{
    struct Case
    {
        bool keep;
        int step;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 1}, Case{false, 2}, Case{true, 3}, Case{false, 8}}) {
        SCOPED_TRACE(testing::Message() << "keep " << c.keep << " step " << c.step);
        Owner owner(c.keep);
        std::vector<std::unique_ptr<Member>> pool;
        // A run of 600 and 600 members behind it.
        putMembers(owner, pool, 1200);
        ASSERT_TRUE(owner.numbering->isSettled());
        std::vector<Member*> run;
        for (int at = 600 - 1; at >= 0; at -= c.step)
            run.push_back(owner.list.at(at));
        // Read as a graph's caches are: the place the stored index names
        // when the member stands there, else the index renumbered.
        for (Member* member : run) {
            const int at = owner.list.indexOf(member);
            const int stored = member->index.stored();
            const bool there = stored >= 0 && stored < owner.list.size() && owner.list.at(stored) == member;
            ASSERT_EQ(there ? stored : member->index.read(), at);
            owner.take(at);
        }
        // A list that keeps its changes renumbers once they pile up.
        EXPECT_LE(owner.renumberings, 3 + (c.keep ? int(run.size()) / ListNumbering::LeastKeptShifts : 0));
        expectNumbered(owner);
        if (HasFatalFailure())
            return;
    }
}

// Thousands of members taken out one by one, each beside the last one
// taken and read just before it goes (an undo of a duplicated selection,
// each copy beside its original), and the same list with every member read
// after each change: the members renumbered stay a small multiple of the
// list, not of its square, and every index read is the model's.
TEST(ListNumbering, ALongRunOfChangesRenumbersAFewTimesTheList)
{
    struct Case
    {
        int size;
        int takes;
        bool readAll;
    };
    for (const Case& c : {Case{8000, 4000, false}, Case{20000, 10000, false}, Case{2000, 400, true}}) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " read all " << c.readAll);
        Owner owner(true);
        std::vector<std::unique_ptr<Member>> pool;
        putMembers(owner, pool, c.size);
        ASSERT_TRUE(owner.numbering->isSettled());
        for (int k = 0; k < c.takes; ++k) {
            const int at = 1 + k;
            ASSERT_EQ(owner.list.at(at)->index.read(), at);
            owner.take(at);
            if (c.readAll) {
                for (int i = 0; i < owner.list.size(); ++i)
                    ASSERT_EQ(owner.list.at(i)->index.read(), i) << k;
            }
        }
        // With a record of changes of a fixed length, the members renumbered
        // grow with the square of the list (20 and 50 times the list here).
        EXPECT_LE(owner.renumbered, qint64(c.readAll ? c.takes / 4 : 12) * c.size);
        expectNumbered(owner);
        if (HasFatalFailure())
            return;
    }
}

} // namespace list_numbering_test
} // namespace krel
