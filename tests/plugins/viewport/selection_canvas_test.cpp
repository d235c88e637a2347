// The selection layer driven through the canvas with real Qt input: clicks
// and drags with the feature words the tools use, and the B key.

#include "plugins/viewport/viewport_canvas.h"
#include "studio/viewport/selection_fixture.h"
#include "tests/studio/widgets/screenshot_compare.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

#include <gtest/gtest.h>

namespace krel {
namespace selection_canvas_test {

class SelectionCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        square = s.vectorLayer(test::rectGraphic(100, 100, 200, 100));
        other = s.vectorLayer(test::rectGraphic(500, 100, 100, 100));
        s.s.makeCache();
        s.s.pass();
        ViewportController::installSelectionManager(&s.selection);
        s.selection.activeGraphChanged(&s.s.scene, nullptr);
        canvas = std::make_unique<viewport::ViewportCanvas>();
        canvas->resize(1000, 500);
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        canvas->showScene(s.s.cache.get(), GraphAddress());
        c()->setMarqueeMode(RectangleMarquee);
        c()->setPaintSelectionRadius(20);
        layer = c()->selectionLayer();
        ASSERT_NE(layer, nullptr);
    }
    void TearDown() override
    {
        c()->setMarqueeMode(RectangleMarquee);
        c()->setPaintSelectionRadius(20);
        canvas.reset();
        ViewportController::installSelectionManager(nullptr);
    }
    ViewportController* c() const { return canvas->controller(); }
    // Where a scene point shows on the canvas.
    QPoint at(double x, double y) const
    {
        const point_d p = (c()->hierarchyTransform() * c()->transform()).map(point_d(x, y));
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    void moveTo(const QPoint& p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), canvas->mapToGlobal(p), Qt::NoButton, buttons, mods);
        QApplication::sendEvent(canvas.get(), &move);
    }
    void click(const QPoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        moveTo(p, Qt::NoButton, mods);
        QTest::mousePress(canvas.get(), Qt::LeftButton, mods, p);
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, mods, p);
    }
    void dragAlong(const QVector<QPoint>& points, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mousePress(canvas.get(), Qt::LeftButton, mods, points.first());
        for (int i = 1; i < points.size(); ++i)
            moveTo(points.at(i), Qt::LeftButton, mods);
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, mods, points.last());
    }
    std::vector<unsigned int> points() { return s.rootMask(square, PointComponent).toVector(16); }

    test::SelectionScene s;
    Layer* square = nullptr;
    Layer* other = nullptr;
    std::unique_ptr<viewport::ViewportCanvas> canvas;
    UberSelectionLayer* layer = nullptr;
};

TEST_F(SelectionCanvas, PointClicksSelectAndControlTogglesOff)
{
    layer->setFeatures(0xC101);
    s.selection.setSelection(s.render(square), SelectionReplace);
    const point_d corner = s.graphicOf(square)->points[0];
    click(at(corner.x, corner.y));
    EXPECT_EQ(points(), std::vector<unsigned int>({0}));
    click(at(corner.x, corner.y), Qt::ControlModifier);
    EXPECT_TRUE(points().empty());
}

TEST_F(SelectionCanvas, ARectangleDragSelectsThePointsInside)
{
    layer->setFeatures(0xC101);
    s.selection.setSelection(s.render(square), SelectionReplace);
    dragAlong({at(90, 90), at(200, 150), at(310, 120)});
    const std::vector<unsigned int> top = points();
    ASSERT_EQ(top.size(), 2u);
    for (unsigned int i : top)
        EXPECT_EQ(s.graphicOf(square)->points[i].y, 100.0);
    // A click on empty canvas empties it again.
    click(at(800, 400));
    EXPECT_TRUE(points().empty());
}

TEST_F(SelectionCanvas, BHeldDuringAPaintDragSizesTheBrushAndCommitsNothing)
{
    layer->setFeatures(0xC101);
    s.selection.setSelection(s.render(square), SelectionReplace);
    s.selectComponents(square, PointComponent, {2});
    c()->setMarqueeMode(PaintMarquee);
    const QPoint start = at(50, 300);
    QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::keyPress(canvas.get(), Qt::Key_B);
    moveTo(start + QPoint(40, 0), Qt::LeftButton);
    EXPECT_EQ(c()->paintSelectionRadius(), 60);
    moveTo(start + QPoint(900, 0), Qt::LeftButton);
    EXPECT_EQ(c()->paintSelectionRadius(), 500);
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, start + QPoint(900, 0));
    QTest::keyRelease(canvas.get(), Qt::Key_B);
    EXPECT_EQ(points(), std::vector<unsigned int>({2}));
}

TEST_F(SelectionCanvas, ThePaintBrushSelectsWhatItTouches)
{
    layer->setFeatures(0xC101);
    s.selection.setSelection(s.render(square), SelectionReplace);
    s.selection.setSelectionMode(PointComponent);
    c()->setMarqueeMode(PaintMarquee);
    dragAlong({at(60, 60), at(95, 98), at(70, 70)});
    EXPECT_EQ(points().size(), 1u);
}

TEST_F(SelectionCanvas, QAnchorsSnappingOnTheHoveredPointAndClearsOffIt)
{
    layer->setFeatures(0xC101);
    s.selection.setSelection(s.render(square), SelectionReplace);
    const point_d corner = s.graphicOf(square)->points[0];
    moveTo(at(corner.x, corner.y), Qt::NoButton);
    QTest::keyPress(canvas.get(), Qt::Key_Q);
    EXPECT_TRUE(layer->isSnapAnchorActive());
    EXPECT_EQ(layer->snapAnchor(), corner);
    moveTo(at(800, 400), Qt::NoButton);
    QTest::keyPress(canvas.get(), Qt::Key_Q);
    EXPECT_FALSE(layer->isSnapAnchorActive());
}

// Ctrl+Q and the other chords with Q belong to commands: the layer leaves
// them alone, so they go on to the command they name.
TEST_F(SelectionCanvas, QWithControlAltOrMetaIsLeftForTheCommands)
{
    layer->setFeatures(0xC101);
    s.selection.setSelection(s.render(square), SelectionReplace);
    const point_d corner = s.graphicOf(square)->points[0];
    moveTo(at(corner.x, corner.y), Qt::NoButton);
    for (Qt::KeyboardModifier chord : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, chord);
        EXPECT_FALSE(layer->keyPressEvent(&press)) << chord;
        EXPECT_FALSE(layer->isSnapAnchorActive()) << chord;
    }
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Q, Qt::ShiftModifier);
    EXPECT_TRUE(layer->keyPressEvent(&plain));
    EXPECT_TRUE(layer->isSnapAnchorActive());
}

TEST_F(SelectionCanvas, TheLayerSelectionToolPicksLayersAndClearsOnEmptyCanvas)
{
    layer->setFeatures(0x104042);
    click(at(550, 150));
    EXPECT_EQ(s.selection.currentNodeSelection(), QList<Node*>({other}));
    click(at(200, 150), Qt::ShiftModifier);
    EXPECT_EQ(s.selection.currentNodeSelection().size(), 2);
    click(at(900, 450));
    EXPECT_TRUE(s.selection.currentNodeSelection().isEmpty());
}

// The picture of a selected layer in points mode is taken on a virtual X
// screen: the test starts Xvfb and runs itself again there, on the xcb
// platform, where the run below only draws and saves the canvas.
const char* const kScreenPictureVariable = "KREL_SELECTION_SCREEN_PICTURE";

class VirtualScreen
{
public:
    ~VirtualScreen()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
        }
    }
    // A display number nobody uses (the lock file tells); false when no
    // server could be started.
    bool start(const QString& xvfb)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const int number = 500 + int((::getpid() + attempt * 11) % 400);
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            display = QStringLiteral(":%1").arg(number);
            m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_server.start(xvfb, {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24"),
                                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForStarted(5000))
                continue;
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < 10000 && m_server.state() == QProcess::Running
                   && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                QThread::msleep(50);
            if (m_server.state() == QProcess::Running)
                return true;
            m_server.waitForFinished(2000);
        }
        return false;
    }
    QString display;

private:
    QProcess m_server;
};

TEST_F(SelectionCanvas, ASelectedLayerInPointsModeShowsMarkersOutlineAndFrameOnAVirtualScreen)
{
    const QString picture = qEnvironmentVariable(kScreenPictureVariable);
    if (!picture.isEmpty()) {
        // The run on the virtual screen: the scene fitted with a margin, so
        // that its frame shows, one layer selected in points mode, the
        // pointer over another of its points.
        c()->zoomToBounds(c()->sceneBounds());
        layer->setFeatures(0x10C101 | 0x4000);
        s.selection.setSelection(s.render(square), SelectionReplace);
        s.selectComponents(square, PointComponent, {0});
        const point_d corner = s.graphicOf(square)->points[1];
        moveTo(at(corner.x, corner.y), Qt::NoButton);
        canvas->repaint();
        ASSERT_TRUE(canvas->grab().toImage().save(picture));
        return;
    }
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps brings it)";
    VirtualScreen screen;
    ASSERT_TRUE(screen.start(xvfb)) << "no virtual X server could be started";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString saved = folder.filePath(QStringLiteral("canvas.png"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), screen.display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kScreenPictureVariable), saved);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // The xcb platform's D-Bus client keeps a buffer to the end; this run
    // only draws, and the offscreen runs check the canvas for leaks.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=SelectionCanvas.") + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name())});
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(run.exitCode(), 0);
    const QImage shot(saved);
    ASSERT_FALSE(shot.isNull()) << "the run on the virtual screen saved no picture";

    // The picture is taken in that run's view, which this fixture's canvas
    // shares in size: fitting here gives the same transform.
    c()->zoomToBounds(c()->sceneBounds());
    const point_d first = s.graphicOf(square)->points[0];
    // The selected point's marker: black border, red inside.
    const QPoint selected = at(first.x, first.y);
    EXPECT_EQ(shot.pixelColor(selected - QPoint(3, 3)), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(selected - QPoint(1, 1)), QColor(Qt::red));
    // Outside the scene the view's background, not the scene's checkers:
    // the frame lies between.
    const QPoint topLeft = at(0, 0);
    ASSERT_GT(topLeft.x(), 10);
    ASSERT_GT(topLeft.y(), 10);
    EXPECT_EQ(shot.pixelColor(topLeft - QPoint(10, 10)), shot.pixelColor(QPoint(2, 2)));
    EXPECT_TRUE(test::matchesReference(shot, QStringLiteral("selection_points_canvas")));
}

} // namespace selection_canvas_test
} // namespace krel
