// The scene preview: where the page lies for a scene size, the raster
// look's reduced render shown as blocks, anchors picked by pressing, the
// transpose button and unit changes.

#include "kernel/raster/raster.h"
#include "studio/document/scene.h"
#include "studio/widgets/krel_spin_box.h"
#include "studio/widgets/preview_widget.h"
#include "widget_fixture.h"

#include <QPushButton>
#include <QSet>
#include <QSignalSpy>

namespace krel::test {
namespace preview_widget_test {

// Shows a scene preview in a widget of fixed size, which makes the page rectangle, the anchors and
// the sampled pixels predictable. The tests set a scene size, act through setters, mouse or
// keyboard, and compare the page, the rendered raster, the size fields and the number of
// previewEdited signals. The scene size and the page are checked separately, because one can
// change without the other. open() has to come first, as it sets the pointer that hover() and the
// tests work on.
class PreviewWidgetTest : public WidgetTest
{
protected:
    PreviewWidget* open(double width, double height)
    {
        preview = show(new PreviewWidget, QSize(360, 360));
        preview->setSceneSize(size_base<double>(width, height));
        return preview;
    }

    // Called before a signal spy is created, this keeps the end of a field edit out of the spy's
    // count.
    void noFieldEdited()
    {
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        settle();
    }

    void hover(const QPoint& at)
    {
        QCursor::setPos(preview->mapToGlobal(at));
        // The event has no button pressed, so it is a hover and not a drag. sendEvent delivers it
        // before returning, so the cursor shape can be checked on the next line.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(preview->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(preview, &move);
    }

    PreviewWidget* preview = nullptr;
};

// page is the expected rectangle in widget coordinates, rasterLook the expected pixel size of the
// reduced render.
struct PageCase
{
    double width;
    double height;
    QRect page;
    QSize rasterLook;
};

class PreviewPageTest : public PreviewWidgetTest, public ::testing::WithParamInterface<PageCase>
{
};

TEST_P(PreviewPageTest, ThePageAndTheRasterLookFollowTheSceneSize)
{
    const PageCase c = GetParam();
    open(c.width, c.height);
    EXPECT_EQ(preview->page(), c.page);
    ASSERT_TRUE(preview->hasArtwork()) << "the sample artwork is read from the resources";
    ASSERT_NE(preview->previewRaster(), nullptr);
    EXPECT_EQ(QSize(int(preview->previewRaster()->width()), int(preview->previewRaster()->height())), c.page.size())
        << "the vector look renders at page size";
    preview->setIsRaster(true);
    EXPECT_EQ(QSize(int(preview->previewRaster()->width()), int(preview->previewRaster()->height())), c.rasterLook);
    EXPECT_EQ(preview->page(), c.page) << "the look does not move the page";
}

// In these cases the page is 200 pixels wide: 800 by 200 shrinks to 200 by 50. The raster look
// gives the shorter side 25 pixels, hence 100 by 25. At 16384 by 1 that ratio would need 409600
// pixels across, but the expected width stops at 5000.
INSTANTIATE_TEST_SUITE_P(Sizes, PreviewPageTest,
                         ::testing::Values(PageCase{100, 100, QRect(119, 99, 200, 200), QSize(25, 25)},
                                           PageCase{800, 200, QRect(119, 174, 200, 50), QSize(100, 25)},
                                           // A very long scene keeps a page one pixel high.
                                           PageCase{16384, 1, QRect(119, 198, 200, 1), QSize(5000, 25)}));

TEST_F(PreviewWidgetTest, TheRasterLookShowsItsPixelsAsBlocks)
{
    open(100, 100);
    preview->setIsRaster(true);
    ASSERT_NE(preview->previewRaster(), nullptr);
    const int blocks = int(preview->previewRaster()->width());
    ASSERT_EQ(blocks, 25);
    const QImage picture = preview->grab().toImage();
    // The 25 raster pixels are stretched over the page inset by 3 px: each
    // is a block of one colour about 7.8 screen pixels wide.
    const QRectF into = QRectF(preview->page()).adjusted(3, 3, -3, -3);
    const double step = into.width() / blocks;
    QSet<QRgb> colours;
    int uneven = 0;
    for (int by = 0; by < blocks; ++by) {
        for (int bx = 0; bx < blocks; ++bx) {
            // Adding 0.5 aims at the middle of a block. The inset area starts at x = 122 and a
            // step is 194 / 25 = 7.76, so the first centre is 125.88, cut to 125.
            const QPoint centre(int(into.left() + (bx + 0.5) * step), int(into.top() + (by + 0.5) * step));
            // The anchors and the axes of the chosen one are drawn over it.
            bool nearAnchor = false;
            for (const QPoint& anchor : preview->anchors())
                nearAnchor = nearAnchor || (centre - anchor).manhattanLength() < 20;
            if (nearAnchor)
                continue;
            const QRgb colour = picture.pixel(centre);
            colours.insert(colour);
            // Two pixels each way stay inside the block, whose half width is 3.88, even after the
            // centre was rounded down. A wider sample would reach the neighbours and count them as
            // uneven.
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (picture.pixel(centre + QPoint(dx, dy)) != colour)
                        ++uneven;
        }
    }
    EXPECT_EQ(uneven, 0) << "every block is one colour";
    // A blank page would pass the evenness check as well, so at least two colours are required.
    EXPECT_GE(colours.size(), 2) << "the artwork shows";
}

TEST_F(PreviewWidgetTest, APressNearAnAnchorSelectsIt)
{
    open(100, 100);
    // No size field is being edited (a press would end that edit too).
    noFieldEdited();
    QSignalSpy edited(preview, &PreviewWidget::previewEdited);
    // An anchor's index is also its alignment type: pressing the anchor at index 4 gives type 4.
    const QPoint centre = preview->anchors().at(4);
    QTest::mouseClick(preview, Qt::LeftButton, Qt::NoModifier, centre + QPoint(4, 0));
    EXPECT_EQ(preview->alignment().type, 0) << "4 px away is not near";
    EXPECT_EQ(edited.count(), 0);
    // Three pixels away still counts as near, four does not, so the two presses enclose the limit.
    QTest::mouseClick(preview, Qt::LeftButton, Qt::NoModifier, centre + QPoint(0, 3));
    EXPECT_EQ(preview->alignment().type, 4);
    EXPECT_EQ(edited.count(), 1);
    const QPoint corner = preview->anchors().at(8);
    hover(corner + QPoint(2, 2));
    EXPECT_EQ(preview->cursor().shape(), Qt::PointingHandCursor);
    hover(corner + QPoint(20, 20));
    EXPECT_EQ(preview->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(PreviewWidgetTest, TransposeSwapsTheSizeAndMovesThePage)
{
    open(800, 200);
    noFieldEdited();
    QSignalSpy edited(preview, &PreviewWidget::previewEdited);
    QTest::mouseClick(preview->transposeButton(), Qt::LeftButton);
    EXPECT_EQ(preview->sceneSize(), size_base<double>(200, 800));
    EXPECT_EQ(preview->widthField()->value(), 200);
    EXPECT_EQ(preview->heightField()->value(), 800);
    // Both numbers change, yet the swap counts as one edit.
    EXPECT_EQ(edited.count(), 1);
    // The tall scene is limited by height: 298 pixels for 800 units leave 200 * 298 / 800 = 74.5
    // for the width, cut to 74.
    EXPECT_EQ(preview->page(), QRect(182, 50, 74, 298));
}

TEST_F(PreviewWidgetTest, TypedSizesApplyWhenTheEditEnds)
{
    open(100, 100);
    QSignalSpy edited(preview, &PreviewWidget::previewEdited);
    QLineEdit* field = lineEditOf(preview->widthField());
    field->setFocus();
    field->selectAll();
    // No Return follows the typing, so the new size is not applied until the press ends the edit.
    QTest::keyClicks(field, QStringLiteral("800"));
    // A press on the page ends the edit, as a person clicking away does.
    QTest::mouseClick(preview, Qt::LeftButton, Qt::NoModifier, preview->page().center() + QPoint(20, 20));
    EXPECT_EQ(preview->sceneSize(), size_base<double>(800, 100));
    // The press lies 20 pixels off the page centre both ways, clear of the middle anchor, so the
    // size edit is the only one counted.
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(preview->page().width(), 200);
    EXPECT_EQ(preview->page().height(), 25);
}

TEST_F(PreviewWidgetTest, AUnitChangeConvertsTheNumbersButNotThePage)
{
    open(720, 360);
    const QRect page = preview->page();
    preview->setUnit(Inch);
    // The conversion starts at 72 pixels per inch: 720 / 72 = 10 and 360 / 72 = 5. The proportions
    // are unchanged, so the page stays where it was.
    EXPECT_EQ(preview->sceneSize(), size_base<double>(10, 5));
    EXPECT_EQ(preview->widthField()->suffix(), QStringLiteral(" in"));
    EXPECT_EQ(lineEditOf(preview->widthField())->text(), QStringLiteral("10 in"));
    EXPECT_EQ(preview->page(), page);
    preview->setDpi(144);
    EXPECT_EQ(preview->sceneSize(), size_base<double>(10, 5)) << "a new resolution keeps the numbers";
    preview->setUnit(Pixel);
    // Going back to pixels uses the new resolution: 10 * 144 = 1440 and 5 * 144 = 720, twice the
    // numbers the test began with.
    EXPECT_EQ(preview->sceneSize(), size_base<double>(1440, 720));
}

TEST_F(PreviewWidgetTest, TransparencyAndColourShowOnThePage)
{
    open(100, 100);
    preview->setColor(Color(1.0, 0.0, 0.0, 0.0, 1.0));
    // Inside the margin the artwork leaves free.
    const QPoint corner = preview->page().topLeft() + QPoint(40, 1);
    EXPECT_EQ(preview->grab().toImage().pixelColor(corner), QColor(255, 0, 0));
    // The red colour is still set at this point; transparency has to override it.
    preview->setTransparent(true);
    const QImage transparent = preview->grab().toImage();
    EXPECT_NE(transparent.pixelColor(corner), QColor(255, 0, 0)) << "only the checkerboard shows";
    preview->setTransparent(false);
    preview->setColor(Color(1.0, 0.0, 0.0, 0.0, 0.5));
    const QColor half = preview->grab().toImage().pixelColor(corner);
    EXPECT_GT(half.red(), half.green()) << "the half-transparent colour lies over the checkerboard";
    // Pure red has no green, so any green in the pixel comes from the checkerboard beneath.
    EXPECT_GT(half.green(), 0);
}

} // namespace preview_widget_test
} // namespace krel::test
