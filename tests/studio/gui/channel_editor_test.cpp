// The channel editor as a person uses it: "+" and "-", typing names,
// choosing formats from the list one press opens, and the dialog that
// hands the edited list to a scene.

#include "studio/gui/channel_editor_dialog.h"
#include "studio/document/raster_scene.h"
#include "studio/widgets/widget_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace krel::test {
namespace channel_editor_test {

// The helpers work on the editor that open() stored, so a test has to call open() before any of
// them. The dialog tests build their own window and leave the pointer null.
class ChannelEditorTest : public WidgetTest
{
protected:
    ChannelEditorWidget* open(const QList<SceneChannel>& channels)
    {
        editor = show(new ChannelEditorWidget(channels), QSize(300, 160));
        return editor;
    }

    // visualRect() answers in the coordinates of the viewport, which is why the clicks are sent to
    // the viewport and not to the table.
    QRect cell(int row, int column)
    {
        ChannelTableView* table = editor->table();
        return table->visualRect(table->model()->index(row, column));
    }

    void pressCell(int row, int column)
    {
        QTest::mouseClick(editor->table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell(row, column).center());
        settle();
    }

    // The point is measured once and used for both clicks, so the double click lands on the same
    // spot even if the first one changes the table.
    void doubleClickCell(int row, int column)
    {
        QWidget* viewport = editor->table()->viewport();
        const QPoint at = cell(row, column).center();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }

    QString shown(int row, int column) { return editor->model()->index(row, column).data().toString(); }

    ChannelEditorWidget* editor = nullptr;
};

TEST_F(ChannelEditorTest, TheFirstAddedChannelIsTheFixedBase)
{
    open({});
    click(editor->addButton());
    ASSERT_EQ(editor->channels().size(), 1);
    // An empty list has no base yet, so the first press creates it with bit 1 and the format
    // RGBA8.
    EXPECT_EQ(editor->channels().first(), SceneChannel(QStringLiteral("Channel 1"), RGBA8, 1));
    const QModelIndex name = editor->model()->index(0, 0);
    EXPECT_FALSE(editor->model()->flags(name) & Qt::ItemIsEditable);
    // The flag alone would not show that the view respects it, so the cell is also double-clicked
    // and searched for a line edit.
    doubleClickCell(0, 0);
    EXPECT_EQ(editor->table()->findChild<QLineEdit*>(), nullptr) << "the base name opens no editor";
    // Row 0 is made current so that "-" has a target; otherwise the channel would stay merely
    // because nothing was selected.
    editor->table()->setCurrentIndex(name);
    click(editor->removeButton());
    EXPECT_EQ(editor->channels().size(), 1) << "the base channel stays";
}

TEST_F(ChannelEditorTest, PlusStopsAtFourChannelsWithTheirOwnBits)
{
    open({SceneChannel(QStringLiteral("Base"), RGBA8, 1)});
    // One channel is there already: the first three presses bring the list to four and the other
    // three must change nothing.
    for (int i = 0; i < 6; ++i)
        click(editor->addButton());
    const QList<SceneChannel> channels = editor->channels();
    ASSERT_EQ(channels.size(), 4);
    EXPECT_EQ(channels.at(1).name(), QStringLiteral("Channel 2"));
    // Ids are single bits, 1, 2, 4 and 8, so that several channels can be combined in one mask.
    // The name counts from one, so row 1 is "Channel 2" with bit 2.
    EXPECT_EQ(channels.at(1).id(), 2u);
    EXPECT_EQ(channels.at(2).id(), 4u);
    EXPECT_EQ(channels.at(3).id(), 8u);

    // A removed channel's bit is the one the next channel gets.
    editor->table()->setCurrentIndex(editor->model()->index(1, 0));
    // Removing row 1 frees bit 2 and leaves 1, 4 and 8. The new channel goes to the end of the
    // list, at row 3, yet takes bit 2, so row order and bit order may differ afterwards.
    click(editor->removeButton());
    ASSERT_EQ(editor->channels().size(), 3);
    click(editor->addButton());
    EXPECT_EQ(editor->channels().at(3).id(), 2u);
    for (const SceneChannel& channel : editor->channels())
        EXPECT_NE(channel.id(), 0u);
}

TEST_F(ChannelEditorTest, RemoveNeedsASelection)
{
    open({SceneChannel(QStringLiteral("Base"), RGBA8, 1), SceneChannel(QStringLiteral("Mask"), RGBA8, 2)});
    // Nothing has been pressed in the table yet, so there is no row to remove, and the last one
    // must not be taken instead.
    click(editor->removeButton());
    EXPECT_EQ(editor->channels().size(), 2);
    pressCell(1, 0);
    click(editor->removeButton());
    EXPECT_EQ(editor->channels().size(), 1);
}

TEST_F(ChannelEditorTest, OnePressOnAFormatOpensTheListAndAChoiceIsStored)
{
    open({SceneChannel(QStringLiteral("Base"), RGBA8, 1), SceneChannel(QStringLiteral("Mask"), RGBA8, 2)});
    pressCell(1, 1);
    // The combo box is the cell's editor and exists as a child of the table only while the cell is
    // being edited.
    auto* combo = editor->table()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->view()->isVisible()) << "the list is open after one press";
    EXPECT_EQ(combo->count(), 4);
    // Looked up by text, so the test does not depend on where the entry stands in the list.
    const int gray16 = combo->findText(QStringLiteral("Gray 16"));
    combo->hidePopup();
    combo->setCurrentIndex(gray16);
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so the test sends it by hand to stand for the click on the entry.
    emit combo->activated(gray16);
    settle();
    EXPECT_EQ(editor->channels().at(1).format(), PixelFormat(32));
    // The model hands out the format as its number, 32 for "Gray 16"; turning it into text is left
    // to the delegate.
    EXPECT_EQ(editor->model()->index(1, 1).data().toUInt(), 32u);
}

TEST_F(ChannelEditorTest, TheBaseFormatIsEditableOnlyWhenAllowed)
{
    open({SceneChannel(QStringLiteral("Base"), RGBA8, 1)});
    pressCell(0, 1);
    EXPECT_EQ(editor->table()->findChild<QComboBox*>(), nullptr);
    // Set on an editor that is already open: the same press on the same cell, refused a moment
    // ago, must now bring up the list.
    editor->setAllowBaseFormatEdit(true);
    pressCell(0, 1);
    auto* combo = editor->table()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    combo->hidePopup();
    const int rgba16 = combo->findText(QStringLiteral("RGBA 16"));
    combo->setCurrentIndex(rgba16);
    emit combo->activated(rgba16);
    settle();
    EXPECT_EQ(editor->channels().first().format(), PixelFormat(8));
    // The permission covers the format column alone.
    EXPECT_FALSE(editor->model()->flags(editor->model()->index(0, 0)) & Qt::ItemIsEditable)
        << "its name still is not";
}

TEST_F(ChannelEditorTest, TypedNamesApplyButAnEmptyOneIsIgnored)
{
    open({SceneChannel(QStringLiteral("Base"), RGBA8, 1), SceneChannel(QStringLiteral("Mask"), RGBA8, 2)});
    doubleClickCell(1, 0);
    auto* field = editor->table()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    // Backspace on the selected text leaves the field empty, and Return then commits that. The old
    // name has to survive.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(editor->channels().at(1).name(), QStringLiteral("Mask"));
    doubleClickCell(1, 0);
    // Committing closed the first line edit, so the field is fetched again; the earlier pointer
    // must not be used any more.
    field = editor->table()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    // The whole text is selected, so typing replaces "Mask" and does not append to it.
    QTest::keyClicks(field, QStringLiteral("Depth"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(editor->channels().at(1).name(), QStringLiteral("Depth"));
}

TEST_F(ChannelEditorTest, FormatsShowAsText)
{
    open({SceneChannel(QStringLiteral("Base"), PixelFormat(64), 1), SceneChannel(QStringLiteral("B"), PixelFormat(16), 2)});
    EXPECT_EQ(ChannelFormats::text(64), QStringLiteral("RGBA 8"));
    EXPECT_EQ(ChannelFormats::text(16), QStringLiteral("Gray 8"));
    // A value with no format behind it answers 0 and does not fail.
    EXPECT_EQ(ChannelFormats::format(7), 0u);
    ChannelTableModel* model = editor->model();
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Format"));
    // A section past the last column has no title. The vertical header gives the section number
    // unchanged, where Qt's default would show it one higher.
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QString());
    EXPECT_EQ(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("1"));
    // Display text cannot be written: a caller storing a name has to use another role.
    EXPECT_FALSE(model->setData(model->index(1, 0), QStringLiteral("x"), Qt::DisplayRole));
    // The delegate paints the format's text: a format none of the list's
    // shows as the first entry.
    const QImage picture = editor->table()->viewport()->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(editor->table()->horizontalHeader()->isHidden());
    // Qt passes the disabled state on to child widgets, so the table follows the editor both ways.
    editor->setEnabled(false);
    EXPECT_FALSE(editor->table()->isEnabled());
    editor->setEnabled(true);
    EXPECT_TRUE(editor->table()->isEnabled());
}

TEST_F(ChannelEditorTest, TheDialogBuiltFromAListLeavesItToItsOwner)
{
    // No scene stands behind this dialog, so accepting only announces and hides it. Whoever opened
    // it reads the edited list from its widget, which therefore has to stay readable afterwards:
    // the base and the added channel, two in all.
    auto* dialog = show(new ChannelEditorDialog(QList<SceneChannel>{SceneChannel(QStringLiteral("Base"), RGBA8, 1)}),
                        QSize(320, 240));
    EXPECT_TRUE(dialog->isModal());
    click(dialog->widget()->addButton());
    QSignalSpy accepted(dialog, &DialogWindow::dialogAccepted);
    click(dialog->acceptButton());
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dialog->widget()->channels().size(), 2);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ChannelEditorTest, TheDialogOfASceneThatWentGivesTheChannelsToNobody)
{
    // Held by a unique_ptr so that the scene can be destroyed while the dialog is still open.
    auto scene = std::make_unique<RasterScene>();
    scene->initGraph(64, 32, RGBA8);
    auto* dialog = show(new ChannelEditorDialog(scene.get()), QSize(320, 240));
    click(dialog->widget()->addButton());
    // The scene goes after the edit but before the press on accept. A dialog that kept a bare
    // pointer would now write into freed memory; it must still announce the acceptance once and
    // close.
    scene.reset();
    QSignalSpy accepted(dialog, &DialogWindow::dialogAccepted);
    click(dialog->acceptButton());
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace channel_editor_test
} // namespace krel::test
