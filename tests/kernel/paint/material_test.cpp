/*
 * Checks Material and the MaterialFill values it holds for fill and stroke: how setters affect the
 * flags, how a gradient or pattern is placed in a box, what compaction keeps, and how records are
 * written and read. Tests mostly build a material through its setters, turn it into bytes with
 * test::toBytes and read it back with test::fromBytes. Two tables drive the wider checks: the
 * CompactCase list for compaction, and MaterialEdits for records that must follow a change. The
 * latter compare normal output with genericBytes, which flips a switch in PackedWrites for the
 * length of one write.
 */
#include "kernel/paint/material.h"
#include "kernel/geometry/packed_writes.h"
#include "kernel/geometry/record_buffer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QVariant>

#include <functional>
#include <vector>

namespace material_test {

using namespace krel;

// Pins a transform down by where it sends chosen points: the origin shows the translation, (1, 0)
// the x axis and (0, 1) the y axis. The source point goes into the message because one test calls
// this several times.
void expectMaps(const trans_affine& m, point_d from, point_d to)
{
    const point_d p = m.map(from);
    EXPECT_NEAR(p.x, to.x, 1e-9) << from.x << "," << from.y;
    EXPECT_NEAR(p.y, to.y, 1e-9) << from.x << "," << from.y;
}

// Compares field by field so that a failure names the field. Pattern equality leaves pixels out
// and colour equality has a tolerance, so a pass here does not mean that two fills write the same
// bytes; tests that need that compare records.
void expectSameFill(const MaterialFill& a, const MaterialFill& b)
{
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.inherit, b.inherit);
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.gradient, b.gradient);
    EXPECT_EQ(a.pattern, b.pattern);
}

TEST(Material, Defaults)
{
    const Material m;
    EXPECT_EQ(m.fill(), ColorFill);
    // The first three components are red, green and blue and the last is alpha, so a new material
    // fills with opaque red and strokes with opaque black. Later tests use other colours to tell a
    // stored value from this default.
    EXPECT_EQ(m.fillColor(), Color(1, 0, 0, 0, 1));
    EXPECT_EQ(m.strokeFill(), ColorFill);
    EXPECT_EQ(m.strokeColor(), Color(0, 0, 0, 0, 1));
    EXPECT_EQ(m.stroke(), Stroke());
    EXPECT_TRUE(m.inherit());
    EXPECT_FALSE(m.autoClose());
    // The flag inside the fill is separate from the material's own and starts with the opposite
    // value.
    EXPECT_FALSE(m.fillData().inherit);
    EXPECT_EQ(m.fillGradient(), Gradient());
    EXPECT_EQ(m.strokePattern(), Pattern());
    // The pattern and gradient are counted twice, once for the fill and once for the stroke.
    // Changing what the class counts means changing this sum as well.
    EXPECT_EQ(m.memoryUsage(), 2 * (Pattern().memoryUsage() + Gradient().memoryUsage()) + 2136u);
}

TEST(Material, SettersClearInherit)
{
    Material m;
    // A new material has inherit set, so a false flag afterwards can come from nothing but the
    // setter.
    m.setFillColor(Color(0, 1, 0, 0, 1));
    EXPECT_FALSE(m.inherit());
    EXPECT_EQ(m.fill(), ColorFill);

    Material g;
    // Storing a gradient does not select it: the type stays ColorFill until setStrokeFill is
    // called too.
    g.setStrokeGradient(Gradient());
    EXPECT_FALSE(g.inherit());
    EXPECT_EQ(g.strokeFill(), ColorFill) << "the type is not changed";

    Material s;
    s.setStrokeFill(PatternFill);
    EXPECT_FALSE(s.inherit());
    EXPECT_EQ(s.strokeFill(), PatternFill);

    Material d;
    MaterialFill f;
    f.type = GradientFill;
    // setFillData stores the fill's flag with the fill and does not clear the material's own. The
    // compaction cases below rely on this: they pass a fill whose flag is false and the material
    // still counts as inheriting.
    f.inherit = true;
    d.setFillData(f);
    EXPECT_TRUE(d.inherit());
    EXPECT_EQ(d.fill(), GradientFill);
    EXPECT_TRUE(d.fillData().inherit);
    d.setInherit(false);
    d.setAutoClose(true);
    EXPECT_FALSE(d.inherit());
    EXPECT_TRUE(d.autoClose());

    Material k;
    Stroke stroke;
    stroke.setThickness(4);
    k.setStroke(stroke);
    EXPECT_EQ(k.stroke().thickness(), 4);
    EXPECT_FALSE(k.inherit());
}

TEST(MaterialFill, DefaultTransform)
{
    const bounds_d box(0, 0, 100, 50);
    MaterialFill linear;
    linear.type = GradientFill;
    // A linear gradient runs from the middle of the left edge to the middle of the right one. In a
    // box 100 wide and 50 high, position 0 lands on (0, 25) and position 1 on (100, 25).
    expectMaps(linear.defaultTransform(box), point_d(0, 0), point_d(0, 25));
    expectMaps(linear.defaultTransform(box), point_d(1, 0), point_d(100, 25));

    MaterialFill radial = linear;
    radial.gradient.type = Gradient::Radial;
    // A radial gradient starts at the centre, (50, 25), and reaches 50 along both axes. The y
    // point therefore lands at 75, below the box's edge at 50: the shape stays a circle and is not
    // squeezed into the box.
    expectMaps(radial.defaultTransform(box), point_d(0, 0), point_d(50, 25));
    expectMaps(radial.defaultTransform(box), point_d(1, 0), point_d(100, 25));
    expectMaps(radial.defaultTransform(box), point_d(0, 1), point_d(50, 75));

    MaterialFill turned = linear;
    // The gradient's rotation is in degrees, while Pattern::setRotation takes radians. At 90 the
    // line runs down the middle from (50, 0) to (50, 50), so its length follows the box height of
    // 50 and not the width of 100.
    turned.gradient.rotation = 90;
    expectMaps(turned.defaultTransform(box), point_d(0, 0), point_d(50, 0));
    expectMaps(turned.defaultTransform(box), point_d(1, 0), point_d(50, 50));

    MaterialFill pattern;
    pattern.type = PatternFill;
    // A pattern's unit square is stretched over the box. This box does not start at the origin, so
    // a lost offset shows: (0, 0) goes to (10, 20), and (1, 0) goes 100 further, to (110, 20).
    const bounds_d other(10, 20, 110, 70);
    expectMaps(pattern.defaultTransform(other), point_d(0, 0), point_d(10, 20));
    expectMaps(pattern.defaultTransform(other), point_d(1, 0), point_d(110, 20));

    // The pattern's transform is applied after the placement.
    pattern.pattern.setTransform(trans_affine::translation(5, 0));
    // The order matters: applied before the placement, the shift of 5 would be stretched by the
    // width of 100 and x would come out as 510 instead of 15.
    expectMaps(pattern.defaultTransform(other), point_d(0, 0), point_d(15, 20));

    // Empty bounds give a transform, never a crash.
    (void)linear.defaultTransform(bounds_d());
}

TEST(MaterialFill, Compacted)
{
    MaterialFill g;
    g.type = GradientFill;
    g.color = Color(0, 0, 1, 0, 1);
    g.gradient = Gradient(Color(0, 1, 0, 0, 1), Color(1, 1, 0, 0, 1));
    g.inherit = true;
    // Compaction keeps the type and the part that type paints with. A gradient fill has no use for
    // its colour, so the blue goes back to the default red, and the fill's inherit flag is
    // cleared.
    const MaterialFill c = g.compacted();
    EXPECT_EQ(c.type, GradientFill);
    EXPECT_EQ(c.gradient, g.gradient);
    EXPECT_EQ(c.color, Color(1, 0, 0, 0, 1));
    EXPECT_FALSE(c.inherit);

    MaterialFill col;
    col.color = Color(0, 0, 1, 0, 1);
    // The reverse case: the type is still ColorFill, so the colour stays while the changed
    // gradient and pattern are replaced by new ones.
    col.gradient.steps = 4;
    col.pattern.setAlpha(0.5);
    const MaterialFill cc = col.compacted();
    EXPECT_EQ(cc.color, col.color);
    EXPECT_EQ(cc.gradient, Gradient());
    EXPECT_EQ(cc.pattern, Pattern());

    MaterialFill none;
    // With nothing to paint even the colour is dropped, but the type has to stay, since a default
    // fill would paint.
    none.type = NoFill;
    none.color = Color(0, 0, 1, 0, 1);
    EXPECT_EQ(none.compacted().color, Color(1, 0, 0, 0, 1));
    EXPECT_EQ(none.compacted().type, NoFill);

    Material m;
    // setFill clears the material's inherit flag. Compaction carries the material's own flags over
    // as they are, so inherit is still false at the end although a new material has it true.
    m.setFill(GradientFill);
    m.setFillColor(Color(0, 0, 1, 0, 1));
    m.setAutoClose(true);
    const Material mc = m.compacted();
    EXPECT_EQ(mc.fill(), GradientFill);
    EXPECT_EQ(mc.fillColor(), Color(1, 0, 0, 0, 1));
    EXPECT_EQ(mc.strokeColor(), Color(0, 0, 0, 0, 1));
    EXPECT_TRUE(mc.autoClose());
    EXPECT_FALSE(mc.inherit());
}

TEST(Material, RecordRoundTrips)
{
    Material m;
    m.setFill(PatternFill);
    Pattern p;
    p.setAlpha(0.5);
    p.setRaster(Raster(2, 2, RGBA8, Color(1, 0, 0, 0, 1)));
    m.setFillPattern(p);
    m.setStrokeFill(GradientFill);
    m.setStrokeGradient(Gradient(Color(0, 1, 0, 0, 1), Color(0, 0, 1, 0, 1)));
    Stroke s;
    s.setThickness(3);
    m.setStroke(s);
    m.setAutoClose(true);
    // This has to follow the setters above, which clear the flag.
    m.setInherit(true);

    const QByteArray bytes = test::toBytes(m);
    Material back;
    // A new material already has inherit true, so the flag is turned off first; otherwise a reader
    // that skipped it would pass unnoticed.
    back.setInherit(false);
    ASSERT_EQ(test::fromBytes(bytes, back), QDataStream::Ok);
    expectSameFill(back.fillData(), m.fillData());
    expectSameFill(back.strokeFillData(), m.strokeFillData());
    EXPECT_EQ(back.stroke(), m.stroke());
    EXPECT_TRUE(back.inherit());
    EXPECT_TRUE(back.autoClose());

    const Material viaVariant = QVariant::fromValue(m).value<Material>();
    EXPECT_EQ(viaVariant.fill(), PatternFill);
}

// Copies share their parts until one is written; whatever is written to
// one copy (directly, or through a variant holding it) leaves the others.
TEST(Material, CopiesAreIndependentValues)
{
    Material a;
    a.setFillColor(Color(0, 0, 1, 0, 1));
    Material b = a;
    const QVariant held = QVariant::fromValue(a);
    // Copying has not duplicated the parts yet. Three holders, a, b and the variant, stand on the
    // same ones when the writes below begin.
    EXPECT_TRUE(b.sharesWith(a));

    b.setFillColor(Color(0, 1, 0, 0, 1));
    b.setStrokeGradient(Gradient(Color(1, 0, 0, 0, 1), Color(0, 1, 0, 0, 1)));
    // The variant still shares a's parts here, so this write has to give a its own. The last
    // checks read the variant again and expect the flag to be false.
    a.setAutoClose(true);
    EXPECT_FALSE(b.sharesWith(a));
    EXPECT_EQ(a.fillColor(), Color(0, 0, 1, 0, 1));
    EXPECT_EQ(a.strokeGradient(), Gradient());
    EXPECT_EQ(b.fillColor(), Color(0, 1, 0, 0, 1));
    EXPECT_FALSE(b.autoClose());
    const Material fromVariant = held.value<Material>();
    EXPECT_EQ(fromVariant.fillColor(), Color(0, 0, 1, 0, 1));
    EXPECT_FALSE(fromVariant.autoClose());
    // Two default materials built apart share the same parts. That is why the compaction tests can
    // recognise the default material with sharesWith instead of comparing fields.
    EXPECT_TRUE(Material().sharesWith(Material()));
}

// Equal records read one after another share one material (a project reads
// the same few materials thousands of times); each is still a value of its
// own, and writes back the bytes it was read from.
TEST(Material, EqualRecordsReadShareTheirParts)
{
    // Returns the record of a material with this fill colour and flag, so both records below
    // differ in two places.
    auto made = [](const Color& fill, bool autoClose) {
        Material m;
        m.setFillColor(fill);
        m.setAutoClose(autoClose);
        return test::toBytes(m);
    };
    const QByteArray red = made(Color(1, 0, 0, 0, 1), false);
    const QByteArray blue = made(Color(0, 0, 1, 0, 1), true);
    std::vector<Material> read;
    // The two records alternate, so a reader that remembers just the last one fails: the third
    // read has to find the first record again after the second came between.
    for (const QByteArray* bytes : {&red, &blue, &red, &blue, &red}) {
        Material m;
        ASSERT_EQ(test::fromBytes(*bytes, m), QDataStream::Ok);
        EXPECT_EQ(test::toBytes(m), *bytes);
        read.push_back(m);
    }
    EXPECT_TRUE(read[2].sharesWith(read[0]));
    EXPECT_TRUE(read[4].sharesWith(read[0]));
    EXPECT_TRUE(read[3].sharesWith(read[1]));
    EXPECT_FALSE(read[1].sharesWith(read[0]));

    // The parts being written are those a later read of the same record may hand out. Both an
    // earlier reader and a new read must still see red, not green.
    read[2].setFillColor(Color(0, 1, 0, 0, 1));
    EXPECT_EQ(read[0].fillColor(), Color(1, 0, 0, 0, 1));
    Material again;
    ASSERT_EQ(test::fromBytes(red, again), QDataStream::Ok);
    EXPECT_EQ(again.fillColor(), Color(1, 0, 0, 0, 1));
    EXPECT_EQ(test::toBytes(again), red);
}

// A version 2 record has no auto-close flag: the material keeps its own,
// however often the same record was read before.
TEST(Material, OlderRecordsReadAgainKeepTheMaterialsOwnFlag)
{
    const Material source;
    QByteArray body;
    {
        QDataStream b(&body, QIODevice::WriteOnly);
        // The body of version 2 is the fill, the stroke fill, the stroke and the inherit flag, in
        // that order. Leaving out a trailing auto-close flag is what makes it the older form.
        b << source.fillData() << source.strokeFillData() << source.stroke() << false;
    }
    QByteArray v2;
    {
        QDataStream s(&v2, QIODevice::WriteOnly);
        // A record is a qint16 version followed by the body as a QByteArray, which QDataStream
        // writes with its length in front.
        s << qint16(2) << body;
    }
    // The same bytes are read into materials with alternating flags. A reader that handed back a
    // whole remembered material would return the first pass's true in the second pass, where false
    // is expected.
    for (bool autoClose : {true, false, true}) {
        Material m;
        m.setAutoClose(autoClose);
        ASSERT_EQ(test::fromBytes(v2, m), QDataStream::Ok);
        EXPECT_EQ(m.autoClose(), autoClose);
    }
}

TEST(Material, OlderVersions)
{
    const Material source = [] {
        Material m;
        m.setFillColor(Color(0, 0, 1, 0, 1));
        return m;
    }();

    // Version 2: the body ends after inherit, autoClose is untouched.
    QByteArray body;
    {
        QDataStream b(&body, QIODevice::WriteOnly);
        b << source.fillData() << source.strokeFillData() << source.stroke() << false;
    }
    QByteArray v2;
    {
        QDataStream s(&v2, QIODevice::WriteOnly);
        s << qint16(2) << body;
    }
    Material m;
    // True differs from a new material's flag, so finding it afterwards shows that the read left
    // it alone.
    m.setAutoClose(true);
    ASSERT_EQ(test::fromBytes(v2, m), QDataStream::Ok);
    EXPECT_TRUE(m.autoClose());
    EXPECT_EQ(m.fillColor(), Color(0, 0, 1, 0, 1));
    // False comes from the last field of the body; a new material would have true.
    EXPECT_FALSE(m.inherit());

    // Version 1: nothing after the version is read.
    QByteArray v1;
    {
        QDataStream s(&v1, QIODevice::WriteOnly);
        // A full body still follows the version, so a reader that went on past the version would
        // move the position and pick up the blue fill.
        s << qint16(1) << body;
    }
    Material old;
    // The stream is handled here and not through test::fromBytes because the position after the
    // read is part of the check.
    QDataStream in(v1);
    in >> old;
    EXPECT_EQ(in.status(), QDataStream::Ok);
    // Two bytes is the size of the qint16 version alone. The material keeps the values it was
    // built with.
    EXPECT_EQ(in.device()->pos(), 2);
    EXPECT_EQ(old.fillColor(), Color(1, 0, 0, 0, 1));
    EXPECT_TRUE(old.inherit());
}

// Materials that compact to the default one, and those that differ from it
// in a part their compacted record keeps.
struct CompactCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Applied to a new default material before it is compacted.
    std::function<void(Material&)> change;
    bool compactsToDefault;
};

// Holds no state: a case is fully described by its CompactCase and starts from its own new
// material.
class MaterialCompactsToDefault : public ::testing::TestWithParam<CompactCase> {
};

TEST_P(MaterialCompactsToDefault, AsItsCompactedRecordSays)
{
    Material m;
    GetParam().change(m);
    EXPECT_EQ(compactsToDefault(m), GetParam().compactsToDefault);
    // The answer agrees with the records themselves.
    EXPECT_EQ(test::toBytes(m.compacted()) == test::toBytes(Material()), GetParam().compactsToDefault);

    // The compacted form of a material that compacts to the default is the
    // default material itself, whose record for a reader of a default
    // material is its version alone; any other goes as its full record.
    // Either reads back as the compacted material.
    const Material compact = m.compacted();
    EXPECT_EQ(compact.sharesWith(Material()), GetParam().compactsToDefault);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Takes the already compacted material and does the choosing between the short and the
        // full form itself.
        writeCompactedMaterial(out, compact);
    }
    if (GetParam().compactsToDefault)
        EXPECT_EQ(bytes, QByteArray::fromHex("0001"));
    else
        EXPECT_EQ(bytes, test::toBytes(compact));
    // The target has to be new: the short form is a version 1 record and carries no fields, so it
    // means the default material just for a reader that already holds one.
    Material read;
    ASSERT_EQ(test::fromBytes(bytes, read), QDataStream::Ok);
    EXPECT_EQ(test::toBytes(read), test::toBytes(compact));
}

// A default material read from its full record is written in full again:
// a file read and saved keeps its bytes. Compacting it gives the default
// material itself, which goes short.
TEST(Material, DefaultReadFromItsFullRecordKeepsItsFullRecord)
{
    const QByteArray full = test::toBytes(Material());
    Material read;
    ASSERT_EQ(test::fromBytes(full, read), QDataStream::Ok);
    ASSERT_TRUE(compactsToDefault(read));
    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        // Having default values is not enough for the short form. This material came from a full
        // record, and the writer keeps to that until compacted() replaces it with the default
        // material.
        writeCompactedMaterial(out, read);
    }
    EXPECT_EQ(again, full);
    QByteArray compacted;
    {
        QDataStream out(&compacted, QIODevice::WriteOnly);
        writeCompactedMaterial(out, read.compacted());
    }
    EXPECT_EQ(compacted, QByteArray::fromHex("0001"));
}

// A new gradient with nothing but its rotation changed, to 30 degrees; its stops are left as they
// come.
Gradient twoStopGradient()
{
    Gradient g;
    g.rotation = 30.0;
    return g;
}

// Cases start from a default material, whose inherit flag is true and has to stay true for a
// positive answer. Edits made through setters that clear it therefore set it again, so that the
// edit itself decides the result. The lambda at the end turns the case name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaterialCompactsToDefault,
    ::testing::Values(
        CompactCase{"Default", [](Material&) {}, true},
        CompactCase{"DefaultAfterACopyWasChanged",
                    [](Material& m) {
                        // The copy shares the default material's parts when it is changed. Should
                        // the change reach them, m would no longer be the default.
                        Material other = m;
                        other.setFill(GradientFill);
                    },
                    true},
        // Only the part a fill paints with survives compaction.
        CompactCase{"UnusedGradientAndPattern",
                    [](Material& m) {
                        // The fill is edited as a whole because setFillData leaves the material's
                        // inherit flag true. With the flag cleared, the answer would be false
                        // whatever the fill held.
                        MaterialFill fill = m.fillData();
                        fill.gradient = twoStopGradient();
                        fill.pattern.setAlpha(0.5);
                        m.setFillData(fill);
                    },
                    true},
        CompactCase{"FillInheritFlag",
                    [](Material& m) {
                        MaterialFill fill = m.fillData();
                        // This is the flag inside the fill, which compaction clears, so it cannot
                        // make a difference.
                        fill.inherit = true;
                        m.setFillData(fill);
                    },
                    true},
        CompactCase{"DefaultColourSetAgain", [](Material& m) { m.setFillColor(Color(1, 0, 0, 0, 1)); }, false},
        CompactCase{"ColourSetAgainInherit",
                    [](Material& m) {
                        // Compare the case before: the same colour is set, but there the setter's
                        // cleared inherit flag remains and the answer is false. Restoring the flag
                        // brings the material back to the default.
                        m.setFillColor(Color(1, 0, 0, 0, 1));
                        m.setInherit(true);
                    },
                    true},
        CompactCase{"FillColour",
                    [](Material& m) {
                        m.setFillColor(Color(0, 0, 1, 0, 1));
                        m.setInherit(true);
                    },
                    false},
        // Colour equality is fuzzy; the record is not.
        CompactCase{"FillColourWithinTheFuzz",
                    [](Material& m) {
                        // The green differs from the default by 1e-13, which operator== accepts as
                        // equal, yet the stored bytes differ. compactsToDefault has to follow the
                        // bytes, or the record would lose the value.
                        m.setFillColor(Color(1, 1e-13, 0, 0, 1));
                        m.setInherit(true);
                    },
                    false},
        CompactCase{"StrokeColour",
                    [](Material& m) {
                        m.setStrokeColor(Color(0, 1, 0, 0, 1));
                        m.setInherit(true);
                    },
                    false},
        CompactCase{"Stroke",
                    [](Material& m) {
                        Stroke stroke = m.stroke();
                        stroke.setThickness(3.0);
                        m.setStroke(stroke);
                        m.setInherit(true);
                    },
                    false},
        CompactCase{"GradientFill",
                    [](Material& m) {
                        // The gradient itself is still the default one; the type alone is kept by
                        // compaction and makes the difference.
                        m.setFill(GradientFill);
                        m.setInherit(true);
                    },
                    false},
        CompactCase{"NoStrokeFill",
                    [](Material& m) {
                        m.setStrokeFill(NoFill);
                        m.setInherit(true);
                    },
                    false},
        CompactCase{"AutoClose", [](Material& m) { m.setAutoClose(true); }, false},
        CompactCase{"NotInherited", [](Material& m) { m.setInherit(false); }, false}),
    [](const ::testing::TestParamInfo<CompactCase>& info) { return std::string(info.param.name); });

TEST(Material, BadBodiesLeaveTheMaterialAlone)
{
    const QByteArray bytes = test::toBytes(Material());
    // The loop stops short of the full size, so each piece is cut off, from 0 bytes up in steps of
    // 11.
    for (int n = 0; n < bytes.size(); n += 11) {
        Material m;
        // Green differs from the default red, so a partly applied read would show whether it
        // stored the record's colour or reset the material.
        m.setFillColor(Color(0, 1, 0, 0, 1));
        EXPECT_NE(test::fromBytes(bytes.left(n), m), QDataStream::Ok) << n;
        EXPECT_EQ(m.fillColor(), Color(0, 1, 0, 0, 1));
    }
    QByteArray shortBody;
    {
        QDataStream s(&shortBody, QIODevice::WriteOnly);
        // The length in front matches the two bytes, so the QByteArray itself reads well and the
        // shortage appears inside the body. That is reported as corrupt data. The explicit 2 is
        // needed because the first byte is zero and would end a C string.
        s << qint16(3) << QByteArray("\x00\x01", 2);
    }
    Material m;
    EXPECT_EQ(test::fromBytes(shortBody, m), QDataStream::ReadCorruptData);
    EXPECT_TRUE(m.inherit());
}

TEST(MaterialFill, RecordRoundTripsAndTruncationLeavesFill)
{
    MaterialFill f;
    f.type = GradientFill;
    f.inherit = true;
    // An HSV colour makes the record carry the colour's format along with its components.
    f.color = Color(0.1, 0.2, 0.3, 0, 0.4, Color::HSV);
    f.gradient.steps = 16;
    const QByteArray bytes = test::toBytes(f);
    MaterialFill back;
    ASSERT_EQ(test::fromBytes(bytes, back), QDataStream::Ok);
    expectSameFill(back, f);
    EXPECT_EQ(back.color.format, Color::HSV);

    MaterialFill cut;
    // With just the last byte missing, nearly the whole record decodes before the failure. The
    // type must still be ColorFill, so fields cannot be stored in the target as they are read.
    EXPECT_NE(test::fromBytes(bytes.left(bytes.size() - 1), cut), QDataStream::Ok);
    EXPECT_EQ(cut.type, ColorFill);
}


// ---- written records --------------------------------------------------------

// The bytes QDataStream's own operators give, field by field.
template <class Write>
QByteArray genericBytes(Write write)
{
    // The switch is shared by later writes too, so it is turned off again before returning; left
    // on, test::toBytes would be compared with its own method. Calls cannot be nested, since the
    // inner one would turn it off for the rest of the outer.
    PackedWrites::forceGenericWrites(true);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        write(out);
    }
    PackedWrites::forceGenericWrites(false);
    return bytes;
}

QByteArray genericBytes(const Material& m)
{
    return genericBytes([&m](QDataStream& out) { out << m; });
}

// Base material for the edits, with values that differ from the defaults in both fills. A call
// builds new parts but gives the same record as the previous call, which lets one set of expected
// bytes serve several materials.
Material patterned()
{
    Material m;
    m.setFillColor(Color(0.2, 0.4, 0.6, 0, 1));
    m.setStrokeGradient(Gradient(Color(0, 1, 0, 0, 1), Color(0, 0, 1, 0, 0.5)));
    Pattern p;
    p.setAlpha(0.25);
    m.setStrokePattern(p);
    // A small picture in the fill, as the default material has.
    Pattern picture;
    picture.setRaster(Raster(4, 4, RGBA8, Color(0, 0.5, 1, 0, 1)));
    m.setFillPattern(picture);
    return m;
}

// One change to apply to patterned(). It must alter the written record, since the test below
// expects different bytes after it.
struct MaterialEdit
{
    // Shown in the failure trace to tell which edit was running.
    const char* name;
    std::function<void(Material&)> apply;
};

// Makes a square red picture, or for size 0 a raster without pixels, that carries the given colour
// space either way.
Raster rasterIn(const QColorSpace& space, unsigned size)
{
    Raster r = size ? Raster(size, size, RGBA8, Color(1, 0, 0, 0, 1)) : Raster();
    r.colorSpace = space;
    return r;
}

// Covers the parts of a record one at a time. Flag edits flip the current value, and the pixel
// edit needs the picture patterned() puts into the fill.
const MaterialEdit MaterialEdits[] = {
    {"fill colour", [](Material& m) { m.setFillColor(Color(0.9, 0.1, 0.1, 0, 1)); }},
    {"stroke colour", [](Material& m) { m.setStrokeColor(Color(0.1, 0.9, 0.1, 0, 1, Color::HSL)); }},
    {"fill gradient", [](Material& m) { m.setFillGradient(Gradient(Color(1, 1, 0, 0, 1), Color(0, 1, 1, 0, 1))); }},
    {"stroke gradient", [](Material& m) { m.setStrokeGradient(Gradient()); }},
    {"fill type", [](Material& m) { m.setFill(NoFill); }},
    {"stroke type", [](Material& m) { m.setStrokeFill(PatternFill); }},
    {"stroke", [](Material& m) {
         Stroke s;
         s.setThickness(7);
         m.setStroke(s);
     }},
    {"inherit", [](Material& m) { m.setInherit(!m.inherit()); }},
    {"auto close", [](Material& m) { m.setAutoClose(!m.autoClose()); }},
    {"fill data", [](Material& m) {
         MaterialFill f = m.fillData();
         f.inherit = !f.inherit;
         m.setFillData(f);
     }},
    {"pattern settings", [](Material& m) {
         Pattern p = m.strokePattern();
         p.setAlpha(0.75);
         m.setStrokePattern(p);
     }},
    // A pattern without pixels whose colour space (written as its profile)
    // is another one.
    {"pattern colour space", [](Material& m) {
         Pattern p = m.fillPattern();
         p.setRaster(rasterIn(QColorSpace(QColorSpace::AdobeRgb), 0));
         m.setFillPattern(p);
     }},
    {"pattern picture", [](Material& m) {
         Pattern p = m.fillPattern();
         p.setRaster(rasterIn(QColorSpace(QColorSpace::SRgb), 3));
         m.setFillPattern(p);
     }},
    {"pattern pixels in place", [](Material& m) {
         Pattern p = m.fillPattern();
         // Writes through the raster of a copied pattern, whose pixels may still be those of the
         // material's pattern. The material itself changes when the copy is stored back.
         p.raster().fill(Color(1, 1, 0, 0, 1), bounds_i(1, 1, 2, 2));
         m.setFillPattern(p);
     }},
    // Large pictures are written afresh every time.
    {"large pattern picture", [](Material& m) {
         Pattern p = m.strokePattern();
         // At four bytes a pixel this is 200 x 200 x 4 = 160000 bytes of picture, against 64 for
         // the one in patterned().
         p.setRaster(rasterIn(QColorSpace(QColorSpace::SRgb), 200));
         m.setStrokePattern(p);
     }},
};

// A material written once has its record body kept for the next write of
// the same block of parts; whatever changes a material afterwards (a copy
// of it, the written material itself, or the one a variant holds) must be
// written as it now is, and the unchanged copies as they were.
TEST(Material, WrittenRecordsFollowEveryChange)
{
    for (const MaterialEdit& edit : MaterialEdits) {
        SCOPED_TRACE(edit.name);
        const Material original = patterned();
        const QByteArray before = genericBytes(original);
        EXPECT_EQ(test::toBytes(original), before);

        // Taken after the original was written, so it starts from parts that may already have a
        // kept record. Writing that record after the edit would give the old bytes.
        Material copy = original;
        edit.apply(copy);
        // Guards the table: an edit without effect on the record would let the other comparisons
        // pass for no reason.
        EXPECT_NE(genericBytes(copy), before);
        EXPECT_EQ(test::toBytes(copy), genericBytes(copy));
        EXPECT_EQ(test::toBytes(original), before);

        Material written = patterned();
        EXPECT_EQ(test::toBytes(written), before);
        // No copy of this material exists, so the edit may change its parts in place instead of
        // moving to new ones. The record kept from the line before has to be dropped all the same.
        edit.apply(written);
        EXPECT_EQ(test::toBytes(written), genericBytes(written));

        QVariant held = QVariant::fromValue(patterned());
        EXPECT_EQ(test::toBytes(held.value<Material>()), before);
        // QVariant::data() gives a pointer to the stored value, so the edit reaches the material
        // without passing through the variant again.
        edit.apply(*static_cast<Material*>(held.data()));
        const Material now = held.value<Material>();
        EXPECT_EQ(test::toBytes(now), genericBytes(now));
        // The same edit must give the same record by either route.
        EXPECT_EQ(test::toBytes(now), test::toBytes(copy));
    }
}

// Records written again and again among more materials than are kept, at
// every offset of a stream and inside records written in place, in the
// records' form and in others.
TEST(Material, WrittenRecordsGiveTheGenericBytesInEveryStream)
{
    std::vector<Material> materials;
    for (const MaterialEdit& edit : MaterialEdits) {
        Material m = patterned();
        edit.apply(m);
        materials.push_back(m);
    }
    materials.push_back(Material());
    auto writeAll = [&materials](QDataStream& out) {
        for (int round = 0; round < 3; ++round) {
            for (std::size_t i = 0; i < materials.size(); ++i) {
                // One byte between records moves their starting offset, so records do not stay
                // aligned to their own size or to fields of eight bytes.
                out << qint8(i);
                // The table's 15 edits and the default make 16 materials. As 5 and 16 have no
                // common factor, a round visits each material once, in the order 0, 5, 10, 15, 4
                // and so on; the next round starts one further. A count divisible by 5 would skip
                // some.
                out << materials[(i * 5 + std::size_t(round)) % materials.size()];
                // Writes two materials inside a record whose length goes in front of them; the
                // first material comes back each time, between others.
                writeByteArrayRecord(out, [&](QDataStream& body) { body << materials[i] << materials[0]; });
            }
        }
    };
    // Wraps the whole sequence in one more record, so the inner ones are nested two deep.
    auto inRecordBuffer = [&writeAll](QDataStream& out) { writeByteArrayRecord(out, writeAll); };
    // Byte order and stream version change how values are encoded, so bytes kept from one form
    // must not be put into a stream of another. The first entry leaves the stream as it is.
    const std::function<void(QDataStream&)> forms[] = {
        [](QDataStream&) {},
        [](QDataStream& s) { s.setByteOrder(QDataStream::LittleEndian); },
        [](QDataStream& s) { s.setVersion(QDataStream::Qt_5_6); },
    };
    for (const auto& form : forms) {
        for (const auto& write : {std::function<void(QDataStream&)>(writeAll), std::function<void(QDataStream&)>(inRecordBuffer)}) {
            QByteArray bytes;
            {
                QDataStream out(&bytes, QIODevice::WriteOnly);
                // The form is set before the first write, here and in the generic stream below, so
                // both encode the sequence alike from the start.
                form(out);
                write(out);
                EXPECT_EQ(out.status(), QDataStream::Ok);
            }
            EXPECT_EQ(bytes, genericBytes([&](QDataStream& out) {
                form(out);
                write(out);
            }));
        }
    }
    // Straight into a device that fills in lengths, as a file's records.
    RecordBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QDataStream out(&buffer);
        writeAll(out);
        EXPECT_EQ(out.status(), QDataStream::Ok);
    }
    EXPECT_EQ(QByteArray(buffer.constData(), int(buffer.size())), genericBytes(writeAll));
}

} // namespace material_test
