/*
 * Drives the scene's dialogs with simulated clicks and key presses and reads the outcome from the
 * scene. Parameters 9 and 10 act as buttons that call whatever dialog functions are installed. The
 * channel editor keeps its edits to itself until Accept is pressed.
 */
#include "scene_test_kinds.h"

#include "studio/gui/channel_editor_dialog.h"
#include "studio/gui/scene_resize_dialog.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace krel {
namespace scene_dialogs_test {

using test::TestScene;

QPushButton* button(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog->findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

TEST(SceneDialogs, ButtonParametersOpenTheInstalledDialogs)
{
    TestScene scene;
    scene.initGraph(10, 10, RGBA8);
    QVector<int> opened;
    Scene::installDialogs([&opened](Scene*) { opened.append(9); }, [&opened](Scene*) { opened.append(10); });
    scene.setParameterValue(9, true);
    scene.setParameterValue(10, true);
    // Removed before the test ends, since the installed functions hold a reference to the local
    // `opened`. The write after this finds no dialog to open and must add nothing.
    Scene::installDialogs(nullptr, nullptr);
    scene.setParameterValue(9, false);
    EXPECT_EQ(opened, QVector<int>({9, 10}));
}

TEST(SceneDialogs, ChannelEditorAddsChannelsAndAppliesThem)
{
    TestScene scene;
    scene.initGraph(10, 10, RGBA8);
    ChannelEditorDialog dialog(&scene);
    dialog.show();
    QPushButton* add = dialog.widget()->addButton();
    ASSERT_NE(add, nullptr);
    // Four channels are all a scene can address; further presses do nothing.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(add, Qt::LeftButton);
    const QList<SceneChannel> edited = dialog.widget()->channels();
    ASSERT_EQ(edited.size(), 4);
    EXPECT_EQ(edited.at(1).name(), QStringLiteral("Channel 2"));
    EXPECT_EQ(edited.at(1).id(), 2u);
    // The scene starts with one channel, so three of the four clicks count. Ids are single bits,
    // doubling each time: 1, 2, 4, 8.
    EXPECT_EQ(edited.at(3).id(), 8u);
    EXPECT_EQ(scene.channelCount(), 1) << "nothing reaches the scene before Accept";
    QTest::mouseClick(dialog.acceptButton(), Qt::LeftButton);
    EXPECT_EQ(scene.channelCount(), 4);
    EXPECT_EQ(scene.channels().at(2).id(), 4u);
}

TEST(SceneDialogs, ResizeDialogAppliesTheSize)
{
    TestScene scene;
    scene.initGraph(10, 10, RGBA8);
    SceneResizeDialog dialog(&scene);
    dialog.show();
    EXPECT_EQ(dialog.widthBox()->value(), 10);
    // Selects the old 10 so that the typed digits replace it and are not added to it.
    dialog.widthBox()->selectAll();
    QTest::keyClicks(dialog.widthBox(), QStringLiteral("64"));
    dialog.heightBox()->selectAll();
    QTest::keyClicks(dialog.heightBox(), QStringLiteral("48"));
    QTest::mouseClick(dialog.acceptButton(), Qt::LeftButton);
    EXPECT_EQ(scene.size(), size_d(64, 48));
}

} // namespace scene_dialogs_test
} // namespace krel
