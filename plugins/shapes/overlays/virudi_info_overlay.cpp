/*
 * Turns components of the selected nodes' graphics into positioned text labels and paints them in
 * the viewport. Changes to the selection, the nodes, the mode or the variable name lead to a walk
 * that refills m_labels and m_labelBounds, and painting only reads that list. While linked, the
 * selection manager's mode is pushed into the mode parameter, whose update handler sets m_mode, so
 * a change from either side takes one path. Rebuilding is skipped while the overlay is disabled
 * and made up for when it becomes enabled. Painting keeps laid-out text in m_shaped from one paint
 * to the next, with several of its lists running parallel to the labels by index.
 */
#include "plugins/shapes/overlays/virudi_info_overlay.h"

#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/string_parameter.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace krel::shapes {

// Doubles as the translation key for the parameter group's title.
const QByteArray VirudiInfoOverlay::TypeName = QByteArrayLiteral("krel.layer.virudi_info");

namespace {

const unsigned int kInfoOverlayDirty = 0x82;
// In scene units: it is added before the bounds are mapped to the viewport, so on screen it grows
// and shrinks with the zoom, as the text does.
const int kInfoLabelMargin = 70;
// Label positions are stored as ints and later grown by the margin and
// mapped to the viewport: keeping them well inside the int range means a
// far-off or unmeasured component (empty bounds, NaN) cannot overflow.
const double kInfoCoordinateLimit = 1.0e9;

// Gives nullptr for an id without a key here, the variable name among them; parameterData handles
// those itself.
const char* infoNameKey(unsigned int id)
{
    switch (id) {
    case VirudiInfoOverlay::TextColorParameter:
        return "krel.layer.virudi_info.text_color";
    case VirudiInfoOverlay::TextSizeParameter:
        return "krel.layer.virudi_info.text_size";
    case VirudiInfoOverlay::LinkParameter:
        return "krel.layer.virudi_info.link";
    case VirudiInfoOverlay::ModeParameter:
        return "krel.layer.virudi_info.mode";
    default:
        return nullptr;
    }
}

// Option index of a component kind, -1 for kinds the overlay does not show.
int infoIndexOfComponent(Component c)
{
    // These numbers must keep the order of the kinds table in parameterUpdated, which turns an
    // option index back into a component.
    switch (c) {
    case PointComponent:
        return 0;
    case SpanComponent:
        return 1;
    case SegmentComponent:
        return 2;
    case PathComponent:
        return 3;
    case GraphicComponent:
        return 4;
    default:
        return -1;
    }
}

// Clamps before converting, because casting a double outside the int range is undefined. The
// fraction is dropped towards zero: 3.7 gives 3, -2.7 gives -2, and 5e12 gives 1000000000.
int infoTruncated(double v)
{
    // Only NaN differs from itself. It has to be caught before the clamp, where std::min would
    // return the limit for it and put the label at 1e9.
    if (!(v == v))
        return 0;
    return int(std::max(-kInfoCoordinateLimit, std::min(kInfoCoordinateLimit, v)));
}

// Maps in doubles and truncates only the result, so a scaling transform does not magnify the
// rounding.
point_i infoPlaced(const trans_affine& m, const point_d& p)
{
    const point_d q = m.map(p);
    return point_i(infoTruncated(q.x), infoTruncated(q.y));
}

point_d infoCentre(const bounds_d& b) { return point_d(b.x1 + (b.x2 - b.x1) * 0.5, b.y1 + (b.y2 - b.y1) * 0.5); }

} // namespace

VirudiInfoOverlay::VirudiInfoOverlay(QObject* parent) : SelectedNodesLayer(TypeName, parent) {}

VirudiInfoOverlay::~VirudiInfoOverlay() = default;

ViewportLayer* VirudiInfoOverlay::createLayer() { return new VirudiInfoOverlay(); }

void VirudiInfoOverlay::init()
{
    SelectedNodesLayer::init();
    Color black;
    black.fromQColor(QColor(Qt::black));
    addParameter(new ColorParameter(TextColorParameter, black, kInfoOverlayDirty));
    addParameter(IntegerParameter::createBoundedMin(TextSizeParameter, 12, 6, kInfoOverlayDirty));
    addParameter(new StringParameter(VariableNameParameter, QString(), kInfoOverlayDirty));
    addParameter(new BoolParameter(LinkParameter, true, kInfoOverlayDirty));
    addParameter(new OptionParameter(ModeParameter, translateStringList("krel.core.components_all"), 0,
                                     kInfoOverlayDirty));
    // Matches option 0, the value the mode parameter has just been created with.
    m_mode = PointComponent;
    SelectionManager* manager = ViewportController::selectionManager();
    if (manager) {
        connect(manager, &SelectionManager::selectionModeChanged, this, &VirudiInfoOverlay::selectionModeChanged);
        // Taken through the mode parameter, so that what the parameter
        // shows and what the labels count always agree.
        const Component current = manager->selectionMode();
        if (current == PointComponent || current == SpanComponent || current == SegmentComponent
            || current == PathComponent)
            setParameterValue(ModeParameter, infoIndexOfComponent(current));
    }
}

int VirudiInfoOverlay::category() const { return 7; }
bool VirudiInfoOverlay::isInteractive() const { return false; }

Color VirudiInfoOverlay::fillColor() const
{
    Color color;
    color.fromQColor(QColor(Qt::transparent));
    return color;
}

// m_labelBounds already includes the margin, so mapping is all that is left to do here.
bounds_i VirudiInfoOverlay::bounds() const { return sceneTransform().mapBounds(m_labelBounds); }

// Draws through the painter alone. m_shaped is handed in so that layouts survive until the next
// paint.
void VirudiInfoOverlay::paint(QPainter* painter, row_accessor<unsigned char>, const trans_affine& transform,
                              const bounds_d& rect)
{
    paintLabels(painter, m_labels, transform, m_textColor, m_textSize, rect, m_shaped);
}

void VirudiInfoOverlay::paintLabels(QPainter* painter, const std::vector<PointInfo>& labels,
                                    const trans_affine& transform, const QColor& color, int textSize,
                                    const bounds_d& rect, ShapedLabels& shaped)
{
    if (!painter)
        return;
    const QFont font(QStringLiteral("Courier New"), textSize);
    // Kept static texts were prepared for the old font. The glyph painter's indices in lastLayout
    // are not reset here: begin with another font changes its generation, which is checked further
    // down.
    if (shaped.font != font) {
        shaped.texts.clear();
        shaped.lastTexts.clear();
        shaped.last.clear();
        shaped.font = font;
    }
    // Texts of labels gone since are dropped now and then, so the store
    // stays near the size of what is shown.
    if (std::size_t(shaped.texts.size()) > 2 * labels.size() + 1024)
        shaped.texts.clear();
    // With 100 labels the layouts are dropped once there are more than 1224. This must come before
    // the generation check below, which then discards the indices that clearing made invalid.
    if (shaped.glyphs.layoutCount() > 2 * labels.size() + 1024)
        shaped.glyphs.clear();
    // Entry i of these lists belongs to label i. Entries added by growth start out empty, or at
    // -1, and are filled when their label is drawn; existing ones are checked against the label's
    // text first.
    shaped.lastTexts.resize(labels.size());
    shaped.last.resize(labels.size());
    shaped.lastLayout.resize(labels.size(), -1);
    // Layers painted after this one share the painter; they must find its
    // transform, pen and font as they were.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(color));
    painter->setFont(font);
    // QTransform takes the vertical shear before the horizontal one, hence shy ahead of shx.
    const QTransform view(transform.sx, transform.shy, transform.shx, transform.sy, transform.tx, transform.ty);
    painter->setTransform(view);
    // Measured for the painter's device, so that the ascent fits the resolution the text is drawn
    // at.
    const QFontMetricsF metrics(font, painter->device());
    const qreal ascent = metrics.ascent();
    // What of the scene can show in `rect`: a label whose text box, grown
    // by a line height on each side for overhanging glyphs, misses it draws
    // nothing there.
    bool cull = view.isInvertible() && rect.x2 > rect.x1 && rect.y2 > rect.y1;
    QRectF reach;
    // Without an invertible view and a non-empty rect there is nothing to test against, and every
    // label is drawn.
    if (cull) {
        // Labels are tested in scene units, so the rect is brought back to them: at scale 2 with
        // no offset, view pixels 0 to 800 become 0 to 400, then grow by the pad.
        reach = view.inverted().mapRect(QRectF(rect.x1, rect.y1, rect.x2 - rect.x1, rect.y2 - rect.y1));
        const qreal pad = 2.0 * metrics.height();
        reach.adjust(-pad, -pad, pad, pad);
        // Inverting a nearly flat view can overflow to infinity or NaN, which would make the
        // comparisons below meaningless, so culling is given up.
        cull = std::isfinite(reach.left()) && std::isfinite(reach.right()) && std::isfinite(reach.top())
            && std::isfinite(reach.bottom());
    }
    // A turned or sheared view writes each label as it goes: kept layouts
    // would place its glyphs differently there.
    const bool keep = view.type() <= QTransform::TxScale;
    // Where the painter allows it, labels are laid glyph by glyph; the rest
    // (and any label that cannot be) are drawn by Qt from kept layouts.
    const bool quick = keep && shaped.glyphs.begin(painter, view, font, color);
    // Layout indices hold for one generation only. Both clear and begin can change it, so the
    // check stands after them and before the first use of an index.
    if (shaped.glyphGeneration != shaped.glyphs.generation()) {
        std::fill(shaped.lastLayout.begin(), shaped.lastLayout.end(), -1);
        shaped.glyphGeneration = shaped.glyphs.generation();
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const PointInfo& label = labels[i];
        const qreal x = label.position.x;
        const qreal y = label.position.y;
        // The left edge is not tested yet, because that needs the width of the text, known only
        // once it is laid out.
        if (cull && (y < reach.top() || y > reach.bottom() || x > reach.right()))
            continue;
        if (!keep) {
            // drawText takes the baseline itself, so the ascent is not subtracted on this path.
            painter->drawText(QPoint(label.position.x, label.position.y), QString::fromLatin1(label.text));
            continue;
        }
        // A label kept from the last paint still shares its text's bytes.
        const QByteArray& last = shaped.lastTexts[i];
        // Equal addresses and sizes settle it without comparing characters. The list's own
        // reference keeps the old bytes alive, so their address cannot have been reused for
        // another text. Labels rebuilt with equal text fail this test and are caught by the
        // content comparison below.
        const bool same = last.constData() == label.text.constData() && last.size() == label.text.size();
        if (!same && last != label.text) {
            shaped.lastTexts[i] = label.text;
            shaped.last[i] = QStaticText();
            shaped.lastLayout[i] = -1;
        }
        // The text's box starts an ascent above the baseline.
        const QPointF topLeft(x, y - ascent);
        if (quick) {
            // A reference, so that an index looked up now is stored for the next paint.
            int& layout = shaped.lastLayout[i];
            if (layout < 0)
                layout = shaped.glyphs.layoutFor(label.text);
            if (cull && x + shaped.glyphs.width(layout) < reach.left())
                continue;
            // False means nothing was drawn, and the label goes on to the static text below.
            if (shaped.glyphs.draw(layout, topLeft))
                continue;
        }
        QStaticText& text = shaped.last[i];
        // An empty static text marks one not fetched yet. A label that is itself empty is left
        // out, or it would be looked up on every paint.
        if (text.text().isEmpty() && !label.text.isEmpty()) {
            auto it = shaped.texts.find(label.text);
            if (it == shaped.texts.end()) {
                QStaticText made(QString::fromLatin1(label.text));
                // Keeps Qt from testing the text for rich text markup.
                made.setTextFormat(Qt::PlainText);
                made.prepare(view, font);
                it = shaped.texts.insert(label.text, made);
            }
            text = *it;
        }
        // The left-edge test for this path, now that the static text knows its width.
        if (cull && x + text.size().width() < reach.left())
            continue;
        painter->drawStaticText(topLeft, text);
    }
    painter->restore();
}

QVariant VirudiInfoOverlay::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        if (id == VariableNameParameter)
            return QStringLiteral("Variable Name");
        if (const char* key = infoNameKey(id))
            return translateString(QByteArray(key));
    }
    if (role == Parameter::ViewFlagsRole && id == ModeParameter)
        return 4;
    return SelectedNodesLayer::parameterData(id, role);
}

void VirudiInfoOverlay::layoutParameters(AbstractParameterModel* model, ParameterLayout* layout)
{
    if (!layout)
        return;
    auto* group = new ParameterViewGroup(model, translateString(TypeName));
    // The order shown to the user, which differs from the order of the ids.
    for (unsigned int id : {ModeParameter, LinkParameter, TextColorParameter, TextSizeParameter,
                            VariableNameParameter})
        group->addParameter(id);
    layout->addGroup(group);
}

// Colour and size are only stored, since paint passes them on each time; the mode and the variable
// name also change the labels and rebuild them. The redraw at the end serves every id.
void VirudiInfoOverlay::parameterUpdated(unsigned int id, const QVariant& value)
{
    switch (id) {
    case TextColorParameter:
        m_textColor = QColor(value.value<Color>());
        break;
    case TextSizeParameter:
        m_textSize = value.toInt();
        break;
    case LinkParameter:
        m_link = value.toBool();
        // Linking again catches up with the manager's present mode at once. m_link has to be set
        // first, because selectionModeChanged returns early while unlinked.
        if (m_link) {
            if (SelectionManager* manager = ViewportController::selectionManager())
                selectionModeChanged(manager->selectionMode());
        }
        break;
    case ModeParameter: {
        static const Component kinds[] = {PointComponent, SpanComponent, SegmentComponent, PathComponent,
                                          GraphicComponent};
        const int index = value.toInt();
        // An index outside the table leaves the previous kind in force; index 2, for example,
        // selects SegmentComponent.
        if (index >= 0 && index < 5)
            m_mode = kinds[index];
        if (isEnabled())
            rebuildLabels();
        break;
    }
    case VariableNameParameter:
        m_variableName = value.toString().toStdString();
        if (isEnabled()) {
            rebuildLabels();
            requestRedraw(bounds());
        }
        break;
    default:
        break;
    }
    requestRedraw(bounds());
}

// Goes through the parameter rather than setting m_mode, so the shown option stays in step. A kind
// without an option leaves the mode as it was.
void VirudiInfoOverlay::selectionModeChanged(Component mode)
{
    if (!m_link)
        return;
    const int index = infoIndexOfComponent(mode);
    if (index >= 0)
        setParameterValue(ModeParameter, index);
}

// The common answer to a change in the nodes or the selection. A disabled overlay does no work
// here, as becameEnabled comes through the same method later.
void VirudiInfoOverlay::refreshIfEnabled()
{
    if (!isEnabled())
        return;
    rebuildLabels();
    requestRedraw(bounds());
}

void VirudiInfoOverlay::reloadData() { refreshIfEnabled(); }

void VirudiInfoOverlay::becameEnabled()
{
    SelectedNodesLayer::becameEnabled();
    refreshIfEnabled();
}

void VirudiInfoOverlay::nodesModified() { refreshIfEnabled(); }
void VirudiInfoOverlay::selectionDidChange() { refreshIfEnabled(); }

void VirudiInfoOverlay::rebuildLabels()
{
    if (m_variableName.empty())
        rebuild();
    else
        rebuildVariable();
}

void VirudiInfoOverlay::rebuild() { walk(std::string()); }
void VirudiInfoOverlay::rebuildVariable() { walk(m_variableName); }

// Starts from nothing each time, so labels of nodes no longer selected disappear. An empty name
// asks for indices.
void VirudiInfoOverlay::walk(const std::string& variableName)
{
    m_labels.clear();
    m_labelBounds = bounds_i();
    for (SceneNodeCache* cache : nodes()) {
        // The type test must come before the cast below, which relies on the output being a
        // Graphic.
        if (!cache || cache->defaultOutputDataType(0) != DataGraphic)
            continue;
        // A node that has not been evaluated yet has no graphic to label.
        if (auto* root = static_cast<Graphic*>(cache->defaultOutputData(0)))
            collectLabels(root, cache->globalTransform(), m_mode, variableName, m_labels, m_labelBounds);
    }
    // Grown once, after all nodes have been added. Without labels the bounds stay empty instead of
    // becoming a margin-sized box.
    if (!m_labels.empty())
        m_labelBounds = m_labelBounds.expanded(kInfoLabelMargin);
}

void VirudiInfoOverlay::collectLabels(Graphic* root, const trans_affine& nodeTransform, Component mode,
                                      const std::string& variableName, std::vector<PointInfo>& labels,
                                      bounds_i& bounds)
{
    if (!root)
        return;
    for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(root)) {
        const Graphic& g = *entry.graphic;
        const trans_affine m = entry.transform * nodeTransform;
        const Variable<double>* variable = nullptr;
        if (!variableName.empty()) {
            // A graphic that lacks the variable for this kind of component gets no labels at all,
            // rather than falling back to indices.
            variable = g.variableIfExists<double>(variableName, mode);
            if (!variable)
                continue;
        }
        // Makes one label from a component's index and its place in the graphic's own coordinates.
        // Six significant digits keep values short: 0.123456789 becomes 0.123457 and 1234567
        // becomes 1.23457e+06. The bounds take in only the position, not the extent of the text,
        // which is what the margin added later allows for.
        auto add = [&](std::uint32_t index, const point_d& at) {
            const QByteArray text = variable ? QByteArray::number(variable->value(index), 'g', 6)
                                             : QByteArray::number(index);
            const point_i position = infoPlaced(m, at);
            labels.push_back(PointInfo {text, position});
            bounds.include(position.x, position.y);
        };
        switch (mode) {
        case PointComponent:
            // Counting restarts at 0 for each graphic in the hierarchy, so the same number can
            // appear more than once under one node. Spans, segments and paths count the same way.
            for (std::size_t i = 0; i < g.points.size(); ++i)
                add(std::uint32_t(i), g.points[i]);
            break;
        case SpanComponent: {
            // Held in a local, so the loop's limit and its elements come from a single call.
            const std::vector<Span> spans = g.spans();
            for (std::size_t i = 0; i < spans.size(); ++i)
                add(std::uint32_t(i), infoCentre(spans[i].bounds));
            break;
        }
        case SegmentComponent:
            for (std::size_t i = 0; i < g.segments.size(); ++i)
                add(std::uint32_t(i), infoCentre(g.segments[i].bounds));
            break;
        case PathComponent:
            for (std::size_t i = 0; i < g.paths.size(); ++i)
                add(std::uint32_t(i), infoCentre(g.paths[i].bounds));
            break;
        case GraphicComponent:
            // A graphic is labelled with its childIndex, not a running count; one whose index is
            // NoIndex gets no label.
            if (g.childIndex != NoIndex)
                add(g.childIndex, infoCentre(g.bounds));
            break;
        default:
            break;
        }
    }
}

} // namespace krel::shapes
