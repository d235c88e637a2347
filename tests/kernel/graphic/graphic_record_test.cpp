/*
 * Writes Graphic records to a QDataStream, reads them back and checks what the reader makes of
 * old, damaged, too deeply nested and repeated records. Most checks compare bytes: a graphic read
 * from a record is written again, so a stored field that was lost or changed shows up without
 * being named. Helpers write some records field by field and must follow the reader's order and
 * types exactly. Other tests change a graphic in memory before writing it. The sharing tests read
 * equal records while a GraphicReadSharing object lives and check which lists use the same block.
 */
#include "graphic_fixtures.h"

#include "kernel/graphic/graphic.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace graphic_record_test {

using namespace krel;
using krel::test::fromBytes;
using krel::test::toBytes;

// A root with a closed square, a span variable, a named mask, a handle and
// non-default settings, holding a child that holds a grandchild.
Graphic richGraphic()
{
    Graphic g = test::polyline(4, true);
    auto* widths = g.variable<double>("width", SpanComponent, 1.5);
    // One item differs from the default 1.5, so a record that kept just the default value would be
    // noticed.
    widths->items[2] = 7.0;
    GraphicMask named(SpanComponent);
    named.name = "picked";
    named.maskMode = GraphicMask::CustomMask;
    named.maskForGraphic(g).setRange(1, 2, true);
    g.addMask(named);
    g.setTemporaryHandle(1, point_d(3, 4));
    g.setActivePointIndex(2);
    // Six different numbers, so two fields swapped between writer and reader cannot cancel out.
    g.fillTransform = trans_affine(1, 2, 3, 4, 5, 6);
    g.strokeTransform = trans_affine::scaling(2);
    g.inheritStrokeTransform = false;
    g.scaleStrokes = false;
    g.blendingMode = BlendingModes::Source;
    g.opacity = 0.25;
    // The bytes c3 a9 are one character in UTF-8, so the name also tests text outside ASCII.
    g.name = "root \xc3\xa9";
    g.clipMode = ClipMode::ClipHidden;
    g.renderOrder = RenderOrder::BelowChildren;

    // The tree is built from the bottom up: the grandchild goes into the child before the child
    // goes into the root.
    Graphic grandchild = test::polyline(2);
    grandchild.name = "grandchild";
    Graphic child = test::polyline(3);
    child.name = "child";
    child.addChild(grandchild, trans_affine::translation(0, 5));
    g.addChild(child, trans_affine::rotation(0.5));
    Graphic second;
    second.name = "second";
    g.addChild(second, trans_affine::translation(1, 2));
    // Comes last, when the points and children are in place, so the measures that go into the
    // record are settled before any test writes it.
    g.rebuildBounds(true);
    return g;
}

// The pieces of a hand-built record, written field by field.
void writeEmptyPath(QDataStream& s)
{
    // QDataStream marks neither field names nor types, so the casts matter: with a qint32 in place
    // of the qint16 the reader would take all later fields from the wrong bytes. As written, the
    // path takes 2 + 2 * 1 + 2 * 4 + 5 * 8 = 52 bytes.
    s << qint16(1) << false << 0.0 << qint32(0) << 0.0 << 0.0 << 0.0 << 0.0 << false << qint32(0);
}

void writeIdentity(QDataStream& s)
{
    // The two ones of the identity stand first in the record, not in the matrix order 1, 0, 0, 1,
    // 0, 0.
    s << 1.0 << 1.0 << 0.0 << 0.0 << 0.0 << 0.0;
}

// A version 1 record of an empty graphic with the given children records.
void writeVersion1(QDataStream& s, const QString& name, qint32 childIndex, const std::vector<QString>& children)
{
    s << qint16(1) << QUuid::createUuid() << qint32(0); // id
    s << qint32(0) << qint32(0) << qint32(0) << qint32(0); // points, segments, paths, compound paths
    s << qint32(children.size());
    // A child's whole record stands between the child count and the rest of the parent's fields.
    // The empty list passed on ends the recursion after one level.
    for (std::size_t i = 0; i < children.size(); ++i)
        writeVersion1(s, children[i], qint32(i), {});
    writeEmptyPath(s);
    for (int i = 0; i < 8; ++i)
        s << 0.0;
    // A Material streamed by itself gives its full record, not the two-byte form that a graphic
    // written now uses for the default one.
    s << Material();
    s << qint32(0) << QString() << qint32(1) << false << qint32(2); // active selection
    s << QUuid() << qint32(0) << qint32(-1);                       // active graphic id, active point
    s << qint32(0) << qint32(0) << qint32(0);                       // variables, masks, handles
    writeIdentity(s);
    writeIdentity(s);
    s << true << true;
    writeIdentity(s);
    // The child index is the position among the parent's children; callers pass -1 for the root,
    // which has no parent.
    s << qint32(0) << qint32(0) << 1.0 << qint32(0) << name << childIndex << qint32(0) << qint32(1);
}

// The head of a record up to and including its child count.
void writeHead(QDataStream& s, qint32 children)
{
    // Nothing follows the child count, so the reader expects a child's record next. Heads written
    // one after another with a count of 1 therefore nest, each inside the one before.
    s << qint16(2) << QUuid() << qint32(0) << qint32(0) << qint32(0) << qint32(0) << qint32(0) << children;
}

TEST(GraphicRecord, DefaultGraphicRoundTrips)
{
    const Graphic g;
    Graphic r;
    ASSERT_EQ(fromBytes(toBytes(g), r), QDataStream::Ok);
    EXPECT_EQ(r.id, g.id);
    EXPECT_TRUE(r.scaleStrokes);
    // The transform comes back as six zeros. The reader must not turn it into the identity, or the
    // bytes compared at the end would differ.
    EXPECT_EQ(r.fillTransform, trans_affine(0, 0, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(r.strokeTransform.sx, 0.0);
    EXPECT_DOUBLE_EQ(r.strokeTransform.sy, 0.0);
    // NoIndex must survive the trip for both the active point and the child index, and not come
    // back as an index of 0.
    EXPECT_EQ(r.activePointIndex(), NoIndex);
    EXPECT_EQ(r.childIndex, NoIndex);
    EXPECT_EQ(toBytes(r), toBytes(g));
}

TEST(GraphicRecord, RichGraphicRoundTripsEveryField)
{
    const Graphic g = richGraphic();
    const QByteArray bytes = toBytes(g);
    Graphic r;
    // A stream of its own, so the test can ask whether the reader stopped exactly at the end of
    // the record. Records follow each other in one stream elsewhere, and a byte too many or too
    // few would spoil the next one.
    QDataStream in(bytes);
    in >> r;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    EXPECT_TRUE(in.atEnd());
    // Covers the stored fields as a whole; the checks below tell which one is wrong when this
    // fails.
    EXPECT_EQ(toBytes(r), bytes);

    EXPECT_EQ(r.name, g.name);
    EXPECT_FALSE(r.scaleStrokes);
    EXPECT_EQ(r.activePointIndex(), 2u);
    ASSERT_EQ(r.temporaryHandles().size(), 1u);
    EXPECT_EQ(r.temporaryHandle(1), point_d(3, 4));
    const auto* widths = r.variableIfExists<double>("width", SpanComponent);
    ASSERT_NE(widths, nullptr);
    // One item for each of the four spans of the closed square.
    EXPECT_EQ(widths->items.size(), 4u);
    EXPECT_DOUBLE_EQ(widths->items[2], 7.0);
    EXPECT_DOUBLE_EQ(widths->defaultValue, 1.5);
    GraphicMask named;
    ASSERT_TRUE(r.mask("picked", SpanComponent, &named));
    EXPECT_EQ(r.masks.front().maskMode, g.masks.front().maskMode);

    ASSERT_EQ(r.children.size(), 2u);
    const Graphic& child = r.children.front();
    EXPECT_EQ(child.name, "child");
    EXPECT_EQ(child.childIndex, 0u);
    // Pointers between graphics have to be set by the reader. The parent must be the object just
    // read, not the one that was written.
    EXPECT_EQ(child.parent, &r);
    EXPECT_EQ(child.m_transform, trans_affine::rotation(0.5));
    ASSERT_EQ(child.children.size(), 1u);
    EXPECT_EQ(child.children.front().parent, &child);
    EXPECT_EQ(child.children.front().name, "grandchild");
    EXPECT_EQ(child.children.front().m_transform, trans_affine::translation(0, 5));
    EXPECT_EQ(r.children.back().childIndex, 1u);
    EXPECT_EQ(r.children.back().name, "second");
    // Segments, paths and the exterior path point back to their graphic too, and must point to r
    // itself.
    for (const Segment& s : r.segments)
        EXPECT_EQ(s.graphic, &r);
    for (const Path& p : r.paths)
        EXPECT_EQ(p.graphic, &r);
    EXPECT_EQ(r.exteriorPath().graphic, &r);
}

// The record of a graphic as the writer gave it before the default
// material went as its version alone: the full record of the compacted
// material in its place, the rest as the writer gives it now.
QByteArray withFullMaterialRecord(const Graphic& g)
{
    // Finds the place of the short material record by comparing with a second graphic, then puts
    // the full record there.
    const QByteArray now = toBytes(g);
    // The same graphic with a material of its own differs from it only in
    // the material's record, which both write at one place.
    Graphic coloured = g;
    Material own = g.material;
    // Any material other than the default is written in full, so its bytes can be searched for in
    // the record of the copy.
    own.setFillColor(Color(0, 0, 1, 0, 1));
    coloured.setMaterial(own);
    const QByteArray other = toBytes(coloured);
    const QByteArray ownRecord = toBytes(own.compacted());
    const int at = int(other.indexOf(ownRecord));
    EXPECT_GT(at, 0);
    // The qint16 value 1 in the stream's big-endian order: the version and nothing after it.
    EXPECT_EQ(now.mid(at, 2), QByteArray::fromHex("0001"));
    // The offset was found in the other record, so it holds for this one only if both are equal up
    // to there.
    EXPECT_EQ(now.left(at), other.left(at));
    // Skips the two bytes of the short form and continues with the fields after the material.
    return now.left(at) + toBytes(g.material.compacted()) + now.mid(at + 2);
}

// A plain shape's graphic carries the default material as its version
// alone. A record written before that (with the full record) reads as the
// same graphic and is written again as it was read, until the graphic is
// given its material anew.
TEST(GraphicRecord, DefaultMaterialTravelsAsItsVersionAlone)
{
    Graphic g = test::polyline(4, true);
    g.name = "square";
    g.opacity = 0.5;
    // Makes the graphic share the default material's data, which the next line confirms before the
    // test relies on the short form.
    g.setMaterial(Material());
    ASSERT_TRUE(g.material.sharesWith(Material()));
    const QByteArray bytes = toBytes(g);
    const QByteArray old = withFullMaterialRecord(g);
    // The full record takes the place of two bytes, so the old form is longer by its size less 2.
    EXPECT_EQ(old.size() - bytes.size(), toBytes(Material()).size() - 2);

    Graphic fromNew;
    Graphic fromOld;
    ASSERT_EQ(fromBytes(bytes, fromNew), QDataStream::Ok);
    ASSERT_EQ(fromBytes(old, fromOld), QDataStream::Ok);
    EXPECT_EQ(toBytes(fromNew), bytes);
    EXPECT_EQ(toBytes(fromOld), old) << "a file read and saved again keeps its bytes";
    // Both graphics hold an equal material. The difference lies in the form each one remembers for
    // writing.
    EXPECT_EQ(toBytes(fromOld.material), toBytes(Material().compacted()));
    EXPECT_EQ(toBytes(fromNew.material), toBytes(Material().compacted()));
    EXPECT_EQ(fromOld.name, "square");
    EXPECT_EQ(fromOld.points.size(), g.points.size());
    // Setting the same material again is enough to make the graphic forget the old form and write
    // the short one.
    fromOld.setMaterial(fromOld.material);
    EXPECT_EQ(toBytes(fromOld), bytes);

    // Every graphic of a hierarchy carries its own.
    const Graphic rich = richGraphic();
    Graphic richBack;
    ASSERT_EQ(fromBytes(toBytes(rich), richBack), QDataStream::Ok);
    ASSERT_EQ(richBack.children.size(), 2u);
    // Looks at the grandchild, so the short form is shown to work two levels below the root.
    EXPECT_TRUE(richBack.children.front().children.front().material.sharesWith(Material()));
    EXPECT_EQ(toBytes(richBack), toBytes(rich));
}

// A graphic of its own material keeps the full record; a short record read
// into a graphic that held another material gives the default one.
TEST(GraphicRecord, OwnMaterialKeepsItsRecordAndTheShortFormMeansTheDefault)
{
    Graphic g = test::polyline(3, true);
    Material own;
    own.setFillColor(Color(0, 0.5, 1, 0, 1));
    own.setAutoClose(true);
    g.setMaterial(own);
    const QByteArray bytes = toBytes(g);
    EXPECT_GE(bytes.indexOf(toBytes(own.compacted())), 0);
    Graphic r;
    ASSERT_EQ(fromBytes(bytes, r), QDataStream::Ok);
    EXPECT_EQ(toBytes(r.material), toBytes(own.compacted()));
    EXPECT_EQ(toBytes(r), bytes);

    const Graphic plain = test::polyline(2);
    // Starts with the coloured material on purpose. The short record holds no colour, so the
    // reader must put the default in place or the old fill would remain.
    Graphic held;
    held.setMaterial(own);
    ASSERT_EQ(fromBytes(toBytes(plain), held), QDataStream::Ok);
    EXPECT_EQ(toBytes(held.material), toBytes(Material()));
}

TEST(GraphicRecord, VersionOneRecordOfFiveChildrenLoadsWhole)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Five children, named so that the loop below can derive each name from its index: 'a' + 0
        // is "a" and 'a' + 4 is "e".
        writeVersion1(out, "preview", -1, {"a", "b", "c", "d", "e"});
    }
    Graphic g;
    QDataStream in(bytes);
    in >> g;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    // Shows that the fields after the children were read as well; stopping early would leave bytes
    // of the root behind.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(g.name, "preview");
    EXPECT_TRUE(g.scaleStrokes);
    ASSERT_EQ(g.children.size(), 5u);
    unsigned i = 0;
    for (const Graphic& c : g.children) {
        EXPECT_EQ(c.childIndex, i);
        EXPECT_EQ(c.parent, &g);
        EXPECT_EQ(c.name, std::string(1, char('a' + i)));
        EXPECT_TRUE(c.scaleStrokes);
        EXPECT_EQ(c.renderOrder, RenderOrder::BelowChildren);
        ++i;
    }
}

TEST(GraphicRecord, VectorGraphicFileIsOneRecord)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        writeVersion1(out, "file", -1, {"only"});
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("art.brvvg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the written bytes, so the file can be opened again and read whole.
    file.close();

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDataStream in(&file);
    Graphic g;
    in >> g;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    // The file holds the record and nothing else, with no header before it and no bytes after it.
    EXPECT_TRUE(in.atEnd());
    ASSERT_EQ(g.children.size(), 1u);
    EXPECT_EQ(g.children.front().name, "only");
}

// Tries each length from 0 up to one byte short of the whole record, so a cut inside any field,
// count or child is covered.
TEST(GraphicRecord, EveryTruncationFailsPromptly)
{
    const QByteArray bytes = toBytes(richGraphic());
    for (int cut = 0; cut < bytes.size(); ++cut) {
        Graphic g;
        const QDataStream::Status status = fromBytes(bytes.left(cut), g);
        ASSERT_NE(status, QDataStream::Ok) << "cut at " << cut;
        // A failed read may leave a graphic partly filled, and recalculating it must still work on
        // whatever points and segments were kept.
        g.recalculate();
    }
}

class GraphicRecordBadCount : public ::testing::TestWithParam<qint32> {};

TEST_P(GraphicRecordBadCount, PointCountFailsWithoutAllocating)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Whatever count is claimed, the data holds one point, (1, 2).
        out << qint16(2) << QUuid() << qint32(0) << GetParam() << 1.0 << 2.0;
    }
    Graphic g;
    EXPECT_NE(fromBytes(bytes, g), QDataStream::Ok);
    // With a claimed 2147483647 points, a reader that sized the list first would fail here. One
    // that adds points as they arrive keeps at most the one present.
    EXPECT_LE(g.points.size(), 1u);
}

TEST_P(GraphicRecordBadCount, ChildCountFails)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The stream ends right after the count, so there is no child to read.
        writeHead(out, GetParam());
    }
    Graphic g;
    EXPECT_NE(fromBytes(bytes, g), QDataStream::Ok);
    EXPECT_TRUE(g.children.empty());
}

// Two negative counts and the largest positive one, which would take far more data than the stream
// holds.
INSTANTIATE_TEST_SUITE_P(Counts, GraphicRecordBadCount,
                         ::testing::Values(-1, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));

TEST(GraphicRecord, DeepNestingIsCutOff)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Each head claims one child and the next head is that child, so a reader without a limit
        // would recurse 100000 levels.
        for (int i = 0; i < 100000; ++i)
            writeHead(out, 1);
    }
    Graphic g;
    EXPECT_NE(fromBytes(bytes, g), QDataStream::Ok);
    int depth = 0;
    // Follows the first child down from the root. The levels kept after the failed read must stay
    // within the limit too.
    for (const Graphic* c = &g; !c->children.empty(); c = &c->children.front())
        ++depth;
    EXPECT_LE(depth, GraphicRecordMaxDepth);
}

TEST(GraphicRecord, NestingUpToTheLimitLoads)
{
    Graphic root;
    Graphic* at = &root;
    // addChild returns the child stored in the tree, so each step goes one level deeper. The root
    // is level 0 and the last child is at the limit.
    for (int i = 0; i < GraphicRecordMaxDepth; ++i)
        at = &at->addChild(Graphic(), trans_affine());
    Graphic r;
    EXPECT_EQ(fromBytes(toBytes(root), r), QDataStream::Ok);

    // One level more, below the deepest child, turns the same tree into a record the reader
    // refuses.
    at->addChild(Graphic(), trans_affine());
    Graphic tooDeep;
    EXPECT_EQ(fromBytes(toBytes(root), tooDeep), QDataStream::ReadCorruptData);
}

// Hierarchies at the reader's depth and one past it: the depth check says
// of each what the reader does when the record is read back.
struct DepthCase
{
    // Becomes part of the test's name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* name;
    // Levels of the chain below the root.
    int chain;
    // Where, among the root's children, the chain hangs: after this many
    // leaves, with as many after it.
    int leavesBeside;
    // Whether the chain hangs below the last of a few leaves of its own
    // level instead of its first.
    bool lastOfItsLevel;
};

class GraphicRecordDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(GraphicRecordDepth, TheDepthCheckSaysWhatTheReaderDoes)
{
    const DepthCase& c = GetParam();
    Graphic root;
    // With leaves before and after it, the chain is neither the first nor the last child, and a
    // check that followed just one end would miss it.
    for (int i = 0; i < c.leavesBeside; ++i)
        root.addChild(Graphic(), trans_affine());
    Graphic* at = &root;
    for (int level = 0; level < c.chain; ++level) {
        // The first step is left out because the root's leaves come from leavesBeside. Further
        // down, two leaves go in before the next link, which makes the link the last of three
        // children.
        if (c.lastOfItsLevel && level > 0)
            for (int i = 0; i < 2; ++i)
                at->addChild(Graphic(), trans_affine());
        at = &at->addChild(Graphic(), trans_affine());
    }
    for (int i = 0; i < c.leavesBeside; ++i)
        root.addChild(Graphic(), trans_affine());
    Graphic read;
    const bool readsBack = fromBytes(toBytes(root), read) == QDataStream::Ok;
    // withinRecordDepth looks at the tree in memory, without writing it, and must give the answer
    // the reader gives.
    EXPECT_EQ(withinRecordDepth(root), readsBack);
    // Compares with the limit as well, so the two cannot pass by being wrong in the same way.
    EXPECT_EQ(readsBack, c.chain <= GraphicRecordMaxDepth);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, GraphicRecordDepth,
    ::testing::Values(DepthCase{"Lone", 0, 0, false}, DepthCase{"ChainAtTheLimit", GraphicRecordMaxDepth, 0, false},
                      DepthCase{"ChainPastTheLimit", GraphicRecordMaxDepth + 1, 0, false},
                      DepthCase{"ChainFarPastTheLimit", 4 * GraphicRecordMaxDepth, 0, false},
                      DepthCase{"AmongLeavesAtTheLimit", GraphicRecordMaxDepth, 3, false},
                      DepthCase{"AmongLeavesPastTheLimit", GraphicRecordMaxDepth + 1, 3, false},
                      DepthCase{"LastOfEachLevelAtTheLimit", GraphicRecordMaxDepth, 1, true},
                      DepthCase{"LastOfEachLevelPastTheLimit", GraphicRecordMaxDepth + 1, 1, true}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

TEST(GraphicRecord, IndicesOutsideTheGraphicAreDropped)
{
    // Four points and three spans. Two of the spans are changed below to name points that do not
    // exist, which leaves one to keep.
    Graphic g = test::polyline(3);
    // A span to a point that does not exist, and path entries naming
    // segments that do not exist.
    g.segments[0].spans[1].endPoint = 50;
    g.segments[0].spans[2].startPoint = 51;
    g.paths[0].addIndex(9);
    g.exterior.addIndex(12);
    g.compoundPaths.front().addIndex(7);
    g.spanCount = 1000;
    g.m_activePointIndex = 99;

    Graphic r;
    ASSERT_EQ(fromBytes(toBytes(g), r), QDataStream::Ok);
    ASSERT_EQ(r.segments.size(), 1u);
    ASSERT_EQ(r.segments[0].spans.size(), 1u);
    // Counted from the spans that were kept, not taken from the 1000 in the record.
    EXPECT_EQ(r.spanCount, 1u);
    // Index 99 lies past the four points, so the graphic ends up with no active point.
    EXPECT_EQ(r.activePointIndex(), NoIndex);
    for (const Path& p : r.paths)
        for (const PathSegment& e : p.segments)
            EXPECT_LT(e.segment, r.segments.size());
    for (const PathSegment& e : r.exteriorPath().segments)
        EXPECT_LT(e.segment, r.segments.size());
    // The dropped entries must not come back, and the count must agree with a fresh one.
    r.recalculate();
    EXPECT_EQ(r.spanCount, 1u);
}

TEST(GraphicRecord, SpanCountTravelsAs32Bits)
{
    Graphic g = test::polyline(2);
    // The low 32 bits of 2^32 + 2 are 2, which is also the true number of spans, so the value read
    // agrees with the recount below.
    g.spanCount = (std::uint64_t(1) << 32) + 2;
    const QByteArray bytes = toBytes(g);
    Graphic r;
    ASSERT_EQ(fromBytes(bytes, r), QDataStream::Ok);
    EXPECT_EQ(r.spanCount, 2u);
    r.recalculate();
    EXPECT_EQ(r.spanCount, 2u);
}

// The lists grow while the id is replaced: two points held plus three read make five. A caller
// that wants just the record's content must read into an empty graphic.
TEST(GraphicRecord, ReadingAppendsToWhatTheGraphicHolds)
{
    const Graphic line = test::polyline(2);
    Graphic g = test::polyline(1);
    ASSERT_EQ(fromBytes(toBytes(line), g), QDataStream::Ok);
    EXPECT_EQ(g.points.size(), 5u);
    EXPECT_EQ(g.segments.size(), 2u);
    EXPECT_EQ(g.id, line.id);
}

// Whether every list of `b` is the very block of the list in the same place
// of `a`, children included.
bool sharesEveryList(const Graphic& a, const Graphic& b)
{
    // Equal sizes are checked first, because the loops below use one index for both graphics.
    if (!a.points.sharesWith(b.points) || a.segments.size() != b.segments.size() || a.paths.size() != b.paths.size()
        || a.compoundPaths.size() != b.compoundPaths.size() || a.children.size() != b.children.size())
        return false;
    // Empty lists are let through, as they have no items to share.
    for (std::size_t i = 0; i < a.segments.size(); ++i)
        if (!a.segments[i].spans.sharesWith(b.segments[i].spans) && !a.segments[i].spans.empty())
            return false;
    for (std::size_t i = 0; i < a.paths.size(); ++i)
        if (!a.paths[i].segments.sharesWith(b.paths[i].segments) && !a.paths[i].segments.empty())
            return false;
    for (std::size_t i = 0; i < a.compoundPaths.size(); ++i)
        if (!a.compoundPaths[i].segments.sharesWith(b.compoundPaths[i].segments)
            && !a.compoundPaths[i].segments.empty())
            return false;
    auto child = b.children.begin();
    for (const Graphic& c : a.children)
        if (!c.points.empty() && !sharesEveryList(c, *child++))
            return false;
    return true;
}

// Looks at points and spans. Each segment of one graphic is compared with each of the other, so
// lists shared between different places are found too.
bool sharesAnyList(const Graphic& a, const Graphic& b)
{
    if (a.points.sharesWith(b.points))
        return true;
    for (const Segment& sa : a.segments)
        for (const Segment& sb : b.segments)
            if (sa.spans.sharesWith(sb.spans))
                return true;
    return false;
}

// Three records read from one stream: the first again after another one.
struct ReadThree {
    // The fields first and again come from the same record, with other read between them, so
    // sharing has to reach back past a different graphic.
    Graphic first, other, again;
    QByteArray firstBytes, otherBytes;
};

ReadThree readThree(const Graphic& first, const Graphic& other, bool inScope)
{
    ReadThree r;
    r.firstBytes = toBytes(first);
    r.otherBytes = toBytes(other);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << first << other << first;
    }
    // Must exist before the first read, since sharing works among graphics read while it lives. It
    // ends when the function returns, so the callers look at lists that have outlived it.
    std::unique_ptr<GraphicReadSharing> sharing(inScope ? new GraphicReadSharing : nullptr);
    QDataStream in(bytes);
    in >> r.first >> r.other >> r.again;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    return r;
}

TEST(GraphicRecord, EqualGraphicsReadInOneScopeShareTheirLists)
{
    const ReadThree r = readThree(richGraphic(), test::polyline(5, true), true);
    // Without paths, the path loop in sharesEveryList would have nothing to compare and would
    // prove nothing.
    EXPECT_FALSE(r.first.paths.empty());
    EXPECT_TRUE(sharesEveryList(r.first, r.again));
    EXPECT_FALSE(sharesAnyList(r.first, r.other));
    // What is written again is what was read.
    EXPECT_EQ(toBytes(r.first), r.firstBytes);
    EXPECT_EQ(toBytes(r.again), r.firstBytes);
    EXPECT_EQ(toBytes(r.other), r.otherBytes);
}

// The same three reads without the sharing object: the content is equal, but each graphic has
// blocks of its own.
TEST(GraphicRecord, GraphicsReadOutsideAScopeKeepListsOfTheirOwn)
{
    const ReadThree r = readThree(richGraphic(), test::polyline(5, true), false);
    EXPECT_FALSE(sharesAnyList(r.first, r.again));
    EXPECT_EQ(toBytes(r.again), r.firstBytes);
}

TEST(GraphicRecord, ASharedListReadIsCopiedWhenOneGraphicWritesIt)
{
    ReadThree r = readThree(test::polyline(4, true), test::polyline(2), true);
    ASSERT_TRUE(sharesEveryList(r.first, r.again));
    // Both graphics use one block here. The write must give this graphic a copy, or the point
    // would move in the first one too, and its bytes would no longer match.
    r.again.points[1] = point_d(100.0, -3.0);
    r.again.segments[0].spans[0].length = 42.0;
    EXPECT_EQ(toBytes(r.first), r.firstBytes);
    EXPECT_NE(toBytes(r.again), r.firstBytes);
}

// Graphics equal but for the bits of one value (a negative zero, or a
// different measure cached in a span) do not share what differs.
TEST(GraphicRecord, ListsThatDifferOnlyInTheirBitsAreNotShared)
{
    Graphic zero = test::polyline(3);
    zero.points[0] = point_d(0.0, 1.0);
    // Done before the copy is taken, so both graphics hold the same cached measures and differ
    // just in the sign of one zero.
    zero.rebuildBounds(true);
    Graphic negative = zero;
    negative.points[0] = point_d(-0.0, 1.0);
    ReadThree r = readThree(zero, negative, true);
    // 0.0 == -0.0 is true, so a reader that compared values would share the list and lose the
    // sign. The comparison has to be by bits.
    EXPECT_FALSE(r.other.points.sharesWith(r.first.points));
    EXPECT_TRUE(std::signbit(r.other.points[0].x));
    EXPECT_EQ(toBytes(r.other), r.otherBytes);

    Graphic measured = zero;
    // Changes a cached length and no point, so the point lists can still be shared while the span
    // lists cannot.
    measured.segments[0].spans[0].length += 1.0;
    r = readThree(zero, measured, true);
    EXPECT_TRUE(r.other.points.sharesWith(r.first.points));
    EXPECT_FALSE(r.other.segments[0].spans.sharesWith(r.first.segments[0].spans));
    EXPECT_EQ(toBytes(r.other), r.otherBytes);
    EXPECT_EQ(toBytes(r.again), r.firstBytes);
}

TEST(GraphicRecord, AnInnerScopeKeepsWhatTheOuterOneSaw)
{
    const Graphic square = test::polyline(4, true);
    const QByteArray bytes = toBytes(square);
    // Lives until the end of the test, around the inner scope.
    GraphicReadSharing outer;
    Graphic first;
    ASSERT_EQ(fromBytes(bytes, first), QDataStream::Ok);
    {
        GraphicReadSharing inner;
        Graphic second;
        ASSERT_EQ(fromBytes(bytes, second), QDataStream::Ok);
        // The inner scope finds the lists read before it began, instead of starting with nothing.
        EXPECT_TRUE(sharesEveryList(first, second));
    }
    Graphic third;
    ASSERT_EQ(fromBytes(bytes, third), QDataStream::Ok);
    // The end of the inner scope must not switch sharing off or forget the lists of the outer one.
    EXPECT_TRUE(sharesEveryList(first, third));
}

// A child's first span (a curve) or point damaged in the written record;
// the reader either repairs the span from its points or refuses the record.
struct DamagedGeometry {
    const char* name;
    // Changes the graphic in memory before it is written, so the record is well formed and just
    // the value is bad.
    void (*damage)(Graphic& child);
    // True when the read must end with ReadCorruptData, false when the value can be restored.
    bool refused;
};

class GraphicRecordDamagedGeometry : public ::testing::TestWithParam<DamagedGeometry> {
};

bool finite(const point_d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

TEST_P(GraphicRecordDamagedGeometry, IsRepairedFromThePointsOrRefused)
{
    const DamagedGeometry& c = GetParam();
    Graphic root = test::polyline(2);
    Graphic child = test::polyline(3);
    // A curve, so that the control vectors some of the cases damage have a part in the shape.
    child.segments[0].spans[0].convertToType(Span::Curve);
    child.segments[0].spans[0].setControlOut(vector_d(2.0, 3.0));
    child.recalculate();
    // The damage goes to the child stored in the root. The local child stays as it was and serves
    // for comparison at the end.
    Graphic& held = root.addChild(child, trans_affine());
    c.damage(held);

    Graphic r;
    const QDataStream::Status status = fromBytes(toBytes(root), r);
    if (c.refused) {
        EXPECT_EQ(status, QDataStream::ReadCorruptData) << c.name;
        return;
    }
    ASSERT_EQ(status, QDataStream::Ok) << c.name;
    ASSERT_EQ(r.children.size(), 1u);
    const Graphic& back = r.children.front();
    for (const Span& sp : back.segments[0].spans) {
        // A span holds copies of its end positions. After a repair they must equal the points they
        // were copied from.
        EXPECT_EQ(sp.startPosition, back.points[sp.startPoint]) << c.name;
        EXPECT_EQ(sp.endPosition, back.points[sp.endPoint]) << c.name;
        EXPECT_TRUE(finite(sp.p1()) && finite(sp.p2())) << c.name;
        // A finite value may still lie much too far out: the 1e308 of huge_control would pass the
        // check above.
        EXPECT_LE(std::fabs(sp.p1().x), MaximumCoordinate) << c.name;
        EXPECT_TRUE(std::isfinite(sp.length)) << c.name;
    }
    // Undamaged values stay as written.
    EXPECT_EQ(back.segments[0].spans[1].length, child.segments[0].spans[1].length);
}

// Positions, controls, lengths and bounds of a span can be repaired from the points. A bad point
// has nothing to be restored from, so the last two cases are refused.
INSTANTIATE_TEST_SUITE_P(
    Values, GraphicRecordDamagedGeometry,
    ::testing::Values(
        DamagedGeometry{"nan_start", [](Graphic& g) { g.segments[0].spans[0].startPosition.x = std::nan(""); }, false},
        DamagedGeometry{"inf_end", [](Graphic& g) { g.segments[0].spans[0].endPosition.y = -HUGE_VAL; }, false},
        DamagedGeometry{"far_start", [](Graphic& g) { g.segments[0].spans[0].startPosition.y = 2e9; }, false},
        DamagedGeometry{"huge_control", [](Graphic& g) { g.segments[0].spans[0].controlOut = vector_d(1e308, 0); },
                        false},
        DamagedGeometry{"nan_control", [](Graphic& g) { g.segments[0].spans[0].controlIn.y = std::nan(""); }, false},
        DamagedGeometry{"nan_length", [](Graphic& g) { g.segments[0].spans[0].length = std::nan(""); }, false},
        DamagedGeometry{"inf_bounds", [](Graphic& g) { g.segments[0].spans[0].bounds.x2 = HUGE_VAL; }, false},
        DamagedGeometry{"nan_point", [](Graphic& g) { g.points[1].x = std::nan(""); }, true},
        DamagedGeometry{"far_point", [](Graphic& g) { g.points[2].y = -1e308; }, true}),
    [](const ::testing::TestParamInfo<DamagedGeometry>& info) { return std::string(info.param.name); });

// Records whose points end in damage: cut short right after a point that
// lies far outside the drawable range, or holding such a point among good
// ones. Whatever the refused read leaves in the graphic has passed the
// range check, so the graphic writes a record that reads back.
struct DamagedPoints {
    const char* name;
    std::vector<point_d> points;
    qint32 count;
    bool cutShort;
};

class GraphicRecordDamagedPoints : public ::testing::TestWithParam<DamagedPoints> {
};

TEST_P(GraphicRecordDamagedPoints, RefusedReadKeepsOnlyCheckedPoints)
{
    const DamagedPoints& c = GetParam();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint16(2) << QUuid() << c.count;
        for (const point_d& p : c.points)
            out << p.x << p.y;
        if (!c.cutShort)
            out << qint32(0) << qint32(0) << qint32(0) << qint32(0);
    }
    Graphic g;
    EXPECT_NE(fromBytes(bytes, g), QDataStream::Ok) << c.name;
    for (const point_d& p : g.points)
        EXPECT_TRUE(withinCoordinateRange(p.x) && withinCoordinateRange(p.y)) << c.name << " kept " << p.x;
    Graphic back;
    EXPECT_EQ(fromBytes(toBytes(g), back), QDataStream::Ok) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Values, GraphicRecordDamagedPoints,
    ::testing::Values(DamagedPoints{"cut_after_far_point", {point_d(1.3e233, 0.0)}, 3, true},
                      DamagedPoints{"cut_after_good_then_far", {point_d(1, 2), point_d(4, -7.5e12)}, 5, true},
                      DamagedPoints{"far_point_among_good", {point_d(1, 2), point_d(HUGE_VAL, 0), point_d(3, 4)}, 3,
                                    false},
                      DamagedPoints{"nan_point_first", {point_d(std::nan(""), 1), point_d(3, 4)}, 2, false}),
    [](const ::testing::TestParamInfo<DamagedPoints>& info) { return std::string(info.param.name); });

// The program's scene-preview sample, as the generator in resources/tools
// wrote it: a version-1 record of a root holding five drawn shapes.
TEST(GraphicRecord, ShippedPreviewArtIsARootWithFiveShapes)
{
    // The path climbs from the test data directory to the resources, and cleanPath resolves the
    // ".." parts.
    QFile file(QDir::cleanPath(QStringLiteral(KREL_TEST_DATA_DIR "/../../../../resources/app/preview-art.brvvg")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDataStream in(&file);
    qint16 version = 0;
    in >> version;
    EXPECT_EQ(version, 1);
    // The version read above belongs to the record, so the reader has to start again at the first
    // byte.
    ASSERT_TRUE(file.seek(0));
    Graphic g;
    in >> g;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    EXPECT_TRUE(in.atEnd());
    ASSERT_EQ(g.children.size(), 5u);
    for (const Graphic& c : g.children) {
        // Five children alone could be empty graphics; points, segments and valid bounds show that
        // each one holds a drawn shape.
        EXPECT_FALSE(c.points.empty()) << c.name;
        EXPECT_FALSE(c.segments.empty()) << c.name;
        EXPECT_TRUE(c.bounds.isValid()) << c.name;
    }
}

} // namespace graphic_record_test
