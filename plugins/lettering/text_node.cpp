#include "plugins/lettering/text_node.h"

#include "plugins/lettering/glyph_outlines.h"
#include "plugins/lettering/text_node_cache.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/string_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/render/path_converter.h"

#include <QFont>
#include <QGlyphRun>
#include <QFontMetrics>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <limits>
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

// A font description that QFont cannot read leaves the default font.
QFont textNodeFont(const QString& description, double size, double spacing)
{
    QFont font;
    if (!description.isEmpty()) {
        QFont read;
        if (read.fromString(description))
            font = read;
    }
    // A size that is not positive would make Qt warn and keep its own.
    if (size > 0.0)
        font.setPointSizeF(size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

struct TextGlyphLine
{
    std::vector<QPainterPath> outlines;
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
};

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

TextNode::TextNode() : GraphicGeneratorNode(IdType, 0) {}

NodeInformation TextNode::info()
{
    NodeInformation info([] { return new TextNode(); });
    info.id = IdType;
    info.inputType = 0;
    info.outputType = 2;
    info.categories = {NodeInformation::NodeCategoryIds::Virudi, NodeInformation::NodeCategoryIds::Generator};
    info.attributes = NodeInformation::CreateNodeMenus;
    return info;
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

QVariant TextNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    using namespace krel::rows;
    static const ParameterRow rows[] = {
        {FontParameter, key("krel.plugin.node.text.font")},
        {TextParameter, key("krel.plugin.node.text.text")},
        {PositionParameter, common(TextCommonPosition), TextLengthUnits},
        {FontSizeParameter, key("krel.plugin.node.text.font_size"), TextLengthUnits},
        {LeadingParameter, key("krel.plugin.node.text.leading")},
        {SpacingParameter, plain("Spacing")},
        {HorizontalAlignmentParameter, plain("Horizontal Alignment")},
        {VerticalAlignmentParameter, plain("Vertical Alignment")},
        {SeparateCharactersParameter, plain("Seperate Characters")},
    };
    const QVariant answer = rowData(rows, id, role);
    return answer.isValid() ? answer : GraphicGeneratorNode::parameterData(id, role);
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
    if (!cache || !layout)
        return;
    auto* group = new ParameterViewGroup(cache, translateString(IdType));
    for (unsigned int id : {PositionParameter, FontParameter, TextParameter, FontSizeParameter, SpacingParameter,
                            LeadingParameter, HorizontalAlignmentParameter, VerticalAlignmentParameter,
                            SeparateCharactersParameter})
        group->addParameter(id);
    layout->addWidget(group);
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
    const QFont font = textNodeFont(cache->stringValue(FontParameter), size, spacing);
    const QStringList lines = cache->value(TextParameter).toString().split(QLatin1Char('\n'));
    const int lineCount = lines.size();
    const double gap = leading + QFontMetrics(font).leading();
    const int horizontal = cache->integerValue(HorizontalAlignmentParameter);
    const int vertical = cache->integerValue(VerticalAlignmentParameter);
    double height = 0.0;
    double top = std::numeric_limits<double>::max();

    if (!cache->boolValue(SeparateCharactersParameter)) {
        std::vector<QPainterPath> paths;
        paths.reserve(std::size_t(lineCount));
        for (const QString& line : lines) {
            QPainterPath path = glyph_outlines::lineOutline(font, line);
            top = std::min(top, path.boundingRect().top());
            paths.push_back(path);
            height += size;
        }
        if (lineCount <= 0)
            return;
        height += (lineCount - 1) * gap;
        const double half = height * 0.5;
        double y = -top;
        QPainterPath combined;
        for (QPainterPath& path : paths) {
            const QRectF box = path.boundingRect();
            double dx = -box.left();
            if (horizontal == 1)
                dx -= box.width() * 0.5;
            else if (horizontal == 2)
                dx -= box.width();
            const double dy = textVerticalOffset(vertical, y, half, height);
            path.translate(dx + anchor.x, dy + anchor.y);
            combined.addPath(path);
            y += size + gap;
        }
        PathConverter::painterPathIntoGraphic(combined, *graphic, trans_affine(), 0.01);
        return;
    }

    const QString key = glyph_outlines::fontKey(font);
    std::vector<TextGlyphLine> records;
    records.reserve(std::size_t(lineCount));
    for (const QString& line : lines) {
        TextGlyphLine record;
        QTextLayout layout(line, font);
        layout.beginLayout();
        for (QTextLine layoutLine = layout.createLine(); layoutLine.isValid(); layoutLine = layout.createLine()) {
            layoutLine.setLineWidth(1024);
            layoutLine.setPosition(QPointF(0.0, 0.0));
        }
        layout.endLayout();
        // Glyphs pair with characters one to one; a ligature leaves
        // characters over, extra glyphs find none, and a character outside
        // the basic plane keeps both its halves.
        int next = 0;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine layoutLine = layout.lineAt(i);
            for (const QGlyphRun& run : layoutLine.glyphRuns()) {
                for (const QPointF& p : run.positions()) {
                    if (next >= line.size())
                        break;
                    int length = 1;
                    if (line.at(next).isHighSurrogate() && next + 1 < line.size()
                        && line.at(next + 1).isLowSurrogate())
                        length = 2;
                    const QPainterPath outline = glyph_outlines::placed(
                        glyph_outlines::textOutline(font, key, line.mid(next, length)), p.x() - 100.0, 0.0);
                    next += length;
                    record.widen(outline.boundingRect());
                    record.outlines.push_back(outline);
                }
                if (record.valid())
                    top = std::min(top, record.minY);
                height += size;
            }
        }
        records.push_back(std::move(record));
    }
    if (records.empty())
        return;
    height += (lineCount - 1) * gap;
    const double half = height * 0.5;
    double y = -top;
    for (const TextGlyphLine& record : records) {
        double tx = anchor.x - record.minX;
        if (horizontal == 1)
            tx -= (record.maxX - record.minX) * 0.5;
        else if (horizontal == 2)
            tx -= record.maxX - record.minX;
        const double ty = anchor.y + textVerticalOffset(vertical, y, half, height);
        const trans_affine move = trans_affine::translation(tx, ty);
        for (const QPainterPath& outline : record.outlines) {
            Graphic child{GraphicId(uniqueId())};
            PathConverter::painterPathIntoGraphic(outline, child, trans_affine(), 0.5);
            graphic->addChild(std::move(child), move);
        }
        y += size + gap;
    }
    graphic->rebuildBounds(true);
}

} // namespace lettering
} // namespace krel
