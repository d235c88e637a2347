/*
 * Checks how a tree of Graphic nodes builds, finds, replaces, reorders, copies and clears its
 * children, and how variables, masks, handles, transforms, material and memory counts follow. The
 * tests share the fixed three-by-three tree and the linked-state check defined first. Most tree
 * edits end in that check, because nodes hold raw pointers to their parent and own position, and
 * segments and paths point back to their graphic. Those links have to be rewritten whenever a node
 * is stored, copied or moved to a new address. Each test builds its own graphics, so no order
 * between tests is needed.
 */
#include "graphic_fixtures.h"

#include "kernel/graphic/graphic.h"

#include <gtest/gtest.h>

namespace graphic_test {

using namespace krel;

// Compares all six coefficients exactly. An identity matrix fails here because its sx and sy are
// 1, which is how the default state is told apart from an identity transform.
bool isZeroTransform(const trans_affine& m)
{
    return m.sx == 0 && m.sy == 0 && m.shx == 0 && m.shy == 0 && m.tx == 0 && m.ty == 0;
}

Graphic named(const std::string& n)
{
    Graphic g;
    g.name = n;
    return g;
}

// Root with three children, each with three grandchildren; names "c<i>" and
// "c<i>.<j>".
Graphic tree()
{
    Graphic root;
    for (int i = 0; i < 3; ++i) {
        // addChild returns a reference to the node stored in root, so the grandchildren below go
        // into the tree and not into the temporary passed in. Binding it to a plain Graphic would
        // fill a copy and leave root with childless children.
        Graphic& c = root.addChild(named("c" + std::to_string(i)), trans_affine());
        for (int j = 0; j < 3; ++j)
            c.addChild(named("c" + std::to_string(i) + "." + std::to_string(j)), trans_affine());
    }
    return root;
}

std::vector<std::string> childNames(const Graphic& g)
{
    std::vector<std::string> out;
    for (const Graphic& c : g.children)
        out.push_back(c.name);
    return out;
}

// Walks the whole subtree depth first and compares back pointers by address. The parent of g
// itself is not checked, so this works equally for a root and for a node taken from inside a tree.
void expectLinked(const Graphic& g)
{
    std::uint32_t i = 0;
    for (const Graphic& c : g.children) {
        EXPECT_EQ(c.parent, &g);
        // gtest evaluates each macro argument once, so the increment here advances the expected
        // index by exactly one per child.
        EXPECT_EQ(c.childIndex, i++);
        expectLinked(c);
    }
    for (const Segment& s : g.segments)
        EXPECT_EQ(s.graphic, &g);
    for (const Path& p : g.paths)
        EXPECT_EQ(p.graphic, &g);
    EXPECT_EQ(g.exterior.graphic, &g);
}

TEST(Graphic, DefaultState)
{
    Graphic g;
    EXPECT_TRUE(g.isEmpty());
    EXPECT_FALSE(g.graphicId().uuid.isNull());
    EXPECT_TRUE(g.graphicId().path.empty());
    EXPECT_EQ(g.activePointIndex(), NoIndex);
    EXPECT_EQ(g.opacity, 1.0);
    EXPECT_TRUE(g.scaleStrokes);
    EXPECT_TRUE(g.inheritFillTransform);
    EXPECT_TRUE(g.inheritStrokeTransform);
    // A new graphic starts with all-zero fill and stroke transforms, not identity ones. After
    // clear() they are identity instead, as ClearKeepsIdentityAndMaterialFields expects.
    EXPECT_TRUE(isZeroTransform(g.fillTransform));
    EXPECT_TRUE(isZeroTransform(g.strokeTransform));
    EXPECT_TRUE(g.m_transform.is_identity());
    EXPECT_EQ(g.childIndex, NoIndex);
    EXPECT_EQ(g.parent, nullptr);
    EXPECT_EQ(g.flags, 0u);
    EXPECT_EQ(g.activeSelection().component, PointComponent);
    EXPECT_EQ(g.activeSelection().maskMode, GraphicMask::NoneMask);
    EXPECT_EQ(g.emptySpan.index, NoIndex);
    EXPECT_EQ(g.emptySegment.index, NoIndex);
    // These built-in members point back at the graphic that contains them, so the pointers depend
    // on its address and must be set again in every copy or move.
    EXPECT_EQ(g.emptySegment.graphic, &g);
    EXPECT_EQ(g.exterior.graphic, &g);
    EXPECT_EQ(g.defaultPath.graphic, &g);
    // Each default construction makes a fresh uuid, so two empty graphics still have different
    // ids.
    EXPECT_NE(Graphic().id.uuid, g.id.uuid);

    GraphicId id(QUuid::createUuid(), {4, 5});
    Graphic h(id);
    EXPECT_EQ(h.id, id);
}

TEST(Graphic, IdsAndResolution)
{
    Graphic root = tree();
    Graphic* c0 = nullptr;
    ASSERT_TRUE(root.childAtIndex(0, &c0));
    Graphic* g02 = nullptr;
    ASSERT_TRUE(c0->childAtIndex(2, &g02));
    // graphicId() builds the path from the child indexes on the way down: child 0 of root, then
    // child 2 of that, gives {0, 2}. The root adds no element, so its own path is empty.
    const GraphicId id = g02->graphicId();
    EXPECT_EQ(id.uuid, g02->id.uuid);
    EXPECT_EQ(id.path, (std::vector<std::uint32_t> {0, 2}));

    Graphic* out = nullptr;
    EXPECT_TRUE(root.graphicForGraphicId(id, &out));
    EXPECT_EQ(out, g02);
    EXPECT_TRUE(Graphic::graphicForGraphicId(id, root, &out));
    EXPECT_EQ(out, g02);

    // The uuid is right, but c0 has only children 0 to 2, so step 5 leads nowhere.
    GraphicId bad(g02->id.uuid, {0, 5});
    // Set to a non-null value first, so the check below proves that a failed lookup writes null
    // and does not just leave the pointer alone.
    out = &root;
    EXPECT_FALSE(root.graphicForGraphicId(bad, &out));
    EXPECT_EQ(out, nullptr);
    // Right path, wrong QUuid.
    GraphicId wrong(QUuid::createUuid(), {0, 2});
    EXPECT_FALSE(root.graphicForGraphicId(wrong, &out));
    EXPECT_EQ(out, nullptr);
    // The root's own stored id returns the root without walking.
    EXPECT_TRUE(root.graphicForGraphicId(root.id, &out));
    EXPECT_EQ(out, &root);

    Graphic* dummy = &root;
    // Unlike graphicForGraphicId, a failed childAtIndex leaves the output pointer as it was, so
    // callers must test the return value and not the pointer.
    EXPECT_FALSE(root.childAtIndex(3, &dummy));
    EXPECT_EQ(dummy, &root);
}

TEST(Graphic, FindChild)
{
    Graphic root = tree();
    Graphic* c1 = nullptr;
    root.childAtIndex(1, &c1);
    Graphic* target = nullptr;
    c1->childAtIndex(2, &target);
    Graphic* out = nullptr;
    EXPECT_TRUE(root.findChild(target->graphicId(), &out));
    EXPECT_EQ(out, target);
    EXPECT_FALSE(root.findChild(GraphicId(QUuid::createUuid()), &out));
    // A path that runs out of children compares the QUuid where it stops.
    EXPECT_TRUE(root.findChild(GraphicId(c1->id.uuid, {1, 9}), &out));
    // Step 1 of {1, 9} reaches c1; it has three children, so step 9 cannot be taken and the uuid
    // is compared with c1 itself, which matches.
    EXPECT_EQ(out, c1);
}

TEST(Graphic, AddAndInsertChildren)
{
    Graphic root;
    Graphic leaf;
    leaf.addPoint(point_d(0, 0));
    leaf.addPoint(point_d(2, 1));
    leaf.recalculate();
    // The leaf spans (0, 0) to (2, 1). Shifted by its child transform of (10, 0) it covers (10, 0)
    // to (12, 1), and the root takes on those bounds without a recalculate() of its own.
    Graphic& a = root.addChild(leaf, trans_affine::translation(10, 0));
    EXPECT_EQ(a.childIndex, 0u);
    EXPECT_EQ(a.parent, &root);
    EXPECT_EQ(root.bounds, bounds_d(10, 0, 12, 1));
    root.addChild(named("B"), trans_affine()); // empty bounds: not joined
    EXPECT_EQ(root.bounds, bounds_d(10, 0, 12, 1));

    Graphic& first = root.insertChild(0, named("X"), trans_affine::scaling(2));
    EXPECT_EQ(first.name, "X");
    EXPECT_EQ(first.m_transform, trans_affine::scaling(2));
    // The empty name in the middle is the unnamed leaf, pushed from index 0 to 1 by the insertion.
    EXPECT_EQ(childNames(root), (std::vector<std::string> {"X", "", "B"}));
    expectLinked(root);
    // At or past the end: appended.
    Graphic& last = root.insertChild(7, named("Y"), trans_affine());
    // Index 7 was asked for with three children present, so the new child lands at index 3.
    EXPECT_EQ(last.childIndex, 3u);
    EXPECT_EQ(root.children.back().name, "Y");
}

TEST(Graphic, ReplaceChild)
{
    Graphic root = tree();
    Graphic* c1 = nullptr;
    root.childAtIndex(1, &c1);
    const QUuid u = c1->id.uuid;
    Graphic replacement = named("R");
    // The uuid is what replaceChild matches on, so the replacement gets the same one to keep the
    // node's identity after the swap.
    replacement.id.uuid = u;
    replacement.addChild(named("inner"), trans_affine());
    Graphic& r = root.replaceChild(GraphicId(u), replacement, trans_affine::translation(1, 2));
    // The content is replaced inside the existing node: its address, index and parent stay, while
    // name, children and transform come from the arguments. Pointers such as c1 therefore remain
    // usable.
    EXPECT_EQ(&r, c1);
    EXPECT_EQ(r.name, "R");
    EXPECT_EQ(r.childIndex, 1u);
    EXPECT_EQ(r.parent, &root);
    EXPECT_EQ(r.m_transform, trans_affine::translation(1, 2));
    // The inner child was linked to the local replacement object and has to be relinked to the
    // stored node.
    EXPECT_EQ(r.children.front().parent, &r);
    EXPECT_EQ(root.children.size(), 3u);

    // With an id that matches no child, replaceChild appends the graphic instead of failing, so
    // the count rises from 3 to 4.
    Graphic& added = root.replaceChild(GraphicId(QUuid::createUuid()), named("new"), trans_affine());
    EXPECT_EQ(root.children.size(), 4u);
    EXPECT_EQ(added.childIndex, 3u);
    EXPECT_EQ(root.children.back().name, "new");

    // A path descends by its first element only.
    Graphic* c0 = nullptr;
    root.childAtIndex(0, &c0);
    Graphic* g01 = nullptr;
    c0->childAtIndex(1, &g01);
    // Element 0 selects c0, and g01 is then found there by uuid. It sits at index 1, so the 77
    // plays no part in the search.
    root.replaceChild(GraphicId(g01->id.uuid, {0, 77}), named("deep"), trans_affine());
    EXPECT_EQ(g01->name, "deep");
    expectLinked(root);
}

TEST(Graphic, ReplaceChildWithItsOwnDescendant)
{
    Graphic root = tree();
    Graphic* c2 = nullptr;
    root.childAtIndex(2, &c2);
    // This reference points into the node about to be overwritten. Its content must be secured
    // before c2's old children are dropped, or the source would vanish halfway through the
    // assignment.
    const Graphic& grand = c2->children.front();
    root.replaceChild(GraphicId(c2->id.uuid), grand, trans_affine());
    EXPECT_EQ(c2->name, "c2.0");
    EXPECT_TRUE(c2->children.empty());
    expectLinked(root);
}

TEST(Graphic, RemoveChild)
{
    Graphic root = tree();
    Graphic* c0 = nullptr;
    root.childAtIndex(0, &c0);
    // QUuid of a child but an empty path: not equal to its graphicId at this
    // level; the children are searched and it is not found there either.
    EXPECT_FALSE(root.removeChild(GraphicId(c0->id.uuid)));
    EXPECT_EQ(root.children.size(), 3u);
    Graphic* g11 = nullptr;
    Graphic* c1 = nullptr;
    root.childAtIndex(1, &c1);
    c1->childAtIndex(1, &g11);
    // graphicId() supplies the full path {1, 1}, so the removal reaches a grandchild from the
    // root.
    EXPECT_TRUE(root.removeChild(g11->graphicId()));
    EXPECT_EQ(childNames(*c1), (std::vector<std::string> {"c1.0", "c1.2"}));
    EXPECT_TRUE(root.removeChild(c0->graphicId()));
    EXPECT_EQ(childNames(root), (std::vector<std::string> {"c1", "c2"}));
    // With c0 gone, c1 and c2 must have moved from indexes 1 and 2 to 0 and 1.
    expectLinked(root);
    root.removeAllChildren();
    EXPECT_TRUE(root.children.empty());
}

TEST(Graphic, ReverseAndMoveChildren)
{
    Graphic root = tree();
    root.moveChild(0, 2); // leaves the children as they are
    EXPECT_EQ(childNames(root), (std::vector<std::string> {"c0", "c1", "c2"}));
    root.reverseChildren();
    EXPECT_EQ(childNames(root), (std::vector<std::string> {"c2", "c1", "c0"}));
    // Reversing has to renumber as well as reorder: c2 goes from index 2 to 0.
    expectLinked(root);
}

TEST(Graphic, GlobalTransformAppliesLocalFirst)
{
    Graphic root;
    root.m_transform = trans_affine::scaling(2);
    Graphic& c = root.addChild(Graphic(), trans_affine::translation(1, 0));
    // The child moves (0, 0) to (1, 0), then the root doubles it to (2, 0). The opposite order
    // would scale the origin first and end at (1, 0).
    const point_d p = c.globalTransform().map(point_d(0, 0));
    EXPECT_EQ(p, point_d(2, 0));
    EXPECT_EQ(root.globalTransform(), trans_affine::scaling(2));
}

TEST(Graphic, CopyRelinksAndClonesVariables)
{
    Graphic src = test::polyline(2);
    src.addChild(named("a"), trans_affine()).addChild(named("b"), trans_affine());
    src.variable<double>("v", PointComponent, 1.5);
    src.addMask(GraphicMask());
    src.childIndex = 4;
    src.m_activePointIndex = 1;

    Graphic copy(src);
    EXPECT_EQ(copy.id, src.id);
    // The index is copied as plain data, even though no parent holds the copy at position 4.
    EXPECT_EQ(copy.childIndex, 4u);
    EXPECT_EQ(copy.parent, nullptr);
    EXPECT_EQ(copy.activePointIndex(), 1u);
    expectLinked(copy);
    ASSERT_EQ(copy.variables.size(), 1u);
    auto* v = copy.variableIfExists<double>("v", PointComponent);
    ASSERT_NE(v, nullptr);
    // Writing through the copy and reading 1.5 from the source shows that the variable was cloned
    // and not shared.
    v->items[0] = 99;
    EXPECT_EQ(src.variableIfExists<double>("v", PointComponent)->items[0], 1.5);

    Graphic assigned;
    // Present only in the target, so that the assignment is seen to replace the variables rather
    // than merge them.
    assigned.variable<int>("old", SpanComponent, 0);
    assigned = src;
    expectLinked(assigned);
    EXPECT_EQ(assigned.variables.size(), 1u);
    EXPECT_EQ(assigned.baseVariable("old", SpanComponent), nullptr);
    EXPECT_EQ(assigned.emptySegment.graphic, &assigned);

    // A move changes the address of the graphic, so children, segments and paths must be pointed
    // at the new object. The edited value 99 travels along.
    Graphic moved(std::move(copy));
    expectLinked(moved);
    EXPECT_EQ(moved.variableIfExists<double>("v", PointComponent)->items[0], 99);
    Graphic target;
    target = std::move(moved);
    expectLinked(target);
    EXPECT_EQ(target.children.front().children.front().name, "b");

    // Assigning a descendant into its ancestor.
    Graphic tr = tree();
    // The source is owned by the target's own child list, so it must be taken out before that list
    // is replaced. The move below has the same constraint.
    tr = tr.children.front();
    EXPECT_EQ(tr.name, "c0");
    EXPECT_EQ(tr.children.size(), 3u);
    expectLinked(tr);
    Graphic tr2 = tree();
    tr2 = std::move(tr2.children.back());
    EXPECT_EQ(tr2.name, "c2");
    expectLinked(tr2);
}

TEST(Graphic, ClearKeepsIdentityAndMaterialFields)
{
    Graphic g = test::polyline(3);
    const QUuid u = g.id.uuid;
    g.childIndex = 2;
    g.scaleStrokes = false;
    g.name = "n";
    g.opacity = 0.5;
    g.flags = 0x101;
    g.variable<double>("thickness", PointComponent, 1);
    g.addChild(Graphic(), trans_affine());
    g.setTemporaryHandle(1, point_d(1, 1));
    g.clear();
    EXPECT_EQ(g.id.uuid, u);
    EXPECT_EQ(g.childIndex, 2u);
    EXPECT_FALSE(g.scaleStrokes);
    EXPECT_TRUE(g.isEmpty());
    EXPECT_TRUE(g.segments.empty());
    EXPECT_TRUE(g.variables.empty());
    EXPECT_TRUE(g.temporaryHandles().empty());
    EXPECT_EQ(g.flags, 0u);
    EXPECT_EQ(g.spanCount, 0u);
    // Identity here, where a newly constructed graphic has all zeros, so a cleared graphic is not
    // equal to a default one in every field.
    EXPECT_TRUE(g.fillTransform.is_identity());
    EXPECT_TRUE(g.strokeTransform.is_identity());
    EXPECT_EQ(g.opacity, 1.0);
    EXPECT_TRUE(g.name.empty());
    EXPECT_EQ(g.parent, nullptr);
}

TEST(Graphic, Variables)
{
    Graphic g;
    for (int i = 0; i < 5; ++i)
        g.addPoint(point_d(i, 0));
    auto* t = g.variable<double>("thickness", PointComponent, 0.0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->items.size(), 5u);
    // Creating the point variable with this name also raises a flag on the graphic, which removal
    // has to lower again.
    EXPECT_EQ(g.flags & HasThicknessVariable, std::uint32_t(HasThicknessVariable));
    EXPECT_EQ(g.variable<double>("thickness", PointComponent, 0.0), t);
    // Another type under the same name is a different variable.
    auto* ti = g.variable<int>("thickness", PointComponent, 0);
    EXPECT_NE(static_cast<BaseVariable*>(ti), static_cast<BaseVariable*>(t));
    // baseVariable looks at name and component but not at type, so with a double and an int both
    // present it returns the one created first.
    EXPECT_EQ(g.baseVariable("thickness", PointComponent), t);
    EXPECT_TRUE((g.hasVariable<double>("thickness", PointComponent)));
    EXPECT_FALSE((g.hasVariable<double>("thickness", SpanComponent)));
    // Removal ignores the type too: this single call drops both the double and the int variable.
    g.removeVariable("thickness", PointComponent);
    EXPECT_TRUE(g.variables.empty());
    EXPECT_EQ(g.flags & HasThicknessVariable, 0u);
    g.removeVariable("thickness", SpanComponent);
    EXPECT_EQ(g.flags & HasThicknessVariable, 0u);

    // createVariable always creates.
    g.createVariable<double>("dup", PointComponent, 0.0);
    g.createVariable<double>("dup", PointComponent, 0.0);
    EXPECT_EQ(g.variables.size(), 2u);
    const auto info = g.variableInfo();
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0].type, VariableDouble);
    EXPECT_EQ(info[0].component, PointComponent);
    EXPECT_EQ(info[0].name, QString("dup"));

    // Per-component sizes.
    Graphic s;
    for (int i = 0; i < 9; ++i)
        s.addPoint(point_d(i, i));
    std::vector<Span> a {Span(0, 0, 1, {}, {}), Span(1, 1, 2, {}, {}), Span(2, 2, 3, {}, {})};
    std::vector<Span> b {Span(0, 4, 5, {}, {}), Span(1, 5, 6, {}, {}), Span(2, 6, 7, {}, {}), Span(3, 7, 8, {}, {})};
    s.createSegment(a);
    s.createSegment(b);
    // The item count follows the component: 3 + 4 spans give 7, and the two segments give 2. The
    // graphic component yields 9 here, as many as there are points. The same name can be used once
    // per component without a clash.
    EXPECT_EQ(s.variable<double>("w", SpanComponent, 0.0)->items.size(), 7u);
    EXPECT_EQ(s.variable<int>("w", SegmentComponent, 0)->items.size(), 2u);
    EXPECT_EQ(s.variable<point_d>("w", GraphicComponent, point_d(0, 0))->items.size(), 9u);
    EXPECT_EQ(s.variable<Color>("w", PathComponent, Color())->items.size(), 0u);
}

TEST(Graphic, VariableLookupOnAConstGraphicCreates)
{
    // The graphic is const, yet asking for an unknown variable adds it, so a lookup that looks
    // read-only can change the stored variables.
    const Graphic g = test::polyline(2);
    auto* v = g.variable<vector_d>("normal", PointComponent, vector_d(0, 0));
    EXPECT_EQ(v->items.size(), 3u);
    EXPECT_EQ(g.variables.size(), 1u);
}

TEST(Graphic, RecalculateResizesVariables)
{
    Graphic g = test::polyline(2);
    auto* v = g.variable<double>("w", SpanComponent, 3.0);
    EXPECT_EQ(v->items.size(), 2u);
    g.createSegment(std::vector<Span> {Span(0, 0, 2, {}, {})});
    g.recalculate();
    // The added span takes the count from 2 to 3. recalculate() extends the existing variable in
    // place, so v stays valid, and fills the new item with the default 3.0 given at creation.
    ASSERT_EQ(v->items.size(), 3u);
    EXPECT_EQ(v->items[2], 3.0);
}

TEST(Graphic, NamedMasks)
{
    Graphic g;
    GraphicMask m(SpanComponent);
    m.name = "sel";
    m.maskForGraphicId(GraphicId()).setIndex(3, true);
    g.addMask(m);
    ASSERT_EQ(g.masks.size(), 1u);
    // addMask stores the mask under the named mode itself; the test never sets it.
    EXPECT_EQ(g.masks.front().maskMode, GraphicMask::NamedMask);
    GraphicMask same(PointComponent);
    same.name = "sel";
    g.addMask(same); // the name is taken, whatever the component
    g.addMask(GraphicMask()); // no name
    EXPECT_EQ(g.masks.size(), 1u);

    GraphicMask out;
    // Adding goes by name alone, but lookup needs name and component to agree, so the rejected
    // point mask cannot be found.
    EXPECT_FALSE(g.mask("sel", PointComponent, &out));
    EXPECT_TRUE(g.mask("sel", SpanComponent, &out));
    EXPECT_EQ(out.component, SpanComponent);
    EXPECT_EQ(out.size(), 1u);
    const auto info = g.maskInfo();
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].name, QString("sel"));
    EXPECT_EQ(info[0].component, SpanComponent);
}

TEST(Graphic, EditingState)
{
    Graphic g = test::polyline(3); // 4 points
    // Points run from 0 to 3, but 4, one past the end, is still accepted. From 5 on the index
    // falls back to NoIndex.
    g.setActivePointIndex(4);
    EXPECT_EQ(g.activePointIndex(), 4u);
    g.setActivePointIndex(5);
    EXPECT_EQ(g.activePointIndex(), NoIndex);

    GraphicMask sel(SegmentComponent);
    g.setActiveSelection(sel);
    EXPECT_EQ(g.activeSelection().maskMode, GraphicMask::ActiveSelectionMask);
    EXPECT_EQ(g.activeSelection().component, SegmentComponent);

    GraphicId aid(QUuid::createUuid(), {1});
    g.setActiveGraphicId(aid);
    EXPECT_EQ(g.activeGraphicId(), aid);

    g.setTemporaryHandle(NoIndex, point_d(1, 1));
    EXPECT_TRUE(g.temporaryHandles().empty());
    g.setTemporaryHandle(3, point_d(0, 0));
    ASSERT_EQ(g.temporaryHandles().size(), 1u); // a zero handle is appended
    g.setTemporaryHandle(3, point_d(0, 0));
    EXPECT_TRUE(g.temporaryHandles().empty()); // and removed by a second zero
    g.setTemporaryHandle(2, point_d(1, 2));
    // The second call for point 2 overwrites its entry, so one handle remains. NaN compares
    // unequal to zero and so does not trigger the removal seen above.
    g.setTemporaryHandle(2, point_d(std::nan(""), 0)); // NaN counts as non-zero
    ASSERT_EQ(g.temporaryHandles().size(), 1u);
    g.setActivePointIndex(2);
    // Without an index the handle belongs to the active point, so point 2 must be made active
    // first. The getter without an index reads the same entry.
    g.setTemporaryHandle(point_d(5, 6));
    EXPECT_EQ(g.temporaryHandle(), point_d(5, 6));
    // A point with no stored handle reads as (0, 0), which fits with a zero handle meaning
    // removal.
    EXPECT_EQ(g.temporaryHandle(1), point_d(0, 0));
    g.addPoint(point_d(9, 9)); // addPoint keeps the handles
    EXPECT_EQ(g.temporaryHandles().size(), 1u);
    // Inserting at 0 shifts every later point, so a handle or active index kept for point 2 would
    // refer to a different point.
    g.insertPoint(point_d(1, 1), 0); // insertions clear them
    EXPECT_TRUE(g.temporaryHandles().empty());
    EXPECT_EQ(g.activePointIndex(), NoIndex);
}

TEST(Graphic, FillTransformsSetFlags)
{
    Graphic g;
    // Setting a transform also ends inheritance for it and raises its flag, so the three fields
    // change together.
    g.setFillTransform(trans_affine::scaling(2));
    EXPECT_FALSE(g.inheritFillTransform);
    EXPECT_TRUE(g.flags & FillTransformSet);
    g.setStrokeTransform(trans_affine::scaling(3));
    EXPECT_FALSE(g.inheritStrokeTransform);
    EXPECT_TRUE(g.flags & StrokeTransformSet);
    EXPECT_EQ(g.strokeTransform, trans_affine::scaling(3));
}

TEST(Graphic, MemoryUsage)
{
    Graphic g = test::polyline(3); // 4 points, 1 segment, 1 path of 2 entries
    const std::uint32_t base = Graphic().memoryUsage();
    ASSERT_EQ(g.paths.size(), 1u);
    // The geometry adds 64 + 76 + 51 = 191 to the figure for an empty graphic.
    EXPECT_EQ(g.memoryUsage(), base + 4 * 16 + 76 + 51);
    g.addChild(Graphic(), trans_affine());
    // Children are counted in full, so an empty child adds one more base amount.
    EXPECT_EQ(g.memoryUsage(), base + 4 * 16 + 76 + 51 + base);
}

TEST(Graphic, MaterialIsStoredCompactedCopiedAndCounted)
{
    Graphic g;
    EXPECT_EQ(g.flags & MaterialSet, 0u);
    Material m;
    Color blue;
    blue.setBlue(1);
    blue.setAlpha(1);
    m.setFillColor(blue);
    g.setMaterial(m);
    EXPECT_NE(g.flags & MaterialSet, 0u);
    EXPECT_EQ(g.material.fillColor(), blue);
    EXPECT_EQ(g.material.memoryUsage(), m.compacted().memoryUsage());
    // An empty graphic's figure already includes a default material, so that share is taken out
    // before the stored material's share is added.
    EXPECT_EQ(g.memoryUsage(), Graphic().memoryUsage() - Material().memoryUsage() + g.material.memoryUsage());

    Graphic child;
    child.setMaterial(m);
    g.addChild(child, trans_affine());
    Graphic copy(g);
    EXPECT_EQ(copy.material.fillColor(), blue);
    EXPECT_EQ(copy.children.front().material.fillColor(), blue);
    Graphic moved(std::move(copy));
    EXPECT_EQ(moved.material.fillColor(), blue);
    g.clear();
    EXPECT_EQ(g.material.fillColor(), blue) << "clear keeps the material";
}

// Every child links to the graphic holding it, in drawing order, however
// the graphic got its children: added one by one, inserted, or added to a
// copy or a moved-to graphic of an earlier one.
TEST(Graphic, ChildrenLinkToTheGraphicHoldingThem)
{
    // This lambda hides the namespace function of the same name. It checks direct children only,
    // but also their count. A failed ASSERT_EQ returns from the lambda alone, and the test carries
    // on.
    auto expectLinked = [](const Graphic& g, std::size_t count) {
        ASSERT_EQ(g.children.size(), count);
        std::uint32_t i = 0;
        for (const Graphic& c : g.children) {
            EXPECT_EQ(c.parent, &g) << i;
            EXPECT_EQ(c.childIndex, i) << i;
            ++i;
        }
    };
    Graphic g;
    for (int i = 0; i < 5; ++i)
        g.addChild(test::polyline(1), trans_affine::translation(i, 0));
    expectLinked(g, 5);
    g.insertChild(2, test::polyline(1), trans_affine());
    expectLinked(g, 6);
    Graphic copy(g);
    copy.addChild(test::polyline(1), trans_affine());
    expectLinked(copy, 7);
    // The child added to the copy must not show up in the source, which stays at 6.
    expectLinked(g, 6);
    Graphic moved(std::move(copy));
    // Appending after a move shows that the new child is numbered 7 and linked to moved, with
    // nothing still tied to the old object.
    moved.addChild(test::polyline(2), trans_affine());
    expectLinked(moved, 8);
    Graphic assigned;
    assigned = moved;
    assigned.addChild(test::polyline(1), trans_affine());
    expectLinked(assigned, 9);
}

} // namespace graphic_test
