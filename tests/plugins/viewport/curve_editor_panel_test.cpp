// The curve editor panel hands the keys its editor takes only from an
// embedder (Delete and Space) to it, both when the editor has the focus
// and when the program offers keys to the active panel, releases included.

#include "plugins/viewport/curve_editor_panel.h"

#include "studio/widgets/curve_editor.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace krel {
namespace curve_editor_panel_test {

class CurveEditorPanelKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel = std::make_unique<viewport::CurveEditorPanel>();
        panel->resize(400, 300);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        editor = panel->editor();
        ASSERT_NE(editor, nullptr);
    }

    // A curve of three keys, the middle one selected.
    UniqueId addCurve()
    {
        Spline s;
        for (double x : {0.0, 5.0, 10.0})
            s.insert(SplinePoint(x, x / 10.0, SplinePoint::Linear));
        const UniqueId id = editor->addSpline(s, Qt::red);
        editor->selectPoint(id, 1);
        return id;
    }

    std::unique_ptr<viewport::CurveEditorPanel> panel;
    CurveEditor* editor = nullptr;
};

TEST_F(CurveEditorPanelKeys, SpaceTypedOnTheEditorShowsTheClosedHandUntilItIsLetGo)
{
    editor->setFocus();
    QTest::keyPress(editor, Qt::Key_Space);
    EXPECT_EQ(editor->cursor().shape(), Qt::ClosedHandCursor);
    QTest::keyRelease(editor, Qt::Key_Space);
    EXPECT_EQ(editor->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CurveEditorPanelKeys, TheActivePanelsKeysReachTheEditorReleasesIncluded)
{
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    EXPECT_TRUE(panel->panelKeyPress(&space));
    EXPECT_EQ(editor->cursor().shape(), Qt::ClosedHandCursor);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    EXPECT_TRUE(panel->panelKeyRelease(&spaceUp));
    EXPECT_EQ(editor->cursor().shape(), Qt::ArrowCursor);

    const UniqueId id = addCurve();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_TRUE(panel->panelKeyPress(&del));
    EXPECT_EQ(editor->splineAtIndex(id).count(), 2u);
}

TEST_F(CurveEditorPanelKeys, DeleteTypedOnTheEditorRemovesTheSelectedKeys)
{
    const UniqueId id = addCurve();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(editor->splineAtIndex(id).count(), 2u);
}

} // namespace curve_editor_panel_test
} // namespace krel
