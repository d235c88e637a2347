// Drags and the context menu of the viewport canvas, driven by the Qt
// events a drag and a right click deliver.

#include "plugins/viewport/viewport_canvas.h"
#include "studio/viewport/viewport_test_support.h"

#include "studio/document/library_item.h"
#include "studio/document/selection_manager.h"
#include "studio/document/viewport_guide.h"
#include "studio/viewport/guide_layer.h"
#include "studio/viewport/raster_scene_layer.h"
#include "studio/viewport/viewport_feedback.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>

namespace krel {
namespace viewport_drops_test {

// Sends hand-built Qt drag and context menu events to a ViewportCanvas and checks what they do to
// the scene's guides and to the menu that opens. SetUp shows a 400 by 300 scene and routes the
// viewport's feedback into the fixture's own fields. A drag is played as enter, then moves, then
// drop or leave, with the same mime data passed to each step. The helpers report whether the
// canvas accepted the event, and toScene gives the scene point to compare a guide's position with.
class DropCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        canvas.resize(400, 300);
        canvas.showScene(shown.cache(), GraphAddress());
        // The standard stack's own guide layer, which the guide toggle
        // switches on.
        guides = dynamic_cast<GuideLayer*>(canvas.controller()->findLayerByType("krel.layer.guide"));
        ASSERT_NE(guides, nullptr);
        // Labels and values are joined into one list, labels first, so a turn to 105 degrees reads
        // "Angle:", "105" and a move starts with "X:", "Y:".
        ViewportFeedback::install([this](const QStringList& t, const QStringList& v) { feedback = t + v; },
                                  [this] { ++cleared; });
    }
    // The installed callbacks capture this fixture, so they must be taken out before it is
    // destroyed.
    void TearDown() override { ViewportFeedback::install(nullptr, nullptr); }

    // QDataStream writes the qint32 as four big-endian bytes, so 1 becomes 00 00 00 01. 1 asks for
    // a vertical guide and 0 for a horizontal one. The caller owns the returned object.
    static QMimeData* guidePayload(qint32 orientation)
    {
        auto* mime = new QMimeData();
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << orientation;
        mime->setData(ViewportGuide::GuideDragMime, bytes);
        return mime;
    }
    // Goes back from a canvas pixel through the inverse of the controller's combined transform, so
    // the expected points hold at whatever zoom and offset the view has.
    point_d toScene(const QPoint& p) const
    {
        ViewportController* c = canvas.controller();
        return (c->hierarchyTransform() * c->transform()).inverted().map(point_d(p.x(), p.y()));
    }
    bool enter(QMimeData* mime, const QPoint& p)
    {
        QDragEnterEvent e(p, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        // Clearing the flag first means a true result can come only from the canvas's side
        // accepting the event.
        e.ignore();
        QApplication::sendEvent(&canvas, &e);
        return e.isAccepted();
    }
    bool move(QMimeData* mime, const QPoint& p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QDragMoveEvent e(p, Qt::CopyAction, mime, Qt::LeftButton, modifiers);
        e.ignore();
        QApplication::sendEvent(&canvas, &e);
        return e.isAccepted();
    }
    bool drop(QMimeData* mime, const QPoint& p)
    {
        QDropEvent e(QPointF(p), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        e.ignore();
        QApplication::sendEvent(&canvas, &e);
        return e.isAccepted();
    }
    void leave()
    {
        QDragLeaveEvent e;
        QApplication::sendEvent(&canvas, &e);
    }

    // Declared before the canvas so that it is destroyed after it: the canvas shows this scene's
    // cache.
    test::ShownScene shown{400, 300};
    viewport::ViewportCanvas canvas;
    GuideLayer* guides = nullptr;
    QStringList feedback;
    int cleared = 0;
};

TEST_F(DropCanvas, AVerticalGuideIsMadeAtTheIntegerScenePointTurnedWithAltAndPlacedOnDrop)
{
    std::unique_ptr<QMimeData> mime(guidePayload(1));
    EXPECT_EQ(mime->data(ViewportGuide::GuideDragMime).toHex(' '), QByteArray("00 00 00 01"));
    // Switched off beforehand so that finding the layer enabled after the enter proves the drag
    // did it.
    guides->setEnabled(false);
    ASSERT_TRUE(enter(mime.get(), QPoint(101, 77)));
    ASSERT_EQ(shown.scene.guides().size(), 1);
    ViewportGuide* guide = shown.scene.guides().first();
    const point_d s = toScene(QPoint(101, 77));
    // On entering, the scene point is cut to whole numbers; a later plain move places the guide at
    // the exact, uncut point.
    EXPECT_EQ(guide->position(), point_d(std::trunc(s.x), std::trunc(s.y)));
    EXPECT_EQ(guide->angle(), 90);
    EXPECT_TRUE(guide->visible());
    // While it is being dragged the guide must not be snapped to; the drop makes it snappable.
    EXPECT_FALSE(guide->snappable());
    EXPECT_TRUE(guides->isEnabled()) << "the guides are switched on";

    EXPECT_TRUE(move(mime.get(), QPoint(120, 80)));
    EXPECT_EQ(guide->position(), toScene(QPoint(120, 80)));
    EXPECT_EQ(feedback.mid(0, 2), QStringList({"X:", "Y:"}));
    // Alt turns the guide in place of moving it, one degree for each pixel travelled sideways. The
    // count starts from the last plain move: 135 - 120 = 15, and 90 + 15 = 105. Counting from the
    // entry at 101 would give 124.
    EXPECT_TRUE(move(mime.get(), QPoint(135, 80), Qt::AltModifier));
    EXPECT_EQ(guide->angle(), 105);
    EXPECT_EQ(feedback, QStringList({"Angle:", "105"}));

    EXPECT_TRUE(drop(mime.get(), QPoint(135, 80)));
    EXPECT_TRUE(guide->snappable());
    EXPECT_EQ(cleared, 1);
    // The drop keeps the guide made on entering and adds no second one.
    EXPECT_EQ(shown.scene.guides().size(), 1);
}

TEST_F(DropCanvas, AGuideTurnedWithAltFromItsFirstMoveTurnsByTheTravelSinceItCameIn)
{
    struct Case
    {
        QPoint in;
        QPoint to;
        qint32 vertical;
        double angle;
    };
    // With no plain move before it, the turn counts from the entry point and ignores vertical
    // travel: 316 - 301 adds 15 to 90, 30 - 40 takes 10 from 0 despite 180 pixels downwards, and a
    // straight move down leaves 90.
    const Case cases[] = {
        {QPoint(301, 301), QPoint(316, 301), 1, 105},
        {QPoint(40, 20), QPoint(30, 200), 0, -10},
        {QPoint(200, 100), QPoint(200, 150), 1, 90},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QMimeData> mime(guidePayload(c.vertical));
        ASSERT_TRUE(enter(mime.get(), c.in));
        // Guides dropped in earlier rounds stay in the scene, so this round's guide is the last
        // one.
        ViewportGuide* guide = shown.scene.guides().last();
        EXPECT_TRUE(move(mime.get(), c.to, Qt::AltModifier));
        EXPECT_EQ(guide->angle(), c.angle) << c.in.x() << "," << c.in.y();
        EXPECT_TRUE(drop(mime.get(), c.to));
    }
}

TEST_F(DropCanvas, ADroppedGuideStaysWithItsSceneWhenTheViewCloses)
{
    // A second view on the same scene, because it has to be destroyed in the middle of the test
    // while the scene lives on.
    auto view = std::make_unique<viewport::ViewportCanvas>();
    view->resize(400, 300);
    view->showScene(shown.cache(), GraphAddress());
    std::unique_ptr<QMimeData> mime(guidePayload(1));
    QDragEnterEvent in(QPoint(40, 50), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &in);
    QDropEvent dropped(QPointF(60, 50), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &dropped);
    ASSERT_EQ(shown.scene.guides().size(), 1);
    const point_d placed = shown.scene.guides().first()->position();
    view.reset();
    ASSERT_EQ(shown.scene.guides().size(), 1) << "closing the view keeps the user's guide";
    EXPECT_EQ(shown.scene.guides().first()->position(), placed);
    EXPECT_TRUE(shown.scene.guides().first()->snappable());
}

TEST_F(DropCanvas, AHorizontalGuideThatLeavesIsRemovedAgain)
{
    std::unique_ptr<QMimeData> mime(guidePayload(0));
    ASSERT_TRUE(enter(mime.get(), QPoint(50, 60)));
    ASSERT_EQ(shown.scene.guides().size(), 1);
    EXPECT_EQ(shown.scene.guides().first()->angle(), 0);
    // Entering has already put the guide into the scene's list, so a drag that goes away without a
    // drop has to take it out again.
    leave();
    EXPECT_TRUE(shown.scene.guides().isEmpty());
}

TEST_F(DropCanvas, UrlsAreAcceptedAndUnknownDataIsNot)
{
    QMimeData urls;
    // The path is made up: a drag of URLs is accepted on entering without the picture having to
    // exist.
    urls.setUrls({QUrl::fromLocalFile(QStringLiteral("/nonexistent/picture.png"))});
    EXPECT_TRUE(enter(&urls, QPoint(10, 10)));
    QMimeData text;
    text.setText(QStringLiteral("words"));
    EXPECT_FALSE(enter(&text, QPoint(10, 10)));
}

TEST_F(DropCanvas, ForeignLibraryItemPayloadsAreIgnored)
{
    QMimeData mime;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The leading id is one more than this process's own, so it cannot match the running
        // program and marks the item as another program's.
        out << qint64(QCoreApplication::applicationPid() + 1) << qint32(1) << qint64(0x1234);
    }
    mime.setData(QString::fromLatin1(LibraryItem::LibraryItemMime), bytes);
    EXPECT_FALSE(enter(&mime, QPoint(10, 10)));
    // Qt's own dispatch of a refused drop expects a drag in progress, so
    // the refusal is asked of the controller directly.
    QDropEvent e(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    e.ignore();
    canvas.controller()->dropEvent(&e);
    EXPECT_FALSE(e.isAccepted());
}

TEST_F(DropCanvas, WithoutASceneDragsAreNotTaken)
{
    canvas.showScene(nullptr, GraphAddress());
    std::unique_ptr<QMimeData> mime(guidePayload(1));
    EXPECT_FALSE(enter(mime.get(), QPoint(50, 60)));
    // The fixture's scene still exists after the canvas lets go of it, so it can be checked that
    // the refused drag put no guide there.
    EXPECT_TRUE(shown.scene.guides().isEmpty());
}

TEST_F(DropCanvas, ThePixelModeMenuHasThePixelAndNodeDefinitionsThenTheViewportMenu)
{
    SelectionManager selection;
    selection.setSelectionMode(Component(64));
    ViewportController::installSelectionManager(&selection);
    ViewportController::installMenuFiller(
        [](QMenu* menu, const QByteArray& id) { menu->addAction(QString::fromLatin1(id)); });

    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), canvas.mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(&canvas, &event);
    QMenu* menu = nullptr;
    // Sending the event hands back no menu, so it is looked up among the top-level widgets as a
    // parentless QMenu that deletes itself on close.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* m = qobject_cast<QMenu*>(w);
        if (m && m->testAttribute(Qt::WA_DeleteOnClose) && !m->parent())
            menu = m;
    }
    // Both hooks are shared by all controllers and the selection manager is a local, so they are
    // removed before the first ASSERT, which could leave the test early.
    ViewportController::installMenuFiller(nullptr);
    ViewportController::installSelectionManager(nullptr);
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, QStringList({"krel.core.toolbars.quick.pixel", "-", "krel.core.menus.node", "-", "Viewport"}));
    EXPECT_EQ(canvas.viewportMenu()->title(), QStringLiteral("Viewport"));

    QPointer<QMenu> watched(menu);
    menu->close();
    // Closing only schedules the deletion, and no event loop runs here, so the deferred delete is
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull()) << "the menu deletes itself on close";
}

} // namespace viewport_drops_test
} // namespace krel
