// The selection walks over a graphic hierarchy: which components each form
// visits, where each one ends, and which one reports a missing graphic.

#include "plugins/shapes/plugin/mask_component_iterator.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QMutex>
#include <QUuid>

#include <utility>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace selection_walk_test {

using Visit = std::pair<int, std::uint32_t>; // (graphic number, index)

// A root with ten points and two children of ten points each.
struct Hierarchy
{
    // Both children are added from one local graphic, so they hold equal points. Tests tell them
    // apart by the ids they report in the tree, and numberOf by address.
    Hierarchy() : root(GraphicId(QUuid::createUuid()))
    {
        for (int i = 0; i < 10; ++i)
            root.addPoint(point_d(i, 0));
        Graphic child;
        for (int i = 0; i < 10; ++i)
            child.addPoint(point_d(i, 1));
        root.addChild(child, trans_affine());
        root.addChild(child, trans_affine());
    }
    // Number 0 is the root and number n is the child at index n - 1, so at(2) asks for child index
    // 1.
    Graphic* at(int n)
    {
        if (n == 0)
            return &root;
        Graphic* child = nullptr;
        root.childAtIndex(unsigned(n - 1), &child);
        return child;
    }
    // Compares addresses, so a walk that handed out a copy of a graphic would be recorded as -1
    // and fail the comparison. The bound 3 is the root plus two children and must grow with the
    // hierarchy.
    int numberOf(const Graphic* g)
    {
        for (int n = 0; n < 3; ++n)
            if (at(n) == g)
                return n;
        return -1;
    }
    GraphicId idOf(int n) { return at(n)->graphicId(); }

    Graphic root;
};

// Assigns the blocks as given instead of going through the mask's setters, so a test can hold an
// empty list or a range beyond the last point exactly as written.
ComponentMask entry(const GraphicId& id, std::vector<ComponentMask::MaskBlock> blocks)
{
    ComponentMask m(id);
    m.blocks = std::move(blocks);
    return m;
}

struct Walks
{
    std::vector<Visit> perGraphic;
    std::vector<Visit> graphicIterator;
    std::vector<Visit> flatIterator;
};

// C is the kind the walks ask for and need not be the kind of the mask, which is how a span mask
// gets walked for points.
template <Component C>
Walks walkAll(Hierarchy& h, const GraphicMask& mask)
{
    Walks w;
    walkSelection<C>(mask, h.root, [&](Graphic& g, std::uint32_t i) { w.perGraphic.emplace_back(h.numberOf(&g), i); });
    // The graphic iterator needs two loops: componentValid ends the inner one at the end of a
    // graphic, and nextGraphic then moves to the next entry. The flat iterator below does both
    // steps in nextComponent.
    for (MaskComponentGraphicIterator<C> it(mask, h.root); it.graphicValid; it.nextGraphic())
        for (; it.componentValid; it.nextComponent())
            w.graphicIterator.emplace_back(h.numberOf(it.graphic), it.index);
    for (MaskComponentIterator<C> it(mask, h.root); it.valid; it.nextComponent())
        w.flatIterator.emplace_back(h.numberOf(it.graphic), it.index);
    return w;
}

// Both ends are included, as in a mask block: run(0, 3, 9) gives seven visits, 3 to 9.
std::vector<Visit> run(int graphic, std::uint32_t first, std::uint32_t last)
{
    std::vector<Visit> v;
    for (std::uint32_t i = first; i <= last; ++i)
        v.emplace_back(graphic, i);
    return v;
}

std::vector<Visit> join(std::vector<Visit> a, const std::vector<Visit>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SelectionWalk, ABlockPastTheEndStopsAtTheLastComponent)
{
    Hierarchy h;
    GraphicMask mask(PointComponent);
    mask.masks = {entry(h.idOf(0), {{3, 100}})};
    const Walks w = walkAll<PointComponent>(h, mask);
    EXPECT_EQ(w.perGraphic, run(0, 3, 9));
    EXPECT_EQ(w.graphicIterator, run(0, 3, 9));
    EXPECT_EQ(w.flatIterator, run(0, 3, 9));
}

TEST(SelectionWalk, AMissingGraphicEndsTheWalk)
{
    Hierarchy h;
    GraphicMask mask(PointComponent);
    // The entry for child 2 is valid and comes after the missing one, so any visit to it would
    // show that a walk had skipped the gap instead of ending there.
    mask.masks = {entry(h.idOf(0), {{1, 2}}), entry(GraphicId(QUuid::createUuid()), {{0, 3}}),
                  entry(h.idOf(2), {{0, 3}})};
    const Walks w = walkAll<PointComponent>(h, mask);
    EXPECT_EQ(w.perGraphic, run(0, 1, 2));
    EXPECT_EQ(w.graphicIterator, run(0, 1, 2));
    EXPECT_EQ(w.flatIterator, run(0, 1, 2));
}

TEST(SelectionWalk, ABlockStartingPastTheEndEndsOnlyThatGraphicExceptForTheFlatIterator)
{
    Hierarchy h;
    GraphicMask mask(PointComponent);
    // Child 1 has points 0 to 9, so block 12 to 14 starts past its end. Two forms go on to point 4
    // of child 2, while the flat iterator stops after points 0 and 1.
    mask.masks = {entry(h.idOf(1), {{0, 1}, {12, 14}}), entry(h.idOf(2), {{4, 4}})};
    const Walks w = walkAll<PointComponent>(h, mask);
    const std::vector<Visit> onToD = join(run(1, 0, 1), run(2, 4, 4));
    EXPECT_EQ(w.perGraphic, onToD);
    EXPECT_EQ(w.graphicIterator, onToD);
    EXPECT_EQ(w.flatIterator, run(1, 0, 1));
}

TEST(SelectionWalk, EmptyEntriesAreSkippedAndBlocksKeepTheirOrder)
{
    Hierarchy h;
    GraphicMask mask(PointComponent);
    // The entries are deliberately not in hierarchy order: the visits must follow the mask, root
    // first and then child 1, after the empty entry for child 2.
    mask.masks = {entry(h.idOf(2), {}), entry(h.idOf(0), {{0, 0}, {8, 9}}), entry(h.idOf(1), {{2, 2}})};
    const Walks w = walkAll<PointComponent>(h, mask);
    const std::vector<Visit> expected = join(join(run(0, 0, 0), run(0, 8, 9)), run(1, 2, 2));
    EXPECT_EQ(w.perGraphic, expected);
    EXPECT_EQ(w.graphicIterator, expected);
    EXPECT_EQ(w.flatIterator, expected);
}

TEST(SelectionWalk, AnotherKindVisitsNothingAndAnEmptyMaskNothing)
{
    Hierarchy h;
    GraphicMask spans(SpanComponent);
    spans.masks = {entry(h.idOf(0), {{0, 3}})};
    const Walks w = walkAll<PointComponent>(h, spans);
    EXPECT_TRUE(w.perGraphic.empty());
    EXPECT_TRUE(w.graphicIterator.empty());
    EXPECT_TRUE(w.flatIterator.empty());
    const Walks none = walkAll<PointComponent>(h, GraphicMask(PointComponent));
    EXPECT_TRUE(none.perGraphic.empty() && none.graphicIterator.empty() && none.flatIterator.empty());
}

TEST(SelectionWalk, AFilledMaskVisitsEveryComponentOfTheHierarchy)
{
    Hierarchy h;
    GraphicMask mask(PointComponent);
    // The flag is set without a single entry, so the 30 visits (three graphics of ten points) come
    // from the flag alone.
    mask.filled = true;
    const Walks w = walkAll<PointComponent>(h, mask);
    EXPECT_EQ(w.perGraphic.size(), 30u);
    EXPECT_EQ(w.graphicIterator, w.perGraphic);
    EXPECT_EQ(w.flatIterator, w.perGraphic);
}

TEST(SelectionWalk, ThePerGraphicWalkFinishesEachGraphicBeforeTheNext)
{
    Hierarchy h;
    GraphicMask mask(PointComponent);
    mask.masks = {entry(h.idOf(1), {{0, 1}}), entry(h.idOf(2), {{0, 0}})};
    std::vector<int> events;
    // The second callback runs after the last component of a graphic and records its number
    // negated. The mask leaves out the root, since its number 0 would look the same in both
    // callbacks.
    walkSelection<PointComponent>(
        mask, h.root, [&](Graphic& g, std::uint32_t) { events.push_back(h.numberOf(&g)); },
        [&](Graphic& g) { events.push_back(-h.numberOf(&g)); });
    EXPECT_EQ(events, (std::vector<int> {1, 1, -1, 2, -2}));
}

TEST(SelectionWalk, ComponentsAreWritable)
{
    Hierarchy h;
    GraphicMask mask(PointComponent);
    mask.masks = {entry(h.idOf(0), {{2, 3}})};
    for (MaskComponentIterator<PointComponent> it(mask, h.root); it.valid; it.nextComponent())
        it.component().y = 9.0;
    EXPECT_EQ(h.root.points[2].y, 9.0);
    EXPECT_EQ(h.root.points[3].y, 9.0);
    EXPECT_EQ(h.root.points[4].y, 0.0);
}

// These live outside the test because a Qt message handler is a plain function pointer, so the
// lambda installed below cannot capture anything.
QStringList s_lines;
QMutex s_mutex;

TEST(SelectionWalk, OnlyTheFlatIteratorReportsAMissingFirstGraphic)
{
    Hierarchy h;
    const QUuid missing = QUuid::createUuid();
    GraphicMask mask(PointComponent);
    mask.masks = {entry(GraphicId(missing), {{0, 3}})};
    QLoggingCategory::setFilterRules(QStringLiteral("krel.*.debug=true"));
    s_lines.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            QMutexLocker lock(&s_mutex);
            s_lines << text;
        });
    walkSelection<PointComponent>(mask, h.root, [](Graphic&, std::uint32_t) {});
    for (MaskComponentGraphicIterator<PointComponent> it(mask, h.root); it.graphicValid; it.nextGraphic()) {
    }
    // Taken before the flat iterator exists, so it holds just what the other two forms logged.
    const QStringList before = s_lines;
    // Constructing the iterator is enough to report the missing first graphic; it is never
    // advanced.
    MaskComponentIterator<PointComponent> flat(mask, h.root);
    // A later missing graphic ends the walk silently.
    GraphicMask later(PointComponent);
    later.masks = {entry(h.idOf(0), {{0, 0}}), entry(GraphicId(missing), {{0, 3}})};
    const int linesAfterFirst = s_lines.size();
    for (MaskComponentIterator<PointComponent> it(later, h.root); it.valid; it.nextComponent()) {
    }
    // The old handler goes back before the checks, because a failing ASSERT returns from the test
    // at once and would leave this one installed.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(flat.valid);
    EXPECT_TRUE(before.filter(QStringLiteral("Could not find graphic")).isEmpty());
    const QStringList reported = s_lines.filter(QStringLiteral("Could not find graphic: "));
    ASSERT_EQ(reported.size(), 1) << s_lines.join('\n').toStdString();
    EXPECT_TRUE(reported.first().contains(missing.toString()));
    EXPECT_EQ(s_lines.size(), linesAfterFirst);
}

} // namespace selection_walk_test
} // namespace krel::test
