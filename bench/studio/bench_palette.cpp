// The palette widgets and the colour selector under load: a mini palette of
// 1,000 colour swatches laid out by its flow layout and painted, and the
// colour updates per second the selector delivers to its owner while a
// saturation drag runs on its 400 x 300 box and a hue drag on its 300 px
// wheel (one update per mouse movement; a frame at 60 Hz allows 16 ms).

#include "bench_application.h"

#include "studio/document/folder_item.h"
#include "studio/document/value_items.h"
#include "studio/widgets/color_box.h"
#include "studio/widgets/color_selector_widget.h"
#include "studio/widgets/color_wheel.h"
#include "studio/widgets/flow_layout.h"
#include "studio/widgets/hue_box.h"
#include "studio/widgets/mini_palette.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace bench_palette {

// A folder of `count` colour items in insertion order.
std::unique_ptr<krel::FolderItem> colourFolder(int count)
{
    auto folder = std::make_unique<krel::FolderItem>(QStringLiteral("Bench"), krel::FolderItem::TypeId);
    folder->setSorting(krel::FolderItem::SortNone, Qt::AscendingOrder);
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / count;
        folder->addChild(new krel::ColorItem(krel::Color(t, 1.0 - t, 0.5, 0.0, 1.0), QString()));
    }
    return folder;
}

void BM_PaletteFlowLayout(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const auto folder = colourFolder(int(state.range(0)));
    krel::MiniPalette palette(folder.get(), krel::ColorItem::TypeId);
    krel::FlowLayout* layout = palette.swatchLayout();
    int width = 600;
    for (auto _ : state) {
        // A different width each time, as a panel being resized gives.
        width = width == 600 ? 601 : 600;
        const int height = layout->heightForWidth(width);
        layout->setGeometry(QRect(0, 0, width, height));
        benchmark::DoNotOptimize(height);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PaletteFlowLayout)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_PalettePaint(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const auto folder = colourFolder(int(state.range(0)));
    krel::MiniPalette palette(folder.get(), krel::ColorItem::TypeId);
    const int height = palette.swatchLayout()->heightForWidth(600) + 30;
    palette.resize(600, height);
    palette.show();
    QImage target(600, height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        palette.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PalettePaint)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same 1,000 cells filled straight with QPainter: what the swatch
// widgets add over the bare fills.
void BM_PalettePaintQtPeer(benchmark::State& state)
{
    krel::bench::ensureApplication();
    const int count = int(state.range(0));
    const int columns = 600 / 28;
    const int height = ((count + columns) / columns) * 28 + 30;
    QImage target(600, height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / count;
            const QRect cell((i % columns) * 28, 30 + (i / columns) * 28, 28, 28);
            painter.fillRect(cell, QColor::fromRgbF(t, 1.0 - t, 0.5));
            painter.setPen(QPen(Qt::black, 2));
            painter.drawRect(cell.adjusted(1, 1, -1, -1));
        }
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PalettePaintQtPeer)->Arg(1000)->Unit(benchmark::kMillisecond);

// Sends a press, then moves along `at(step)` until the loop ends; every
// move is one colour update the selector reports.
template <class Position>
void drag(benchmark::State& state, krel::ColorSelectorWidget& selector, QWidget* target, Position at)
{
    int updates = 0;
    QObject::connect(&selector, &krel::ColorSelectorWidget::selectionChanged, [&updates] { ++updates; });
    const auto send = [&](QEvent::Type type, QPointF p) {
        QMouseEvent event(type, p, QPointF(target->mapToGlobal(p.toPoint())),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    int step = 0;
    send(QEvent::MouseButtonPress, at(step));
    for (auto _ : state) {
        send(QEvent::MouseMove, at(++step));
        // What the screen would show: the selector painted once per update.
        selector.repaint();
    }
    send(QEvent::MouseButtonRelease, at(step));
    if (updates < step)
        state.SkipWithError("a movement was not reported");
    state.counters["updates_per_s"] = benchmark::Counter(double(step), benchmark::Counter::kIsRate);
}

void BM_SelectorSaturationDrag(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::ColorSelectorWidget selector(krel::Color(0.3, 0.5, 0.8, 0.0, 1.0, krel::Color::HSV),
                                       krel::ColorSelectorWidget::AllParts);
    selector.setFieldMode(krel::ColorSelectorWidget::Box);
    krel::ColorBox* box = selector.hueBox()->colorBox();
    box->setFixedSize(400, 300);
    selector.show();
    QCoreApplication::processEvents();
    // Saturation runs along the box's width.
    drag(state, selector, box, [](int step) { return QPointF(20 + (step * 7) % 360, 150); });
}
BENCHMARK(BM_SelectorSaturationDrag)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectorWheelHueDrag(benchmark::State& state)
{
    krel::bench::ensureApplication();
    krel::ColorSelectorWidget selector(krel::Color(0.3, 0.5, 0.8, 0.0, 1.0, krel::Color::HSV),
                                       krel::ColorSelectorWidget::AllParts);
    selector.setFieldMode(krel::ColorSelectorWidget::Wheel);
    krel::ColorWheel* wheel = selector.wheel();
    wheel->setFixedSize(300, 300);
    selector.show();
    QCoreApplication::processEvents();
    const double ring = 0.5 * (wheel->outerRadius() + wheel->innerRadius());
    if (ring <= 0.0) {
        state.SkipWithError("the wheel has no ring");
        return;
    }
    drag(state, selector, wheel, [ring](int step) {
        const double angle = 0.05 * step;
        return QPointF(150, 150) + ring * QPointF(std::cos(angle), std::sin(angle));
    });
}
BENCHMARK(BM_SelectorWheelHueDrag)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_palette
