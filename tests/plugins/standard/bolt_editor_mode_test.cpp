// The parameter editor's bolt mode: an empty sheet for no bolt, and the
// editor's address cleared when the bolt or its cache goes away, after
// which nothing reaches the mode any more.

#include "parameter_editor_fixture.h"
#include "support/log_capture.h"

#include "plugins/standard/panels/bolt_editor_mode.h"

#include "studio/graph/bolt.h"
#include "studio/parameters/event_code.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace krel::test {
using namespace krel::standard;
namespace bolt_editor_mode_test {

class BoltMode : public ParameterEditorFixture
{
protected:
    void SetUp() override
    {
        ParameterEditorFixture::SetUp();
        openNodes({QStringLiteral("A")});
    }
    // The mode in the editor's body, where the editor would put it.
    BoltEditorMode* showMode()
    {
        auto* mode = new BoltEditorMode(editor, nullptr);
        editor->bodyLayout()->addWidget(mode);
        return mode;
    }
};

TEST_F(BoltMode, ANullBoltShowsAnEmptySheet)
{
    BoltEditorMode* mode = showMode();
    EXPECT_EQ(mode->modeType(), QByteArray("krel.plugin.parameter-editor.mode.bolt"));
    EXPECT_TRUE(mode->toolBar()->actions().isEmpty());
    EXPECT_EQ(mode->toolBar()->minimumHeight(), 26);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(mode->panelKeyPress(&key));
    EXPECT_FALSE(mode->panelKeyRelease(&key));

    LogCapture log;
    mode->setBolt(nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Bolt is null"))) << log.messages().join('\n').toStdString();
    ASSERT_NE(mode->parameterLayout(), nullptr);
    EXPECT_TRUE(mode->parameterLayout()->groups().isEmpty());
    QWidget* content = mode->scrollArea()->widget();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->property("styleClass").toString(), QStringLiteral("parameter"));
    EXPECT_TRUE(content->isAncestorOf(mode->parameterLayout()));

    // A bolt replaces the sheet, and the one before is gone.
    QPointer<QWidget> before = content;
    Bolt bolt;
    mode->setBolt(&bolt);
    EXPECT_EQ(mode->bolt(), &bolt);
    EXPECT_TRUE(before.isNull());
    mode->setBolt(nullptr);
}

// The codes with which a bolt says it is going.
class BoltGoing : public BoltMode, public ::testing::WithParamInterface<int>
{
};

TEST_P(BoltGoing, ClearsTheEditorsAddressAndIsNotTouchedAgain)
{
    Node* node = nodes.first();
    select(node);
    ASSERT_TRUE(shows(node));
    ASSERT_FALSE(editor->currentAddress().isEmpty());

    BoltEditorMode* raw = showMode();
    QPointer<BoltEditorMode> mode = raw;
    auto* bolt = new Bolt;
    raw->setBolt(bolt);
    bolt->dispatchEvent(GetParam(), nullptr, nullptr);
    EXPECT_TRUE(editor->currentAddress().isEmpty());
    EXPECT_EQ(editor->currentMode(), nullptr);
    // The bolt may go at once; the dropped mode must not reach it.
    delete bolt;
    settle();
    EXPECT_TRUE(mode.isNull());
}

INSTANTIATE_TEST_SUITE_P(Codes, BoltGoing, ::testing::Values(int(CacheDeleted), int(ModelWillBeDestroyed)));

} // namespace bolt_editor_mode_test
} // namespace krel::test
