/*
 * Checks how a spline of keys is evaluated, edited, drawn and streamed. The small tests compare
 * with values worked out by hand, many of them on the curve that twoCurveKeys builds, where
 * tangent lengths come from the distance between keys. The random test instead drives two splines
 * through the same edits, one updating tangents as it inserts and one recalculating all of them,
 * and compares the keys after each step and the lookups after every tenth. Those comparisons go by
 * bits, since NaN and signed zeros occur among the keys and the spline's own equality cannot judge
 * them.
 */
#include "kernel/geometry/spline.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace spline_test {

using krel::point_d;
using krel::Spline;
using krel::SplinePoint;

// The key starts without tangents of its own worth keeping: with autoTangents set, recalculate
// works them out from the neighbouring keys.
SplinePoint autoKey(double x, double y)
{
    SplinePoint k(x, y, SplinePoint::Curve);
    k.autoTangents = true;
    return k;
}

// recalculate comes after both insertions because a tangent's length depends on the gap to the
// next key: 0.33 of 10 gives 3.3 on each side. The curve's control points are then (0,0), (3.3,0),
// (6.7,10) and (10,10).
Spline twoCurveKeys()
{
    Spline s;
    s.insert(autoKey(0, 0));
    s.insert(autoKey(10, 10));
    s.recalculate();
    return s;
}

TEST(Spline, AutoTangentsAndRootSolvingValue)
{
    const Spline s = twoCurveKeys();
    ASSERT_EQ(s.count(), 2u);
    EXPECT_NEAR(s.points()[0].out.x, 3.3, 1e-12);
    EXPECT_EQ(s.points()[0].out.y, 0.0);
    EXPECT_NEAR(s.points()[1].in.x, -3.3, 1e-12);
    EXPECT_EQ(s.points()[1].in.y, 0.0);
    EXPECT_NEAR(s.value(5, false), 5.0, 1e-9);
    // With those control points x = 9.9t + 0.3t² - 0.2t³ and y = 30t² - 20t³. For x = 1, t is
    // about 0.1007 and y about 0.2839; the curve is symmetric about (5,5), so x = 9 gives 10 -
    // 0.2839 = 9.7161.
    EXPECT_NEAR(s.value(1, false), 0.2839, 1e-4);
    EXPECT_NEAR(s.value(9, false), 9.7161, 1e-4);
}

// The second argument of value picks the method, clipping when true. The two approach the curve's
// parameter differently, so they are held to a tolerance and not to equal bits.
TEST(Spline, ClippingValueAgreesWithRootSolving)
{
    const Spline s = twoCurveKeys();
    for (double x : {1.0, 2.5, 5.0, 7.0, 9.0})
        EXPECT_NEAR(s.value(x, true), s.value(x, false), 1e-4) << x;
}

TEST(Spline, ValuesOutsideAndAtKeys)
{
    const Spline s = twoCurveKeys();
    // Beyond the ends the nearest end key's value holds, without extrapolation, and a spline
    // without keys gives 0.
    EXPECT_EQ(s.value(-5, false), 0.0);
    EXPECT_EQ(s.value(50, false), 10.0);
    EXPECT_EQ(s.value(10 - 1e-12, false), 10.0);
    EXPECT_EQ(Spline().value(3, false), 0.0);
}

TEST(Spline, StepHoldsUntilNextKey)
{
    Spline s;
    s.insert(SplinePoint(0, 2, SplinePoint::Step));
    s.insert(SplinePoint(10, 8, SplinePoint::Step));
    EXPECT_EQ(s.value(0, false), 2.0);
    EXPECT_EQ(s.value(5, false), 2.0);
    // The left key's type rules the section, and the section excludes its right end: 9.999 still
    // gives 2, while 10 already belongs to the next key.
    EXPECT_EQ(s.value(9.999, false), 2.0);
    EXPECT_EQ(s.value(10, false), 8.0);
}

TEST(Spline, LinearInterpolatesAndDegenerateSectionHoldsLeftValue)
{
    Spline s;
    s.insert(SplinePoint(0, 0, SplinePoint::Linear));
    s.insert(SplinePoint(4, 8, SplinePoint::Linear));
    EXPECT_NEAR(s.value(1, false), 2.0, 1e-12);

    // Keys so close that the interpolation cannot be formed.
    Spline tight({SplinePoint(1e-300, 0, SplinePoint::Linear), SplinePoint(3e-300, 5, SplinePoint::Linear)});
    // 2e-300 lies half-way between the keys, where plain interpolation would give 2.5; the left
    // key's 0 is expected instead.
    EXPECT_EQ(tight.value(2e-300, false), 0.0);
}

TEST(Spline, InsertAtExistingXMovesOnlyPosition)
{
    Spline s;
    SplinePoint locked(5, 1);
    locked.yLocked = true;
    locked.out = point_d(1, 1);
    s.insert(SplinePoint(0, 0));
    s.insert(locked);
    // x = 5 is taken, so the existing key is repositioned and its index returned. Its yLocked
    // keeps y at 1 although 9 is offered, and its out tangent is not replaced by the new key's.
    EXPECT_EQ(s.insert(SplinePoint(5, 9)), 1u);
    ASSERT_EQ(s.count(), 2u);
    EXPECT_EQ(s.points()[1].y, 1.0);
    EXPECT_EQ(s.points()[1].out, point_d(1, 1));
    EXPECT_EQ(s.insert(SplinePoint(3, 3)), 1u);
    // By now the keys stand at 0, 3 and 5, so 7 goes to the end as index 3.
    EXPECT_EQ(s.insert(SplinePoint(7, 3)), 3u);
    EXPECT_EQ(s.count(), 4u);
}

TEST(Spline, InsertPointAtX)
{
    Spline empty;
    EXPECT_EQ(empty.insertPointAtX(2), 0u);
    EXPECT_EQ(empty.points()[0].outType, SplinePoint::Linear);
    EXPECT_TRUE(empty.points()[0].tangentsLinked);
    EXPECT_TRUE(empty.points()[0].autoTangents);

    Spline s = twoCurveKeys();
    EXPECT_EQ(s.insertPointAtX(0), 0u);
    // An x that already has a key adds nothing and returns 0, whichever key it is: the key at 10
    // has index 1. A return of 0 therefore doesn't tell this case from a new first key, as at -4
    // below.
    EXPECT_EQ(s.insertPointAtX(10), 0u);
    EXPECT_EQ(s.count(), 2u);
    EXPECT_EQ(s.insertPointAtX(-4), 0u);
    EXPECT_EQ(s.points()[0].y, 0.0);
    // The keys are now at -4, 0 and 10, so 14 becomes index 3 and takes the last key's value, 10.
    EXPECT_EQ(s.insertPointAtX(14), 3u);
    EXPECT_EQ(s.points()[3].y, 10.0);
}

TEST(Spline, InsertPointAtXOnCurveKeepsShape)
{
    Spline s = twoCurveKeys();
    // Sampled before the insertion, because the new key changes the spline in place. Both loops
    // step by 0.5, which is exact in binary, so they visit the same 19 positions and the index
    // stays in step.
    std::vector<double> before;
    for (double x = 0.5; x < 10; x += 0.5)
        before.push_back(s.value(x, false));
    EXPECT_EQ(s.insertPointAtX(3), 1u);
    ASSERT_EQ(s.count(), 3u);
    // The new key holds tangents that reproduce the old curve; with autoTangents on, the next
    // recalculate would replace them.
    EXPECT_FALSE(s.points()[1].autoTangents);
    EXPECT_TRUE(s.points()[1].tangentsLinked);
    size_t i = 0;
    for (double x = 0.5; x < 10; x += 0.5)
        EXPECT_NEAR(s.value(x, false), before[i++], 2e-3) << x;
}

TEST(Spline, InsertPointAtXOnLinearSection)
{
    Spline s({SplinePoint(0, 0, SplinePoint::Linear), SplinePoint(10, 5, SplinePoint::Linear)});
    EXPECT_EQ(s.insertPointAtX(4), 1u);
    // The new key sits on the line: 4/10 of the way from 0 to 5 is 2.
    EXPECT_NEAR(s.points()[1].y, 2.0, 1e-12);
    EXPECT_EQ(s.points()[1].outType, SplinePoint::Linear);
}

TEST(Spline, RemovalAndLookups)
{
    Spline s({SplinePoint(0, 0), SplinePoint(1, 1), SplinePoint(2, 2)});
    // Neither index 0 nor one past the end removes a key; the first key is taken out by its x
    // further down.
    s.remove(0);
    s.remove(7);
    EXPECT_EQ(s.count(), 3u);
    EXPECT_TRUE(s.hasPointAtX(1));
    EXPECT_FALSE(s.hasPointAtX(1.5));
    unsigned index = 99;
    // Both lookups are strict: a key exactly at x is neither next nor previous, so nothing follows
    // 2 and nothing precedes 0.
    EXPECT_TRUE(s.nextPoint(0.5, &index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(s.nextPoint(2, &index));
    EXPECT_TRUE(s.previousPoint(1.5, &index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(s.previousPoint(0, &index));
    s.removePointAtX(0);
    EXPECT_EQ(s.count(), 2u);
    EXPECT_EQ(s.points()[0].x, 1.0);
    s.remove(1);
    EXPECT_EQ(s.count(), 1u);
}

TEST(Spline, SetPointPositionSwapsOnce)
{
    Spline s({SplinePoint(0, 0), SplinePoint(1, 1), SplinePoint(2, 2), SplinePoint(3, 3)});
    // A moved key changes places with one neighbour at most. Sent from 0 to 2.5 it lands at index
    // 1, giving 1, 2.5, 2, 3, although its sorted place is 2; callers that move a key far must
    // sort afterwards.
    EXPECT_EQ(s.setPointPosition(0, point_d(2.5, 0)), 1u);
    EXPECT_EQ(s.points()[1].x, 2.5);
    EXPECT_EQ(s.points()[2].x, 2.0); // out of order until sorted
    s.sort();
    EXPECT_EQ(s.points()[1].x, 2.0);
    EXPECT_EQ(s.setPointPosition(3, point_d(0.5, 0)), 2u);
    // An index without a key comes back unchanged.
    EXPECT_EQ(s.setPointPosition(40, point_d(0.5, 0)), 40u);
}

TEST(Spline, RecalculateOnDescendingKeysClampsTangents)
{
    // The keys stay in the order given, so the gap from the first to the second is -10. Tangents
    // of 0.33 times that would point the wrong way (out.x -3.3, in.x 3.3) and are held at 0.
    Spline s({autoKey(10, 0), autoKey(0, 1)});
    s.recalculate();
    EXPECT_EQ(s.points()[0].out.x, 0.0);
    EXPECT_EQ(s.points()[1].in.x, 0.0);
}

TEST(Spline, TangentSettersClampAndLink)
{
    SplinePoint k(5, 5);
    k.tangentsLinked = true;
    k.autoTangents = true;
    k.out = point_d(2, 0);
    // setIn and setOut take a position, not an offset: (6,5) is (1,0) from the key. An in tangent
    // may not point right nor an out tangent left, so its x is cut to 0 while y stays as given.
    // Setting a tangent by hand also ends autoTangents.
    k.setIn(point_d(6, 5), false);
    EXPECT_EQ(k.in, point_d(0, 0));
    EXPECT_FALSE(k.autoTangents);
    k.setInRelative(point_d(-1, 0));
    // Turning the in tangent down by 45 degrees turns the out tangent too.
    k.setIn(point_d(4, 4), true);
    // The in tangent turns from (-1,0) to (-1,-1), and the out tangent (2,0) turns by the same 45
    // degrees. It keeps its own length of 2, hence the square root of 2 on each axis.
    EXPECT_NEAR(k.out.x, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(k.out.y, std::sqrt(2.0), 1e-12);
    k.setOut(point_d(3, 5), false);
    EXPECT_EQ(k.out, point_d(0, 0));
    k.setInRelative(point_d(2, 2));
    EXPECT_EQ(k.in, point_d(0, 2));
    SplinePoint locked(1, 1);
    locked.xLocked = true;
    locked.setPosition(point_d(3, 4));
    EXPECT_EQ(locked.position(), point_d(1, 4));
}

TEST(Spline, PathAndVertexSource)
{
    Spline s({SplinePoint(0, 0, SplinePoint::Linear), SplinePoint(1, 1, SplinePoint::Curve),
              SplinePoint(2, 0, SplinePoint::Step), SplinePoint(3, 1, SplinePoint::Linear)});
    const QPainterPath path = s.path();
    // One move, one line, three elements for the curve and two lines for the step.
    EXPECT_EQ(path.elementCount(), 1 + 1 + 3 + 2);

    std::vector<unsigned> commands;
    // vertex hands out one vertex per call and advances, so the walk has to start from rewind. The
    // guard ends the loop even if the closing 0 doesn't come.
    s.rewind(0);
    double x = 0;
    double y = 0;
    for (int guard = 0; guard < 32; ++guard) {
        const unsigned cmd = s.vertex(&x, &y);
        commands.push_back(cmd);
        if (cmd == 0)
            break;
    }
    // The last key is reached by a curve whose end vertex says line_to,
    // because that key's own section is linear.
    const std::vector<unsigned> expected {1, 2, 4, 4, 4, 4, 4, 2, 0};
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(Spline().path().elementCount(), 0);
}

TEST(Spline, BoundsAndMemory)
{
    Spline s({SplinePoint(0, 3), SplinePoint(4, -1)});
    EXPECT_EQ(s.bounds(), krel::bounds_d(0, -1, 4, 3));
    EXPECT_FALSE(Spline().bounds().isValid());
    // Counts the keys held, two here, on top of the object itself.
    EXPECT_EQ(s.memoryUsage(), sizeof(Spline) + 2 * sizeof(SplinePoint));
}

TEST(Spline, StreamRoundTrip)
{
    Spline s = twoCurveKeys();
    s.points()[1].xLocked = true;
    s.points()[0].outType = SplinePoint::Step;
    const QByteArray bytes = krel::test::toBytes(s);
    // A version of 2 bytes and a count of 4, then 62 bytes for each key: 6 + 2 * 62 = 130.
    EXPECT_EQ(bytes.size(), 2 + 4 + 2 * (2 + 48 + 3 + 8 + 1));
    Spline read;
    EXPECT_EQ(krel::test::fromBytes(bytes, read), QDataStream::Ok);
    EXPECT_EQ(read, s);
}

TEST(Spline, StreamFailingPartWayLeavesNoKeys)
{
    const QByteArray bytes = krel::test::toBytes(twoCurveKeys());
    // The cuts fall before anything, inside the count, right after it, inside the first key and
    // one byte short of the end. The last one still leaves a complete first key, which must be
    // dropped too, as must the key the spline held before.
    for (int cut : {0, 3, 6, 30, int(bytes.size()) - 1}) {
        Spline read({SplinePoint(1, 1)});
        krel::test::fromBytes(bytes.left(cut), read);
        EXPECT_EQ(read.count(), 0u) << cut;
    }
    // A huge stored count with no keys behind it.
    QByteArray hostile;
    QDataStream out(&hostile, QIODevice::WriteOnly);
    out << qint16(1) << quint32(0xFFFFFFFFu);
    Spline read;
    EXPECT_NE(krel::test::fromBytes(hostile, read), QDataStream::Ok);
    EXPECT_EQ(read.count(), 0u);
}

TEST(Spline, EqualityTreatsNaNAsDifferent)
{
    Spline a({SplinePoint(0, NAN)});
    // NaN is unequal to itself, so a spline holding one differs even from itself. Comparisons that
    // may meet NaN go through sameBits.
    EXPECT_NE(a, a);
    EXPECT_EQ(twoCurveKeys(), twoCurveKeys());
}

// Every field's bits, so that -0.0 and 0.0 (and NaN payloads) count as
// different where operator== would not tell them apart.
bool sameBits(const SplinePoint& a, const SplinePoint& b)
{
    // Copied into arrays, so that memcmp sees six doubles side by side and no padding.
    const double da[] = {a.x, a.y, a.in.x, a.in.y, a.out.x, a.out.y};
    const double db[] = {b.x, b.y, b.in.x, b.in.y, b.out.x, b.out.y};
    return std::memcmp(da, db, sizeof da) == 0 && a.inType == b.inType && a.outType == b.outType
        && a.xLocked == b.xLocked && a.yLocked == b.yLocked && a.tangentsLinked == b.tangentsLinked
        && a.autoTangents == b.autoTangents;
}

::testing::AssertionResult sameKeys(const Spline& a, const Spline& b)
{
    if (a.count() != b.count())
        return ::testing::AssertionFailure() << a.count() << " keys against " << b.count();
    for (unsigned i = 0; i < a.count(); ++i)
        if (!sameBits(a.points()[i], b.points()[i]))
            return ::testing::AssertionFailure()
                << "key " << i << " at x " << a.points()[i].x << " differs: in " << a.points()[i].in.x << ","
                << a.points()[i].in.y << " out " << a.points()[i].out.x << "," << a.points()[i].out.y << " against in "
                << b.points()[i].in.x << "," << b.points()[i].in.y << " out " << b.points()[i].out.x << ","
                << b.points()[i].out.y;
    return ::testing::AssertionSuccess();
}

// Keys left in order are looked up by halves: the value, the next and
// the previous key at each key, half-way between keys, beyond both ends,
// at zero of either sign and at NaN equal, to the bit, those of a copy
// written through its list (so known in no order), which walks.
::testing::AssertionResult sameLookups(const Spline& spline)
{
    Spline walked = spline;
    // Called for its effect alone: access through the non-const list makes the copy give up what
    // it knows of its order. The spline under test is a const reference and keeps its own.
    walked.points();
    std::vector<double> probes = {-1e9, 1e9, 0.0, -0.0, std::nan("")};
    for (const SplinePoint& key : spline.points())
        for (double d : {0.0, -0.5, 0.5, 1e-13})
            probes.push_back(key.x + d);
    for (double x : probes) {
        const double a = spline.value(x, false);
        const double b = walked.value(x, false);
        if (std::memcmp(&a, &b, sizeof a) != 0)
            return ::testing::AssertionFailure() << "value at " << x << ": " << a << " against " << b;
        // Both indexes start at the same value, so a lookup that finds nothing and leaves them
        // alone compares equal, while one written on one side only shows up.
        unsigned ai = 7, bi = 7;
        const bool an = spline.nextPoint(x, &ai), bn = walked.nextPoint(x, &bi);
        if (an != bn || ai != bi)
            return ::testing::AssertionFailure() << "next key after " << x << ": " << ai << " against " << bi;
        ai = bi = 7;
        const bool ap = spline.previousPoint(x, &ai), bp = walked.previousPoint(x, &bi);
        if (ap != bp || ai != bi)
            return ::testing::AssertionFailure() << "key before " << x << ": " << ai << " against " << bi;
    }
    return ::testing::AssertionSuccess();
}

// Random keys inserted one by one, some on existing frames, some locked
// or with tangents of their own, mixed with the edits that leave keys out
// of order or tangents unset (a key put on the curve, a key moved, a
// tangent written through the list, a removal, keys read back): after each
// insertion the keys match, bit for bit, those of inserting and then
// recalculating every key.
TEST(Spline, InsertAndRecalculateMatchesRecalculatingEveryKey)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        // Gives 0 to n - 1 and needs n above 0, which is why the branches that pick a key first
        // check that there is one.
        auto pick = [&random](int n) { return int(random() % unsigned(n)); };
        Spline fast;
        Spline full;
        for (int step = 0; step < 300; ++step) {
            // About 80 steps in 100 insert a key; the rest share the other edits. While there are
            // no keys, 84 to 94 fall through to the recalculate branch.
            const int what = pick(100);
            if (what < 80) {
                // Frames on a coarse grid meet existing keys often; a few
                // land a hair's breadth off one, at an end, at zero of
                // either sign or nowhere at all.
                double x = double(pick(60)) - 20.0;
                const int odd = pick(40);
                if (odd == 0)
                    x += x * 1e-14;
                else if (odd == 1)
                    x = -0.0;
                else if (odd == 2)
                    x = std::nan("");
                else if (odd == 3)
                    x = 1000.0 + step;
                else if (odd == 4)
                    x = -1000.0 - step;
                else if (odd == 5)
                    x = 0.5 * x + 0.25;
                SplinePoint key(x, double(pick(1000)) * 0.1, SplinePoint::SplineType(pick(3)));
                key.autoTangents = pick(5) != 0;
                key.tangentsLinked = pick(2) != 0;
                key.xLocked = pick(8) == 0;
                key.yLocked = pick(8) == 0;
                if (key.inType == SplinePoint::Curve) {
                    // Tangents of length 20 that fit no particular gap: an automatic key must have
                    // them replaced, a manual one must keep them.
                    key.in = point_d(-20.0, 0.0);
                    key.out = point_d(20.0, 0.0);
                }
                // One call on this side against insert and a full recalculate on the other; the
                // index returned has to agree as well as the keys.
                const unsigned at = fast.insertAndRecalculate(key);
                const unsigned expected = full.insert(key);
                full.recalculate();
                ASSERT_EQ(at, expected) << "seed " << seed << " step " << step;
            } else if (what < 84) {
                const double x = double(pick(60)) - 20.0 + 0.5;
                fast.insertPointAtX(x);
                full.insertPointAtX(x);
            } else if (what < 88 && fast.count() > 0) {
                const unsigned index = unsigned(pick(int(fast.count())));
                const point_d p(double(pick(60)) - 20.0, 1.0);
                fast.setPointPosition(index, p);
                full.setPointPosition(index, p);
            } else if (what < 92 && fast.count() > 0) {
                const unsigned index = unsigned(pick(int(fast.count())));
                // Written through the list, so the spline isn't told which key changed; later
                // insertions must still give what a full recalculate gives.
                fast.points()[index].out = point_d(7.0, 3.0);
                full.points()[index].out = point_d(7.0, 3.0);
            } else if (what < 95 && fast.count() > 0) {
                const double x = fast.points()[unsigned(pick(int(fast.count())))].x;
                fast.removePointAtX(x);
                full.removePointAtX(x);
            } else if (what < 97) {
                fast.recalculate();
                full.recalculate();
            } else {
                // Only fast is replaced by its read-back copy. The keys stay equal to those of
                // full, but anything fast kept besides them now comes from reading.
                Spline read;
                ASSERT_EQ(krel::test::fromBytes(krel::test::toBytes(fast), read), QDataStream::Ok);
                fast = read;
            }
            ASSERT_TRUE(sameKeys(fast, full)) << "seed " << seed << " step " << step;
            if (step % 10 == 0) {
                ASSERT_TRUE(sameLookups(fast)) << "seed " << seed << " step " << step;
            }
        }
    }
}

// Keys added at rising frames, as recording does, and then between them:
// the new key's neighbours take new tangents and the rest keep theirs.
TEST(Spline, InsertAndRecalculateSetsNeighboursTangents)
{
    Spline s;
    for (int i = 0; i < 4; ++i)
        s.insertAndRecalculate(autoKey(10.0 * i, i));
    ASSERT_EQ(s.count(), 4u);
    EXPECT_EQ(s.points()[0].out.x, 0.33 * 10.0);
    EXPECT_EQ(s.points()[3].in.x, -0.33 * 10.0);
    // 14 falls between 10 and 20, so the gap of 10 splits into 4 and 6. Only the tangents facing
    // the new key shorten; those facing 0 and 30 keep 0.33 * 10.
    EXPECT_EQ(s.insertAndRecalculate(autoKey(14.0, 5.0)), 2u);
    EXPECT_EQ(s.points()[1].out.x, 0.33 * 4.0);
    EXPECT_EQ(s.points()[2].in.x, -0.33 * 4.0);
    EXPECT_EQ(s.points()[2].out.x, 0.33 * 6.0);
    EXPECT_EQ(s.points()[3].in.x, -0.33 * 6.0);
    EXPECT_EQ(s.points()[1].in.x, -0.33 * 10.0);
    EXPECT_EQ(s.points()[3].out.x, 0.33 * 10.0);
    // A key on an existing frame moves that key only.
    EXPECT_EQ(s.insertAndRecalculate(autoKey(14.0, 9.0)), 2u);
    EXPECT_EQ(s.count(), 5u);
    EXPECT_EQ(s.points()[2].y, 9.0);
}

TEST(Spline, BisectionHelper)
{
    // The helper takes control points as positions, not offsets: 6.7 is 10 - 3.3, as in
    // twoCurveKeys.
    const double y = krel::test_calc_bezier_y(point_d(0, 0), point_d(3.3, 0), point_d(6.7, 10), point_d(10, 10), 5);
    EXPECT_TRUE(std::isfinite(y));
}

} // namespace spline_test
