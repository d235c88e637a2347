// The button row, the option menu and the icon button, driven by clicks.

#include "support/log_capture.h"
#include "studio/widgets/button_group.h"
#include "studio/widgets/option_menu.h"
#include "widget_fixture.h"

#include <QAction>
#include <algorithm>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>

namespace krel::test {
namespace button_group_test {

class ButtonGroupTest : public WidgetTest
{
protected:
    // A group of three text buttons carrying the data "a", "b" and "c".
    ButtonGroup* threeButtons()
    {
        auto* group = new ButtonGroup();
        // The text is upper case and the data lower case, so a test can tell which of the two a
        // button or signal carries.
        for (const char* name : {"a", "b", "c"})
            group->addButton(new QPushButton(), QString::fromLatin1(name).toUpper(), QString::fromLatin1(name));
        return show(group, QSize(240, 30));
    }

    static QList<QAbstractButton*> buttonsOf(ButtonGroup* group)
    {
        QList<QAbstractButton*> buttons;
        for (QPushButton* button : group->findChildren<QPushButton*>())
            buttons.append(button);
        // Sorted by the index property the group sets, so the tests do not depend on the order in
        // which findChildren returns the buttons.
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
            return a->property("index").toInt() < b->property("index").toInt();
        });
        return buttons;
    }
};

TEST_F(ButtonGroupTest, TheFirstButtonAddedIsCheckedAndEachCarriesItsIndexAndData)
{
    ButtonGroup* group = threeButtons();
    const QList<QAbstractButton*> buttons = buttonsOf(group);
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(group->buttonCount(), 3);
    EXPECT_EQ(group->property("styleClass").toString(), QStringLiteral("buttonGroup"));
    // Nothing has been clicked or set yet: adding the first button is enough to check it.
    EXPECT_TRUE(buttons[0]->isChecked());
    EXPECT_FALSE(buttons[1]->isChecked());
    EXPECT_FALSE(buttons[2]->isChecked());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->property("index").toInt(), i);
        EXPECT_GE(buttons[i]->minimumHeight(), 24);
        EXPECT_TRUE(buttons[i]->isCheckable());
    }
    EXPECT_EQ(buttons[1]->property("data").toString(), QStringLiteral("b"));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("B"));
    EXPECT_EQ(buttons[1]->toolTip(), QStringLiteral("B"));
}

TEST_F(ButtonGroupTest, SettingTheIndexChecksQuietlyAndClampsPastTheEnd)
{
    ButtonGroup* group = threeButtons();
    // The spies are attached before the first setCurrentIndex, so the zero counts at the end cover
    // each of the calls on this group.
    QSignalSpy indices(group, &ButtonGroup::indexSelected);
    QSignalSpy data(group, &ButtonGroup::buttonSelected);
    // Valid positions are 0 to 2, so 10 becomes 2, the last button.
    group->setCurrentIndex(10);
    const QList<QAbstractButton*> buttons = buttonsOf(group);
    EXPECT_EQ(group->currentIndex(), 2);
    EXPECT_FALSE(buttons[0]->isChecked());
    EXPECT_TRUE(buttons[2]->isChecked());
    // A negative index is no position: nothing changes.
    group->setCurrentIndex(-1);
    EXPECT_EQ(group->currentIndex(), 2);
    EXPECT_TRUE(buttons[2]->isChecked());
    group->setCurrentIndex(1);
    EXPECT_TRUE(buttons[1]->isChecked());
    EXPECT_FALSE(buttons[2]->isChecked());
    EXPECT_EQ(indices.count(), 0);
    EXPECT_EQ(data.count(), 0);
    // With no buttons there is no last position to clamp to, and the index stays 0 rather than
    // becoming -1.
    ButtonGroup empty;
    empty.setCurrentIndex(3);
    EXPECT_EQ(empty.currentIndex(), 0);
}

TEST_F(ButtonGroupTest, AClickReportsTheIndexThenTheData)
{
    ButtonGroup* group = threeButtons();
    QStringList heard;
    // Both signals write into one list, which shows their order. Two separate spies would only
    // give counts and arguments.
    QObject::connect(group, &ButtonGroup::indexSelected, group,
            [&](int index) { heard << QStringLiteral("index %1").arg(index); });
    QObject::connect(group, &ButtonGroup::buttonSelected, group,
            [&](QVariant value) { heard << QStringLiteral("data ") + value.toString(); });
    QAbstractButton* second = buttonsOf(group)[1];
    click(second);
    EXPECT_EQ(heard, QStringList({QStringLiteral("index 1"), QStringLiteral("data b")}));
    EXPECT_EQ(group->currentIndex(), 1);
    EXPECT_TRUE(second->isChecked());
    // The buttons exclude each other: checking the second one released the first, which had been
    // checked since it was added.
    EXPECT_FALSE(buttonsOf(group)[0]->isChecked());
}

TEST_F(ButtonGroupTest, HiddenTextAndTheIconSizeApplyAsDocumented)
{
    auto* group = new ButtonGroup();
    // Set before any button exists. Buttons added later get no text, and the name remains
    // available as the tool tip.
    group->setIsTextVisible(false);
    EXPECT_FALSE(group->isTextVisible());
    QPushButton* first = group->addIcon(QIcon(), QStringLiteral("Linear"), 7);
    EXPECT_TRUE(first->text().isEmpty());
    EXPECT_EQ(first->toolTip(), QStringLiteral("Linear"));
    // The size must reach the button that is already there and also the one added afterwards, so
    // both are checked.
    group->setIconSize(QSize(12, 12));
    EXPECT_EQ(first->iconSize(), QSize(12, 12));
    QPushButton* second = group->addIcon(QIcon(), QStringLiteral("Radial"), 8);
    EXPECT_EQ(second->iconSize(), QSize(12, 12));
    EXPECT_EQ(second->property("data").toInt(), 8);
    // This group was never passed to show(), so the test deletes it itself.
    delete group;
}

class OptionMenuTest : public WidgetTest
{
};

TEST_F(OptionMenuTest, OptionsCarryTheirPositionAndOutOfRangeChecksNothing)
{
    OptionMenu menu(QStringLiteral("Options"), nullptr);
    QAction* first = menu.addOption(QStringLiteral("One"));
    // Both addOption overloads, with and without an icon, continue the same numbering.
    QAction* second = menu.addOption(QIcon(), QStringLiteral("Two"));
    QAction* third = menu.addOption(QStringLiteral("Three"));
    EXPECT_EQ(first->data().toInt(), 0);
    EXPECT_EQ(second->data().toInt(), 1);
    EXPECT_EQ(third->data().toInt(), 2);
    EXPECT_TRUE(second->isCheckable());
    // With three options, -1 and 3 are the nearest positions outside the range on either side. The
    // log capture is created anew for each, so a message from the first pass cannot satisfy the
    // second.
    for (int index : {-1, 3}) {
        LogCapture log;
        menu.setIndex(index);
        EXPECT_TRUE(log.contains(QStringLiteral("Out of bounds ") + QString::number(index)))
            << log.messages().join(QLatin1Char('|')).toStdString();
        for (QAction* action : menu.actions())
            EXPECT_FALSE(action->isChecked());
    }
    // setIndex checks an option without clearing the others, so after 2 and then 0 both the third
    // and the first are checked.
    menu.setIndex(2);
    menu.setIndex(0);
    EXPECT_TRUE(first->isChecked());
    EXPECT_TRUE(third->isChecked());
}

TEST_F(OptionMenuTest, ClickingAnOptionInTheOpenMenuReportsItsPosition)
{
    OptionMenu menu;
    for (const char* name : {"Clamp", "Repeat", "Mirror"})
        menu.addOption(QString::fromLatin1(name));
    QSignalSpy chosen(&menu, &OptionMenu::optionSelected);
    // exec() blocks in an event loop of its own, so the click has to be queued before it. The zero
    // timer fires inside that loop, when the menu is open and its actions have a geometry, and
    // choosing an option lets exec() return.
    QTimer::singleShot(0, &menu, [&menu] {
        QAction* repeat = menu.actions().at(1);
        QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(repeat).center());
    });
    menu.exec(QPoint(150, 150));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);
}

class IconGroupButtonTest : public WidgetTest
{
protected:
    static QIcon redIcon()
    {
        QPixmap pixmap(40, 20);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    }
};

TEST_F(IconGroupButtonTest, EachLayoutDrawsTheIconInItsArea)
{
    // The button is 200 x 160. The left half ends at x = 100, so x = 30 lies inside it and x = 120
    // does not. The other two layouts are sampled at x = 100 throughout, so there the height alone
    // decides: 60 or 55 is on the icon, 5 or 150 is not.
    const struct
    {
        IconGroupButton::IconLayout layout;
        QPoint inside;
        QPoint outside;
    } cases[] = {
        // The left half holds the icon, scaled to fit and centred.
        {IconGroupButton::IconLeftHalf, QPoint(30, 60), QPoint(120, 60)},
        // Above a caption strip: the icon spans the width.
        {IconGroupButton::IconAboveSmallText, QPoint(100, 60), QPoint(100, 5)},
        {IconGroupButton::IconAboveLargeText, QPoint(100, 55), QPoint(100, 150)},
    };
    for (const auto& c : cases) {
        auto* button = show(new IconGroupButton(redIcon(), QStringLiteral("Scene"), c.layout), QSize(200, 160));
        EXPECT_EQ(button->minimumSize(), QSize(100, 100));
        // The caption given to the constructor is not stored as the push button's text, which
        // stays empty.
        EXPECT_TRUE(button->text().isEmpty());
        const QImage picture = button->grab().toImage();
        EXPECT_EQ(picture.pixelColor(c.inside), QColor(Qt::red)) << int(c.layout);
        EXPECT_NE(picture.pixelColor(c.outside), QColor(Qt::red)) << int(c.layout);
    }
}

TEST_F(IconGroupButtonTest, LayoutOneShowsOnlyThePushButton)
{
    auto* plain = show(new QPushButton(), QSize(200, 160));
    auto* button = show(new IconGroupButton(redIcon(), QStringLiteral("Scene"), IconGroupButton::PlainButton),
                        QSize(200, 160));
    // The reference button has no text and no icon. Equal pictures at the same size mean that this
    // layout draws neither the caption nor the red icon.
    EXPECT_EQ(button->grab().toImage(), plain->grab().toImage());
}

} // namespace button_group_test
} // namespace krel::test
