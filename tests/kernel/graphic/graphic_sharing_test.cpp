// A copied graphic shares its point and span lists, and each of its paths
// its list of entries, with the original until one of them is written:
// reading never copies, writing one side leaves the other exactly as it
// was, and the edits give what they give on a graphic that never shared
// anything.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/segment.h"

#include "graphic_equality.h"

#include <QByteArray>
#include <QDataStream>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace graphic_sharing_test {

using namespace krel;
using krel::test::expectSameGraphic;

// Two segments over points of their own: an open run of curves on points
// 0-3 and a closed square of lines on points 4-7. Built the same every
// time, id included.
Graphic twoOutlines()
{
    Graphic g(GraphicId(QUuid("{6f1c8a52-3d0e-4b5a-9c1e-2a7b6d4e8f10}")));
    for (int i = 0; i < 4; ++i)
        g.addPoint(point_d(10.0 * i, (i % 2) * 8.0));
    g.addPoint(point_d(100, 100));
    g.addPoint(point_d(140, 100));
    g.addPoint(point_d(140, 140));
    g.addPoint(point_d(100, 140));
    std::vector<Span> open;
    for (std::uint32_t i = 0; i < 3; ++i)
        open.push_back(Span(i, i, i + 1, g.points[i], vector_d(3, 6), vector_d(-3, 6), g.points[i + 1]));
    g.createSegment(open);
    std::vector<Span> square;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t a = 4 + i;
        const std::uint32_t b = 4 + (i + 1) % 4;
        square.push_back(Span(i, a, b, g.points[a], g.points[b]));
    }
    g.createSegment(square);
    g.recalculate();
    return g;
}

QByteArray record(const Graphic& g)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << g;
    return bytes;
}

// Whether `a` and `b` hold the same blocks of points and spans.
bool sharesEverything(const Graphic& a, const Graphic& b)
{
    if (!a.points.sharesWith(b.points) || a.segments.size() != b.segments.size())
        return false;
    for (std::size_t i = 0; i < a.segments.size(); ++i)
        if (!a.segments[i].spans.sharesWith(b.segments[i].spans))
            return false;
    return true;
}

TEST(GraphicSharing, ACopySharesUntilWrittenAndReadingNeverCopies)
{
    const Graphic original = twoOutlines();
    Graphic copy = original;
    EXPECT_TRUE(sharesEverything(original, copy));

    // Reads through the copy, itself not const, where only reading is meant.
    const Graphic& view = copy;
    double sum = 0.0;
    for (const point_d& p : view.points)
        sum += p.x + p.y;
    for (const Segment& s : view.segments)
        for (const Span& sp : s.spans)
            sum += sp.length;
    sum += view.spanAtIndex(5).length + double(view.spans().size()) + double(view.spansWithPoint(2).size());
    EXPECT_GT(sum, 0.0);
    EXPECT_EQ(record(copy), record(original));
    EXPECT_TRUE(copy.hasClosedPaths());
    EXPECT_TRUE(sharesEverything(original, copy));

    // Measuring again what did not change keeps everything shared.
    copy.recalculate();
    copy.rebuildBounds(true);
    EXPECT_TRUE(sharesEverything(original, copy));
    expectSameGraphic(original, copy);
}

TEST(GraphicSharing, MovingOnePointCopiesOnlyWhatItChanges)
{
    const Graphic original = twoOutlines();
    const QByteArray before = record(original);
    Graphic copy = original;
    copy.points[1] = point_d(12.0, -20.0);
    copy.recalculate();

    EXPECT_FALSE(copy.points.sharesWith(original.points));
    EXPECT_FALSE(copy.segments[0].spans.sharesWith(original.segments[0].spans)) << "the curves met the point";
    EXPECT_TRUE(copy.segments[1].spans.sharesWith(original.segments[1].spans)) << "the square did not";
    EXPECT_EQ(record(original), before);

    Graphic alone = twoOutlines();
    alone.points[1] = point_d(12.0, -20.0);
    alone.recalculate();
    expectSameGraphic(copy, alone);
}

struct Edit {
    const char* name;
    std::function<void(Graphic&)> apply;
};

std::string editName(const testing::TestParamInfo<std::tuple<Edit, bool>>& info)
{
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_OnTheCopy" : "_OnTheOriginal");
}

const Edit kEdits[] = {
    {"MovePoint", [](Graphic& g) { g.points[6] = point_d(150, 150); g.recalculate(); }},
    {"Transform", [](Graphic& g) { g.transform(trans_affine::rotation(0.3)); g.recalculate(); }},
    {"AddPoint", [](Graphic& g) { g.addPoint(point_d(-5, -5)); g.recalculate(); }},
    {"RemovePoint", [](Graphic& g) { g.removePoint(2); g.recalculate(); }},
    {"EditControl", [](Graphic& g) { g.spanAtIndex(1).setControlOut(vector_d(9, -9)); g.recalculate(); }},
    {"CutSpans", [](Graphic& g) { g.insertPointsInSpans({{5, 0.5}, {1, 0.25}}); g.recalculate(); }},
    {"ReverseSegment", [](Graphic& g) { g.segments[0].reverse(); g.recalculate(); }},
    {"RemoveSegment", [](Graphic& g) { g.removeSegment(0); g.recalculate(); }},
    {"Merge", [](Graphic& g) { g.mergeGraphic(twoOutlines(), trans_affine::translation(7, 3)); }},
    {"AssignPoints", [](Graphic& g) { g.points = std::vector<point_d>(8, point_d(1, 2)); g.recalculate(); }},
    {"EraseAtSharedPosition", [](Graphic& g) {
         // A position taken from the still shared list before writing.
         const auto at = std::as_const(g.points).cbegin() + 3;
         g.points.erase(at);
     }},
    {"InsertAtSharedPosition", [](Graphic& g) {
         const auto at = std::as_const(g.segments[1].spans).cbegin() + 2;
         g.segments[1].spans.insert(at, Span());
     }},
    {"Clear", [](Graphic& g) { g.clear(); }},
    {"CopyFrom", [](Graphic& g) { g.copyFrom(Graphic(GraphicId(QUuid("{0c4f5d1e-8a2b-4e7c-b1d3-5f6a7e8c9d02}")))); }},
};

class GraphicSharingEdit : public testing::TestWithParam<std::tuple<Edit, bool>> {};

TEST_P(GraphicSharingEdit, LeavesTheOtherSideAsItWasAndMatchesTheUnsharedEdit)
{
    const Edit& edit = std::get<0>(GetParam());
    const bool onCopy = std::get<1>(GetParam());
    const QByteArray pristine = record(twoOutlines());

    Graphic original = twoOutlines();
    Graphic copy = original;
    Graphic& edited = onCopy ? copy : original;
    const Graphic& other = onCopy ? original : copy;
    edit.apply(edited);

    EXPECT_EQ(record(other), pristine);
    Graphic alone = twoOutlines();
    edit.apply(alone);
    expectSameGraphic(edited, alone, false);
    EXPECT_EQ(record(edited), record(alone));
}

INSTANTIATE_TEST_SUITE_P(Edits, GraphicSharingEdit, testing::Combine(testing::ValuesIn(kEdits), testing::Bool()),
                         editName);

// Outlines of lines and curves, some controls not numbers, some positions
// negative zeros, a few spans naming points past the list.
Graphic seededOutlines(std::mt19937& rng)
{
    Graphic g;
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    const int outlines = 2 + int(rng() % 6);
    for (int o = 0; o < outlines; ++o) {
        const auto base = std::uint32_t(g.points.size());
        const std::uint32_t n = 2 + std::uint32_t(rng() % 7);
        for (std::uint32_t i = 0; i < n; ++i)
            g.addPoint(rng() % 9 == 0 ? point_d(-0.0, 0.0) : point_d(coordinate(rng), coordinate(rng)));
        std::vector<Span> spans;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t a = base + i;
            std::uint32_t b = base + (i + 1) % n;
            if (rng() % 15 == 0)
                b = 100000u;
            const point_d pb = b < g.points.size() ? g.points[b] : point_d(1.0, 2.0);
            if (rng() % 2) {
                vector_d out(coordinate(rng) / 5.0, coordinate(rng) / 5.0);
                if (rng() % 8 == 0)
                    out = vector_d(std::nan(""), 1.0);
                spans.push_back(Span(i, a, b, g.points[a], out, vector_d(coordinate(rng) / 5.0, 2.0), pb));
            } else {
                spans.push_back(Span(i, a, b, g.points[a], pb));
            }
        }
        g.createSegment(std::move(spans));
    }
    g.recalculate();
    return g;
}

// The copy with lists of its own: measured as if nothing was ever shared.
Graphic unshared(const Graphic& g)
{
    Graphic copy = g;
    copy.points.edit();
    for (Segment& s : copy.segments)
        s.spans.edit();
    return copy;
}

// Edits a link of a chain makes between measuring: points moved (onto a
// negative zero too), a span's stored values written without measuring,
// a span's number or a segment's start changed, a segment removed (the
// later ones start elsewhere), or nothing at all.
void seededEdit(std::mt19937& rng, Graphic& g)
{
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    const int kind = int(rng() % 8);
    if (g.segments.empty() || g.points.empty())
        return;
    Segment& s = g.segments[rng() % g.segments.size()];
    if (kind == 0) {
        g.points[rng() % g.points.size()] = point_d(coordinate(rng), coordinate(rng));
    } else if (kind == 1) {
        const std::size_t at = rng() % g.points.size();
        g.points[at] = point_d(g.points[at].x == 0.0 ? -0.0 : 0.0, std::as_const(g.points)[at].y);
    } else if (kind == 2 && !s.spans.empty()) {
        s.spans[rng() % s.spans.size()].setControlOut(vector_d(coordinate(rng), 0.5));
    } else if (kind == 3 && !s.spans.empty()) {
        s.spans[rng() % s.spans.size()].startPosition = point_d(coordinate(rng), 7.0);
    } else if (kind == 4 && !s.spans.empty()) {
        s.spans[rng() % s.spans.size()].globalIndex += 3;
    } else if (kind == 5) {
        s.setStartIndex(s.startIndex() + 1);
    } else if (kind == 6 && g.segments.size() > 1) {
        g.removeSegment(std::uint32_t(rng() % g.segments.size()));
    }
}

// Measuring a chain of copies, each edited a little, takes spans found
// unchanged before as they are; every link comes out bit for bit as
// measuring everything afresh leaves it.
TEST(GraphicSharing, SettledSpansMeasureAsMeasuringAfresh)
{
    std::mt19937 rng(1216);
    int takenAsTheyAre = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<Graphic> chain;
        chain.push_back(seededOutlines(rng));
        for (int link = 0; link < 12; ++link) {
            Graphic next = chain.back();
            seededEdit(rng, next);
            if (rng() % 3 == 0)
                seededEdit(rng, next);
            Graphic fresh = unshared(next);
            for (const Segment& seg : next.segments)
                takenAsTheyAre += seg.spans.settled() && seg.spans.isShared() ? 1 : 0;
            next.recalculate();
            fresh.recalculate();
            SCOPED_TRACE(round * 100 + link);
            ASSERT_EQ(record(next), record(fresh));
            for (std::size_t i = 0; i < next.segments.size(); ++i) {
                EXPECT_EQ(next.segments[i].length, fresh.segments[i].length);
                krel::test::expectSameBounds(next.segments[i].bounds, fresh.segments[i].bounds, "segment");
            }
            // An earlier link measured again is as it was.
            const std::size_t back = rng() % chain.size();
            const QByteArray before = record(chain[back]);
            chain[back].recalculate();
            ASSERT_EQ(record(chain[back]), before);
            chain.push_back(std::move(next));
        }
    }
    // The chains met settled spans they took as they were.
    EXPECT_GT(takenAsTheyAre, 100);
}

// Writing a settled list takes the mark away; copying it first leaves the
// mark on the other side.
TEST(GraphicSharing, WritingASettledListTakesItsMarkAway)
{
    Graphic original = twoOutlines();
    Graphic copy = original;
    copy.recalculate();
    ASSERT_TRUE(copy.segments[1].spans.settled());
    Graphic other = copy;
    other.segments[1].spans[0].setControlOut(vector_d(1, 1));
    EXPECT_FALSE(other.segments[1].spans.settled());
    EXPECT_TRUE(copy.segments[1].spans.settled());
    // A list of its own loses the mark on writing too.
    Graphic last = copy;
    copy = Graphic();
    original = Graphic();
    ASSERT_FALSE(last.segments[1].spans.isShared());
    ASSERT_TRUE(last.segments[1].spans.settled());
    last.segments[1].spans[2].startPosition = point_d(3, 3);
    EXPECT_FALSE(last.segments[1].spans.settled());
}

TEST(GraphicSharing, CopiesOfCopiesShareOneBlockAndLetItGoInAnyOrder)
{
    auto first = std::make_unique<Graphic>(twoOutlines());
    auto second = std::make_unique<Graphic>(*first);
    auto third = std::make_unique<Graphic>(*second);
    EXPECT_TRUE(sharesEverything(*first, *third));
    first.reset();
    third->points[0] = point_d(-1, -1);
    EXPECT_FALSE(third->points.sharesWith(second->points));
    EXPECT_EQ(second->points[0], point_d(0, 0));
    // The last holder writes in place.
    const point_d* before = std::as_const(second->points).data();
    second->points[0] = point_d(-2, -2);
    EXPECT_EQ(std::as_const(second->points).data(), before);
}

// The two outlines with a child of the same, moved: paths at two levels.
Graphic outlinesWithChild()
{
    Graphic g = twoOutlines();
    Graphic child = twoOutlines();
    child.id = GraphicId(QUuid("{3b2a1c0d-9e8f-4a7b-8c6d-5e4f3a2b1c0d}"));
    g.addChild(child, trans_affine::translation(200, 0));
    return g;
}

bool sharePathEntries(const std::vector<Path>& a, const std::vector<Path>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].segments.empty() && !a[i].segments.sharesWith(b[i].segments))
            return false;
    return true;
}

// Whether every path's entries (traced paths, fill paths, the exterior, and
// the same of every child) are one block on both sides.
bool sharesPathEntries(const Graphic& a, const Graphic& b)
{
    if (!sharePathEntries(a.paths, b.paths) || !sharePathEntries(a.compoundPaths, b.compoundPaths)
        || (!a.exterior.segments.empty() && !a.exterior.segments.sharesWith(b.exterior.segments))
        || a.children.size() != b.children.size())
        return false;
    auto other = b.children.cbegin();
    for (const Graphic& c : a.children)
        if (!sharesPathEntries(c, *other++))
            return false;
    return true;
}

TEST(GraphicSharing, CopiesSharePathEntriesAndReadingThemNeverCopies)
{
    const Graphic original = outlinesWithChild();
    ASSERT_GE(original.paths.size(), 2u);
    ASSERT_FALSE(original.compoundPaths.empty());
    ASSERT_FALSE(original.children.front().paths.empty());

    Graphic copy = original;
    EXPECT_TRUE(sharesPathEntries(original, copy));
    Graphic assigned;
    assigned = copy;
    Graphic reused = twoOutlines();
    reused.copyFrom(original);
    Graphic parent;
    parent.addChild(original, trans_affine::translation(5, 5));
    EXPECT_TRUE(sharesPathEntries(original, assigned));
    EXPECT_TRUE(sharesPathEntries(original, reused));
    EXPECT_TRUE(sharesPathEntries(original, parent.children.front()));

    // Reads through the copy where only reading is meant.
    const Graphic& view = copy;
    std::uint32_t sum = 0;
    for (const Path& p : view.paths)
        for (const PathSegment& e : p.segments)
            sum += e.segment + (e.reversed ? 1u : 0u);
    for (const Path& p : view.children.front().compoundPaths)
        sum += std::uint32_t(p.segments.size()) + p.segments.front().segment;
    EXPECT_GT(sum, 0u);
    EXPECT_TRUE(copy.hasClosedPaths());
    EXPECT_EQ(record(copy), record(original));
    EXPECT_TRUE(sharesPathEntries(original, copy));

    // The copy's paths still reach its own segments, whatever becomes of the
    // graphic it was copied from.
    auto source = std::make_unique<Graphic>(outlinesWithChild());
    const Graphic kept = *source;
    source.reset();
    for (const Path& p : kept.paths)
        EXPECT_EQ(p.graphic, &kept);
    for (const Path& p : kept.children.front().compoundPaths)
        EXPECT_EQ(p.graphic, &kept.children.front());
    EXPECT_EQ(record(kept), record(original));
}

struct EntryEdit {
    const char* name;
    std::function<void(Graphic&)> apply;
};

std::string entryEditName(const testing::TestParamInfo<std::tuple<EntryEdit, bool>>& info)
{
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_OnTheCopy" : "_OnTheOriginal");
}

const EntryEdit kEntryEdits[] = {
    {"ReversePath", [](Graphic& g) { g.paths[0].reverse(); }},
    {"AddEntry", [](Graphic& g) { g.compoundPaths[0].addIndex(1, true); }},
    {"RemoveEntries", [](Graphic& g) { g.paths[1].removeIndex(1); }},
    {"DecrementSegment", [](Graphic& g) { g.paths[1].decrementSegment(1); }},
    {"FlipThroughIndex", [](Graphic& g) { g.paths[1].segments[0].reversed = !g.paths[1].segments[0].reversed; }},
    {"WriteThroughIterator", [](Graphic& g) {
         for (PathSegment& e : g.compoundPaths.back().segments)
             e.newContour = !e.newContour;
     }},
    {"EraseAtSharedPosition", [](Graphic& g) {
         Path& p = g.paths[0];
         p.segments.erase(std::as_const(p.segments).cbegin());
     }},
    {"AssignEntries", [](Graphic& g) { g.paths[0].segments = std::vector<PathSegment> {PathSegment(1, false, true)}; }},
    {"Exterior", [](Graphic& g) { g.exterior.addIndex(0, false, true); }},
    {"ChildPath", [](Graphic& g) { g.children.front().paths[1].reverse(); }},
    {"ChildFillPath", [](Graphic& g) { g.children.front().compoundPaths[0].segments.clear(); }},
    {"Retrace", [](Graphic& g) { g.segments[1].reverse(); g.recalculate(); }},
};

class GraphicSharingEntryEdit : public testing::TestWithParam<std::tuple<EntryEdit, bool>> {};

TEST_P(GraphicSharingEntryEdit, LeavesTheOtherSideAsItWasAndMatchesTheUnsharedEdit)
{
    const EntryEdit& edit = std::get<0>(GetParam());
    const bool onCopy = std::get<1>(GetParam());
    const QByteArray pristine = record(outlinesWithChild());

    Graphic original = outlinesWithChild();
    Graphic copy = original;
    Graphic& edited = onCopy ? copy : original;
    const Graphic& other = onCopy ? original : copy;
    edit.apply(edited);

    EXPECT_EQ(record(other), pristine);
    Graphic alone = outlinesWithChild();
    edit.apply(alone);
    EXPECT_EQ(record(edited), record(alone));
    EXPECT_NE(record(edited), pristine) << "the edit changed nothing";
}

INSTANTIATE_TEST_SUITE_P(Edits, GraphicSharingEntryEdit,
                         testing::Combine(testing::ValuesIn(kEntryEdits), testing::Bool()), entryEditName);

// Merging and assembling copy the other graphic's paths and renumber their
// entries: the graphic they came from keeps its own.
TEST(GraphicSharing, MergingAndAssemblingLeaveThePiecesAsTheyWere)
{
    const Graphic piece = outlinesWithChild();
    const QByteArray pristine = record(piece);
    Graphic into = twoOutlines();
    into.mergeGraphic(piece, trans_affine::translation(3, 0));
    Graphic fresh;
    fresh.mergeGraphic(piece, trans_affine());
    Graphic unsharedInto = twoOutlines();
    unsharedInto.mergeGraphic(unshared(piece), trans_affine::translation(3, 0));
    EXPECT_EQ(record(piece), pristine);
    EXPECT_EQ(record(into), record(unsharedInto));

    const Graphic outlines = twoOutlines();
    const QByteArray outlinesRecord = record(outlines);
    Graphic assembled;
    assembled.assemble({{&outlines, 0.0, 0.0, false}, {&outlines, 500.0, 0.0, false}});
    EXPECT_EQ(record(outlines), outlinesRecord);
    ASSERT_EQ(assembled.paths.size(), 2 * outlines.paths.size());
    const std::size_t half = outlines.paths.size();
    for (std::size_t i = 0; i < half; ++i) {
        const auto& first = assembled.paths[i].segments;
        const auto& second = assembled.paths[half + i].segments;
        ASSERT_EQ(first.size(), second.size());
        for (std::size_t k = 0; k < first.size(); ++k)
            EXPECT_EQ(second[k].segment, first[k].segment + std::uint32_t(outlines.segments.size()));
    }
}

// Two threads read a graphic (and copy it) while a third copies it, writes
// its copy and measures it again, over and over: the readers always see the
// original, the writer always gets the edited result.
TEST(GraphicSharingThreads, ReadersSeeTheOriginalWhileAWriterEditsItsCopy)
{
    const Graphic source = twoOutlines();
    const QByteArray expected = record(source);
    Graphic edited = twoOutlines();
    edited.transform(trans_affine::translation(3, 4));
    edited.points[0] = point_d(-7, 7);
    edited.recalculate();
    const QByteArray expectedEdit = record(edited);
    // Path entries written without tracing again.
    Graphic reversed = twoOutlines();
    reversed.paths[0].reverse();
    reversed.compoundPaths[0].addIndex(0, true);
    const QByteArray expectedReversed = record(reversed);

    constexpr int kRounds = 200;
    std::atomic<int> ready {0};
    std::atomic<int> readerFaults {0};
    std::atomic<int> writerFaults {0};
    const auto waitForAll = [&ready] {
        ready.fetch_add(1);
        while (ready.load() < 3)
            std::this_thread::yield();
    };
    const auto reader = [&] {
        waitForAll();
        for (int round = 0; round < kRounds; ++round) {
            const Graphic copy = source;
            if (record(source) != expected || record(copy) != expected)
                readerFaults.fetch_add(1);
        }
    };
    const auto writer = [&] {
        waitForAll();
        for (int round = 0; round < kRounds; ++round) {
            Graphic copy = source;
            copy.transform(trans_affine::translation(3, 4));
            copy.points[0] = point_d(-7, 7);
            copy.recalculate();
            if (record(copy) != expectedEdit)
                writerFaults.fetch_add(1);
            Graphic paths = source;
            paths.paths[0].reverse();
            paths.compoundPaths[0].addIndex(0, true);
            if (record(paths) != expectedReversed)
                writerFaults.fetch_add(1);
        }
    };
    std::thread a(reader);
    std::thread b(reader);
    std::thread c(writer);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(readerFaults.load(), 0);
    EXPECT_EQ(writerFaults.load(), 0);
    EXPECT_EQ(record(source), expected);
}

} // namespace graphic_sharing_test
