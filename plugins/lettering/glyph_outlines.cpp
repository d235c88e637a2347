#include "plugins/lettering/glyph_outlines.h"

#include <QHash>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace krel {
namespace lettering {

namespace glyph_outlines {

namespace {

// Enough for the glyphs of many fonts; past it the store starts again, so a
// session that goes through a great many fonts and sizes keeps its memory.
constexpr int MaxStored = 32768;

// One glyph's outline at the origin with what placing it on a line asks of
// it again and again, worked out once.
struct GlyphOutline
{
    QPainterPath path;
    QString name; // the font's identity and the glyph's index
    QRectF openBounds;
    bool endsOnMove = false;
};

struct OutlineStore
{
    std::mutex mutex;
    QHash<QString, QPainterPath> texts;
    // Glyph outlines by font, then by glyph index.
    QHash<QString, QHash<quint32, std::shared_ptr<const GlyphOutline>>> glyphs;
    int glyphCount = 0;
    // Laid-out lines by font and text, each counted by its glyphs.
    QHash<QString, std::shared_ptr<const LinePieces>> lines;
    QHash<QString, std::shared_ptr<const SeparateLine>> separate;
    int lineCount = 0;

    void makeRoom(int adding = 1)
    {
        if (texts.size() + glyphCount + lineCount + adding > MaxStored) {
            texts.clear();
            glyphs.clear();
            glyphCount = 0;
            lines.clear();
            separate.clear();
            lineCount = 0;
        }
    }

    // The line kept in `kept` under `key`; made by `make` outside the lock
    // when missing, then kept and counted by its glyphs.
    template <class Line, class Make>
    std::shared_ptr<const Line> keptLine(QHash<QString, std::shared_ptr<const Line>>& kept, const QString& key,
                                         Make make)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            const auto it = kept.constFind(key);
            if (it != kept.constEnd())
                return it.value();
        }
        std::shared_ptr<const Line> made = make();
        std::lock_guard<std::mutex> lock(mutex);
        const int size = 1 + int(made->glyphs.size());
        makeRoom(size);
        const auto placed = kept.insert(key, std::move(made));
        lineCount += size;
        return placed.value();
    }
};

OutlineStore& store()
{
    static OutlineStore s;
    return s;
}

// One coordinate of the control point the engine derives from a quadratic
// piece's control `q` and the on-curve point `p`: (2q + p) / 3, in this
// order of operations.
inline double thirdTowards(double q, double p)
{
    return (2.0 * q + p) / 3.0;
}

// The quadratic control behind one coordinate of a cubic piece from `from`
// to `to` with controls `c1` and `c2`, when the piece is a raised quadratic
// with its control on the engine's grid of 1/64; false otherwise.
bool quadraticControl(double from, double c1, double c2, double to, double& q)
{
    const double candidate = std::round((3.0 * c1 - from) * 32.0) / 64.0;
    if (thirdTowards(candidate, from) != c1 || thirdTowards(candidate, to) != c2)
        return false;
    q = candidate;
    return true;
}

} // namespace

QString fontKey(const QFont& font)
{
    return font.toString() + QLatin1Char('|') + QString::number(font.letterSpacing(), 'g', 17) + QLatin1Char('|')
        + QString::number(int(font.letterSpacingType())) + QLatin1Char('|')
        + QString::number(font.wordSpacing(), 'g', 17) + QLatin1Char('|') + QString::number(font.stretch())
        + QLatin1Char('|') + QString::number(int(font.capitalization())) + QLatin1Char('|')
        + QString::number(int(font.styleStrategy())) + QLatin1Char('|')
        + QString::number(int(font.hintingPreference())) + QLatin1Char('|')
        + QString::number(int(font.kerning()));
}

QFont fontFromDescription(const QString& description)
{
    QFont font;
    if (!description.isEmpty()) {
        QFont read;
        if (read.fromString(description))
            font = read;
    }
    return font;
}

QPainterPath textOutline(const QFont& font, const QString& text)
{
    return textOutline(font, fontKey(font), text);
}

QPainterPath textOutline(const QFont& font, const QString& fontKey, const QString& text)
{
    const QString key = fontKey + QChar(0x1f) + text;
    OutlineStore& s = store();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto it = s.texts.constFind(key);
        if (it != s.texts.constEnd())
            return it.value();
    }
    QPainterPath outline;
    outline.addText(QPointF(0.0, 0.0), font, text);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.makeRoom();
    s.texts.insert(key, outline);
    return outline;
}

namespace {

// The run's font named apart from every other font and size, for keys.
QString runFontId(const QRawFont& raw, const QString& key)
{
    return key + QChar(0x1f) + raw.familyName() + QChar(0x1f) + raw.styleName() + QChar(0x1f)
        + QString::number(raw.pixelSize(), 'g', 17);
}

// The bounds of `path` without its last element, a closing move.
QRectF withoutClosingMove(const QPainterPath& path)
{
    QPainterPath open;
    const int count = path.elementCount() - 1;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            open.moveTo(e.x, e.y);
        } else if (e.type == QPainterPath::LineToElement) {
            open.lineTo(e.x, e.y);
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < count) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            open.cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 2;
        } else {
            open.lineTo(e.x, e.y);
        }
    }
    return open.boundingRect();
}

std::shared_ptr<const GlyphOutline> readGlyph(const QRawFont& raw, quint32 index, const QString& fontId)
{
    auto glyph = std::make_shared<GlyphOutline>();
    glyph->path = raw.pathForGlyph(index);
    // A path works its bounds out on first asking and keeps them in the
    // data its copies share: asked here, before any copy is handed out,
    // the copies on other threads only read them.
    const QRectF bounds = glyph->path.boundingRect();
    glyph->name = fontId + QChar(0x1f) + QString::number(index);
    const int count = glyph->path.elementCount();
    glyph->endsOnMove = count > 0 && glyph->path.elementAt(count - 1).type == QPainterPath::MoveToElement;
    glyph->openBounds = glyph->endsOnMove ? withoutClosingMove(glyph->path) : bounds;
    return glyph;
}

// The stored glyphs of a laid-out run, read from the font engine the
// first time, in the run's order.
std::vector<std::shared_ptr<const GlyphOutline>> runGlyphs(const QRawFont& raw, const QVector<quint32>& glyphs,
                                                           const QString& fontId)
{
    std::vector<std::shared_ptr<const GlyphOutline>> out(std::size_t(glyphs.size()));
    OutlineStore& s = store();
    std::vector<int> missing;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto table = s.glyphs.constFind(fontId);
        for (int i = 0; i < glyphs.size(); ++i) {
            if (table != s.glyphs.constEnd()) {
                const auto it = table->constFind(glyphs[i]);
                if (it != table->constEnd()) {
                    out[std::size_t(i)] = it.value();
                    continue;
                }
            }
            missing.push_back(i);
        }
    }
    if (missing.empty())
        return out;
    // A glyph repeated within the run is read once.
    QHash<quint32, std::shared_ptr<const GlyphOutline>> read;
    for (int i : missing) {
        std::shared_ptr<const GlyphOutline>& glyph = read[glyphs[i]];
        if (!glyph)
            glyph = readGlyph(raw, glyphs[i], fontId);
        out[std::size_t(i)] = glyph;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    s.makeRoom(int(missing.size()));
    QHash<quint32, std::shared_ptr<const GlyphOutline>>& table = s.glyphs[fontId];
    for (int i : missing) {
        if (!table.contains(glyphs[i])) {
            table.insert(glyphs[i], out[std::size_t(i)]);
            ++s.glyphCount;
        }
    }
    return out;
}

// Walks the `count` elements `at` reads moved by (dx, dy) as `placed`
// describes, handing each element's index and moved position to `put`.
template <class At, class Put>
void eachPlacedElement(int count, At&& at, double dx, double dy, Put&& put)
{
    double px = 0.0;
    double py = 0.0;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = at(i);
        if (e.type == QPainterPath::CurveToElement && i + 2 < count) {
            const QPainterPath::Element c2 = at(i + 1);
            const QPainterPath::Element end = at(i + 2);
            double qx = 0.0;
            double qy = 0.0;
            if (quadraticControl(px, e.x, c2.x, end.x, qx) && quadraticControl(py, e.y, c2.y, end.y, qy)) {
                const double mqx = qx + dx;
                const double mqy = qy + dy;
                put(i, thirdTowards(mqx, px + dx), thirdTowards(mqy, py + dy));
                put(i + 1, thirdTowards(mqx, end.x + dx), thirdTowards(mqy, end.y + dy));
            } else {
                put(i, e.x + dx, e.y + dy);
                put(i + 1, c2.x + dx, c2.y + dy);
            }
            put(i + 2, end.x + dx, end.y + dy);
            px = end.x;
            py = end.y;
            i += 2;
            continue;
        }
        put(i, e.x + dx, e.y + dy);
        px = e.x;
        py = e.y;
    }
}

} // namespace

QPainterPath placed(const QPainterPath& outline, double dx, double dy)
{
    QPainterPath out = outline;
    eachPlacedElement(
        outline.elementCount(), [&outline](int i) { return outline.elementAt(i); }, dx, dy,
        [&](int i, double x, double y) { out.setElementPositionAt(i, x, y); });
    return out;
}

void placedPoints(const std::vector<QPainterPath::Element>& elements, double dx, double dy,
                  std::vector<QPointF>& points)
{
    points.resize(elements.size());
    eachPlacedElement(
        int(elements.size()), [&elements](int i) { return elements[std::size_t(i)]; }, dx, dy,
        [&](int i, double x, double y) { points[std::size_t(i)] = QPointF(x, y); });
}

namespace {

// Lines a layout sets otherwise than `addText`: decorations (underline,
// overline, strike-out) are drawn only by `addText`, tabs advance to other
// stops, and control characters and separators break or shape differently.
bool laidOutAsAddTextDoes(const QFont& font, const QString& line)
{
    if (font.underline() || font.overline() || font.strikeOut())
        return false;
    for (const QChar ch : line) {
        const ushort u = ch.unicode();
        if (u < 0x20 || u == 0x7f || ch.category() == QChar::Separator_Line
            || ch.category() == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

} // namespace

namespace {

LinePieces layOut(const QFont& font, const QString& key, const QString& line)
{
    LinePieces pieces;
    if (!laidOutAsAddTextDoes(font, line)) {
        pieces.whole.addText(QPointF(0.0, 0.0), font, line);
        pieces.isWhole = true;
        return pieces;
    }
    QTextLayout layout(line, font);
    layout.beginLayout();
    QTextLine only = layout.createLine();
    layout.endLayout();
    if (!only.isValid())
        return pieces;
    if (only.textLength() != line.size() || layout.lineCount() != 1) {
        pieces.whole.addText(QPointF(0.0, 0.0), font, line);
        pieces.isWhole = true;
        return pieces;
    }
    const double ascent = only.ascent();
    for (const QGlyphRun& run : only.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QVector<quint32> indexes = run.glyphIndexes();
        const std::vector<std::shared_ptr<const GlyphOutline>> outlines = runGlyphs(raw, indexes, runFontId(raw, key));
        const QVector<QPointF> positions = run.positions();
        pieces.glyphs.reserve(pieces.glyphs.size() + outlines.size());
        for (std::size_t i = 0; i < outlines.size() && int(i) < positions.size(); ++i) {
            const GlyphOutline& outline = *outlines[i];
            if (outline.path.elementCount() == 0)
                continue;
            LineGlyph glyph;
            glyph.name = outline.name;
            glyph.origin = outline.path;
            glyph.openBounds = outline.openBounds;
            glyph.endsOnMove = outline.endsOnMove;
            glyph.dx = positions[int(i)].x();
            glyph.dy = positions[int(i)].y() - ascent;
            pieces.glyphs.push_back(std::move(glyph));
        }
    }
    return pieces;
}

// The bounds of the line's outline (`lineOutline`). A placed glyph's
// bounds are its outline's at the origin moved, to within a few units in
// the last place, so only the glyphs near an edge of the line can hold it:
// the bounds of those alone, placed and added as the line adds them, are
// the line's. Each glyph's closing move goes when the next glyph is added,
// so a glyph reaches only as far as its outline without that move, the
// last glyph excepted, which is always among them.
QRectF lineBounds(const LinePieces& pieces)
{
    if (pieces.isWhole)
        return pieces.whole.boundingRect();
    std::size_t last = pieces.glyphs.size();
    for (std::size_t i = 0; i < pieces.glyphs.size(); ++i)
        if (!pieces.glyphs[i].origin.isEmpty())
            last = i;
    double left = std::numeric_limits<double>::max();
    double top = std::numeric_limits<double>::max();
    double right = -std::numeric_limits<double>::max();
    double bottom = -std::numeric_limits<double>::max();
    std::vector<QRectF> near(pieces.glyphs.size());
    for (std::size_t i = 0; i < pieces.glyphs.size(); ++i) {
        const LineGlyph& glyph = pieces.glyphs[i];
        if (glyph.origin.isEmpty())
            continue;
        const QRectF bounds = i == last ? glyph.origin.boundingRect() : glyph.openBounds;
        near[i] = bounds.translated(glyph.dx, glyph.dy);
        const QRectF& r = near[i];
        left = std::min(left, r.left());
        top = std::min(top, r.top());
        right = std::max(right, r.right());
        bottom = std::max(bottom, r.bottom());
    }
    const auto margin = [](double v) { return 1e-6 * (1.0 + std::fabs(v)); };
    QPainterPath edges;
    for (std::size_t i = 0; i < near.size(); ++i) {
        const LineGlyph& glyph = pieces.glyphs[i];
        if (glyph.origin.isEmpty())
            continue;
        const QRectF& r = near[i];
        if (i == last || r.left() <= left + margin(left) || r.top() <= top + margin(top)
            || r.right() >= right - margin(right) || r.bottom() >= bottom - margin(bottom))
            edges.addPath(placed(glyph.origin, glyph.dx, glyph.dy));
    }
    return edges.boundingRect();
}

} // namespace

std::shared_ptr<const LinePieces> linePieces(const QFont& font, const QString& fontKey, const QString& line)
{
    return linePieces(FontSource(font), fontKey, line);
}

std::shared_ptr<const LinePieces> linePieces(const FontSource& font, const QString& fontKey, const QString& line)
{
    OutlineStore& s = store();
    return s.keptLine(s.lines, fontKey + QChar(0x1e) + line, [&] {
        auto pieces = std::make_shared<LinePieces>(layOut(font.font(), fontKey, line));
        // Worked out before the pieces are shared: a path keeps its bounds
        // in the data its copies share, as for the glyphs' outlines.
        pieces->bounds = lineBounds(*pieces);
        return pieces;
    });
}

QPainterPath lineOutline(const QFont& font, const QString& line)
{
    const std::shared_ptr<const LinePieces> pieces = linePieces(font, fontKey(font), line);
    if (pieces->isWhole)
        return pieces->whole;
    QPainterPath path;
    for (const LineGlyph& glyph : pieces->glyphs)
        path.addPath(placed(glyph.origin, glyph.dx, glyph.dy));
    return path;
}

std::shared_ptr<const SeparateLine> separateGlyphs(const QFont& font, const QString& fontKey, const QString& line)
{
    return separateGlyphs(FontSource(font), fontKey, line);
}

std::shared_ptr<const SeparateLine> separateGlyphs(const FontSource& source, const QString& fontKey,
                                                   const QString& line)
{
    OutlineStore& s = store();
    return s.keptLine(s.separate, fontKey + QChar(0x1d) + line, [&] {
        const QFont& font = source.font();
        auto laid = std::make_shared<SeparateLine>();
        QTextLayout layout(line, font);
        layout.beginLayout();
        for (QTextLine layoutLine = layout.createLine(); layoutLine.isValid(); layoutLine = layout.createLine()) {
            layoutLine.setLineWidth(1024);
            layoutLine.setPosition(QPointF(0.0, 0.0));
        }
        layout.endLayout();
        // Glyphs pair with characters one to one; a ligature leaves characters
        // over, extra glyphs find none, and a character outside the basic plane
        // keeps both its halves.
        int next = 0;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine layoutLine = layout.lineAt(i);
            for (const QGlyphRun& run : layoutLine.glyphRuns()) {
                for (const QPointF& p : run.positions()) {
                    if (next >= line.size())
                        break;
                    int length = 1;
                    if (line.at(next).isHighSurrogate() && next + 1 < line.size() && line.at(next + 1).isLowSurrogate())
                        length = 2;
                    const QString characters = line.mid(next, length);
                    SeparateGlyph glyph;
                    glyph.name = fontKey + QChar(0x1f) + characters;
                    glyph.origin = textOutline(font, fontKey, characters);
                    glyph.x = p.x();
                    next += length;
                    laid->glyphs.push_back(std::move(glyph));
                }
                ++laid->runs;
            }
        }
        return laid;
    });
}

void clear()
{
    OutlineStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.texts.clear();
    s.glyphs.clear();
    s.glyphCount = 0;
    s.lines.clear();
    s.separate.clear();
    s.lineCount = 0;
}

} // namespace glyph_outlines

} // namespace lettering
} // namespace krel
