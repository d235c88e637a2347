#include "plugins/shapes/overlays/label_glyph_painter.h"

#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace krel::shapes {

namespace {

// Glyphs at least this many pixels high are outlined by Qt, not taken from
// its glyph cache (which stops at 64); kept well below that.
constexpr double kCachedGlyphPixels = 48.0;
// Texts placed farther out than this are left to Qt: their positions in
// 1/64 pixel would not fit an int.
constexpr double kPlacementLimit = 1.0e6;
constexpr int kPhases = 64;
// Blank pixels around a glyph's outline box when it is rendered alone: a
// glyph that still reaches the edge was cut, and is left to Qt.
constexpr int kGlyphPad = 4;
constexpr int kGlyphLimit = 512;

// Qt's conversion of a device coordinate to 1/64 pixel.
int toSixtyFourths(double v) { return int(v * 64.0); }

} // namespace

bool LabelGlyphPainter::begin(QPainter* painter, const QTransform& view, const QFont& font, const QColor& color)
{
    m_ready = false;
    m_image = nullptr;
    if (!painter || !painter->isActive() || !painter->paintEngine()
        || painter->paintEngine()->type() != QPaintEngine::Raster)
        return false;
    QPaintDevice* device = painter->device();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto* image = static_cast<QImage*>(device);
    if (image->isNull() || image->format() != QImage::Format_ARGB32_Premultiplied
        || image->devicePixelRatioF() != 1.0)
        return false;
    if (view.type() > QTransform::TxScale || painter->deviceTransform() != view)
        return false;
    double scale = 1.0;
    if (view.type() == QTransform::TxScale) {
        scale = view.m11();
        int exponent = 0;
        if (view.m22() != scale || !(scale > 0.0) || std::frexp(scale, &exponent) != 0.5 || exponent < -8
            || exponent > 8)
            return false;
    }
    if (painter->compositionMode() != QPainter::CompositionMode_SourceOver || painter->opacity() != 1.0)
        return false;
    const double pixels = font.pixelSize() > 0 ? double(font.pixelSize())
                                               : font.pointSizeF() * image->logicalDpiY() / 72.0;
    if (!(pixels > 0.0 && pixels * scale < kCachedGlyphPixels))
        return false;

    const int hints = int(painter->renderHints());
    if (font != m_font || hints != m_hints) {
        clear();
        m_font = font;
        m_hints = hints;
    }
    if (color != m_color || color.spec() != m_color.spec() || scale != m_scale) {
        // Pictures hold the pen's colour at the view's scale; layouts stay.
        m_pictures.clear();
        std::fill(m_phases.begin(), m_phases.end(), -1);
        for (Layout& layout : m_layouts)
            layout.phases = -1;
        m_color = color;
        m_scale = scale;
    }

    m_clip.clear();
    const QRect whole = image->rect();
    if (painter->hasClipping()) {
        // The clip in device pixels, as it was set before the view.
        const QTransform kept = painter->transform();
        painter->setTransform(QTransform());
        const QRegion region = painter->clipRegion();
        painter->setTransform(kept);
        for (const QRect& r : region) {
            const QRect c = r & whole;
            if (!c.isEmpty())
                m_clip.append(c);
        }
    } else {
        m_clip.append(whole);
    }
    m_image = image;
    // The bytes the painter writes: a non-const look would copy them first
    // if the picture were shared, and the painter would not see ours.
    m_bits = const_cast<uchar*>(image->constBits());
    m_view = view;
    m_blend = blend::sourceOverDenseBlock();
    m_ready = true;
    return true;
}

void LabelGlyphPainter::clear()
{
    ++m_generation;
    m_layoutIndex.clear();
    m_layouts.clear();
    m_fonts.clear();
    m_slots.clear();
    m_slotIndex.clear();
    m_phases.clear();
    m_pictures.clear();
}

double LabelGlyphPainter::width(int layout) const
{
    if (layout < 0 || std::size_t(layout) >= m_layouts.size())
        return 0.0;
    return m_layouts[std::size_t(layout)].width;
}

int LabelGlyphPainter::layoutFor(const QByteArray& text)
{
    auto it = m_layoutIndex.constFind(text);
    if (it != m_layoutIndex.constEnd())
        return it.value();
    const int index = int(m_layouts.size());
    m_layouts.push_back(makeLayout(text));
    m_layoutIndex.insert(text, index);
    return index;
}

LabelGlyphPainter::Layout LabelGlyphPainter::makeLayout(const QByteArray& text)
{
    // Laid out as QStaticText lays out plain text: one line of unbounded
    // width with its leading, placed at the origin.
    Layout out;
    QTextLayout layout(QString::fromLatin1(text), m_font);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        out.usable = true;
        return out;
    }
    line.setLeadingIncluded(true);
    line.setLineWidth(double(INT_MAX / 256));
    line.setPosition(QPointF(0.0, 0.0));
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine)
        return out;
    out.width = line.naturalTextWidth();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QVector<quint32> indexes = run.glyphIndexes();
        const QVector<QPointF> positions = run.positions();
        if (indexes.size() != positions.size() || run.overline() || run.underline() || run.strikeOut())
            return out;
        for (int i = 0; i < indexes.size(); ++i) {
            const QPointF at = positions.at(i);
            if (!(std::abs(at.x()) < kPlacementLimit && std::abs(at.y()) < kPlacementLimit))
                return out;
            out.glyphs.push_back(Glyph {slotOf(run.rawFont(), indexes.at(i)), toSixtyFourths(at.x()),
                                        toSixtyFourths(at.y()), 0, 0});
        }
    }
    out.usable = true;
    return out;
}

int LabelGlyphPainter::slotOf(const QRawFont& font, quint32 glyph)
{
    int fontIndex = -1;
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i] == font) {
            fontIndex = int(i);
            break;
        }
    }
    if (fontIndex < 0) {
        fontIndex = int(m_fonts.size());
        m_fonts.push_back(font);
    }
    const quint64 key = (quint64(quint32(fontIndex)) << 32) | glyph;
    auto it = m_slotIndex.constFind(key);
    if (it != m_slotIndex.constEnd())
        return it.value();
    const int slot = int(m_slots.size());
    m_slots.push_back(Slot {fontIndex, glyph});
    m_slotIndex.insert(key, slot);
    return slot;
}

int LabelGlyphPainter::picture(int slot, int phaseX, int phaseY)
{
    const std::size_t needed = m_slots.size() * std::size_t(kPhases * kPhases);
    if (m_phases.size() < needed)
        m_phases.resize(needed, -1);
    int& index = m_phases[std::size_t(slot) * kPhases * kPhases + std::size_t(phaseX) * kPhases + std::size_t(phaseY)];
    if (index < 0) {
        index = int(m_pictures.size());
        m_pictures.push_back(render(slot, phaseX, phaseY));
    }
    return index;
}

LabelGlyphPainter::Picture LabelGlyphPainter::render(int slot, int phaseX, int phaseY) const
{
    Picture out;
    const Slot& s = m_slots[std::size_t(slot)];
    const QRawFont& font = m_fonts[std::size_t(s.font)];
    QRectF box = font.boundingRect(s.glyph);
    if (!box.isValid())
        box = QRectF(0.0, 0.0, 1.0, 1.0);
    box = QRectF(box.topLeft() * m_scale, box.bottomRight() * m_scale);
    if (!(std::abs(box.left()) < kGlyphLimit && std::abs(box.right()) < kGlyphLimit
          && std::abs(box.top()) < kGlyphLimit && std::abs(box.bottom()) < kGlyphLimit))
        return out;
    // The glyph's pixel lands at (originX, originY) in the picture.
    const int originX = kGlyphPad - int(std::floor(box.left())) + 1;
    const int originY = kGlyphPad - int(std::floor(box.top())) + 1;
    const int w = originX + int(std::ceil(box.right())) + kGlyphPad + 1;
    const int h = originY + int(std::ceil(box.bottom())) + kGlyphPad + 1;
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return out;
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::RenderHints(m_hints));
        painter.setPen(QPen(m_color));
        // At a power-of-two scale the glyph lands exactly at its phase.
        painter.setTransform(QTransform::fromScale(m_scale, m_scale));
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(QVector<quint32> {s.glyph});
        run.setPositions(QVector<QPointF> {
            QPointF((originX + phaseX / 64.0) / m_scale, (originY + phaseY / 64.0) / m_scale)});
        painter.drawGlyphRun(QPointF(0.0, 0.0), run);
    }
    int x1 = w;
    int y1 = h;
    int x2 = -1;
    int y2 = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(canvas.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (row[x] == 0)
                continue;
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                return out;
            x1 = std::min(x1, x);
            x2 = std::max(x2, x);
            y1 = std::min(y1, y);
            y2 = std::max(y2, y);
        }
    }
    out.usable = true;
    if (x2 < 0)
        return out;
    out.x = x1 - originX;
    out.y = y1 - originY;
    out.width = x2 - x1 + 1;
    out.height = y2 - y1 + 1;
    // Whole groups of four: blank pixels leave what is under them as it is.
    out.stride = (out.width + 3) & ~3;
    out.pixels.assign(std::size_t(out.stride) * std::size_t(out.height), 0u);
    for (int y = 0; y < out.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(canvas.constScanLine(y1 + y));
        std::copy(row + x1, row + x1 + out.width, out.pixels.begin() + std::ptrdiff_t(y) * out.stride);
    }
    return out;
}

bool LabelGlyphPainter::draw(int layout, const QPointF& topLeft)
{
    if (!m_ready || layout < 0 || std::size_t(layout) >= m_layouts.size())
        return false;
    if (!m_layouts[std::size_t(layout)].usable)
        return false;
    if (m_layouts[std::size_t(layout)].glyphs.empty())
        return true;
    const QPointF at = m_view.map(topLeft);
    if (!(std::abs(at.x()) < kPlacementLimit && std::abs(at.y()) < kPlacementLimit))
        return false;
    const int fx = toSixtyFourths(at.x());
    const int fy = toSixtyFourths(at.y());
    Layout& l = m_layouts[std::size_t(layout)];
    if (l.scale != m_scale) {
        // Qt maps each glyph's layout position through the view's scale and
        // takes the 1/64 pixel below; at a power of two the product is exact.
        l.leftmost = 0;
        for (Glyph& g : l.glyphs) {
            g.dx = toSixtyFourths(m_scale * (g.lx / 64.0));
            g.dy = toSixtyFourths(m_scale * (g.ly / 64.0));
            l.leftmost = std::min(l.leftmost, g.dx);
        }
        l.scale = m_scale;
        l.phases = -1;
    }
    resolve(l, fx, fy);
    // Every glyph is looked at before any is drawn, so that a text left to
    // Qt is drawn by Qt alone. Qt picks a glyph placed exactly on the
    // device's left edge at another sub-pixel phase than its fraction says.
    if (!l.picturesUsable)
        return false;
    if (fx + l.leftmost <= 0) {
        for (const Glyph& g : l.glyphs)
            if (fx + g.dx == 0)
                return false;
    }
    for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
        const Glyph& g = l.glyphs[i];
        const Picture& p = m_pictures[std::size_t(l.pictures[i])];
        blit(p, ((fx + g.dx) >> 6) + p.x, ((fy + g.dy) >> 6) + p.y);
    }
    return true;
}

void LabelGlyphPainter::resolve(Layout& l, int fx, int fy)
{
    // A glyph's phase and its pixel offset from the placement's pixel
    // depend only on the placement's fractions.
    const int phases = ((fx & (kPhases - 1)) << 6) | (fy & (kPhases - 1));
    if (l.phases == phases)
        return;
    l.pictures.resize(l.glyphs.size());
    l.picturesUsable = true;
    for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
        const Glyph& g = l.glyphs[i];
        l.pictures[i] = picture(g.slot, (fx + g.dx) & (kPhases - 1), (fy + g.dy) & (kPhases - 1));
        const Picture& p = m_pictures[std::size_t(l.pictures[i])];
        l.picturesUsable = l.picturesUsable && p.usable;
    }
    l.phases = phases;
}

void LabelGlyphPainter::blit(const Picture& p, int x, int y)
{
    if (p.width == 0)
        return;
    uchar* bits = m_bits;
    const std::ptrdiff_t bytesPerLine = m_image->bytesPerLine();
    for (const QRect& r : qAsConst(m_clip)) {
        const int x1 = std::max(x, r.left());
        const int x2 = std::min(x + p.stride, r.right() + 1);
        const int y1 = std::max(y, r.top());
        const int y2 = std::min(y + p.height, r.bottom() + 1);
        if (x1 >= x2 || y1 >= y2)
            continue;
        const auto* from = reinterpret_cast<const std::uint8_t*>(
            p.pixels.data() + std::ptrdiff_t(y1 - y) * p.stride + (x1 - x));
        m_blend(bits + std::ptrdiff_t(y1) * bytesPerLine + std::ptrdiff_t(x1) * 4, bytesPerLine, from,
                std::ptrdiff_t(p.stride) * 4, unsigned(x2 - x1), unsigned(y2 - y1), 256);
    }
}

} // namespace krel::shapes
