// Per-step costs of the colour fields against the 16 ms of one frame at
// 60 Hz: a hue drag on a 300 x 300 colour wheel (the move re-renders the
// AGG triangle, then the wheel paints) and a hue change on a 400 x 300
// colour box (the image is re-rendered, then the box paints), beside the
// same picture made through QColor's HSV conversion. Rows report
// milliseconds per step; one frame is 16 ms.

#include "bench_application.h"

#include "studio/widgets/color_box.h"
#include "studio/widgets/color_wheel.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace bench_color_widgets {

void BM_ColorWheelHueDragStep(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::ColorWheel wheel;
    wheel.resize(300, 300);
    wheel.show();
    QImage target(300, 300, QImage::Format_ARGB32_Premultiplied);
    const QPointF centre(150, 150);
    const double ring = 0.5 * (wheel.outerRadius() + wheel.innerRadius());
    if (ring <= 0.0) {
        state.SkipWithError("the wheel has no ring");
        return;
    }
    const auto send = [&](QEvent::Type type, double angle) {
        const QPointF at = centre + ring * QPointF(std::cos(angle), std::sin(angle));
        QMouseEvent event(type, at, QPointF(wheel.mapToGlobal(at.toPoint())), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&wheel, &event);
    };
    send(QEvent::MouseButtonPress, 0.0);
    double angle = 0.0;
    for (auto _ : state) {
        angle += 0.05;
        send(QEvent::MouseMove, angle);
        wheel.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    send(QEvent::MouseButtonRelease, angle);
    if (std::abs(wheel.hue() - 360.0) < 1e-9) // still straight right: no move reached the wheel
        state.SkipWithError("the drag did not change the hue");
}
BENCHMARK(BM_ColorWheelHueDragStep)->Unit(benchmark::kMillisecond);

void BM_ColorBoxHueChangeStep(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::ColorBox box;
    box.resize(400, 300);
    box.show();
    QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
    if (box.image().size() != QSize(400, 300)) {
        state.SkipWithError("the box was not sized");
        return;
    }
    double hue = 0.0;
    for (auto _ : state) {
        hue = std::fmod(hue + 0.013, 1.0);
        box.setValue(krel::Color(hue, 0.7, 0.8, 0.0, 1.0, krel::Color::HSV));
        box.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_ColorBoxHueChangeStep)->Unit(benchmark::kMillisecond);

// The same picture made through Qt's own HSV conversion (QColor::fromHsvF
// per pixel) and drawn the same way: the peer of the box's render.
void BM_ColorBoxHueChangeStepQtPeer(benchmark::State& state)
{
    krel::bench::ensureApplication();
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
    double hue = 0.0;
    for (auto _ : state) {
        hue = std::fmod(hue + 0.013, 1.0);
        for (int i = 0; i < image.height(); ++i) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(i));
            const double value = 1.0 - double(i) / image.height();
            for (int j = 0; j < image.width(); ++j)
                row[j] = QColor::fromHsvF(hue, double(j) / image.width(), value).rgba();
        }
        QPainter painter(&target);
        painter.drawImage(0, 0, image);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_ColorBoxHueChangeStepQtPeer)->Unit(benchmark::kMillisecond);

} // namespace bench_color_widgets
