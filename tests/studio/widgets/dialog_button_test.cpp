// The pop-over buttons: caption and icon by type, and the pill they paint
// in each state.

#include "studio/widgets/widget_fixture.h"
#include "studio/core/core.h"

#include "studio/core/settings.h"
#include "studio/widgets/dialog_button.h"

namespace krel::test {

namespace dialog_button_test {

// Checks pop-over buttons through their properties and through pixels of their rendered image. The
// painting tests show a button at a fixed 100 by 30 so that coordinates have a known meaning, put
// it into a state such as hovered, focused or disabled, and render it again. Colours are compared
// with fixed ones or with the accent from the settings. A last test counts activations by mouse
// and keyboard.
class DialogButtonTest : public WidgetTest
{
protected:
    DialogButton* make(DialogButtonType type)
    {
        return show(new DialogButton(type, QSize(100, 30)), QSize(100, 30));
    }

    // Renders the button anew on each call, so the colour reflects its state at that moment.
    // QColor built from a pixel value ignores alpha.
    static QColor at(DialogButton* button, int x, int y)
    {
        return QColor(button->grab().toImage().pixel(x, y));
    }

    static QColor accent() { return core::settings()->accentColor(); }

    // Sends the enter or leave event directly, which makes the hover state independent of where
    // the real pointer is.
    static void hover(DialogButton* button, bool on)
    {
        QEvent event(on ? QEvent::Enter : QEvent::Leave);
        QApplication::sendEvent(button, &event);
    }
};

TEST_F(DialogButtonTest, EachTypeHasItsCaptionAndOnlyYesAndNoAnIcon)
{
    struct Case {
        DialogButtonType type;
        const char* caption;
        bool icon;
    };
    // The value 7 covers a type without a caption or icon: the button must still construct, with
    // both left empty.
    const Case cases[] = {{DialogButtonType::Yes, "Yes", true},
                          {DialogButtonType::No, "No", true},
                          {DialogButtonType::Cancel, "Cancel", false},
                          {DialogButtonType::Ok, "Ok", false},
                          {DialogButtonType(7), "", false}};
    for (const Case& c : cases) {
        // Lives on the stack and is not shown: caption, icon and size hint are ready after
        // construction.
        DialogButton button(c.type, QSize(120, 40));
        EXPECT_EQ(button.caption(), QString::fromLatin1(c.caption));
        EXPECT_EQ(!button.pixmap().isNull(), c.icon) << c.caption;
        if (c.icon) {
            EXPECT_EQ(button.pixmap().size(), QSize(24, 24));
        }
        EXPECT_EQ(button.sizeHint(), QSize(120, 40));
        EXPECT_EQ(button.focusPolicy(), Qt::StrongFocus);
    }
}

TEST_F(DialogButtonTest, YesAt100By30IsAWhitePillFrom3By3Of94By24)
{
    DialogButton* button = make(DialogButtonType::Yes);
    // A focused button has its outline in the accent colour, which would break the black outline
    // checks below.
    button->clearFocus();
    settle();
    const QImage image = button->grab().toImage();
    // Inside the pill: white; the corners outside its half-circle ends are
    // not painted; the outline is black.
    EXPECT_EQ(QColor(image.pixel(7, 15)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(90, 8)), QColor(Qt::white));
    // The corners are compared with a pixel of the unpainted margin, so the test does not depend
    // on the background colour.
    EXPECT_EQ(image.pixel(4, 4), image.pixel(50, 0));
    EXPECT_EQ(image.pixel(95, 25), image.pixel(50, 0));
    // The edges follow from the geometry: rows 3 and 3 + 24 - 1 = 26, columns 3 and 3 + 94 - 1 =
    // 96.
    EXPECT_EQ(QColor(image.pixel(50, 3)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(50, 26)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(3, 15)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(96, 15)), QColor(Qt::black));
    EXPECT_NE(QColor(image.pixel(50, 1)), QColor(Qt::black));
    // The accept icon stands left of the centred caption.
    EXPECT_NE(QColor(image.pixel(22, 15)), QColor(Qt::white));
}

TEST_F(DialogButtonTest, HoverFillsWithTheAccentButADisabledButtonStaysGrey)
{
    DialogButton* button = make(DialogButtonType::Cancel);
    hover(button, true);
    EXPECT_EQ(at(button, 12, 15), accent());
    hover(button, false);
    EXPECT_EQ(at(button, 12, 15), QColor(Qt::white));
    button->setEnabled(false);
    // The enter event is sent again after disabling, so grey proves that the disabled state wins
    // over hovering. Pixel (12, 15) lies inside the pill, clear of the outline.
    hover(button, true);
    EXPECT_EQ(at(button, 12, 15), QColor(Qt::gray));
}

TEST_F(DialogButtonTest, FocusDrawsTheOutlineInTheAccent)
{
    DialogButton* button = make(DialogButtonType::Ok);
    button->setFocus();
    settle();
    // Asserted because the colour check means nothing if the window did not get the focus.
    ASSERT_TRUE(button->hasFocus());
    EXPECT_EQ(at(button, 50, 3), accent());
    button->clearFocus();
    settle();
    EXPECT_EQ(at(button, 50, 3), QColor(Qt::black));
}

TEST_F(DialogButtonTest, SetTextDoesNotChangeWhatIsPainted)
{
    DialogButton* button = make(DialogButtonType::Ok);
    const QImage before = button->grab().toImage();
    // The painted text comes from the caption chosen by the type, so the button's inherited text
    // property has no effect on it.
    button->setText(QStringLiteral("Something else"));
    EXPECT_EQ(button->grab().toImage(), before);
    EXPECT_EQ(button->caption(), QStringLiteral("Ok"));
}

TEST_F(DialogButtonTest, AClickOrSpaceActivatesIt)
{
    DialogButton* button = make(DialogButtonType::Yes);
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    click(button);
    // Space goes through the focused button's own key handling; together with the mouse click that
    // makes two activations.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
}

} // namespace dialog_button_test

} // namespace krel::test
