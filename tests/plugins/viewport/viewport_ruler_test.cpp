// The rulers of the viewport panel: they sit beside the canvas, their
// marks lie where the controller maps the scene coordinates they name as
// the view zooms and pans, their labels keep clear of each other, and the
// guide a ruler pulls into the canvas is placed at the scene point it is
// dropped on, switches the guides on and keeps in the scene's guide list.
// Above them, across the panel, runs the tool options bar.

#include "plugins/viewport/viewport_panel.h"
#include "plugins/viewport/viewport_ruler.h"
#include "studio/viewport/viewport_test_support.h"

#include "studio/document/viewport_guide.h"
#include "studio/parameter_views/parameter_toolbar.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/viewport/guide_layer.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace krel {
namespace viewport_ruler_test {

using viewport::ViewportRuler;

class Rulers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel = std::make_unique<viewport::ViewportPanel>();
        panel->resize(800, 600);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        panel->canvas()->showScene(shown.cache(), GraphAddress());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !panel->topRuler()->ticks().isEmpty(); }));
    }

    ViewportController* c() const { return panel->controller(); }
    QWidget* canvas() const { return panel->canvas(); }

    // Where the controller shows a scene coordinate, in the ruler's pixels.
    double expectedPosition(ViewportRuler* ruler, double value) const
    {
        const trans_affine t = c()->hierarchyTransform() * c()->transform();
        const QPoint origin = ruler->mapFromGlobal(canvas()->mapToGlobal(QPoint(0, 0)));
        if (ruler->orientation() == Qt::Horizontal)
            return t.map(point_d(value, 0)).x + origin.x();
        return t.map(point_d(0, value)).y + origin.y();
    }

    point_d toScene(const QPoint& p) const
    {
        return (c()->hierarchyTransform() * c()->transform()).inverted().map(point_d(p.x(), p.y()));
    }

    QAction* guidesSwitch() const
    {
        for (QAction* a : panel->toolbar()->actions())
            if (a->text() == QStringLiteral("Guides"))
                return a;
        return nullptr;
    }

    // The drag a ruler starts, delivered to the canvas as Qt delivers it.
    bool pull(ViewportRuler* ruler, const QVector<QPoint>& path)
    {
        std::unique_ptr<QMimeData> mime(viewport::makeGuideDragData(ruler->pullsVerticalGuides()));
        QDragEnterEvent in(path.first(), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        in.ignore();
        QApplication::sendEvent(canvas(), &in);
        if (!in.isAccepted())
            return false;
        for (const QPoint& p : path) {
            QDragMoveEvent move(p, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            move.ignore();
            QApplication::sendEvent(canvas(), &move);
            if (!move.isAccepted())
                return false;
        }
        QDropEvent drop(QPointF(path.last()), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QApplication::sendEvent(canvas(), &drop);
        return drop.isAccepted();
    }

    test::ShownScene shown{400, 300};
    std::unique_ptr<viewport::ViewportPanel> panel;
};

TEST_F(Rulers, TheRulersSitThinAlongTheCanvasTopAndLeftEdgesBesideIt)
{
    ViewportRuler* top = panel->topRuler();
    ViewportRuler* left = panel->leftRuler();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(panel->panelWidget(), panel->canvas());
    const QRect view = canvas()->geometry();
    EXPECT_EQ(top->orientation(), Qt::Horizontal);
    EXPECT_EQ(left->orientation(), Qt::Vertical);
    EXPECT_EQ(top->height(), ViewportRuler::Thickness);
    EXPECT_EQ(left->width(), ViewportRuler::Thickness);
    EXPECT_EQ(top->geometry().left(), view.left());
    EXPECT_EQ(top->geometry().right(), view.right());
    EXPECT_EQ(top->geometry().bottom() + 1, view.top());
    EXPECT_EQ(left->geometry().top(), view.top());
    EXPECT_EQ(left->geometry().bottom(), view.bottom());
    EXPECT_EQ(left->geometry().right() + 1, view.left());
    // Above the rulers, across the panel, the tool's options bar; with no
    // tool manager it stays empty.
    ParameterToolbar* options = panel->toolOptionsBar();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->geometry(), QRect(0, 0, 800, 36));
    EXPECT_EQ(options->geometry().bottom() + 1, top->geometry().top());
    EXPECT_TRUE(options->findChildren<ParameterView*>().isEmpty());
    EXPECT_EQ(view.size(), QSize(800 - ViewportRuler::Thickness, 600 - ViewportRuler::Thickness - 36));
}

TEST_F(Rulers, EachRulerPullsItsOwnKindOfGuide)
{
    EXPECT_FALSE(panel->topRuler()->pullsVerticalGuides());
    EXPECT_TRUE(panel->leftRuler()->pullsVerticalGuides());
    for (bool vertical : {false, true}) {
        std::unique_ptr<QMimeData> mime(viewport::makeGuideDragData(vertical));
        EXPECT_EQ(mime->formats(), QStringList({ViewportGuide::GuideDragMime}));
        EXPECT_EQ(mime->data(ViewportGuide::GuideDragMime).toHex(' '),
                  vertical ? QByteArray("00 00 00 01") : QByteArray("00 00 00 00"));
        QDataStream in(mime->data(ViewportGuide::GuideDragMime));
        qint32 read = -1;
        in >> read;
        EXPECT_EQ(in.status(), QDataStream::Ok);
        EXPECT_EQ(read != 0, vertical);
    }
}

TEST_F(Rulers, TicksLieWhereTheControllerMapsThemAndTheirLabelsKeepClearAsTheViewZoomsAndPans)
{
    struct View
    {
        double scale;
        point_d offset;
    };
    const View views[] = {
        {1.0, point_d(0, 0)},   {2.0, point_d(13, -7)},  {0.37, point_d(-40, 25)},
        {8.0, point_d(3.5, 9)}, {0.05, point_d(0, 0)},   {31.0, point_d(-120.25, 60)},
    };
    for (const View& v : views) {
        c()->setScale(v.scale);
        c()->setOffset(v.offset);
        for (ViewportRuler* ruler : {panel->topRuler(), panel->leftRuler()}) {
            const QString where = QStringLiteral("scale %1, offset %2,%3, %4 ruler")
                                      .arg(v.scale)
                                      .arg(c()->offset().x)
                                      .arg(c()->offset().y)
                                      .arg(ruler->orientation() == Qt::Horizontal ? "top" : "left");
            const QVector<ViewportRuler::Tick> ticks = ruler->ticks();
            ASSERT_GE(ticks.size(), 2) << where.toStdString();
            const double step = ruler->majorStep();
            ASSERT_GT(step, 0.0);
            const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
            const double mantissa = step / power;
            EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9
                        || std::fabs(mantissa - 5) < 1e-9)
                << where.toStdString() << ": step " << step;

            const double length = ruler->orientation() == Qt::Horizontal ? ruler->width() : ruler->height();
            QFont font(ruler->font());
            font.setPixelSize(9);
            const QFontMetrics metrics(font);
            double lastMajorEnd = -1e300;
            int majors = 0;
            for (const ViewportRuler::Tick& tick : ticks) {
                EXPECT_NEAR(tick.position, expectedPosition(ruler, tick.value), 1e-6)
                    << where.toStdString() << ": tick " << tick.value;
                EXPECT_GE(tick.position, 0.0);
                EXPECT_LE(tick.position, length);
                if (!tick.major)
                    continue;
                ++majors;
                const double ratio = tick.value / step;
                EXPECT_NEAR(ratio, std::round(ratio), 1e-6) << where.toStdString();
                // A label starts just past its tick and must end before
                // the next label starts.
                EXPECT_LT(lastMajorEnd, tick.position + 2) << where.toStdString() << ": " << tick.value;
                lastMajorEnd = tick.position + 2 + metrics.horizontalAdvance(ruler->label(tick.value));
            }
            EXPECT_GE(majors, 1) << where.toStdString();
        }
    }

    // A pan moves every mark by the panned distance times the scale.
    c()->setScale(2.0);
    c()->setOffset(point_d(0, 0));
    const QVector<ViewportRuler::Tick> before = panel->topRuler()->ticks();
    c()->setOffset(point_d(10, 0));
    const QVector<ViewportRuler::Tick> after = panel->topRuler()->ticks();
    const double panned = (c()->offset().x - 0.0) * 2.0;
    ASSERT_NE(panned, 0.0);
    int compared = 0;
    for (const ViewportRuler::Tick& a : after)
        for (const ViewportRuler::Tick& b : before)
            if (a.value == b.value) {
                EXPECT_NEAR(a.position - b.position, panned, 1e-9) << a.value;
                ++compared;
            }
    EXPECT_GT(compared, 0);
}

// The step is the smallest of the 1-2-5 sequence whose labels keep clear:
// the one below it would bring the labels within 40 pixels or within their
// own width of each other.
TEST_F(Rulers, ZoomingInTakesSmallerStepsTheSmallestThatKeepsTheLabelsClear)
{
    ViewportRuler* top = panel->topRuler();
    QFont font(top->font());
    font.setPixelSize(9);
    const QFontMetrics metrics(font);
    double previousStep = 1e300;
    for (double scale : {0.01, 0.05, 0.37, 1.0, 2.0, 8.0, 32.0}) {
        c()->setScale(scale);
        const double s = c()->scale();
        const double step = top->majorStep();
        ASSERT_GT(step, 0.0) << scale;
        EXPECT_LE(step, previousStep) << scale;
        previousStep = step;
        int widest = 0;
        for (const ViewportRuler::Tick& tick : top->ticks())
            if (tick.major)
                widest = std::max(widest, metrics.horizontalAdvance(top->label(tick.value)));
        const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        const double mantissa = std::round(step / power);
        const double below = mantissa == 1 ? step / 2 : (mantissa == 2 ? step / 2 : step * 2 / 5);
        EXPECT_LT(below * s, std::max(40.0, widest + 8.0)) << "scale " << s << ", step " << step;
        EXPECT_GE(step * s, std::max(40.0, widest + 8.0)) << "scale " << s << ", step " << step;
        // Whole steps are labelled in whole numbers, zero without a sign.
        EXPECT_EQ(top->label(3 * step), QString::number(3 * step, 'f', 0)) << step;
        EXPECT_EQ(top->label(-step * 1e-9), QStringLiteral("0"));
    }
    EXPECT_EQ(previousStep, 2.0) << "at the closest zoom, 32 pixels a unit";
}

TEST_F(Rulers, WithoutASceneTheRulersShowNoMarks)
{
    panel->canvas()->showScene(nullptr, GraphAddress());
    EXPECT_TRUE(panel->topRuler()->ticks().isEmpty());
    EXPECT_TRUE(panel->leftRuler()->ticks().isEmpty());
    EXPECT_EQ(panel->topRuler()->majorStep(), 0.0);
}

// A guide pulled from either ruler and dropped on a mark of the other one
// lies at that mark's value, switches the guides on with their switch, and
// its scene writes and reads it back as it was placed.
TEST_F(Rulers, AGuidePulledFromARulerLiesAtTheDroppedScenePointAndSwitchesTheGuidesOn)
{
    c()->setScale(2.0);
    c()->setOffset(point_d(0, 0));
    auto* guideLayer = dynamic_cast<GuideLayer*>(c()->findLayerByType(GuideLayer::TypeName));
    ASSERT_NE(guideLayer, nullptr);
    QAction* guides = guidesSwitch();
    ASSERT_NE(guides, nullptr);
    c()->toggleGuide(false);
    EXPECT_FALSE(guides->isChecked()) << "the switch follows the layer";

    struct Pull
    {
        ViewportRuler* from;
        ViewportRuler* markedOn;
        double angle;
    };
    const Pull pulls[] = {{panel->topRuler(), panel->leftRuler(), 0.0}, {panel->leftRuler(), panel->topRuler(), 90.0}};
    for (const Pull& p : pulls) {
        // The major mark nearest the middle of the other ruler.
        const QVector<ViewportRuler::Tick> ticks = p.markedOn->ticks();
        const double middle = (p.markedOn->orientation() == Qt::Horizontal ? p.markedOn->width() : p.markedOn->height()) / 2.0;
        const ViewportRuler::Tick* mark = nullptr;
        for (const ViewportRuler::Tick& t : ticks)
            if (t.major && (!mark || std::fabs(t.position - middle) < std::fabs(mark->position - middle)))
                mark = &t;
        ASSERT_NE(mark, nullptr);
        const QPoint inCanvas = canvas()->mapFromGlobal(p.markedOn->mapToGlobal(QPoint(0, 0)));
        const int along = int(std::lround(mark->position));
        ASSERT_DOUBLE_EQ(mark->position, along) << "a mark of a whole scene unit at scale 2 falls on a pixel";
        const QPoint at = p.markedOn->orientation() == Qt::Horizontal ? QPoint(along + inCanvas.x(), 150)
                                                                       : QPoint(200, along + inCanvas.y());
        const QPoint edge = p.from->orientation() == Qt::Horizontal ? QPoint(at.x() - 30, 0) : QPoint(0, at.y() + 20);
        const int before = shown.scene.guides().size();
        ASSERT_TRUE(pull(p.from, {edge, (edge + at) / 2, at}));
        ASSERT_EQ(shown.scene.guides().size(), before + 1);
        ViewportGuide* guide = shown.scene.guides().last();
        EXPECT_EQ(guide->angle(), p.angle);
        EXPECT_EQ(guide->position(), toScene(at));
        EXPECT_EQ(p.markedOn->orientation() == Qt::Horizontal ? guide->position().x : guide->position().y, mark->value);
        EXPECT_TRUE(guide->snappable());
        EXPECT_TRUE(guide->visible());
        EXPECT_TRUE(guideLayer->isEnabled());
        EXPECT_TRUE(guides->isChecked());
    }

    // The scene's record keeps its guides as one list.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        writeGuideList(out, shown.scene.guides());
    }
    QDataStream in(bytes);
    std::vector<ViewportGuide*> read;
    ASSERT_TRUE(readGuideList(in, read));
    ASSERT_EQ(read.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(read[size_t(i)]->position(), shown.scene.guides()[i]->position());
        EXPECT_EQ(read[size_t(i)]->angle(), shown.scene.guides()[i]->angle());
        EXPECT_TRUE(read[size_t(i)]->snappable());
        delete read[size_t(i)];
    }

    // Switched off through the switch, and again by a view left without
    // a scene: the switch and the layer agree each time.
    guides->trigger();
    EXPECT_FALSE(guideLayer->isEnabled());
    guides->trigger();
    EXPECT_TRUE(guideLayer->isEnabled());
    panel->canvas()->showScene(nullptr, GraphAddress());
    EXPECT_FALSE(guideLayer->isEnabled());
    EXPECT_FALSE(guides->isChecked());
}

} // namespace viewport_ruler_test
} // namespace krel
