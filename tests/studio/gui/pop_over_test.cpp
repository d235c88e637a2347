// Pop-overs as a person meets them: sizes, buttons and keys, the order of
// callbacks and fades, and the holds on the interface and the keyboard.

#include "studio/widgets/widget_fixture.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/gui/alert_pop_over.h"
#include "studio/gui/dialog_pop_over.h"
#include "studio/gui/text_input_pop_over.h"
#include "studio/plugins/plugin_factory.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

namespace krel::test {

namespace pop_over_test {

// Shows real pop-overs, answers them by mouse and key, and checks their size and look, the moment
// of each callback and the holds on the interface and keyboard. A test usually opens a pop-over,
// waits for the opening animation, presses something and then waits for the deletion that follows
// the fade. Because an answered pop-over deletes itself, it is watched through a guarded pointer.
// The last tests open two at once to show that closing one leaves the other's holds in place.
class PopOverTest : public WidgetTest
{
protected:
    void TearDown() override
    {
        // A pop-over left open by a failed check goes before the next test.
        for (QPointer<QWidget>& popOver : m_popOvers)
            delete popOver.data();
        WidgetTest::TearDown();
    }

    // Returns the concrete type, so callers reach lineEdit() or buttons() without a cast. The
    // pop-over is recorded before it is shown, so teardown also finds one that was not exposed in
    // time.
    template <class P>
    P* open(P* popOver)
    {
        m_popOvers.append(popOver);
        popOver->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popOver));
        return popOver;
    }

    // Waits for the opening animation's end (the default focus is set).
    void waitOpened(AbstractPopOver* popOver)
    {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(popOver->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        // Both conditions count: full opacity shows that the fade is over, and a focus widget that
        // keys have a target. Tests that send keys to focusWidget() rely on this. The wait gives
        // up after 3000 ms.
        EXPECT_TRUE(spinUntil([&] { return effect->opacity() >= 1.0 && popOver->focusWidget(); }, 3000));
    }

    // Waits until the pop-over has faded out and been deleted.
    bool waitGone(QPointer<AbstractPopOver> popOver)
    {
        return spinUntil(
            [&] {
                // Processing events by hand can leave deleteLater() requests pending, so they are
                // sent explicitly on each round. Without this the pointer might stay set until the
                // time runs out.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return popOver.isNull();
            },
            3000);
    }

    void pressButton(AbstractPopOver* popOver, DialogButtonType type)
    {
        DialogButton* button = popOver->getButton(type);
        ASSERT_NE(button, nullptr);
        // A simulated click does not move the real cursor, so it is placed on the button first.
        // Code that reads QCursor::pos() then agrees with the event.
        QCursor::setPos(button->mapToGlobal(button->rect().center()));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // An entry turns null when its pop-over is deleted, so deleting it again in teardown does
    // nothing.
    QList<QPointer<QWidget>> m_popOvers;
};

// One row of the size table: a text of exactly length characters must give a window of the stated
// size.
struct SizeCase {
    int kind; // 0 alert, 1 question, 2 prompt
    int length;
    QSize size;
};

// TEST_P needs the parameter interface beside the fixture; the base class brings open() and the
// teardown.
class PopOverSizes : public PopOverTest, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(PopOverSizes, FollowTheLengthOfTheText)
{
    const SizeCase& c = GetParam();
    // Words of a real message, cut to the length of the case.
    QString text;
    // Adds five characters a round until the text is long enough: for 31, seven rounds give 35,
    // which the cut brings to 31. For 30, six rounds fit exactly.
    while (text.size() < c.length)
        text += QStringLiteral("word ");
    text.truncate(c.length);
    AbstractPopOver* popOver = nullptr;
    if (c.kind == 0)
        popOver = open(new AlertPopOver(text, [] {}));
    else if (c.kind == 1)
        popOver = open(new DialogPopOver(text, {DialogButtonType::Ok}, [](DialogButtonType) {}));
    else
        popOver = open(new TextInputPopOver(text, QString(), [](QString) {}));
    EXPECT_EQ(popOver->sizeHint(), c.size);
    EXPECT_EQ(popOver->size(), c.size);
    // Centred on the screen under the cursor.
    const QRect screen = QGuiApplication::screenAt(QCursor::pos())->geometry();
    // QRect::right() is left plus width minus one, and the halves are rounded down separately. On
    // a screen 800 wide starting at 0, a width of 300 gives 399 - 149 = 250.
    EXPECT_EQ(popOver->x(), (screen.left() + screen.right()) / 2 - (c.size.width() - 1) / 2);
    // The horizontal place is final as soon as the window shows; the vertical one is read after
    // the opening animation has ended.
    waitOpened(popOver);
    EXPECT_EQ(popOver->y(), (screen.top() + screen.bottom()) / 2 - (c.size.height() - 1) / 2);
}

// The lengths sit on both sides of each limit: 30 and 31 for an alert, 50 and 51 for a prompt. A
// question has two limits: past 40 it widens from 250 to 400, and past 60 its height goes from 170
// to 300.
INSTANTIATE_TEST_SUITE_P(Lengths, PopOverSizes,
                         ::testing::Values(SizeCase{0, 30, QSize(300, 150)}, SizeCase{0, 31, QSize(450, 300)},
                                           SizeCase{1, 40, QSize(250, 170)}, SizeCase{1, 41, QSize(400, 170)},
                                           SizeCase{1, 60, QSize(400, 170)}, SizeCase{1, 61, QSize(400, 300)},
                                           SizeCase{2, 50, QSize(350, 160)}, SizeCase{2, 51, QSize(450, 300)}));

TEST_F(PopOverTest, AShortQuestionGrowsToShowEveryButtonWhole)
{
    auto* question = open(new DialogPopOver(QStringLiteral("Save Project?"),
                                            {DialogButtonType::Yes, DialogButtonType::No, DialogButtonType::Cancel},
                                            [](DialogButtonType) {}));
    waitOpened(question);
    const QVector<DialogButton*> buttons = question->buttons();
    ASSERT_EQ(buttons.size(), 3);
    // Inside the white card (12 pixels in from the window's edges), at
    // their own size, side by side without overlapping.
    const QRect card = question->rect().adjusted(12, 12, -12, -12);
    for (int i = 0; i < buttons.size(); ++i) {
        EXPECT_TRUE(card.contains(buttons[i]->geometry())) << i;
        // A button at its size hint has not been squeezed to fit the row.
        EXPECT_EQ(buttons[i]->size(), buttons[i]->sizeHint()) << i;
        if (i > 0) {
            EXPECT_FALSE(buttons[i]->geometry().intersects(buttons[i - 1]->geometry())) << i;
        }
    }
    // By its 13 characters the question would be 250 by 170. The buttons may widen it, so the
    // height is fixed here and the width is left open.
    EXPECT_EQ(question->height(), 170);
    // Still centred on the screen under the cursor.
    const QRect screen = QGuiApplication::screenAt(QCursor::pos())->geometry();
    // Uses the actual width, so a widened question must have been centred anew.
    EXPECT_EQ(question->x(), (screen.left() + screen.right()) / 2 - (question->width() - 1) / 2);
}

TEST_F(PopOverTest, TheCardIsAWhiteRoundedRectInAnAccentFrameOnATransparentWindow)
{
    auto* popOver = open(new AlertPopOver(QStringLiteral("Hello"), [] {}));
    waitOpened(popOver);
    EXPECT_TRUE(popOver->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(popOver->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(popOver->windowModality(), Qt::ApplicationModal);
    QImage picture(popOver->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. It has to be cleared first, or the corner's alpha would
    // mean nothing.
    picture.fill(Qt::transparent);
    // Leaving out DrawChildren paints the window's own background without label or button, so the
    // probed pixels belong to the card and its frame.
    popOver->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    // The card starts 12 pixels in, so x = 20 lies on it and x = 7 in the frame around it. The
    // frame must be coloured and nearly opaque, while the corner stays clear.
    EXPECT_EQ(picture.pixelColor(20, popOver->height() / 2), QColor(Qt::white));
    EXPECT_NE(picture.pixelColor(7, popOver->height() / 2), QColor(Qt::white));
    EXPECT_GT(qAlpha(picture.pixel(7, popOver->height() / 2)), 200);
}

TEST_F(PopOverTest, AnEmptyPromptDisablesYesAndReturnUntilSomethingIsTyped)
{
    QStringList answers;
    auto* prompt = open(new TextInputPopOver(QStringLiteral("Name?"), QString(), [&](QString t) { answers << t; }));
    waitOpened(prompt);
    QLineEdit* edit = prompt->lineEdit();
    DialogButton* yes = prompt->getButton(DialogButtonType::Yes);
    ASSERT_TRUE(edit && yes);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_FALSE(yes->isEnabled());
    QTest::keyClick(edit, Qt::Key_Return);
    // Lets events run, so that an answer or a close started by Return would show in the checks
    // below.
    settle();
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(prompt->isVisible());

    QTest::keyClick(edit, Qt::Key_Q);
    EXPECT_TRUE(yes->isEnabled());
    // The button has to follow each change of the text, also back to empty, and not just the first
    // key.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_FALSE(yes->isEnabled());
    QTest::keyClicks(edit, QStringLiteral("Poster"));
    // Taken before Return is pressed, since the prompt deletes itself afterwards.
    QPointer<AbstractPopOver> watch = prompt;
    QTest::keyClick(edit, Qt::Key_Return);
    // The answer is there as soon as the key is handled. The second look after the deletion shows
    // that the fade does not deliver it again.
    EXPECT_EQ(answers, QStringList{"Poster"});
    EXPECT_TRUE(waitGone(watch));
    EXPECT_EQ(answers, QStringList{"Poster"});
}

TEST_F(PopOverTest, NoClosesAPromptWithoutAnswerAndItsDefaultTextIsSelected)
{
    int calls = 0;
    auto* prompt = open(new TextInputPopOver(QStringLiteral("Rename"), QStringLiteral("Layer 1"),
                                             [&](QString) { ++calls; }));
    waitOpened(prompt);
    EXPECT_TRUE(prompt->getButton(DialogButtonType::Yes)->isEnabled());
    // With the default text selected, the first typed character replaces it.
    EXPECT_EQ(prompt->lineEdit()->selectedText(), QStringLiteral("Layer 1"));
    QPointer<AbstractPopOver> watch = prompt;
    pressButton(prompt, DialogButtonType::No);
    EXPECT_TRUE(waitGone(watch));
    // Checked after the deletion, so a late callback would be counted too.
    EXPECT_EQ(calls, 0);
}

TEST_F(PopOverTest, TheQuestionAnswersAfterItsFadeAndTheAlertAtOnce)
{
    GuiManager* gui = core().gui();
    QPointer<AbstractPopOver> question;
    QPointer<AbstractPopOver> next;
    QList<DialogButtonType> answers;
    // Both flags start at the opposite of what is expected, so a callback that does not run cannot
    // pass the checks.
    bool obscuredAtAnswer = true;
    bool firstGoneAtAnswer = false;
    question = open(new DialogPopOver(QStringLiteral("Save Project?"),
                                      {DialogButtonType::Yes, DialogButtonType::No, DialogButtonType::Cancel},
                                      [&](DialogButtonType answer) {
                                          answers << answer;
                                          obscuredAtAnswer = gui->isObscured();
                                          // The pop-over counts as gone when it is deleted,
                                          // hidden, without its effect or at zero opacity. The
                                          // null test comes first, because the later ones use the
                                          // pointer.
                                          firstGoneAtAnswer = !question || !question->isVisible()
                                                              || question->graphicsEffect() == nullptr
                                                              || static_cast<QGraphicsOpacityEffect*>(
                                                                     question->graphicsEffect())
                                                                         ->opacity()
                                                                     <= 0.0;
                                          // A callback may open the next pop-over.
                                          next = new AlertPopOver(QStringLiteral("Saved"), [] {});
                                          // Recorded by hand, because open() would wait for the
                                          // window and so run events inside the callback.
                                          m_popOvers.append(next.data());
                                          next->show();
                                      }));
    waitOpened(question);
    EXPECT_TRUE(gui->isObscured());
    EXPECT_TRUE(gui->isLocked());
    EXPECT_TRUE(core().keyboardOverride());

    pressButton(question, DialogButtonType::No);
    // Pressed: no answer yet, the keyboard is back at once.
    EXPECT_TRUE(answers.isEmpty());
    // The keyboard hold ends with the press, while the answer waits for the fade.
    EXPECT_FALSE(core().keyboardOverride());
    EXPECT_TRUE(spinUntil([&] { return !answers.isEmpty(); }, 3000));
    EXPECT_EQ(answers, QList<DialogButtonType>{DialogButtonType::No});
    // The interface must already be free when the callback runs, although the callback then opens
    // another pop-over that holds it again.
    EXPECT_FALSE(obscuredAtAnswer);
    EXPECT_TRUE(firstGoneAtAnswer);
    ASSERT_FALSE(next.isNull());

    // The alert's callback runs as the button is released, before its fade.
    int acknowledged = 0;
    bool aliveAtCallback = false;
    // The lambda reads alert by reference. The pointer is filled when open() returns, before the
    // button is pressed.
    QPointer<AbstractPopOver> alert = open(new AlertPopOver(QStringLiteral("Done"), [&] {
        ++acknowledged;
        aliveAtCallback = !alert.isNull() && alert->isVisible();
    }));
    waitOpened(alert);
    pressButton(alert, DialogButtonType::Ok);
    // No wait stands between the press and this check, so the callback has to run within the click
    // itself.
    EXPECT_EQ(acknowledged, 1);
    EXPECT_TRUE(aliveAtCallback);
    EXPECT_TRUE(waitGone(alert));
    ASSERT_FALSE(next.isNull());
    // This pop-over was open under the alert all the time. Its holds have to go as well before the
    // interface and keyboard are free.
    next->triggerButton(DialogButtonType::Ok);
    EXPECT_TRUE(waitGone(next));
    EXPECT_EQ(acknowledged, 1);
    EXPECT_FALSE(gui->isObscured());
    EXPECT_FALSE(gui->isLocked());
    EXPECT_FALSE(core().keyboardOverride());
}

TEST_F(PopOverTest, LeftAndRightMoveBetweenButtonsAndReturnClicksTheFocusedOne)
{
    QList<DialogButtonType> answers;
    auto* question = open(new DialogPopOver(QStringLiteral("Restore?"), {DialogButtonType::Yes, DialogButtonType::No},
                                            [&](DialogButtonType answer) { answers << answer; }));
    waitOpened(question);
    DialogButton* yes = question->getButton(DialogButtonType::Yes);
    DialogButton* no = question->getButton(DialogButtonType::No);
    EXPECT_TRUE(yes->hasFocus());
    // Keys go to whichever widget has the focus at that moment, so each press asks for it again.
    QTest::keyClick(question->focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(no->hasFocus());
    // Escape and other keys do nothing.
    QTest::keyClick(question->focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(question->isVisible());
    QTest::keyClick(question->focusWidget(), Qt::Key_Left);
    EXPECT_TRUE(yes->hasFocus());
    // Moves off the default button, so that the answer No proves that Return clicks the focused
    // one.
    QTest::keyClick(question->focusWidget(), Qt::Key_Right);
    QPointer<AbstractPopOver> watch = question;
    QTest::keyClick(question->focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(waitGone(watch));
    EXPECT_EQ(answers, QList<DialogButtonType>{DialogButtonType::No});
}

TEST_F(PopOverTest, HoldsComeBackOnceAlsoWhenDestroyedUnanswered)
{
    GuiManager* gui = core().gui();
    int calls = 0;
    {
        auto* question = open(new DialogPopOver(QStringLiteral("Gone?"), {DialogButtonType::Yes},
                                                [&](DialogButtonType) { ++calls; }));
        auto* prompt = open(new TextInputPopOver(QStringLiteral("Text?"), QStringLiteral("t"), [](QString) {}));
        EXPECT_TRUE(core().keyboardOverride());
        EXPECT_TRUE(gui->isLocked());
        // Destroying an unanswered pop-over must give back its own hold and no more.
        delete question;
        // The prompt still holds everything.
        EXPECT_TRUE(core().keyboardOverride());
        EXPECT_TRUE(gui->isLocked());
        EXPECT_TRUE(gui->isObscured());
        delete prompt;
    }
    // Destruction is not an answer, so the callback stays silent.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(core().keyboardOverride());
    EXPECT_FALSE(gui->isLocked());
    EXPECT_FALSE(gui->isObscured());

    // A field's own hold is not taken away by a pop-over coming and going.
    core::setKeyboardOverride(true);
    // The recorded entry turns null with this delete, so teardown has nothing left to do for it.
    delete open(new AlertPopOver(QStringLiteral("x"), [] {}));
    EXPECT_TRUE(core().keyboardOverride());
    // Ends the hold the test itself took, so that it does not reach the next test.
    core::setKeyboardOverride(false);
    EXPECT_FALSE(core().keyboardOverride());
}

// A command that counts its runs.
class ShortcutCommand : public Command
{
public:
    // Takes the id of the save command, and with it the shortcuts that belong to that id.
    ShortcutCommand(CommandContainer* container, int* runs)
        : Command(container, "krel.plugin.command.project.save_project", Always), m_runs(runs)
    {
    }
    Result execute(const CommandContext&) const override
    {
        ++*m_runs;
        return Acted;
    }

private:
    // Borrowed, and must outlive the command. The const execute() can count through it because the
    // number lies outside the object.
    int* m_runs;
};

TEST_F(PopOverTest, ClosingOneOfTwoPopOversLetsNoKeyReachCommandsUnderTheOther)
{
    int runs = 0;
    const QByteArray id = "krel.plugin.command.project.save_project";
    PluginFactory::installed()->registerPluginCommand(id, [&runs](CommandContainer* c) { return new ShortcutCommand(c, &runs); });
    CommandContainer* root = core::commands()->rootContainer();
    // An existing command with this id goes first, so that the one created next comes from the
    // function just registered.
    delete root->findCommand(id);
    ASSERT_NE(root->createCommand(id), nullptr);
    QAction* action = root->actionForCommandId(id);
    ASSERT_NE(action, nullptr);
    // Without a shortcut, the key presses below would prove nothing.
    ASSERT_FALSE(action->shortcuts().isEmpty());

    // The program's shortcuts are typed into its main window.
    QWidget* field = core().gui()->windowAtIndex(0);
    ASSERT_NE(field, nullptr);
    // Shows that Ctrl+S reaches the command with no pop-over open. The unchanged count later is
    // then due to the hold.
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);

    auto* first = open(new DialogPopOver(QStringLiteral("First"), {DialogButtonType::Ok}, [](DialogButtonType) {}));
    auto* second = open(new AlertPopOver(QStringLiteral("Second"), [] {}));
    waitOpened(second);
    QPointer<AbstractPopOver> watch = second;
    pressButton(second, DialogButtonType::Ok);
    EXPECT_TRUE(waitGone(watch));
    // The first pop-over is still open, so the closing of the second must not have freed the
    // keyboard: the count stays at 1.
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);

    watch = first;
    first->triggerButton(DialogButtonType::Ok);
    EXPECT_TRUE(waitGone(watch));
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    // With the last pop-over gone, the same key works again.
    EXPECT_EQ(runs, 2);
    // The command points at the local counter, so it is removed before the counter goes out of
    // scope.
    delete root->findCommand(id);
}

} // namespace pop_over_test

} // namespace krel::test
