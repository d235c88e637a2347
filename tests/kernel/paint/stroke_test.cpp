/*
 * Checks how a Stroke keeps its packed decorations, dash pairs and clamped widths, and how it is
 * read from and written to a QDataStream. Setter and merge tests work on the object alone. Stream
 * tests either write a real Stroke and read it back, or build a record field by field in
 * RecordWriter and change single members before calling bytes(). The target stroke is often given
 * distinctive values first, so a read that changes too much or too little shows up.
 */
#include "kernel/paint/stroke.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <cmath>
#include <limits>

namespace stroke_test {

using namespace krel;

using Dashes = std::vector<Stroke::Dash>;

// Writes a stroke record by hand so that old versions and hostile counts
// can be produced.
struct RecordWriter {
    qint16 version = 3;
    double thickness = 2.0;
    double offset = 0.5;
    double miterLimit = 4.0;
    qint32 type = 0;
    // Each hex digit holds one choice: 0x2 is the round cap, 0x10 the bevel outer join and 0x200
    // the round inner join, as the setter test below shows.
    qint32 decorations = 0x212;
    qint32 dashMode = 0;
    double dashOffset = 1.5;
    bool relative = true;
    qint32 count = 1;
    Dashes dashes = Dashes(1, Stroke::Dash {3, 4});

    // Writes the members in stream order. Three parts depend on the version or the test, so a
    // change to the field order here must match what the Stroke reader expects.
    QByteArray bytes() const
    {
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s << version << thickness << offset << miterLimit << type << decorations;
        // Versions 0 and 1 carry three extra values before the dash mode. A reader that failed to
        // skip them would take 99 as the mode.
        if (version == 0 || version == 1)
            s << qint32(99) << 98.0 << 97.0;
        s << dashMode << dashOffset;
        if (version >= 3)
            s << relative;
        // The count is written independently of the number of pairs that follow, which lets a test
        // announce more dashes than it supplies.
        s << count;
        for (const auto& d : dashes)
            s << d.dash << d.gap;
        return out;
    }
};

TEST(Stroke, Defaults)
{
    const Stroke s;
    EXPECT_EQ(s.thickness(), 1.0);
    EXPECT_EQ(s.offset(), 0.0);
    EXPECT_EQ(s.miterLimit(), 20.0);
    EXPECT_EQ(s.type(), 0);
    EXPECT_EQ(s.decorations(), 1u);
    EXPECT_EQ(s.cap(), Stroke::SquareCap);
    EXPECT_EQ(s.outerJoin(), Stroke::OuterJoinMiter);
    EXPECT_EQ(s.innerJoin(), Stroke::InnerJoinMiter);
    EXPECT_EQ(s.dashMode(), Stroke::Solid);
    EXPECT_EQ(s.dashes(), (Dashes {{10, 10}}));
    EXPECT_EQ(s.dashOffset(), 0.0);
    EXPECT_FALSE(s.dashesAreRelative());
    // Half the thickness, 0.5, plus the miter limit 20; the zero offset adds nothing.
    EXPECT_EQ(s.boundsOffset(), 20.5);
}

TEST(Stroke, SettersClampAndPack)
{
    Stroke s;
    s.setThickness(-5);
    s.setMiterLimit(-5);
    EXPECT_EQ(s.thickness(), 0);
    EXPECT_EQ(s.miterLimit(), 0);
    s.setThickness(7);
    s.setMiterLimit(7);
    s.setOffset(1);
    EXPECT_EQ(s.thickness(), 7);
    EXPECT_EQ(s.miterLimit(), 7);
    // Half of 7 is 3.5, doubled by the offset of 1, plus the miter limit 7 gives 14.
    EXPECT_EQ(s.boundsOffset(), 7 * 0.5 * 2 + 7);

    // The setter must replace the cap digit, not OR into it: the default 0x1 combined with 0x2
    // would give 0x3.
    s.setCap(Stroke::RoundCap);
    EXPECT_EQ(s.decorations(), 0x2u);
    s.setOuterJoin(Stroke::OuterJoinBevel);
    EXPECT_EQ(s.decorations(), 0x12u);
    s.setInnerJoin(Stroke::InnerJoinRound);
    EXPECT_EQ(s.decorations(), 0x212u);
    EXPECT_EQ(s.cap(), Stroke::RoundCap);
    EXPECT_EQ(s.outerJoin(), Stroke::OuterJoinBevel);
    EXPECT_EQ(s.innerJoin(), Stroke::InnerJoinRound);
}

TEST(Stroke, SetDashesKeepsOnlyPositivePairs)
{
    Stroke s;
    // Both numbers of a pair must be above zero. NaN fails that comparison in either position, and
    // the surviving pairs keep their order.
    s.setDashes({{5, 0}, {4, 2}, {-1, 3}, {std::nan(""), 1}, {1, std::nan("")}, {6, 1}});
    EXPECT_EQ(s.dashes(), (Dashes {{4, 2}, {6, 1}}));
    s.setDashes({});
    EXPECT_TRUE(s.dashes().empty());
}

TEST(Stroke, DashModeSetsRelativeFlag)
{
    Stroke s;
    s.setDashMode(Stroke::Relative);
    s.setDashMode(Stroke::Solid);
    EXPECT_TRUE(s.dashesAreRelative());
    EXPECT_EQ(s.dashMode(), Stroke::Solid);
    s.setDashMode(Stroke::Absolute);
    EXPECT_FALSE(s.dashesAreRelative());
}

TEST(Stroke, MergeTakesSecondUnlessKeep)
{
    // Digit 3 means keep the first value. The low digit becomes 1 from the second argument, while
    // the upper two stay 1 and 2 from the first, giving 0x211.
    EXPECT_EQ(Stroke::merge(0x212, 0x331), 0x211u);
    EXPECT_EQ(Stroke::merge(0x212, 0x000), 0x000u);
    // With keep in all three digits the first argument comes back whole, including the bits of
    // 0x12345 above them.
    for (unsigned a : {0x0u, 0x1u, 0x212u, 0x12345u})
        EXPECT_EQ(Stroke::merge(a, 0x333), a);
    EXPECT_EQ(Stroke::merge(0x000, 0x323), 0x020u);
}

TEST(Stroke, RecordRoundTrips)
{
    Stroke s;
    s.setThickness(3.5);
    s.setOffset(-0.25);
    s.setMiterLimit(2);
    s.setType(Stroke::StrokeType(4));
    s.setDecorations(0x121);
    s.setDashes({{1, 2}, {3, 4}});
    s.setDashMode(Stroke::Relative);
    s.setDashOffset(7);
    const QByteArray bytes = test::toBytes(s);
    // Version, three doubles, three 32-bit integers, dash offset, relative flag, count, then 16
    // bytes per dash pair: 83 bytes here.
    EXPECT_EQ(bytes.size(), 2 + 8 * 3 + 4 * 3 + 8 + 1 + 4 + 16 * 2);
    Stroke back;
    ASSERT_EQ(test::fromBytes(bytes, back), QDataStream::Ok);
    EXPECT_EQ(back, s);
    EXPECT_TRUE(QVariant::fromValue(s).value<Stroke>() == s);
}

TEST(Stroke, Version3WithoutDashesReadsDefaultDash)
{
    RecordWriter w;
    w.count = 0;
    w.dashes.clear();
    Stroke s;
    ASSERT_EQ(test::fromBytes(w.bytes(), s), QDataStream::Ok);
    EXPECT_EQ(s.dashes(), (Dashes {{20, 20}}));
    EXPECT_EQ(s.thickness(), 2.0);
    EXPECT_EQ(s.decorations(), 0x212u);
    EXPECT_TRUE(s.dashesAreRelative());
    EXPECT_EQ(s.dashOffset(), 1.5);

    // A negative count reads like zero: the status stays Ok and the default dash is used.
    w.count = -4;
    ASSERT_EQ(test::fromBytes(w.bytes(), s), QDataStream::Ok);
    EXPECT_EQ(s.dashes(), (Dashes {{20, 20}}));
}

TEST(Stroke, OlderVersionsReadTheirLayout)
{
    RecordWriter w;
    w.version = 1;
    w.dashMode = 1;
    w.count = 2;
    w.dashes = {{3, 4}, {0, 1}};
    Stroke s;
    // The flag is set beforehand so that the read has to clear it.
    s.setDashMode(Stroke::Relative);
    ASSERT_EQ(test::fromBytes(w.bytes(), s), QDataStream::Ok);
    EXPECT_EQ(s.thickness(), 2.0);
    EXPECT_EQ(s.offset(), 0.5);
    EXPECT_EQ(s.miterLimit(), 4.0);
    EXPECT_EQ(s.decorations(), 0x212u);
    EXPECT_EQ(s.dashMode(), Stroke::Absolute);
    EXPECT_FALSE(s.dashesAreRelative()) << "mode 1 overrides";
    EXPECT_EQ(s.dashOffset(), 1.5);
    EXPECT_EQ(s.dashes(), (Dashes {{3, 4}})) << "non-positive dashes are dropped";

    w.version = 0;
    ASSERT_EQ(test::fromBytes(w.bytes(), s), QDataStream::Ok);
    EXPECT_EQ(s.dashes(), (Dashes {{3, 4}}));

    // Version 2 has no relative flag: solid mode leaves the flag as it was.
    w.version = 2;
    w.dashMode = 0;
    Stroke rel;
    rel.setDashMode(Stroke::Relative);
    ASSERT_EQ(test::fromBytes(w.bytes(), rel), QDataStream::Ok);
    EXPECT_TRUE(rel.dashesAreRelative());
    EXPECT_EQ(rel.dashMode(), Stroke::Solid);

    // Version 3 with mode 2 sets the flag whatever was streamed.
    w.version = 3;
    w.dashMode = 2;
    w.relative = false;
    Stroke three;
    ASSERT_EQ(test::fromBytes(w.bytes(), three), QDataStream::Ok);
    EXPECT_TRUE(three.dashesAreRelative());
}

TEST(Stroke, ReaderClampsNegativeWidths)
{
    RecordWriter w;
    w.thickness = -3;
    w.miterLimit = -1;
    Stroke s;
    ASSERT_EQ(test::fromBytes(w.bytes(), s), QDataStream::Ok);
    EXPECT_EQ(s.thickness(), 0);
    EXPECT_EQ(s.miterLimit(), 0);
}

TEST(Stroke, HostileCountsAndTruncationStopAtEndOfData)
{
    Stroke original;
    original.setThickness(9);
    // One pair is supplied, so even a count of 2 runs short. The largest count would need about 32
    // GiB if storage were reserved before reading.
    for (qint32 count : {2, 1000, std::numeric_limits<qint32>::max()}) {
        RecordWriter w;
        w.count = count;
        Stroke s = original;
        EXPECT_NE(test::fromBytes(w.bytes(), s), QDataStream::Ok) << count;
        EXPECT_EQ(s, original) << "an incomplete record leaves the stroke as it was";
    }
    const QByteArray full = RecordWriter().bytes();
    // The full record has 67 bytes, so every prefix from 0 to 66 bytes is tried, cutting inside
    // each field as well as between them.
    for (int n = 0; n < full.size(); ++n) {
        Stroke s = original;
        EXPECT_NE(test::fromBytes(full.left(n), s), QDataStream::Ok) << n;
        EXPECT_EQ(s, original) << n;
    }
}

} // namespace stroke_test
