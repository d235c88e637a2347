// The screen eye dropper, sampling through a test double of the screen:
// where the patch is taken, live updates, picks and cancels, and that every
// way out leaves nobody holding the mouse or keyboard.

#include "studio/widgets/screen_eye_dropper.h"
#include "screenshot_compare.h"
#include "widget_fixture.h"

#include <QPainter>
#include <QSignalSpy>

namespace krel::test {
namespace screen_eye_dropper_test {

// A screen of one colour whose available area the test chooses; it notes
// every patch asked for.
class FakeScreen : public ScreenSampler
{
public:
    // Leaves *area untouched when there is no screen, so it holds a result only after a true
    // return. The point is ignored: one area serves every pointer position.
    bool availableGeometry(const QPoint&, QRect* area) const override
    {
        if (!hasScreen)
            return false;
        *area = available;
        return true;
    }

    QPixmap grab(const QPoint&, const QRect& patch) const override
    {
        // Noted before the check for an empty grab, so a grab that fails still counts as asked
        // for.
        patches.append(patch);
        if (emptyGrab)
            return QPixmap();
        QPixmap pixmap(patch.size());
        pixmap.fill(Qt::black);
        // Only the sampled pixel carries the colour: a sample reads (10, 10).
        QPainter painter(&pixmap);
        painter.fillRect(QRect(10, 10, 1, 1), colour);
        return pixmap;
    }

    bool hasScreen = true;
    bool emptyGrab = false;
    QRect available = QRect(0, 0, 1000, 800);
    QColor colour = QColor(10, 200, 30);
    // Mutable because grab() is const in the interface but has to record its calls.
    mutable QVector<QRect> patches;
};

// Puts a fake screen behind the dropper and the pointer at a known place before each test. The
// dropper deletes itself on closing, so it is held in a QPointer, which turns null at that moment
// and lets a test see that it is gone.
class ScreenEyeDropperTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Lets QSignalSpy record colour signals.
        qRegisterMetaType<Color>();
        ScreenEyeDropper::installSampler(&screen);
        QCursor::setPos(QPoint(400, 300));
    }

    void TearDown() override
    {
        // Deleting null does nothing, so this also serves tests whose dropper has already closed.
        // It comes first so that no dropper outlives the sampler it reads from.
        delete dropper.data();
        // The sampler was installed as a plain pointer to a member of this fixture, so it has to
        // be taken out before the fixture is destroyed.
        ScreenEyeDropper::installSampler(nullptr);
        WidgetTest::TearDown();
    }

    // Only the latest dropper is remembered, so a test that calls this twice must see the earlier
    // one deleted first, or TearDown will not reach it.
    ScreenEyeDropper* start()
    {
        dropper = new ScreenEyeDropper();
        dropper->show();
        return dropper;
    }

    // Qt has one mouse grabber and one keyboard grabber for the whole application, so a grab left
    // behind would keep input from every other widget.
    static bool nobodyHoldsInput()
    {
        return QWidget::mouseGrabber() == nullptr && QWidget::keyboardGrabber() == nullptr;
    }

    static QColor qcolor(const QList<QVariant>& args)
    {
        return QColor(args.at(0).value<Color>());
    }

    FakeScreen screen;
    QPointer<ScreenEyeDropper> dropper;
};

TEST_F(ScreenEyeDropperTest, ItGrabsInputAndSitsAroundThePointer)
{
    start();
    EXPECT_EQ(QWidget::mouseGrabber(), dropper.data());
    EXPECT_EQ(QWidget::keyboardGrabber(), dropper.data());
    EXPECT_EQ(dropper->sizeHint(), QSize(300, 300));
    EXPECT_EQ(dropper->size(), QSize(300, 300));
    // The window starts 50 pixels left of and above the pointer that SetUp placed: (400, 300) -
    // (50, 50).
    EXPECT_EQ(dropper->pos(), QPoint(350, 250));
    EXPECT_TRUE(dropper->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(dropper->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(dropper->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dropper->patch().isNull());
    EXPECT_EQ(dropper->color(), Color());
}

// One pointer position in one available area, with the top left corner expected for the 20 x 20
// patch.
struct PatchCase
{
    QRect available;
    QPoint cursor;
    QPoint patch;
};

class ScreenEyeDropperPatchTest : public ScreenEyeDropperTest, public ::testing::WithParamInterface<PatchCase>
{
};

TEST_P(ScreenEyeDropperPatchTest, ThePatchLiesBelowThePointerInsideTheAvailableArea)
{
    screen.available = GetParam().available;
    start();
    // The pointer moves only after the dropper is shown, so the tick must read the position afresh
    // for both the patch and the window.
    QCursor::setPos(GetParam().cursor);
    dropper->timerFired();
    ASSERT_FALSE(screen.patches.isEmpty());
    EXPECT_EQ(screen.patches.last(), QRect(GetParam().patch, QSize(20, 20)));
    EXPECT_EQ(dropper->pos(), GetParam().cursor - QPoint(50, 50)) << "the window follows the pointer";
}

// The patch starts 13 left of and 11 below the pointer, counted from the area's own corner, and is
// then pushed back inside. (400, 300) gives (387, 311); (5, 5) gives x -8, held at 0, and y 16. In
// the area at (100, 50), the pointer (150, 100) gives (137 - 100, 111 - 50) = (37, 61), while
// (700, 600) is held at (500 - 20, 400 - 20) = (480, 380).
INSTANTIATE_TEST_SUITE_P(
    Cursors, ScreenEyeDropperPatchTest,
    ::testing::Values(PatchCase {QRect(0, 0, 1000, 800), QPoint(400, 300), QPoint(387, 311)},
                      PatchCase {QRect(0, 0, 1000, 800), QPoint(5, 5), QPoint(0, 16)},
                      PatchCase {QRect(0, 0, 1000, 800), QPoint(13, 0), QPoint(0, 11)},
                      PatchCase {QRect(0, 0, 1000, 800), QPoint(995, 795), QPoint(980, 780)},
                      PatchCase {QRect(0, 0, 1000, 800), QPoint(999, 760), QPoint(980, 771)},
                      PatchCase {QRect(100, 50, 500, 400), QPoint(150, 100), QPoint(37, 61)},
                      PatchCase {QRect(100, 50, 500, 400), QPoint(90, 30), QPoint(0, 0)},
                      PatchCase {QRect(100, 50, 500, 400), QPoint(700, 600), QPoint(480, 380)}));

TEST_F(ScreenEyeDropperTest, EveryTickReportsTheSampledPixel)
{
    start();
    QSignalSpy updates(dropper.data(), &ScreenEyeDropper::colorUpdated);
    ASSERT_TRUE(updates.wait(1000)) << "the 30 ms timer samples by itself";
    EXPECT_EQ(qcolor(updates.last()), screen.colour);
    const Color sampled = dropper->color();
    EXPECT_EQ(sampled.format, Color::RGB);
    EXPECT_DOUBLE_EQ(sampled.alpha(), 1.0);
    EXPECT_EQ(dropper->patch().size(), QSize(20, 20));

    screen.colour = QColor(250, 5, 5);
    // The timer may have sent several updates during the wait, so the direct tick is measured
    // against the count at this point.
    const int before = updates.count();
    dropper->timerFired();
    EXPECT_EQ(updates.count(), before + 1);
    EXPECT_EQ(qcolor(updates.last()), screen.colour);
}

TEST_F(ScreenEyeDropperTest, ReturnPicksAFreshSampleAndReleasesInput)
{
    start();
    QSignalSpy picks(dropper.data(), &ScreenEyeDropper::colorPicked);
    QSignalSpy cancels(dropper.data(), &ScreenEyeDropper::pickCancelled);
    dropper->timerFired();
    // The screen changes after the last tick, so the blue expected below can come only from a grab
    // made by the key press itself.
    screen.colour = QColor(0, 0, 255);
    const int patchesBefore = screen.patches.size();
    QTest::keyClick(dropper.data(), Qt::Key_Return);
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(qcolor(picks.first()), QColor(0, 0, 255));
    EXPECT_EQ(screen.patches.size(), patchesBefore + 1);
    EXPECT_EQ(QColor(dropper->color()), QColor(10, 200, 30)) << "the live sample is kept as it was";
    EXPECT_EQ(cancels.count(), 0);
    // Checked before settle(), so the key press itself must free the input, not the later
    // deletion.
    EXPECT_TRUE(nobodyHoldsInput());
    settle();
    EXPECT_TRUE(dropper.isNull()) << "closed and deleted";
}

TEST_F(ScreenEyeDropperTest, EnterAndAClickPickToo)
{
    // The second way clicks with the right button, so a pick is not tied to the left one. Each
    // round needs a new dropper because a pick closes the one before.
    for (int way = 0; way < 2; ++way) {
        start();
        QSignalSpy picks(dropper.data(), &ScreenEyeDropper::colorPicked);
        if (way == 0)
            QTest::keyClick(dropper.data(), Qt::Key_Enter);
        else
            QTest::mouseClick(dropper.data(), Qt::RightButton, Qt::NoModifier, QPoint(150, 150));
        EXPECT_EQ(picks.count(), 1) << way;
        EXPECT_TRUE(nobodyHoldsInput()) << way;
        settle();
        EXPECT_TRUE(dropper.isNull()) << way;
    }
}

TEST_F(ScreenEyeDropperTest, EscapeOnlyCancels)
{
    start();
    dropper->timerFired();
    // The spies are attached after the tick, so its update is not counted and the zero below
    // speaks for Escape alone.
    QSignalSpy picks(dropper.data(), &ScreenEyeDropper::colorPicked);
    QSignalSpy updates(dropper.data(), &ScreenEyeDropper::colorUpdated);
    QSignalSpy cancels(dropper.data(), &ScreenEyeDropper::pickCancelled);
    QTest::keyClick(dropper.data(), Qt::Key_Escape);
    EXPECT_EQ(cancels.count(), 1);
    EXPECT_EQ(picks.count(), 0);
    EXPECT_EQ(updates.count(), 0);
    EXPECT_TRUE(nobodyHoldsInput());
    settle();
    EXPECT_TRUE(dropper.isNull());
}

TEST_F(ScreenEyeDropperTest, OtherKeysAreIgnored)
{
    start();
    QSignalSpy picks(dropper.data(), &ScreenEyeDropper::colorPicked);
    QSignalSpy cancels(dropper.data(), &ScreenEyeDropper::pickCancelled);
    QTest::keyClick(dropper.data(), Qt::Key_A);
    QTest::keyClick(dropper.data(), Qt::Key_Space);
    EXPECT_EQ(picks.count() + cancels.count(), 0);
    // Still holding the keyboard shows that the dropper stays open and waits for a key it knows.
    EXPECT_EQ(QWidget::keyboardGrabber(), dropper.data());
}

TEST_F(ScreenEyeDropperTest, DeletingTheDropperReleasesInput)
{
    start();
    EXPECT_FALSE(nobodyHoldsInput());
    // No pick, cancel or close comes first here, so the release has to happen as the object is
    // destroyed.
    delete dropper.data();
    EXPECT_TRUE(nobodyHoldsInput());
}

TEST_F(ScreenEyeDropperTest, WithNoScreenOrAnEmptyGrabATickReportsNothingAndAPickKeepsTheLastGoodSample)
{
    start();
    dropper->timerFired();
    ASSERT_EQ(QColor(dropper->color()), QColor(10, 200, 30));
    QSignalSpy updates(dropper.data(), &ScreenEyeDropper::colorUpdated);
    // A colour that no check below expects: if it turned up, a failed sample would have been taken
    // as a good one.
    screen.colour = QColor(1, 2, 3);

    screen.hasScreen = false;
    const int patchesBefore = screen.patches.size();
    dropper->timerFired();
    EXPECT_EQ(updates.count(), 0);
    EXPECT_EQ(screen.patches.size(), patchesBefore) << "no grab without a screen";

    screen.hasScreen = true;
    // The second kind of failure: the screen is there, but the grab returns a null pixmap, which
    // must not replace the stored sample either.
    screen.emptyGrab = true;
    dropper->timerFired();
    EXPECT_EQ(updates.count(), 0);
    EXPECT_EQ(QColor(dropper->color()), QColor(10, 200, 30));

    QSignalSpy picks(dropper.data(), &ScreenEyeDropper::colorPicked);
    // The empty grab is still in force, so the fresh sample fails and the pick falls back on the
    // colour of the first tick. It is still reported once, and the input is freed as in any other
    // pick.
    QTest::keyClick(dropper.data(), Qt::Key_Return);
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(qcolor(picks.first()), QColor(10, 200, 30));
    EXPECT_TRUE(nobodyHoldsInput());
}

TEST_F(ScreenEyeDropperTest, TheMagnifierShowsThePatchSixTimesLargerAndTheChipTheColour)
{
    start();
    // Before the first tick: an empty magnifier and a transparent chip.
    QImage picture(300, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    dropper->render(&picture);
    // The picture was cleared to alpha 0, so the 1 comes from what the dropper itself paints
    // there.
    EXPECT_EQ(qAlpha(picture.pixel(100, 100)), 1);
    EXPECT_EQ(qAlpha(picture.pixel(200, 200)), 1);

    dropper->timerFired();
    // Cleared again because render() paints over what the picture already holds.
    picture.fill(Qt::transparent);
    dropper->render(&picture);
    // The sampled pixel (10, 10) covers 130..135; its inner 4 x 4 is clear
    // of the cross hair.
    EXPECT_EQ(QColor(picture.pixel(132, 132)), QColor(10, 200, 30));
    // Patch pixel 10 starts at 130 and each is 6 wide, so pixel 0 starts at 70. 120 therefore
    // falls in pixel 8 (118..123), which the fake screen left black. The twentieth pixel ends at
    // 189, so 195 below lies outside the magnifier.
    EXPECT_EQ(QColor(picture.pixel(120, 120)), QColor(Qt::black));
    EXPECT_EQ(QColor(picture.pixel(195, 195)), QColor(10, 200, 30)) << "the chip";
}

TEST_F(ScreenEyeDropperTest, TheMagnifierMatchesItsReference)
{
    // A patch with a pattern, so that the magnification shows.
    class PatternScreen : public FakeScreen
    {
    public:
        // Red grows with x and green with y, while blue alternates like a chessboard, so a
        // shifted, mirrored or turned patch gives a different picture. In a 20 x 20 patch the
        // largest value is 19 * 12 = 228, within the range of a channel.
        QPixmap grab(const QPoint&, const QRect& patch) const override
        {
            QImage image(patch.size(), QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.setPixelColor(x, y, QColor(x * 12, y * 12, (x + y) % 2 ? 200 : 40));
            return QPixmap::fromImage(image);
        }
    } pattern;
    ScreenEyeDropper::installSampler(&pattern);
    start();
    dropper->timerFired();
    QImage picture(300, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    dropper->render(&picture);
    EXPECT_TRUE(matchesReference(picture, QStringLiteral("screen_eye_dropper")));
    // The pattern screen dies with this test while the dropper lives until TearDown, so the
    // fixture's screen must be back by then. The check above is an EXPECT, so this line runs even
    // when the picture differs.
    ScreenEyeDropper::installSampler(&screen);
}

} // namespace screen_eye_dropper_test
} // namespace krel::test
