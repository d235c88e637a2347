// Text into outlines and into pixels. Outlines of 10, 100 and 1,000
// characters in DejaVu Sans at 72 as the text node makes them, as one
// outline and one child per glyph, beside QPainterPath::addText of the same
// text and, with Cairo's development files installed, cairo_text_path in the
// same face and size; and 1,000 characters in lines of 50 drawn by the
// raster text node into a 1920 x 1080 raster beside QPainter::drawText of
// the same lines into an image of that size alone. Milliseconds per
// evaluation.

#include "bench/studio/bench_application.h"
#include "plugins/lettering/raster_text_node.h"
#include "plugins/lettering/text_node.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/node_cache.h"
#include "studio/plugins/value_types.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#if defined(KREL_BENCH_CAIRO)
#include <cairo.h>
#endif

#include <cstdlib>
#include <memory>

namespace bench_lettering {

const QString FontString = QStringLiteral("DejaVu Sans,72,-1,5,50,0,0,0,0,0");

// A running application has long since freed large blocks (images,
// rasters), after which the C library keeps freed memory for the next
// allocations; a fresh process hands it back, and an evaluation that makes
// and drops a large graphic then faults the same pages in on every round,
// or not, by where the heap happens to end. One large block freed here
// puts every row in the running application's state.
void settleAllocator()
{
    static const bool settled = [] {
        constexpr std::size_t Large = std::size_t(16) << 20;
        auto* block = static_cast<volatile char*>(std::malloc(Large));
        if (block) {
            block[0] = 1;
            block[Large - 1] = 1;
            benchmark::DoNotOptimize(block);
            std::free(const_cast<char*>(block));
        }
        return true;
    }();
    (void)settled;
}

void prepare()
{
    settleAllocator();
    krel::bench::ensureApplication();
    static const bool registered = (krel::registerValueTypes(), true);
    (void)registered;
}

// `count` characters of running prose; lines of `lineLength` when given.
QString prose(int count, int lineLength = 0)
{
    static const QString words = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    QString text;
    text.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (lineLength > 0 && i > 0 && i % lineLength == 0)
            text.append(QLatin1Char('\n'));
        else
            text.append(words.at(i % words.size()));
    }
    return text;
}

// A node of the kind with its cache holding the node's values.
template <class Kind>
struct Prepared
{
    Prepared()
    {
        node->init();
        cache.reset(node->createCache(nullptr));
        cache->init();
    }
    ~Prepared()
    {
        cache->destroy();
        cache.reset();
    }
    void set(unsigned int id, const QVariant& value)
    {
        node->setParameterValue(id, value);
        cache->setValue(id, value);
    }
    std::unique_ptr<Kind> node = std::make_unique<Kind>();
    std::unique_ptr<krel::NodeCache> cache;
};

void BM_TextNodeOutlines(benchmark::State& state)
{
    prepare();
    Prepared<krel::lettering::TextNode> text;
    text.set(krel::lettering::TextNode::FontParameter, FontString);
    text.set(krel::lettering::TextNode::TextParameter, prose(int(state.range(0))));
    text.set(krel::lettering::TextNode::SeparateCharactersParameter, state.range(1) != 0);
    std::size_t items = 0;
    for (auto _ : state) {
        krel::Graphic graphic;
        text.node->evaluateGraphic(&graphic, text.cache.get(), krel::EvaluationContext());
        items = graphic.children.size() + graphic.points.size();
        benchmark::DoNotOptimize(items);
    }
    if (items == 0)
        state.SkipWithError("the text gave no outline");
    state.SetLabel(state.range(1) ? "per glyph" : "combined");
}
BENCHMARK(BM_TextNodeOutlines)
    ->ArgsProduct({{10, 100, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_QPainterPathAddText(benchmark::State& state)
{
    prepare();
    QFont font;
    font.fromString(FontString);
    const QString text = prose(int(state.range(0)));
    int elements = 0;
    for (auto _ : state) {
        QPainterPath path;
        path.addText(QPointF(0, 0), font, text);
        elements = path.elementCount();
        benchmark::DoNotOptimize(elements);
    }
    state.counters["elements"] = elements;
}
BENCHMARK(BM_QPainterPathAddText)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

#if defined(KREL_BENCH_CAIRO)
void BM_CairoTextPath(benchmark::State& state)
{
    settleAllocator();
    const QByteArray text = prose(int(state.range(0))).toUtf8();
    // An unbounded surface: a small image would let Cairo drop the glyphs
    // that fall outside it.
    cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // Qt's 72 pt at its 96 dpi.
    cairo_set_font_size(cr, 96.0);
    int elements = 0;
    for (auto _ : state) {
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 0);
        cairo_text_path(cr, text.constData());
        cairo_path_t* path = cairo_copy_path(cr);
        elements = path->num_data;
        benchmark::DoNotOptimize(elements);
        cairo_path_destroy(path);
    }
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || elements == 0)
        state.SkipWithError("Cairo made no text path");
    state.counters["path data"] = elements;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoTextPath)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
#endif

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;
constexpr int LineLength = 50;
constexpr int RasterSize = 20;

void BM_RasterTextNode(benchmark::State& state)
{
    prepare();
    Prepared<krel::lettering::RasterTextNode> text;
    text.set(krel::lettering::RasterTextNode::FontParameter, FontString);
    text.set(krel::lettering::RasterTextNode::FontSizeParameter, double(RasterSize));
    text.set(krel::lettering::RasterTextNode::TextParameter, prose(1000, LineLength));
    text.set(krel::lettering::RasterTextNode::BoundsParameter,
             QVariant::fromValue(krel::rect_d(0, 0, FrameWidth, FrameHeight)));
    for (auto _ : state)
        text.node->evaluate(text.cache.get(), krel::EvaluationContext());
    const auto* raster = static_cast<const krel::Raster*>(text.cache->data(krel::lettering::RasterTextNode::OutputPort, 0));
    if (!raster || raster->width() != unsigned(FrameWidth) || raster->height() != unsigned(FrameHeight))
        state.SkipWithError("the raster does not cover the frame");
}
BENCHMARK(BM_RasterTextNode)->Unit(benchmark::kMillisecond);

void BM_QPainterDrawText(benchmark::State& state)
{
    prepare();
    QFont font;
    font.fromString(FontString);
    font.setPointSize(RasterSize);
    const QStringList lines = prose(1000, LineLength).split(QLatin1Char('\n'));
    const QFontMetrics metrics(font);
    const int step = RasterSize + 10 + metrics.leading();
    for (auto _ : state) {
        QImage image(FrameWidth, FrameHeight, QImage::Format_ARGB32);
        image.fill(0);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        int y = 0;
        for (const QString& line : lines) {
            painter.drawText(QRect(0, y, FrameWidth, metrics.height()), Qt::AlignLeft, line);
            y += step;
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QPainterDrawText)->Unit(benchmark::kMillisecond);

} // namespace bench_lettering
