#include "plugins/lettering/text_node.h"

#include "plugins/lettering/glyph_graphics.h"
#include "plugins/lettering/glyph_outlines.h"
#include "plugins/lettering/text_node_cache.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/string_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/render/path_converter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainterPath>

#include <algorithm>
#include <cstring>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace krel {
namespace lettering {

namespace {

// Every parameter re-evaluates the node when it changes.
constexpr unsigned int TextDirtyFlags = 0x82;
// Font size and anchor are shown in the scene's length unit.
constexpr int TextLengthUnits = 255;
// The language file's common word for "Position".
constexpr int TextCommonPosition = 3;
// How many characters of the text a layer that follows it takes as its name.
constexpr int TextLayerNameLength = 20;
// How close a glyph's points merge when it is converted on its own.
constexpr double GlyphTolerance = 0.5;
// How close the points of a block of text in one outline merge.
constexpr double BlockTolerance = 0.01;

// A font description that QFont cannot read leaves the default font.
QFont textNodeFont(const QString& description, double size, double spacing)
{
    QFont font = glyph_outlines::fontFromDescription(description);
    // A size that is not positive would make Qt warn and keep its own.
    if (size > 0.0)
        font.setPointSizeF(size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// What a text's font gives beside its outlines, its key in the glyph stores
// and the font's own leading, worked out once for a font description, size
// and spacing: both take longer than laying out a short text. A font
// description starts from the program's font, so an entry is also for the
// settings of that font the key is made of; a change of the program's font
// is not answered from before it. Entries keep no font: one kept past the
// program's end would let its font engines go after the font system.
struct FontFacts
{
    QString key;
    int leading = 0;
};

// The settings of the program's font that `glyph_outlines::fontKey` reads.
struct BaseFont
{
    QString family;
    QString styleName;
    double pointSize = 0.0;
    double letterSpacing = 0.0;
    double wordSpacing = 0.0;
    int pixelSize = 0;
    int weight = 0;
    int stretch = 0;
    int style = 0;
    int styleHint = 0;
    int styleStrategy = 0;
    int hinting = 0;
    int capitalization = 0;
    int letterSpacingType = 0;
    bool underline = false;
    bool strikeOut = false;
    bool fixedPitch = false;
    bool kerning = false;

    explicit BaseFont(const QFont& f)
        : family(f.family())
        , styleName(f.styleName())
        , pointSize(f.pointSizeF())
        , letterSpacing(f.letterSpacing())
        , wordSpacing(f.wordSpacing())
        , pixelSize(f.pixelSize())
        , weight(f.weight())
        , stretch(f.stretch())
        , style(int(f.style()))
        , styleHint(int(f.styleHint()))
        , styleStrategy(int(f.styleStrategy()))
        , hinting(int(f.hintingPreference()))
        , capitalization(int(f.capitalization()))
        , letterSpacingType(int(f.letterSpacingType()))
        , underline(f.underline())
        , strikeOut(f.strikeOut())
        , fixedPitch(f.fixedPitch())
        , kerning(f.kerning())
    {
    }
    bool operator==(const BaseFont& o) const
    {
        const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        return family == o.family && styleName == o.styleName && same(pointSize, o.pointSize)
            && same(letterSpacing, o.letterSpacing) && same(wordSpacing, o.wordSpacing) && pixelSize == o.pixelSize
            && weight == o.weight && stretch == o.stretch && style == o.style && styleHint == o.styleHint
            && styleStrategy == o.styleStrategy && hinting == o.hinting && capitalization == o.capitalization
            && letterSpacingType == o.letterSpacingType && underline == o.underline && strikeOut == o.strikeOut
            && fixedPitch == o.fixedPitch && kerning == o.kerning;
    }
};

FontFacts fontFacts(const QString& description, double size, double spacing, const glyph_outlines::FontSource& font)
{
    struct Entry
    {
        QString description;
        double size = 0.0;
        double spacing = 0.0;
        BaseFont base;
        FontFacts facts;
    };
    static std::mutex mutex;
    static std::vector<Entry> entries;
    constexpr std::size_t MaxFonts = 16;
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const BaseFont base{QFont()};
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Entry& e : entries)
            if (same(e.size, size) && same(e.spacing, spacing) && e.description == description && e.base == base)
                return e.facts;
    }
    FontFacts facts;
    facts.key = glyph_outlines::fontKey(font.font());
    facts.leading = QFontMetrics(font.font()).leading();
    std::lock_guard<std::mutex> lock(mutex);
    if (entries.size() >= MaxFonts)
        entries.erase(entries.begin());
    entries.push_back({description, size, spacing, base, facts});
    return facts;
}

// One glyph of a line converted on its own: moved from a kept graphic
// where that is exact, else from its placed outline.
struct TextGlyph
{
    QString name;          // the font's key and the glyph's characters
    QPainterPath origin;   // the glyph's outline at the origin
    double dx = 0.0;       // where the outline is placed
    glyph_graphics::Placement moved;
    QPainterPath outline; // placed; empty until needed when moved
    QRectF bounds;        // the placed outline's boundingRect, or near it until `exact`
    bool exact = false;
    // The glyph's child graphic as the line places it (its id and place in
    // the text left to the copy), made once for a line that keeps its
    // glyphs' graphics: copies of it share its points and spans, where a
    // glyph moved afresh writes its own.
    std::shared_ptr<const Graphic> graphic;

    Graphic convert() const
    {
        if (moved)
            return glyph_graphics::graphicAt(moved, GraphicId());
        Graphic g{GraphicId()};
        PathConverter::painterPathIntoGraphic(outline, g, trans_affine(), GlyphTolerance);
        return g;
    }

    void placeOutline()
    {
        outline = glyph_outlines::placed(origin, dx, 0.0);
        bounds = outline.boundingRect();
        exact = true;
    }
};

struct TextGlyphLine
{
    // Lines of up to this many glyphs keep their glyphs' graphics; a longer
    // one moves them afresh on each evaluation, so that the few lines kept
    // hold a bounded number of graphics.
    static constexpr std::size_t MaxKeptGraphics = 4096;

    std::vector<TextGlyph> glyphs;
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxX = -std::numeric_limits<double>::max();
    double maxY = -std::numeric_limits<double>::max();

    void widen(const QRectF& r)
    {
        minX = std::min(minX, r.left());
        minY = std::min(minY, r.top());
        maxX = std::max(maxX, r.right());
        maxY = std::max(maxY, r.bottom());
    }
    bool valid() const { return minX <= maxX && minY <= maxY; }

    // The line's extent over its glyphs' outline bounds. Bounds near the
    // kept ones are within a few units in the last place of the exact ones,
    // so only the glyphs near an extreme need theirs worked out exactly;
    // the others cannot reach it.
    void settleBounds()
    {
        double left = std::numeric_limits<double>::max();
        double top = std::numeric_limits<double>::max();
        double right = -std::numeric_limits<double>::max();
        double bottom = -std::numeric_limits<double>::max();
        for (const TextGlyph& g : glyphs) {
            left = std::min(left, g.bounds.left());
            top = std::min(top, g.bounds.top());
            right = std::max(right, g.bounds.right());
            bottom = std::max(bottom, g.bounds.bottom());
        }
        const auto margin = [](double v) { return 1e-6 * (1.0 + std::fabs(v)); };
        for (TextGlyph& g : glyphs) {
            if (!g.exact
                && (g.bounds.left() <= left + margin(left) || g.bounds.top() <= top + margin(top)
                    || g.bounds.right() >= right - margin(right) || g.bounds.bottom() >= bottom - margin(bottom)))
                g.placeOutline();
            if (g.exact)
                widen(g.bounds);
        }
    }
};

// The path `glyph_outlines::lineOutline` builds, from its pieces.
QPainterPath lineFromPieces(const glyph_outlines::LinePieces& pieces)
{
    if (pieces.isWhole)
        return pieces.whole;
    QPainterPath path;
    for (const glyph_outlines::LineGlyph& glyph : pieces.glyphs)
        path.addPath(glyph_outlines::placed(glyph.origin, glyph.dx, glyph.dy));
    return path;
}

bool endsOnMove(const QPainterPath& path)
{
    const int count = path.elementCount();
    return count > 0 && path.elementAt(count - 1).type == QPainterPath::MoveToElement;
}

// What a laid-out line's glyphs are found as at one shift (their kept
// glyph graphics' placements, and for the per-glyph text their bounds),
// kept for the next evaluation of the same line at the same place, which
// then looks nothing up glyph by glyph (a text is evaluated again whenever
// another of its parameters changes). A placement holds its kept graphic,
// so one found before the glyph store started again still gives the same
// graphic. Lines are told apart by their laid-out object, which an entry
// holds on to; a few lines are kept, the oldest going first. While the
// store keeps nothing (a test comparing against converting every outline)
// nothing is kept here either.
// What a kept line holds, counted in glyphs.
std::size_t memoWeight(const TextGlyphLine& line) { return line.glyphs.size(); }
template <class T>
std::size_t memoWeight(const std::vector<T>& placements)
{
    return placements.size();
}

template <class Line, class Value>
class LineMemo
{
public:
    template <class Make>
    std::shared_ptr<const Value> value(const std::shared_ptr<const Line>& line, const point_d& shift, Make make)
    {
        if (!glyph_graphics::isKeeping()) {
            auto made = std::make_shared<Value>();
            make(*made);
            return made;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const Entry& e : m_entries)
                if (e.line == line && sameBits(e.shift.x, shift.x) && sameBits(e.shift.y, shift.y))
                    return e.value;
        }
        auto made = std::make_shared<Value>();
        make(*made);
        const std::size_t weight = memoWeight(*made);
        std::lock_guard<std::mutex> lock(m_mutex);
        while (!m_entries.empty() && (m_entries.size() >= MaxLines || m_weight + weight > MaxWeight)) {
            m_weight -= m_entries.front().weight;
            m_entries.erase(m_entries.begin());
        }
        m_entries.push_back({line, shift, made, weight});
        m_weight += weight;
        return made;
    }

private:
    static constexpr std::size_t MaxLines = 64;
    // What the kept lines hold together at the most, in glyphs kept: a few
    // long lines do not keep tens of megabytes alive.
    static constexpr std::size_t MaxWeight = 16384;
    std::size_t m_weight = 0;
    static bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    struct Entry
    {
        std::shared_ptr<const Line> line;
        point_d shift;
        std::shared_ptr<const Value> value;
        std::size_t weight;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

using BlockPlacements = std::vector<glyph_graphics::Placement>;

LineMemo<glyph_outlines::LinePieces, BlockPlacements>& blockPlacements()
{
    static LineMemo<glyph_outlines::LinePieces, BlockPlacements> kept;
    return kept;
}

LineMemo<glyph_outlines::SeparateLine, TextGlyphLine>& separateLines()
{
    static LineMemo<glyph_outlines::SeparateLine, TextGlyphLine> kept;
    return kept;
}

// The block converted as `painterPathIntoGraphic` converts the lines' paths,
// each translated by its shift and added together, into the empty
// `graphic`, from glyph graphics converted on their own: every subpath of a
// glyph starts with a move and closes on its own points, so converting them
// apart draws the same segments, and spans measured apart are measured
// alike. Adding a path drops the closing move of the one before: that point
// is left out. The glyphs' own paths and holes make the block's wherever
// `Graphic::assemble` finds them to be what tracing the block gives. False
// (the graphic untouched) for a graphic that is not empty.
bool blockFromGlyphs(const std::vector<std::shared_ptr<const glyph_outlines::LinePieces>>& lines,
                     const std::vector<point_d>& shifts, Graphic& graphic)
{
    if (!graphic.points.empty() || !graphic.segments.empty() || !graphic.children.empty())
        return false;
    // The pieces in the order they are added; empty paths add nothing.
    struct Piece
    {
        const QPainterPath* whole = nullptr;
        const glyph_outlines::LineGlyph* glyph = nullptr;
        const glyph_graphics::Placement* moved = nullptr;
        point_d shift;
    };
    std::vector<std::shared_ptr<const BlockPlacements>> found(lines.size());
    std::vector<Piece> order;
    std::size_t glyphCount = 0;
    for (const std::shared_ptr<const glyph_outlines::LinePieces>& line : lines)
        glyphCount += line->isWhole ? 1 : line->glyphs.size();
    order.reserve(glyphCount);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const glyph_outlines::LinePieces& pieces = *lines[i];
        if (pieces.isWhole) {
            if (!pieces.whole.isEmpty())
                order.push_back({&pieces.whole, nullptr, nullptr, shifts[i]});
            continue;
        }
        const point_d shift = shifts[i];
        found[i] = blockPlacements().value(lines[i], shift, [&](BlockPlacements& out) {
            out.reserve(pieces.glyphs.size());
            for (const glyph_outlines::LineGlyph& glyph : pieces.glyphs)
                out.push_back(glyph.origin.isEmpty()
                                  ? glyph_graphics::Placement()
                                  : glyph_graphics::find(glyph.name, glyph.origin, glyph.dx, glyph.dy, shift.x,
                                                         shift.y, BlockTolerance));
        });
        for (std::size_t k = 0; k < pieces.glyphs.size(); ++k)
            if (!pieces.glyphs[k].origin.isEmpty())
                order.push_back({nullptr, &pieces.glyphs[k], &(*found[i])[k], shift});
    }
    // Outlines no kept graphic serves are converted here, and live until
    // the block is put together.
    std::list<Graphic> converted;
    const auto convert = [&](QPainterPath path, const point_d& shift) -> const Graphic* {
        path.translate(shift.x, shift.y);
        converted.emplace_back();
        PathConverter::painterPathIntoGraphic(path, converted.back(), trans_affine(), BlockTolerance);
        return &converted.back();
    };
    std::vector<Graphic::AssemblyPiece> parts(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Piece& piece = order[k];
        const bool notLast = k + 1 < order.size();
        Graphic::AssemblyPiece& part = parts[k];
        if (piece.whole) {
            part.graphic = convert(*piece.whole, piece.shift);
            part.dropLastPoint = notLast && endsOnMove(*piece.whole);
            continue;
        }
        const glyph_outlines::LineGlyph& glyph = *piece.glyph;
        if (*piece.moved)
            part = glyph_graphics::pieceAt(*piece.moved);
        else
            part.graphic = convert(glyph_outlines::placed(glyph.origin, glyph.dx, glyph.dy), piece.shift);
        part.dropLastPoint = notLast && glyph.endsOnMove;
    }
    graphic.assemble(parts);
    return true;
}

double textVerticalOffset(int alignment, double y, double half, double height)
{
    switch (alignment) {
    case 0: return y;
    case 1: return y - half;
    case 2: return y - height;
    default: return 0.0;
    }
}

} // namespace

const QByteArray TextNode::IdType = QByteArrayLiteral("krel.plugin.node.text");

namespace {

// The names and units of the kind's own parameters.
const ParameterRow TextNodeRows[] = {
    {TextNode::FontParameter, rows::key("krel.plugin.node.text.font")},
    {TextNode::TextParameter, rows::key("krel.plugin.node.text.text")},
    {TextNode::PositionParameter, rows::common(TextCommonPosition), TextLengthUnits},
    {TextNode::FontSizeParameter, rows::key("krel.plugin.node.text.font_size"), TextLengthUnits},
    {TextNode::LeadingParameter, rows::key("krel.plugin.node.text.leading")},
    {TextNode::SpacingParameter, rows::plain("Spacing")},
    {TextNode::HorizontalAlignmentParameter, rows::plain("Horizontal Alignment")},
    {TextNode::VerticalAlignmentParameter, rows::plain("Vertical Alignment")},
    {TextNode::SeparateCharactersParameter, rows::plain("Seperate Characters")},
};

} // namespace

TextNode::TextNode() : WithParameterRows(TextNodeRows, IdType, 0) {}

NodeInformation TextNode::info()
{
    using C = NodeInformation::NodeCategoryIds;
    return kindInformation<TextNode>({C::Virudi, C::Generator}, 0, 2);
}

bool TextNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    if (id == TextParameter) {
        if (Layer* owner = layer()) {
            // A layer keeps following its text only while the user has not
            // named it otherwise.
            if (owner->name() == parameterValue(TextParameter).toString()) {
                QString name = value.toString().left(TextLayerNameLength);
                name.replace(QLatin1Char('\n'), QLatin1Char(' '));
                owner->setName(name);
            }
        }
    }
    return Node::setParameterValue(id, value);
}

void TextNode::init()
{
    GraphicGeneratorNode::init();
    addParameter(new StringParameter(FontParameter, QString(), TextDirtyFlags));
    addParameter(new StringParameter(TextParameter, QStringLiteral("Text"), TextDirtyFlags));
    addParameter(new PointDParameter(PositionParameter, point_d(100.0, 100.0), TextDirtyFlags));
    addParameter(new DoubleParameter(FontSizeParameter, 72.0, TextDirtyFlags));
    addParameter(new DoubleParameter(LeadingParameter, 10.0, TextDirtyFlags));
    addParameter(new DoubleParameter(SpacingParameter, 0.0, TextDirtyFlags));
    addParameter(new OptionParameter(HorizontalAlignmentParameter,
                                     translateStringList("krel.plugin.tool.text.h-alignment"), 0, TextDirtyFlags));
    addParameter(new OptionParameter(VerticalAlignmentParameter,
                                     translateStringList("krel.plugin.tool.text.v-alignment"), 0, TextDirtyFlags));
    addParameter(new BoolParameter(SeparateCharactersParameter, false, TextDirtyFlags));
}

void TextNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    GraphicGeneratorNode::layoutParameters(cache, layout);
    if (cache)
        addIdsGroup(cache, layout, IdType,
                    {PositionParameter, FontParameter, TextParameter, FontSizeParameter, SpacingParameter,
                     LeadingParameter, HorizontalAlignmentParameter, VerticalAlignmentParameter,
                     SeparateCharactersParameter});
}

NodeCache* TextNode::createCache(NodeCache* parent)
{
    return new TextNodeCache(this, parent);
}

NodeGizmoLayer* TextNode::createGizmoLayer(SceneNodeCache* cache)
{
    Q_UNUSED(cache)
    return nullptr;
}

void TextNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext&) const
{
    if (!graphic || !cache)
        return;
    const double size = cache->doubleValue(FontSizeParameter);
    const double leading = cache->doubleValue(LeadingParameter);
    const double spacing = cache->doubleValue(SpacingParameter);
    const point_d anchor = cache->pointValue(PositionParameter);
    const QString description = cache->stringValue(FontParameter);
    // Made only for a line laid out anew: the kept facts and lines need
    // only the key.
    const glyph_outlines::FontSource font([&] { return textNodeFont(description, size, spacing); });
    const FontFacts facts = fontFacts(description, size, spacing, font);
    const QStringList lines = cache->value(TextParameter).toString().split(QLatin1Char('\n'));
    const int lineCount = lines.size();
    const double gap = leading + facts.leading;
    const int horizontal = cache->integerValue(HorizontalAlignmentParameter);
    const int vertical = cache->integerValue(VerticalAlignmentParameter);
    double height = 0.0;
    double top = std::numeric_limits<double>::max();

    if (!cache->boolValue(SeparateCharactersParameter)) {
        const QString& key = facts.key;
        std::vector<std::shared_ptr<const glyph_outlines::LinePieces>> pieces;
        std::vector<QRectF> boxes;
        pieces.reserve(std::size_t(lineCount));
        boxes.reserve(std::size_t(lineCount));
        for (const QString& line : lines) {
            pieces.push_back(glyph_outlines::linePieces(font, key, line));
            boxes.push_back(pieces.back()->bounds);
            top = std::min(top, boxes.back().top());
            height += size;
        }
        if (lineCount <= 0)
            return;
        height += (lineCount - 1) * gap;
        const double half = height * 0.5;
        double y = -top;
        std::vector<point_d> shifts;
        shifts.reserve(pieces.size());
        for (const QRectF& box : boxes) {
            double dx = -box.left();
            if (horizontal == 1)
                dx -= box.width() * 0.5;
            else if (horizontal == 2)
                dx -= box.width();
            const double dy = textVerticalOffset(vertical, y, half, height);
            shifts.emplace_back(dx + anchor.x, dy + anchor.y);
            y += size + gap;
        }
        if (blockFromGlyphs(pieces, shifts, *graphic))
            return;
        QPainterPath combined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            QPainterPath path = lineFromPieces(*pieces[i]);
            path.translate(shifts[i].x, shifts[i].y);
            combined.addPath(path);
        }
        PathConverter::painterPathIntoGraphic(combined, *graphic, trans_affine(), BlockTolerance);
        return;
    }

    const QString& key = facts.key;
    std::vector<std::shared_ptr<const TextGlyphLine>> records;
    records.reserve(std::size_t(lineCount));
    for (const QString& line : lines) {
        const std::shared_ptr<const glyph_outlines::SeparateLine> laid
            = glyph_outlines::separateGlyphs(font, key, line);
        records.push_back(separateLines().value(laid, point_d(0.0, 0.0), [&](TextGlyphLine& record) {
            record.glyphs.reserve(laid->glyphs.size());
            for (const glyph_outlines::SeparateGlyph& placed : laid->glyphs) {
                TextGlyph glyph;
                glyph.name = placed.name;
                glyph.origin = placed.origin;
                glyph.dx = placed.x - 100.0;
                glyph.moved
                    = glyph_graphics::find(glyph.name, glyph.origin, glyph.dx, 0.0, 0.0, 0.0, GlyphTolerance);
                if (glyph.moved)
                    glyph.bounds = glyph_graphics::nearBounds(glyph.moved);
                else
                    glyph.placeOutline();
                record.glyphs.push_back(std::move(glyph));
            }
            record.settleBounds();
            if (record.glyphs.size() <= TextGlyphLine::MaxKeptGraphics)
                for (TextGlyph& glyph : record.glyphs)
                    glyph.graphic = std::make_shared<const Graphic>(glyph.convert());
        }));
        const TextGlyphLine& record = *records.back();
        for (int run = 0; run < laid->runs; ++run)
            height += size;
        if (laid->runs > 0 && record.valid())
            top = std::min(top, record.minY);
    }
    if (records.empty())
        return;
    height += (lineCount - 1) * gap;
    const double half = height * 0.5;
    double y = -top;
    for (const std::shared_ptr<const TextGlyphLine>& kept : records) {
        const TextGlyphLine& record = *kept;
        double tx = anchor.x - record.minX;
        if (horizontal == 1)
            tx -= (record.maxX - record.minX) * 0.5;
        else if (horizontal == 2)
            tx -= record.maxX - record.minX;
        const double ty = anchor.y + textVerticalOffset(vertical, y, half, height);
        const trans_affine move = trans_affine::translation(tx, ty);
        for (const TextGlyph& glyph : record.glyphs) {
            const GraphicId id(uniqueId());
            if (glyph.graphic) {
                graphic->addChild(*glyph.graphic, move).id = id;
                continue;
            }
            if (glyph.moved) {
                glyph_graphics::addChildAt(*graphic, glyph.moved, id, move);
                continue;
            }
            Graphic child{id};
            PathConverter::painterPathIntoGraphic(glyph.outline, child, trans_affine(), GlyphTolerance);
            graphic->addChild(std::move(child), move);
        }
        y += size + gap;
    }
    graphic->rebuildBounds(true);
}

} // namespace lettering
} // namespace krel
