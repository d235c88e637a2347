// The connection button tried as a new user would: it looks like a grey
// square with a white arrow that turns green under the pointer; a press
// asks for the node at the other end to be selected 10 ms later, an output
// feeding several nodes first offers a menu of them, and a connection or
// button gone before the request goes out sends nothing.

#include "studio/core/message.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/graph/port.h"
#include "studio/parameter_views/parameter_connection_button.h"
#include "studio/parameters/double_parameter.h"
#include "studio/widgets/popup_menu_driver.h"
#include "studio/widgets/widget_fixture.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>

namespace krel::test {
namespace parameter_connection_button_test {

enum Ids : unsigned int { Level = 2, Gain = 3 };

// A node with one exposed decimal parameter, named for the menu.
class WireNode : public Node
{
public:
    WireNode(const QString& name, unsigned int id, const QString& parameterName)
        : Node("krel.test.wire", 0), m_parameterName(parameterName)
    {
        init();
        setName(name);
        addParameter(new DoubleParameter(id, QVariant(1.0), 0x82));
        exposeParameter(id);
    }
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        if (role == Parameter::NameRole && parameter(id))
            return m_parameterName;
        return Node::parameterData(id, role);
    }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(cache)
        Q_UNUSED(context)
    }

private:
    QString m_parameterName;
};

struct Sent
{
    QByteArray id;
    void* node = nullptr;
    qint64 at = 0;
};

class ParameterConnectionButtonTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        source = new WireNode(QStringLiteral("Source"), Level, QStringLiteral("Level"));
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            sinks.append(new WireNode(QString::fromLatin1(name), Gain, QStringLiteral("Gain")));
        openGraph({source, sinks[0], sinks[1], sinks[2]});
        cache = cacheOf(source);
        ASSERT_NE(cache, nullptr);
        clock.start();
        handler = core().addMessageHandler([this](Message message) {
            sent.append(Sent{message.id, message.data, clock.elapsed()});
            return true;
        });
    }

    void TearDown() override
    {
        core().removeMessageHandler(handler);
        WidgetTest::TearDown();
    }

    Port* out() { return source->parameterPort(Level, OutputDirection); }
    Port* in(int i) { return sinks[i]->parameterPort(Gain, InputDirection); }
    void wire(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(core().graph()->connectPorts(out(), in(i)));
        ASSERT_EQ(out()->connectionCount(), count);
    }

    ParameterConnectionButton* button(PortDirection direction, NodeCache* model = nullptr)
    {
        Node* node = direction == OutputDirection ? static_cast<Node*>(source) : sinks[0];
        unsigned int id = direction == OutputDirection ? Level : Gain;
        auto* made = new ParameterConnectionButton(model ? model : cache, node->parameter(id), direction);
        return show(made, QSize(18, 18));
    }

    // Waits until any request armed so far has gone out: they go 10 ms
    // after the choice.
    static void waitForRequests() { ASSERT_TRUE(spinPastTimer(10)); }
    // A click after which no event loop turns, so the button's delayed
    // request has surely not run yet (the fixture's click settles, and on
    // a loaded machine the delay can pass while it does).
    static void clickBeforeTheDelay(QWidget* target)
    {
        const QPoint local = target->rect().center();
        QCursor::setPos(target->mapToGlobal(local));
        QCoreApplication::processEvents();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
    }

    static QColor pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

    WireNode* source = nullptr;
    QList<WireNode*> sinks;
    NodeCache* cache = nullptr;
    QElapsedTimer clock;
    QList<Sent> sent;
    int handler = -1;
};

TEST_F(ParameterConnectionButtonTest, AGreySquareWithAWhiteArrowTurnsGreenUnderThePointer)
{
    wire(1);
    ParameterConnectionButton* output = button(OutputDirection);
    EXPECT_EQ(output->sizeHint(), QSize(18, 18));
    EXPECT_EQ(output->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(output->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);

    settle();
    EXPECT_EQ(pixel(output, 1, 1), QColor(Qt::gray));
    // The output arrow points right: its tip is right of the centre.
    EXPECT_EQ(pixel(output, 12, 9), QColor(Qt::white));
    EXPECT_EQ(pixel(output, 4, 9), QColor(Qt::gray));

    // The pointer over the square turns it green; the arrow stays white.
    const QPoint centre = output->mapToGlobal(output->rect().center());
    QCursor::setPos(centre);
    QTest::mouseMove(output->windowHandle(), output->rect().center());
    settle();
    EXPECT_EQ(pixel(output, 1, 1), QColor(Qt::green));
    EXPECT_EQ(pixel(output, 12, 9), QColor(Qt::white));

    // Leaving turns it grey again.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(output, &leave);
    EXPECT_EQ(pixel(output, 1, 1), QColor(Qt::gray));

    // An input button points left.
    ParameterConnectionButton* input = button(InputDirection, cacheOf(sinks[0]));
    EXPECT_EQ(pixel(input, 5, 9), QColor(Qt::white));
    EXPECT_EQ(pixel(input, 14, 9), QColor(Qt::gray));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(ParameterConnectionButtonTest, OneConnectionSelectsItsNode10MsAfterThePressNotDuringIt)
{
    wire(1);
    ParameterConnectionButton* b = button(OutputDirection);
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    const qint64 pressed = clock.elapsed();
    click(b);
    // A loaded machine may spend the delay inside the click itself; what
    // counts is that nothing went out before it.
    EXPECT_TRUE(sent.isEmpty() || sent[0].at - pressed >= 10) << "the request waits for the delay";
    EXPECT_TRUE(spinUntil([this] { return !sent.isEmpty(); }, 2000));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].id, QByteArray("krel.node.select"));
    EXPECT_EQ(sent[0].node, static_cast<Node*>(sinks[0]));
    EXPECT_GE(sent[0].at - pressed, 10);
    EXPECT_TRUE(clicked.isEmpty());
    EXPECT_EQ(ParameterConnectionButton::SelectMessage, QByteArray("krel.node.select"));

    // The input end selects the node that drives it.
    ParameterConnectionButton* input = button(InputDirection, cacheOf(sinks[0]));
    click(input);
    EXPECT_TRUE(spinUntil([this] { return sent.size() == 2; }, 2000));
    EXPECT_EQ(sent.value(1).node, static_cast<Node*>(source));
}

TEST_F(ParameterConnectionButtonTest, ThreeConnectionsOfferAMenuAndTheChoiceSelectsThatNode)
{
    wire(3);
    ParameterConnectionButton* b = button(OutputDirection);
    QStringList offered;
    QPoint menuAt;
    qint64 chosen = -1;
    // The menu runs inside the press; a person reads it and picks the
    // second entry.
    PopupMenuAnswer person;
    person.arm([&](QMenu* menu) {
        menuAt = menu->pos();
        for (QAction* action : menu->actions())
            offered << action->text();
        QAction* second = menu->actions().value(1);
        if (!second) {
            menu->close();
            return;
        }
        const QPoint at = menu->actionGeometry(second).center();
        QCursor::setPos(menu->mapToGlobal(at));
        QTest::mouseMove(menu, at);
        chosen = clock.elapsed();
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
    });
    press(b);
    release();
    ASSERT_GE(chosen, 0) << "no menu came up";
    EXPECT_EQ(offered, QStringList({"Alpha/Gain", "Beta/Gain", "Gamma/Gain"}));
    EXPECT_EQ(menuAt, b->mapToGlobal(QPoint(b->width(), 0)));
    // The release settles, and a loaded machine may spend the delay there.
    EXPECT_TRUE(sent.isEmpty() || sent[0].at - chosen >= 10) << "the request waits for the delay";
    EXPECT_TRUE(spinUntil([this] { return !sent.isEmpty(); }, 2000));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].id, ParameterConnectionButton::SelectMessage);
    EXPECT_EQ(sent[0].node, static_cast<Node*>(sinks[1]));
    EXPECT_GE(sent[0].at - chosen, 10);
    waitForRequests();
    EXPECT_EQ(sent.size(), 1);
}

TEST_F(ParameterConnectionButtonTest, AMenuChoiceWhoseConnectionWentAwaySendsNothing)
{
    wire(3);
    ParameterConnectionButton* b = button(OutputDirection);
    QAction stale(QStringLiteral("Gamma/Gain"));
    stale.setData(2);
    core().graph()->disconnectPorts(out(), in(2));
    b->gotoOutput(&stale);
    QAction late(QStringLiteral("Beta/Gain"));
    late.setData(1);
    b->gotoOutput(&late);
    // Gone between the choice and the request.
    core().graph()->disconnectPorts(out(), in(1));
    waitForRequests();
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(ParameterConnectionButtonTest, AConnectionOrButtonGoneBeforeTheDelaySendsNothing)
{
    wire(1);
    ParameterConnectionButton* b = button(OutputDirection);
    clickBeforeTheDelay(b);
    core().graph()->disconnectPorts(out(), in(0));
    waitForRequests();
    EXPECT_TRUE(sent.isEmpty());

    wire(1);
    QPointer<ParameterConnectionButton> doomed = button(OutputDirection);
    clickBeforeTheDelay(doomed);
    delete doomed.data();
    waitForRequests();
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(ParameterConnectionButtonTest, APressWithoutACacheOrPortDoesNothing)
{
    // An input button on a parameter whose input is not connected, and a
    // button whose model is not a node cache.
    ParameterConnectionButton* lonely = button(InputDirection, cacheOf(sinks[1]));
    click(lonely);
    auto* plain = show(new ParameterConnectionButton(source, source->parameter(Level), OutputDirection),
                       QSize(18, 18));
    wire(1);
    click(plain);
    waitForRequests();
    EXPECT_TRUE(sent.isEmpty());
}

} // namespace parameter_connection_button_test
} // namespace krel::test
