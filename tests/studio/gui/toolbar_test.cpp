// Tool bars filled from the menu definitions: loading, enabling with the
// project, and the shield of a locked or obscured bar.

#include "studio/widgets/widget_fixture.h"

#include "studio/commands/command_container.h"
#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/gui/menu_factory.h"
#include "studio/gui/toolbar.h"

#include <QAction>
#include <QJsonDocument>
#include <QToolButton>

namespace krel::test {

namespace toolbar_test {

// Counts its loads.
class CountingToolbar : public Toolbar
{
public:
    using Toolbar::Toolbar;
    int loads = 0;

protected:
    void beforeActionsLoaded() override { ++loads; }
};

class ToolbarTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Merging appends the items of a menu that is already there: the
        // test menus are added once per run.
        static bool added = false;
        if (added)
            return;
        added = true;
        core().gui()->menus()->parseMenuJson(QJsonDocument::fromJson(R"({"menus":[
            {"type":"toolbar","id":"krel.test.toolbar.one","items":[
                {"type":"placeholder","text":"A"},{"type":"divider"},{"type":"placeholder","text":"B"}]},
            {"type":"toolbar","id":"krel.test.toolbar.two","items":[{"type":"placeholder","text":"C"}]}]})"),
                                             true);
    }

    QStringList texts(QToolBar* bar)
    {
        QStringList list;
        for (QAction* action : bar->actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    }
};

TEST_F(ToolbarTest, LoadsItsItemsAndReloadsAfreshOnSettingsAndIdChanges)
{
    auto* bar = show(new CountingToolbar("krel.test.toolbar.one"), QSize(300, 40));
    EXPECT_EQ(texts(bar), (QStringList{"A", "-", "B"}));
    EXPECT_EQ(bar->objectName(), QStringLiteral("krel.test.toolbar.one"));
    // The load in the constructor ran before the subclass existed.
    EXPECT_EQ(bar->loads, 0);
    emit core::settings()->settingsChanged();
    EXPECT_EQ(texts(bar), (QStringList{"A", "-", "B"}));
    EXPECT_EQ(bar->loads, 1);

    bar->setId("krel.test.toolbar.one");
    EXPECT_EQ(bar->loads, 1);
    bar->setId("krel.test.toolbar.two");
    EXPECT_EQ(bar->loads, 2);
    EXPECT_EQ(texts(bar), QStringList{"C"});
    EXPECT_EQ(bar->objectName(), QStringLiteral("krel.test.toolbar.two"));
    // The container keeps its first name.
    EXPECT_EQ(bar->commands()->description(), QByteArray("krel.test.toolbar.one"));
}

TEST_F(ToolbarTest, AnEmptyIdStaysEmptyThroughReloads)
{
    auto* bar = show(new CountingToolbar(QByteArray()), QSize(300, 40));
    bar->reload();
    emit core().guiCreated();
    EXPECT_TRUE(bar->actions().isEmpty());
    EXPECT_EQ(bar->loads, 0);
}

TEST_F(ToolbarTest, EnabledOnlyWhileAProjectIsOpen)
{
    auto* bar = show(new Toolbar("krel.test.toolbar.one"), QSize(300, 40));
    EXPECT_FALSE(bar->isEnabled());
    openGraph({});
    EXPECT_TRUE(bar->isEnabled());
    core().closeProject(false);
    settle();
    EXPECT_FALSE(bar->isEnabled());
    // Made while a project is open, it starts enabled.
    openGraph({});
    auto* later = show(new Toolbar("krel.test.toolbar.two"), QSize(300, 40));
    EXPECT_TRUE(later->isEnabled());
}

TEST_F(ToolbarTest, ObscuredShowsTheDarkShieldLockedAClearOneAndPressesNeverReachTheItems)
{
    openGraph({});
    auto* bar = show(new Toolbar("krel.test.toolbar.one"), QSize(300, 40));
    int triggered = 0;
    QAction* first = bar->actions().first();
    QObject::connect(first, &QAction::triggered, [&] { ++triggered; });
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(first));
    ASSERT_NE(button, nullptr);

    EXPECT_FALSE(bar->shield()->isVisible());
    bar->setIsObscured(true);
    EXPECT_TRUE(bar->shield()->isVisible());
    EXPECT_EQ(bar->shield()->tint(), QColor(0, 0, 0, 200));
    EXPECT_EQ(bar->shield()->geometry(), bar->rect());
    const QImage picture = bar->grab().toImage();
    const QColor middle = picture.pixelColor(button->geometry().center());
    EXPECT_LT(middle.lightness(), 90);
    // The dark shield tints the bar; it does not cut it out.
    EXPECT_EQ(middle.alpha(), 255);

    bar->setIsLocked(true);
    bar->setIsLocked(false);
    // Still obscured: the shield stays.
    EXPECT_TRUE(bar->shield()->isVisible());
    bar->setIsObscured(false);
    EXPECT_FALSE(bar->shield()->isVisible());

    const QImage open = bar->grab().toImage();
    bar->setIsLocked(true);
    EXPECT_TRUE(bar->shield()->isVisible());
    EXPECT_EQ(bar->shield()->tint().alpha(), 0);
    // A clear shield leaves the bar looking as it did: no hole where the
    // window behind would show black.
    const QImage locked = bar->grab().toImage();
    EXPECT_EQ(locked.pixelColor(button->geometry().center()), open.pixelColor(button->geometry().center()));
    EXPECT_EQ(locked.pixelColor(2, 2), open.pixelColor(2, 2));
    const QPoint at = bar->mapToGlobal(button->geometry().center());
    QCursor::setPos(at);
    QWidget* hit = QApplication::widgetAt(at);
    EXPECT_EQ(hit, bar->shield());
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFromGlobal(at));
    settle();
    EXPECT_EQ(triggered, 0);

    bar->setIsLocked(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(triggered, 1);

    // The shield follows the bar's size.
    bar->resize(420, 50);
    settle();
    EXPECT_EQ(bar->shield()->size(), bar->size());
}

} // namespace toolbar_test

} // namespace krel::test
