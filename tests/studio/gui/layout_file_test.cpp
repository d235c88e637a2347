// The layout file's plain record: what the program writes reads back, and
// every damaged form is refused as a whole.

#include "studio/gui/layout_file.h"

#include <gtest/gtest.h>

#include <QDataStream>

namespace krel::test {
namespace layout_file_test {

// Checks that writing a LayoutFile and reading it back are inverse, that the bytes have one fixed
// shape, and that damaged input is refused without changing the target. The two-window record
// built here is the shared sample: the round trip compares it whole, the cut test slices its
// bytes, and some damaged cases patch or extend them. The other damaged cases start from a bare
// pair of counts or from a small record of their own.
LayoutFile twoWindows()
{
    LayoutFile file;
    LayoutWindow first;
    first.docks = {{"krel.panel.viewport", 2}, {"krel.panel.layer", 1}};
    first.state = QByteArray("state of window 0");
    LayoutWindow second;
    second.docks = {{"krel.panel.graph", 8}, {"krel.panel.undo", 4}};
    second.state = QByteArray("state of window 1");
    file.windows = {first, second};
    return file;
}

TEST(LayoutFile, WhatIsWrittenReadsBack)
{
    const LayoutFile file = twoWindows();
    LayoutFile read;
    ASSERT_TRUE(LayoutFile::read(file.write(), &read));
    EXPECT_EQ(read, file);
}

TEST(LayoutFile, TheStreamIsTheDocumentedOne)
{
    // Window count, then per window its dock count, per dock id and area,
    // then the state; big-endian, no header.
    QByteArray expected;
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        // QDataStream puts a 32-bit length before each byte array, so the one window takes 4 + 4 +
        // (4 + 16) + 4 + (4 + 1) = 37 bytes.
        out << qint32(1) << qint32(1) << QByteArray("krel.panel.graph") << qint32(8) << QByteArray("s");
    }
    LayoutFile file;
    LayoutWindow window;
    window.docks = {{"krel.panel.graph", 8}};
    window.state = "s";
    file.windows = {window};
    EXPECT_EQ(file.write(), expected);
}

TEST(LayoutFile, EveryCutIsRefused)
{
    const QByteArray bytes = twoWindows().write();
    // The length stops one short of the size, so the complete, readable file is not among the
    // cuts.
    for (int length = 0; length < bytes.size(); ++length) {
        LayoutFile read = twoWindows();
        // With one window dropped the target differs from the sample, so a refused read that had
        // stored even the full record would show in the comparison.
        read.windows.removeLast();
        const LayoutFile before = read;
        EXPECT_FALSE(LayoutFile::read(bytes.left(length), &read)) << length;
        EXPECT_EQ(read, before) << "a refused file leaves the record alone";
    }
}

// A plain function pointer is enough because the case lambdas capture nothing; the bytes are made
// when the test runs.
struct DamagedCase {
    const char* name;
    QByteArray (*make)();
};

// Makes the first eight bytes of a file, window count then dock count of the first window; the
// cases append what should follow.
QByteArray withHead(qint32 windows, qint32 docks)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << windows << docks;
    return bytes;
}

class DamagedLayout : public ::testing::TestWithParam<DamagedCase>
{
};

TEST_P(DamagedLayout, IsRefused)
{
    LayoutFile read;
    EXPECT_FALSE(LayoutFile::read(GetParam().make(), &read));
    EXPECT_TRUE(read.windows.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    LayoutFile, DamagedLayout,
    ::testing::Values(
        DamagedCase{"Empty", [] { return QByteArray(); }},
        DamagedCase{"NoWindow", [] { return QByteArray(4, '\0'); }},
        DamagedCase{"NegativeWindowCount", [] { return withHead(-1, 0); }},
        DamagedCase{"HugeWindowCount",
                    [] {
                        QByteArray bytes = twoWindows().write();
                        // The first four bytes are the window count, so 2 becomes 2147483647 while
                        // the rest stays as written.
                        bytes.replace(0, 4, QByteArray::fromHex("7fffffff"));
                        return bytes;
                    }},
        DamagedCase{"HugeDockCount", [] { return withHead(1, 0x7FFFFFFF) + QByteArray(64, '\0'); }},
        DamagedCase{"NegativeDockCount", [] { return withHead(1, -5) + QByteArray(64, '\0'); }},
        DamagedCase{"UnknownArea",
                    [] {
                        LayoutFile file;
                        LayoutWindow window;
                        // The writer puts out area 3 unchecked; it is the reader that refuses it.
                        window.docks = {{"krel.panel.graph", 3}};
                        file.windows = {window};
                        return file.write();
                    }},
        DamagedCase{"StateLongerThanTheFile",
                    [] { return withHead(1, 0) + QByteArray::fromHex("fffffff0") + QByteArray(8, 'x'); }},
        DamagedCase{"TrailingBytes", [] { return twoWindows().write() + QByteArray(1, 'x'); }},
        DamagedCase{"TooLarge", [] { return withHead(1, 0) + QByteArray(int(LayoutFile::MaximumSize), '\0'); }}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

} // namespace layout_file_test
} // namespace krel::test
