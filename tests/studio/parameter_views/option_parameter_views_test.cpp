// The option views on a real node through its cache: which widget the
// labels give, what a choice stores and how many undo steps it leaves,
// and that shown values never write back.

#include "studio/core/core.h"
#include "studio/commands/undo_manager.h"
#include "studio/parameter_views/option_button_view.h"
#include "studio/parameter_views/option_parameter_view.h"
#include "studio/parameters/event_code.h"
#include "studio/widgets/button_group.h"
#include "view_node.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>

namespace krel::test {
namespace option_parameter_views_test {

// Shows option parameters of a test node in their views and checks the widget built, the value
// stored and the undo steps left. Each test calls openNode() first, makes a view on the node's
// cache, and then acts either as a person, by click or key, or as the model, by sending the view a
// value. A person's choice has to store the index as one undo step, while a value from the model
// has to change the widget and leave the node's write count alone.
class OptionViewTest : public ViewTest
{
protected:
    // Constructs the view directly on the fixture's cache and node, so both have to exist before
    // this is called.
    OptionParameterView* optionView(unsigned int id)
    {
        return show(new OptionParameterView(cache, node->kind<OptionParameter>(id), 0, 0), QSize(300, 40));
    }
    // Searches the group's children, so the index of a button in the result is taken as its option
    // index.
    QList<QPushButton*> buttonsOf(ButtonGroup* group) { return group->findChildren<QPushButton*>(); }
};

TEST_F(OptionViewTest, IconLabelsGiveAButtonGroupWithTextsAndTips)
{
    openNode();
    OptionParameterView* view = optionView(IconsId);
    ASSERT_NE(view->buttonGroup(), nullptr);
    EXPECT_EQ(view->comboBox(), nullptr);
    const QList<QPushButton*> buttons = buttonsOf(view->buttonGroup());
    ASSERT_EQ(buttons.size(), 2);
    // The expected label strings, passed through the same translation as the view's texts, so the
    // test holds in whichever language is loaded.
    const QStringList labels{QStringLiteral("krel.core.accept"), QStringLiteral("krel.core.reject")};
    for (int i = 0; i < 2; ++i) {
        const QString translated = translateString(labels[i].toUtf8());
        EXPECT_EQ(buttons[i]->text(), translated);
        EXPECT_EQ(buttons[i]->toolTip(), translated);
        // ASSERT, because the size check that follows means nothing for a missing icon.
        ASSERT_FALSE(buttons[i]->icon().isNull());
        EXPECT_EQ(buttons[i]->icon().availableSizes().value(0), QSize(32, 32));
    }
    // Building and showing the view must not write the value back to the node.
    EXPECT_EQ(node->writes, 0);
}

TEST_F(OptionViewTest, ModelFlagFourShowsIconsOnly)
{
    openNode();
    // Set before the view is made, so that the flag is in place when the buttons are built. The
    // text then moves out of sight, but the tooltip has to keep naming the option.
    node->roles[IconsId][Parameter::ViewFlagsRole] = 4;
    OptionParameterView* view = optionView(IconsId);
    ASSERT_NE(view->buttonGroup(), nullptr);
    for (QPushButton* button : buttonsOf(view->buttonGroup())) {
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
}

TEST_F(OptionViewTest, OneIconAmongWordsStillGivesButtons)
{
    openNode();
    OptionParameterView* view = optionView(MiddleIconId);
    ASSERT_NE(view->buttonGroup(), nullptr);
    const QList<QPushButton*> buttons = buttonsOf(view->buttonGroup());
    // Three options with an icon at index 1 alone: that one icon is enough to choose buttons over
    // a drop-down, and the plain words keep a null icon.
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_TRUE(buttons[0]->icon().isNull());
    EXPECT_FALSE(buttons[1]->icon().isNull());
    EXPECT_TRUE(buttons[2]->icon().isNull());
}

TEST_F(OptionViewTest, WordsGiveAFramelessDropDownAndAChoiceIsOneStep)
{
    openNode();
    OptionParameterView* view = optionView(WordsId);
    QComboBox* combo = view->comboBox();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(view->buttonGroup(), nullptr);
    EXPECT_FALSE(combo->hasFrame());
    EXPECT_EQ(combo->property("styleClass").toString(), QStringLiteral("parameterField"));
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), translateString("Soft"));
    EXPECT_EQ(combo->itemText(1), translateString("Hard"));

    const int before = undoSize();
    // A person chooses with the keyboard on the focused box.
    combo->setFocus();
    // Moves the box from index 0 to index 1, so 1 is stored and the undo count grows by one, with
    // no capture left open.
    QTest::keyClick(combo, Qt::Key_Down);
    settle();
    EXPECT_EQ(stored(WordsId).toInt(), 1);
    EXPECT_EQ(undoSize(), before + 1);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
}

TEST_F(OptionViewTest, AValueEventSelectsWithoutWriting)
{
    openNode();
    OptionParameterView* view = optionView(MiddleIconId);
    const int writes = node->writes;
    QVariant two(2);
    // The event carries a value the node does not have. The group shows index 2 while the stored
    // value stays 0, which proves that the view followed the event and wrote nothing.
    view->receiveEvent(ParameterValueChanged, nullptr, node->parameter(MiddleIconId), &two);
    EXPECT_EQ(view->buttonGroup()->currentIndex(), 2);
    EXPECT_TRUE(buttonsOf(view->buttonGroup())[2]->isChecked());
    EXPECT_EQ(node->writes, writes);
    EXPECT_EQ(stored(MiddleIconId).toInt(), 0);
}

TEST_F(OptionViewTest, ALockedParameterDisablesTheDropDown)
{
    openNode();
    // Locked before the view exists, so this covers the state a view starts in, not a later
    // change.
    node->parameter(WordsId)->setIsLocked(true);
    OptionParameterView* view = optionView(WordsId);
    EXPECT_FALSE(view->comboBox()->isEnabled());
}

TEST_F(OptionViewTest, OptionButtonsStoreTheirIndexAndFollowTheModel)
{
    openNode();
    auto* view = show(new OptionButtonView(cache, node->kind<OptionParameter>(MiddleIconId), 0, 0), QSize(300, 40));
    const std::vector<QPushButton*>& buttons = view->buttons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->text(), translateString("First"));
    EXPECT_TRUE(buttons[1]->text().isEmpty());
    EXPECT_FALSE(buttons[1]->icon().isNull());
    // Each button carries its option index as a property; the click on this one below is expected
    // to store 1.
    EXPECT_EQ(buttons[1]->property("index").toInt(), 1);
    EXPECT_TRUE(buttons[0]->isChecked());

    const int before = undoSize();
    click(buttons[1]);
    EXPECT_EQ(stored(MiddleIconId).toInt(), 1);
    EXPECT_EQ(undoSize(), before + 1);

    const int writes = node->writes;
    // The model's value goes back to 0 while the node still stores 1. The check mark follows, and
    // the write count stays as it was.
    view->valueDidUpdate(QVariant(0));
    EXPECT_TRUE(buttons[0]->isChecked());
    EXPECT_FALSE(buttons[1]->isChecked());
    EXPECT_EQ(node->writes, writes);

    // An index no button stands for: none is checked, nothing written.
    view->valueDidUpdate(QVariant(7));
    // Qt does not let the checked button of an exclusive group be unchecked by itself, so reaching
    // a state with none checked takes special handling in the view.
    for (QPushButton* button : buttons)
        EXPECT_FALSE(button->isChecked());
    // A negative index is treated like one past the end: with three buttons, -1 and 7 both leave
    // none checked.
    view->valueDidUpdate(QVariant(-1));
    for (QPushButton* button : buttons)
        EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(node->writes, writes);
    // The buttons stay exclusive afterwards.
    view->valueDidUpdate(QVariant(2));
    // Button 2 was checked by the model and button 0 is now clicked. Button 2 has to go off, which
    // fails if the group was left non-exclusive after the values above.
    click(buttons[0]);
    EXPECT_TRUE(buttons[0]->isChecked());
    EXPECT_FALSE(buttons[2]->isChecked());
}

} // namespace option_parameter_views_test
} // namespace krel::test
