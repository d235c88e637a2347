// The screenshot comparison itself: the tolerance per channel, the share
// of pixels that must match, and the picture a failure leaves behind.

#include "screenshot_compare.h"

#include <QFile>
#include <QTemporaryDir>

namespace krel::test {
namespace screenshot_compare_test {

// Tests the comparison on plain 20 x 20 pictures, whose 400 pixels make the expected share easy to
// count. Two tests call compareImages() directly with a tolerance of 8. The last goes through
// matchesReference() and follows its failure to the picture file, which it reads back and removes.
QImage filled(QColor colour)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(ScreenshotCompare, EightPerChannelMatchesAndNineDoesNot)
{
    const QImage reference = filled(QColor(100, 100, 100));
    // Each channel is judged alone and without sign, so 8 up in red and 8 down in green still
    // match.
    EXPECT_DOUBLE_EQ(compareImages(filled(QColor(108, 92, 100)), reference, 8).matchingFraction(), 1.0);
    EXPECT_DOUBLE_EQ(compareImages(filled(QColor(100, 100, 109)), reference, 8).matchingFraction(), 0.0);
    EXPECT_DOUBLE_EQ(compareImages(filled(QColor(100, 100, 100, 91)), reference, 8).matchingFraction(), 0.0)
        << "alpha counts too";
    // Pictures of different sizes are not compared at all: no pixels are counted, and the fraction
    // is then 0.0.
    EXPECT_DOUBLE_EQ(compareImages(filled(Qt::red), reference.scaled(10, 10), 8).matchingFraction(), 0.0);
}

TEST(ScreenshotCompare, TwoBadPixelsInFourHundredPassAndThreeFail)
{
    // 99.5 % of 400 pixels is 398.
    QImage got = filled(Qt::white);
    got.setPixelColor(0, 0, Qt::black);
    got.setPixelColor(1, 0, Qt::black);
    // Exactly 0.995 still passes in matchesReference(), which fails only below it. A third bad
    // pixel gives 397 / 400 = 0.9925.
    EXPECT_DOUBLE_EQ(compareImages(got, filled(Qt::white), 8).matchingFraction(), 0.995);
    got.setPixelColor(2, 0, Qt::black);
    EXPECT_LT(compareImages(got, filled(Qt::white), 8).matchingFraction(), 0.995);
}

TEST(ScreenshotCompare, AMissingReferenceFailsAndLeavesThePictureGot)
{
    const ::testing::AssertionResult result =
        matchesReference(filled(Qt::green), QStringLiteral("screenshot_compare_test_no_such_reference"));
    EXPECT_FALSE(result);
    // The path carries the test's name and the process id, so asking within the same test gives
    // the file just written.
    const QString written = actualPicturePath(QStringLiteral("screenshot_compare_test_no_such_reference"));
    EXPECT_TRUE(QFile::exists(written)) << written.toStdString();
    EXPECT_EQ(QImage(written).pixelColor(5, 5), QColor(Qt::green));
    QFile::remove(written);
}

} // namespace screenshot_compare_test
} // namespace krel::test
