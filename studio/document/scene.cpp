/*
 * Holds the state a scene adds to a graph: size and alignment, channels, guides, margins, the
 * pixel selection and the ordered tree of layers. Layer changes run through addChildRelationship
 * and removeChildRelationship, which keep either a parent's child list or the scene's root list in
 * step and send an event before and after. The root list defers its renumbering to a shared
 * ListNumbering, so it must be reached through Impl's helpers. Reading and copying let Graph bring
 * in the nodes first and then look the root layers up by id.
 */
#include "studio/document/scene.h"

#include "studio/core/core.h"
#include "studio/core/logging.h"
#include "studio/document/viewport_guide.h"
#include "studio/graph/bolt.h"
#include "studio/graph/layer.h"
#include "studio/graph/list_numbering.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"

#include "kernel/geometry/stream_utils.h"
#include "kernel/raster/raster.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace krel {

const QByteArray Scene::TypeName = QByteArrayLiteral("krel.scene");

namespace {

// The kind of the node that takes over the scene's output; the node kind
// itself lives with the built-in nodes above this floor.
const QByteArray GraphOutputsKind = QByteArrayLiteral("krel.core.node.graph_outputs");
constexpr unsigned int LengthUnits = 255;

// A static inside a function is built on the first call, so the opener exists however early
// installDialogs runs. Until one is installed it is empty, and callers test it before calling.
Scene::DialogOpener& channelEditorOpener()
{
    static Scene::DialogOpener opener;
    return opener;
}

Scene::DialogOpener& resizeDialogOpener()
{
    static Scene::DialogOpener opener;
    return opener;
}

bool isSixteenBit(PixelFormat format)
{
    return format == RGB16 || format == RGBA16 || format == Gray16;
}

// A raster side from a scene length: never negative, never beyond the
// raster limit, 0 for what is not a number.
unsigned int rasterSide(double length)
{
    if (std::isnan(length))
        return 0;
    // Rounding up keeps a partly covered pixel: 10.2 gives 11. A length of -3 fails the test below
    // and gives 0, and infinity ends at the raster limit instead of overflowing the conversion to
    // unsigned.
    const double side = std::ceil(length);
    if (!(side > 0))
        return 0;
    return side >= double(Raster::MaxDimension) ? Raster::MaxDimension : unsigned(side);
}

// Puts one corner at the origin and keeps the rectangle ordered for negative sizes: a width of -20
// and a height of 50 give x from -20 to 0 and y from 0 to 50.
bounds_d boundsOfSize(double w, double h)
{
    return bounds_d(std::min(0.0, w), std::min(0.0, h), std::max(0.0, w), std::max(0.0, h));
}

bounds_i emptyIntBounds()
{
    return bounds_i();
}

// Walks depth first, a layer before its children. The first visit that returns true ends the whole
// walk, and true is passed up through the recursion. `seen` is shared by all levels, which is what
// ends a loop.
bool visitLayersOnce(const QVector<Layer*>& layers, const std::function<bool(Layer*)>& visit,
                     QSet<Layer*>& seen)
{
    for (Layer* layer : layers) {
        // A damaged tree may list a layer twice or hold a loop.
        if (!layer || seen.contains(layer))
            continue;
        seen.insert(layer);
        if (visit(layer))
            return true;
        if (visitLayersOnce(layer->children(), visit, seen))
            return true;
    }
    return false;
}

// The attribute is tested first, so nodes that are not marked as layers cost no dynamic_cast. Null
// gives null, which lets callers pass the result of a failed lookup straight in.
Layer* asLayer(Node* node)
{
    return node && (node->attributes() & Node::LayerAttribute) ? dynamic_cast<Layer*>(node) : nullptr;
}

} // namespace

bool visitLayers(const QVector<Layer*>& layers, const std::function<bool(Layer*)>& visit)
{
    QSet<Layer*> seen;
    return visitLayersOnce(layers, visit, seen);
}

QDataStream& operator<<(QDataStream& stream, const Margin& margin)
{
    // The order and widths here are the record's layout and must match the reader below field by
    // field. The colour format travels as a qint32, so the record does not depend on the size of
    // the enum.
    stream << qint16(1) << margin.name << margin.bounds.x1 << margin.bounds.y1 << margin.bounds.x2
           << margin.bounds.y2;
    for (double c : margin.color.channels)
        stream << c;
    return stream << margin.color.m_alpha << qint32(margin.color.format) << margin.color.inherit << margin.first
                  << margin.second;
}

QDataStream& operator>>(QDataStream& stream, Margin& margin)
{
    qint16 version = 0;
    stream >> version >> margin.name >> margin.bounds.x1 >> margin.bounds.y1 >> margin.bounds.x2
        >> margin.bounds.y2;
    qint32 format = 0;
    for (double& c : margin.color.channels)
        stream >> c;
    stream >> margin.color.m_alpha >> format >> margin.color.inherit >> margin.first >> margin.second;
    margin.color.format = Color::ColorFormat(format);
    return stream;
}

struct Scene::Impl
{
    // The ids as the last read found them. Later tree changes do not update them, and writing
    // takes the ids from rootLayers instead.
    QVector<QUuid> rootLayerIds;
    QVector<Layer*> rootLayers;
    QList<ViewportGuide*> guides;
    // Guides read from a record have no other owner; copies of the scene
    // list the same objects, so they are shared.
    QList<std::shared_ptr<ViewportGuide>> readGuides;
    QList<Margin> margins;
    QList<SceneChannel> channels;
    // Never null: it starts as an empty raster and is only ever replaced by another one, so the
    // methods use it without a test.
    std::unique_ptr<Raster> pixelSelection {new Raster(0, 0, Gray8, Color())};
    bounds_d bounds;
    bounds_i pixelSelectionBounds;
    point_d offset {0, 0};
    SceneAlignment alignment;
    Layer* isolatedLayer = nullptr;
    PixelFormat pixelFormat = RGBA8;
    quint32 colorDepth = 0;
    quint32 defaultChannel = 1;
    Unit unit = Pixel;
    bool hasPixelSelection = false;
    // The numbering the root layers' indices are kept relative to (see
    // Layer::setIndexBase): a layer put in front of the others, or taken
    // from the front, changes its base instead of renumbering every layer,
    // and one put in or taken out elsewhere leaves the layers to renumber
    // noted until an index is read.
    std::shared_ptr<ListNumbering> rootBase = makeNumbering();
    // Whether every root layer's index is its position in the root list
    // (once the stretch the numbering noted is renumbered); only then can
    // the numbering stand in for renumbering. A list that names one layer
    // twice never counts as numbered.
    bool rootsNumbered = true;
    // Once set, this stays set until setRoots builds the list anew, even if the second entry is
    // taken out before then. While it is set, root changes renumber the whole list at once.
    bool rootListedTwice = false;
    // Root layers taken out leave an empty slot at first (their physical
    // places here, in order), closed up all at once at the next change of
    // another kind or once there are MostGaps: grouping a hundred root
    // layers from the front of a long list would otherwise move the whole
    // list's tail once per layer. Positions elsewhere are the list's without
    // the gaps.
    static constexpr int MostGaps = 16;
    QVector<int> gaps;

    // The physical slot of the root layer at `position`.
    int slotOf(int position) const
    {
        // Each gap at or before the slot reached so far pushes it one place on, which works only
        // because gaps is sorted. With gaps at 1 and 2, position 0 stays at slot 0, while position
        // 1 steps to 2 and then to 3.
        int slot = position;
        for (int gap : gaps) {
            if (gap > slot)
                break;
            ++slot;
        }
        return slot;
    }
    int rootCount() const { return rootLayers.size() - gaps.size(); }
    Layer* rootAt(int position) const
    {
        return position >= 0 && position < rootCount() ? rootLayers.at(slotOf(position)) : nullptr;
    }
    // The root list without gaps, for every reader but the removal and the
    // numbering.
    QVector<Layer*>& roots()
    {
        // Null entries exist only where a gap is noted, so removing the nulls and clearing gaps
        // belong together. Afterwards slot and position are the same number, which callers that
        // index rootLayers directly rely on.
        if (!gaps.isEmpty()) {
            rootLayers.erase(std::remove(rootLayers.begin(), rootLayers.end(), nullptr), rootLayers.end());
            gaps.clear();
        }
        return rootLayers;
    }
    // Takes the root layer at `position` out, leaving a gap.
    void takeRoot(int position)
    {
        // Closing the gaps moves slots but not positions, so `position` stays valid across it. The
        // slot has to be worked out afterwards for the same reason.
        if (gaps.size() >= MostGaps)
            roots();
        const int slot = slotOf(position);
        rootLayers[slot] = nullptr;
        // Inserted in sorted place, because slotOf stops at the first gap beyond its slot.
        gaps.insert(std::lower_bound(gaps.begin(), gaps.end(), slot), slot);
    }

    // Layers share ownership of the numbering and may outlive the scene, while the renumber
    // callback holds a pointer to this Impl. It has to be cut before the list goes.
    ~Impl() { dropNumbering(); }

    std::shared_ptr<ListNumbering> makeNumbering()
    {
        auto numbering = std::make_shared<ListNumbering>();
        // Both walk past the gaps: a short stretch renumbered, or a member
        // looked for, closes up no list.
        numbering->setRenumber([this](int from, int to) {
            if (from < 0 || from >= to)
                return;
            // `k` counts positions and `slot` counts places: an empty slot moves only the latter
            // on, so the layers on either side of a gap get consecutive indices.
            int slot = slotOf(from);
            for (int k = from; k < to && slot < rootLayers.size(); ++slot)
                if (Layer* layer = rootLayers.at(slot))
                    layer->setIndex(k++);
        });
        numbering->keepShifts([this](int position, const void* member) {
            return position >= 0 && position < rootCount()
                   && static_cast<const void*>(rootAt(position)) == member;
        });
        return numbering;
    }
    // Renumbers what the numbering noted while every listed layer is alive
    // and cuts it from the list: layers that keep it read their last index.
    void dropNumbering()
    {
        rootBase->settle();
        rootBase->setRenumber(nullptr);
    }

    // Makes the root list the layers given, attached to a new base, and
    // finds out whether they are numbered. The layers listed before may be
    // gone (a graph read deletes its members first, after settling the
    // numbering); any still alive keep the old base, which no longer moves.
    void setRoots(const QVector<Layer*>& layers)
    {
        // The old numbering loses its callback before the list changes. Otherwise a layer that
        // still holds it could set off a renumbering of the new list.
        rootBase->setRenumber(nullptr);
        rootBase = makeNumbering();
        rootLayers = layers;
        gaps.clear();
        rootListedTwice = false;
        rootsNumbered = true;
        for (int k = 0; k < rootLayers.size(); ++k) {
            Layer* layer = rootLayers.at(k);
            // The base was made a few lines up, so a layer that has it already was met earlier in
            // this loop and is listed twice.
            if (layer->hasIndexBase(rootBase.get()))
                rootListedTwice = true;
            layer->setIndexBase(rootBase);
            // Indices are only checked here, not corrected. One layer whose index differs from its
            // position makes the next change renumber the list directly, after which the deferred
            // numbering can be used again.
            rootsNumbered = rootsNumbered && layer->index() == k;
        }
        rootsNumbered = rootsNumbered && !rootListedTwice;
    }
    // The root layers from `from` on take their positions as indices, each
    // having stood `shift` places off; those before keep theirs. With the
    // list numbered but for that, the numbering notes the side to renumber
    // (the shorter one) for when an index is read.
    void renumberRootsFrom(int from, int shift)
    {
        if (rootsNumbered) {
            // The numbering wants the place where the list changed. After an insertion, `from` is
            // the place behind the new layer, hence the step back: inserting at 2 among five
            // layers arrives as (3, 1) and is noted as shift(2, 1, 6). Removing at 2 from six
            // arrives as (2, -1) and is noted as shift(2, -1, 5).
            rootBase->shift(shift > 0 ? from - 1 : from, shift, rootCount());
        } else {
            const QVector<Layer*>& list = roots();
            for (int k = from; k < list.size(); ++k)
                list.at(k)->setIndex(k);
        }
    }
};

void Scene::installDialogs(DialogOpener channelEditor, DialogOpener resizeDialog)
{
    channelEditorOpener() = std::move(channelEditor);
    resizeDialogOpener() = std::move(resizeDialog);
}

Scene::Scene(const QByteArray& type, int attributes) : Graph(type, attributes | SceneAttribute), m_d(new Impl) {}

Scene::~Scene() = default;

// ---- What the scene nodes ask of their graph ----

Scene* Scene::asScene() { return this; }

Layer* Scene::sceneRootLayerAt(int index) const { return rootLayerAtIndex(index); }

unsigned int Scene::sceneDefaultChannel() const { return defaultChannel(); }

// ---- Parameters ----

void Scene::init()
{
    Graph::init();
    // The size parameter starts from the bounds, so they have to be set before init runs, as
    // initGraph does. Bounds that are not valid start it from zero.
    const bounds_d& b = m_d->bounds;
    const point_d size = b.isValid() ? point_d(b.x2 - b.x1, b.y2 - b.y1) : point_d(0, 0);
    auto* sizeParameter = new PointDParameter(SizeParameter, size, 0x10102);
    sizeParameter->setMinimum(1.0);
    addParameter(sizeParameter);
    addParameter(IntegerParameter::createBoundedMin(DpiParameter, 72, 1, 0x82));
    addParameter(new IntegerParameter(FirstFrameParameter, 0, 0x82, 1, DataInteger));
    addParameter(new IntegerParameter(LastFrameParameter, 100, 0x82, 1, DataInteger));
    addParameter(DoubleParameter::createBoundedMin(FrameRateParameter, 24.0, 1.0, 0x82));
    addParameter(new ButtonParameter(ChannelEditorParameter, 0x82));
    addParameter(new ButtonParameter(ResizeParameter, 0x82));
    addParameter(new BoolParameter(TransparentParameter, true, 0x40102, 1, DataBool));
    addParameter(new ColorParameter(BackgroundColorParameter, Color(1, 1, 1, 0, 1.0), 0x102));
    QStringList unitNames;
    const QVector<Unit> units = UnitManager::breakdownUnits(Unit(LengthUnits));
    for (Unit u : units)
        unitNames.append(UnitManager::unitName(u));
    // The option's value is a position in breakdownUnits' list, the same list setParameterValue
    // and readFromStream index into. A unit that is not in it gives -1, which is raised to the
    // first entry.
    addParameter(new OptionParameter(UnitParameter, unitNames, std::max(0, int(units.indexOf(m_d->unit))), 0x82, 1,
                                     DataOption));
    addParameter(new OptionParameter(DefaultKeyTypeParameter,
                                     {QStringLiteral("Curve"), QStringLiteral("Linear"), QStringLiteral("Step")}, 0,
                                     0x82, 1, DataOption));
}

QVariant Scene::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    switch (role) {
    case Parameter::NameRole: {
        // Indexed by the distance from BackgroundColorParameter, so the names must stay in the
        // order of the parameter ids. An id added inside that range needs its name at the same
        // place.
        static const char* const names[] = {"Background",  "Transparent Background", "First Frame",
                                            "Last Frame",  "Frame Rate",             "Channel Editor",
                                            "Resize Scene", "Unit",                  "Default Key Type"};
        if (id == SizeParameter)
            return translateString("krel.scene.size");
        if (id == DpiParameter)
            return translateString("krel.scene.dpi");
        if (id >= BackgroundColorParameter && id <= DefaultKeyTypeParameter)
            return QString::fromLatin1(names[id - BackgroundColorParameter]);
        break;
    }
    case Parameter::UnitMaskRole:
        if (id == SizeParameter)
            return int(LengthUnits);
        break;
    case Parameter::AnimatableRole:
        // The range starts at the first frame, so background colour and transparency are not
        // refused here and get their answer from Graph.
        if (id == SizeParameter || id == DpiParameter || (id >= FirstFrameParameter && id <= DefaultKeyTypeParameter))
            return false;
        break;
    case Parameter::ReadOnlyRole:
        if (id == SizeParameter || id == DpiParameter)
            return true;
        break;
    case Parameter::ResolutionRole: return dpi();
    default: break;
    }
    return Graph::parameterData(id, role);
}

bool Scene::setParameterValue(const unsigned int& id, const QVariant& value)
{
    if (id == SizeParameter) {
        // A size that is not finite would make a rectangle nothing can draw.
        const point_d size = value.value<point_d>();
        if (!value.canConvert<point_d>() || !std::isfinite(size.x) || !std::isfinite(size.y))
            return false;
    }
    if (id == LastFrameParameter) {
        // The range runs forwards: a last frame before the first is held at
        // the first, as the ruler, the dope sheet and playback read it.
        bool ok = false;
        // The comparison uses the rounded number. With the first frame at 10, a request for 9.6
        // rounds to 10 and passes through, while 9.4 rounds to 9 and is replaced by 10. A value
        // that is no number goes to Graph unchanged.
        const double asked = value.toDouble(&ok);
        if (ok && std::round(asked) < double(firstFrame()))
            return Graph::setParameterValue(id, QVariant(firstFrame()));
    }
    // The value is stored first, and the cases below then act on the stored state. They run
    // whether or not the value changed, so setting the same size again still replaces the
    // selection raster and sends both events.
    bool changed = Graph::setParameterValue(id, value);
    switch (id) {
    // In a range of 0 to 100, a first frame of 150 gives 150 to 150. The last frame is set through
    // Graph directly, since the clamping above has nothing left to do.
    case FirstFrameParameter:
        // A first frame moved past the last takes the last along, so that
        // the frame typed is the one kept.
        if (lastFrame() < firstFrame())
            changed = Graph::setParameterValue(LastFrameParameter, QVariant(firstFrame())) || changed;
        break;
    case SizeParameter: {
        // Read back rather than taken from `value`, so that the bounds follow what the parameter
        // kept.
        const point_d size = parameterValue(SizeParameter).value<point_d>();
        m_d->bounds = boundsOfSize(size.x, size.y);
        replacePixelSelection(size.x, size.y);
        const size_d newSize(size.x, size.y);
        dispatchEvent(PixelSelectionChanged, m_d->pixelSelection.get(), nullptr);
        dispatchEvent(SceneResized, const_cast<size_d*>(&newSize), nullptr);
        break;
    }
    // A button has no value of its own to act on: setting it is the press. Without an installed
    // opener nothing opens.
    case ChannelEditorParameter:
        if (channelEditorOpener())
            channelEditorOpener()(this);
        break;
    case ResizeParameter:
        if (resizeDialogOpener())
            resizeDialogOpener()(this);
        break;
    case UnitParameter: {
        const QVector<Unit> units = UnitManager::breakdownUnits(Unit(LengthUnits));
        const int at = parameterValue(UnitParameter).toInt();
        if (at >= 0 && at < units.size())
            m_d->unit = units.at(at);
        break;
    }
    default: break;
    }
    return changed;
}

void Scene::setParameterValues(const QHash<unsigned int, QVariant>& values)
{
    // The first frame before the last, whatever the hash's order: a range
    // given back by undo after it was moved forwards would otherwise hold
    // its last frame at the first frame of the moved range.
    QHash<unsigned int, QVariant> rest = values;
    // Take a range moved from 0-100 to 200-300 and then undone. Setting 100 first would be held at
    // 200, because the first frame is still 200. Setting 0 first lets 100 through. Both ids then
    // leave `rest`, so Graph does not set them again.
    for (unsigned int id : {unsigned(FirstFrameParameter), unsigned(LastFrameParameter)}) {
        const auto it = rest.find(id);
        if (it == rest.end())
            continue;
        setParameterValue(id, it.value());
        rest.erase(it);
    }
    Graph::setParameterValues(rest);
}

int Scene::dpi() const { return parameterValue(DpiParameter).toInt(); }
void Scene::setDpi(int dpi) { setParameterValue(DpiParameter, dpi); }
int Scene::firstFrame() const { return parameterValue(FirstFrameParameter).toInt(); }
void Scene::setFirstFrame(int frame) { setParameterValue(FirstFrameParameter, frame); }
int Scene::lastFrame() const { return parameterValue(LastFrameParameter).toInt(); }
void Scene::setLastFrame(int frame) { setParameterValue(LastFrameParameter, frame); }
double Scene::frameRate() const { return parameterValue(FrameRateParameter).toDouble(); }
void Scene::setFrameRate(double rate) { setParameterValue(FrameRateParameter, rate); }

Color Scene::backgroundColor() const
{
    return parameterValue(BackgroundColorParameter).value<Color>();
}

void Scene::setBackgroundColor(const Color& color)
{
    setParameterValue(BackgroundColorParameter, QVariant::fromValue(color));
}

bool Scene::isTransparent() const { return parameterValue(TransparentParameter).toBool(); }
void Scene::setIsTransparent(bool transparent) { setParameterValue(TransparentParameter, transparent); }

// ---- Size, placement, units ----

bounds_d Scene::bounds() const
{
    // The stored bounds start at the origin, and the alignment offset is taken off only here. Code
    // that works with m_d->bounds directly sees the rectangle without its placement.
    const bounds_d& b = m_d->bounds;
    return bounds_d(b.x1 - m_d->offset.x, b.y1 - m_d->offset.y, b.x2 - m_d->offset.x, b.y2 - m_d->offset.y);
}

size_d Scene::size() const
{
    const bounds_d& b = m_d->bounds;
    if (!b.isValid())
        return size_d(0, 0);
    // Fractions are cut off, so a width of 99.9 reads as 99, whereas the selection raster for the
    // same width is rounded up to 100.
    return size_d(std::trunc(b.x2 - b.x1), std::trunc(b.y2 - b.y1));
}

int Scene::width() const { return int(size().width); }
int Scene::height() const { return int(size().height); }
point_d Scene::offset() const { return m_d->offset; }
qint32 Scene::sceneAlignment() const { return m_d->alignment.type; }

void Scene::setSceneAlignment(const SceneAlignment& alignment)
{
    m_d->alignment = alignment;
    applyAlignment();
}

void Scene::applyAlignment()
{
    // Types 0 to 8 number a three by three grid row by row: the remainder gives the column, the
    // whole division the row, and each step is half the size. For 200 by 100, type 4 gives an
    // offset of (100, 50) and bounds from (-100, -50) to (100, 50). Any other type leaves the
    // offset as it is.
    const int type = m_d->alignment.type;
    if (type < 0 || type > 8)
        return;
    const bounds_d& b = m_d->bounds;
    const double w = b.isValid() ? b.x2 - b.x1 : 0;
    const double h = b.isValid() ? b.y2 - b.y1 : 0;
    m_d->offset = point_d(w * (type % 3) / 2.0, h * (type / 3) / 2.0);
}

void Scene::replacePixelSelection(double width, double height)
{
    // The depth counts as it is now. A later change of format does not convert the raster, so
    // setFormatAndDepth has to come before this call for the two to agree.
    const PixelFormat format = m_d->colorDepth == 1 ? Gray16 : Gray8;
    m_d->pixelSelection.reset(new Raster(rasterSide(width), rasterSide(height), format, Color(false)));
}

// Bounds, selection and offset are all in their new state before the first event goes out, so a
// listener that asks the scene sees nothing half changed. The size sent along is a local and is
// valid only during the dispatch.
void Scene::resize(const size_i& size)
{
    m_d->bounds = boundsOfSize(size.width, size.height);
    replacePixelSelection(size.width, size.height);
    m_d->hasPixelSelection = false;
    m_d->pixelSelectionBounds = emptyIntBounds();
    applyAlignment();
    size_i newSize = size;
    dispatchEvent(PixelSelectionChanged, m_d->pixelSelection.get(), nullptr);
    dispatchEvent(SceneResized, &newSize, nullptr);
}

void Scene::resize(const bounds_i& b)
{
    // Two ints can lie further apart than an int can hold, so the difference is taken in 64 bits
    // and its sign can be trusted to show an inverted rectangle. Such a rectangle changes nothing.
    const qint64 w = qint64(b.x2) - b.x1;
    const qint64 h = qint64(b.y2) - b.y1;
    if (w < 0 || h < 0)
        return;
    m_d->bounds = boundsOfSize(double(w), double(h));
    replacePixelSelection(double(w), double(h));
    m_d->hasPixelSelection = false;
    m_d->pixelSelectionBounds = emptyIntBounds();
    applyAlignment();
    // The new bounds start at the origin again, so the root layers move by the rectangle's corner
    // to keep their place in the picture: with x1 at 10, a layer at 30 goes to 20. Layers further
    // down the tree are not touched here.
    for (Layer* layer : qAsConst(m_d->roots())) {
        const point_d p = layer->position();
        layer->setPosition(point_d(p.x - b.x1, p.y - b.y1));
    }
    size_i newSize {int(w), int(h)};
    dispatchEvent(PixelSelectionChanged, m_d->pixelSelection.get(), nullptr);
    dispatchEvent(SceneResized, &newSize, nullptr);
}

void Scene::setFormatAndDepth(PixelFormat format)
{
    m_d->pixelFormat = format;
    // The depth is a flag, 1 for the three 16-bit formats and 0 for the rest, and it is derived
    // from the format so that the two cannot disagree here.
    m_d->colorDepth = isSixteenBit(format) ? 1 : 0;
}

void Scene::initGraph(const size_d& size, PixelFormat format)
{
    // Format, base channel and bounds come before init, which builds the size parameter from the
    // bounds.
    setFormatAndDepth(format);
    addChannel(SceneChannel(QStringLiteral("Base"), format, SceneChannel::BaseChannel));
    m_d->bounds = boundsOfSize(size.width, size.height);
    init();
}

void Scene::initGraph(double width, double height, PixelFormat format)
{
    initGraph(size_d(width, height), format);
}

Unit Scene::unit(Unit kind) const
{
    // The same unit groups as Project::defaultUnit, except that lengths answer with the scene's
    // own unit instead of pixels.
    switch (int(kind)) {
    case 255: return m_d->unit;
    case 768: return Degree;
    case 3072: return Percent;
    default: return NoUnit;
    }
}

void Scene::setUnit(Unit unit)
{
    m_d->unit = unit;
    const int at = UnitManager::breakdownUnits(Unit(LengthUnits)).indexOf(unit);
    if (at >= 0)
        setParameterValue(UnitParameter, at);
    if (auto* size = dynamic_cast<DoubleParameter*>(parameter(SizeParameter)))
        size->setUnit(unit);
}

PixelFormat Scene::pixelFormat(unsigned int channelId) const
{
    // Channel ids are single bits and the list is in bit order: id 4 looks at place 2. Id 1, and
    // any id not listed, looks at place 0. If the list is too short for the place, the scene's own
    // format answers.
    int at = 0;
    switch (channelId) {
    case 2: at = 1; break;
    case 4: at = 2; break;
    case 8: at = 3; break;
    default: break;
    }
    return at < m_d->channels.size() ? m_d->channels.at(at).format() : m_d->pixelFormat;
}

unsigned int Scene::colorDepth() const { return m_d->colorDepth; }

// ---- Channels ----

SceneChannel Scene::addChannel(const SceneChannel& channel)
{
    m_d->channels.append(channel);
    // The pointer sent leads into the list, so a listener must not keep it beyond the event: a
    // later change of the list may move the entry.
    dispatchEvent(ChannelAdded, &m_d->channels.last(), nullptr);
    markModified();
    return m_d->channels.last();
}

void Scene::removeChannel(unsigned int index)
{
    if (index >= unsigned(m_d->channels.size()))
        return;
    // Announced before the removal, while the pointer sent still leads to the channel.
    dispatchEvent(ChannelRemoved, &m_d->channels[int(index)], nullptr);
    markModified();
    m_d->channels.removeAt(int(index));
}

void Scene::replaceChannels(const QList<SceneChannel>& channels)
{
    // Channels both lists have are changed in place, taking over only name and format, so each
    // keeps its id. Going from four to two updates places 0 and 1 and then removes 3 and 2, from
    // the back so that the remaining places stay valid. Going from one to three updates place 0
    // and adds two.
    const int shared = std::min(m_d->channels.size(), channels.size());
    for (int i = 0; i < shared; ++i) {
        SceneChannel& own = m_d->channels[i];
        own.setName(channels.at(i).name());
        own.setFormat(channels.at(i).format());
        dispatchEvent(ChannelReplaced, &own, nullptr);
    }
    for (int i = m_d->channels.size() - 1; i >= channels.size(); --i)
        removeChannel(unsigned(i));
    for (int i = shared; i < channels.size(); ++i)
        addChannel(channels.at(i));
}

const QList<SceneChannel>& Scene::channels() const { return m_d->channels; }

QList<SceneChannel> Scene::channels(unsigned int mask) const
{
    QList<SceneChannel> out;
    for (const SceneChannel& c : qAsConst(m_d->channels))
        if (c.id() & mask)
            out.append(c);
    return out;
}

const SceneChannel* Scene::channel(const unsigned int& id) const
{
    // An unknown id gets the first channel rather than null, so null means only that there are no
    // channels. The pointer leads into the list and lasts until the list changes.
    for (const SceneChannel& c : qAsConst(m_d->channels))
        if (c.id() == id)
            return &c;
    return m_d->channels.isEmpty() ? nullptr : &m_d->channels.first();
}

int Scene::channelCount() const { return m_d->channels.size(); }
void Scene::setDefaultChannel(unsigned int channel) { m_d->defaultChannel = channel; }
unsigned int Scene::defaultChannel() const { return m_d->defaultChannel; }

// ---- Guides and margins ----

void Scene::addGuide(ViewportGuide* guide)
{
    if (!guide || m_d->guides.contains(guide))
        return;
    // The list holds bare pointers and neither adding nor removing changes ownership. A guide
    // added here must outlive its entry, or be handed to keepGuide.
    m_d->guides.append(guide);
    dispatchEvent(GuideAdded, guide, nullptr);
}

void Scene::removeGuide(ViewportGuide* guide)
{
    // A guide that came from a record stays alive in readGuides after this, so the pointer sent
    // with the event is still good.
    if (!m_d->guides.removeOne(guide))
        return;
    dispatchEvent(GuideRemoved, guide, nullptr);
}

void Scene::keepGuide(std::unique_ptr<ViewportGuide> guide)
{
    // This keeps the guide alive but does not list it. Showing it takes addGuide as well.
    if (guide)
        m_d->readGuides.append(std::shared_ptr<ViewportGuide>(std::move(guide)));
}

void Scene::updateGuide(ViewportGuide* guide)
{
    dispatchEvent(GuideUpdated, guide, nullptr);
}

QList<ViewportGuide*> Scene::guides() const { return m_d->guides; }
const QList<Margin>& Scene::margins() const { return m_d->margins; }
void Scene::setMargins(const QList<Margin>& margins) { m_d->margins = margins; }

// ---- Pixel selection ----

Raster* Scene::pixelSelection() const { return m_d->pixelSelection.get(); }

void Scene::setPixelSelection(Raster* raster)
{
    // The scene takes ownership of the raster. Null is turned into an empty raster, which keeps
    // the pointer usable everywhere else.
    m_d->pixelSelection.reset(raster ? raster : new Raster(0, 0, Gray8, Color()));
    updatePixelSelection();
}

namespace {

bounds_i truncatedBounds(const bounds_d& b)
{
    // Written so that NaN fails the test too, because every comparison with it is false.
    // Conversion cuts towards zero: -1.5 becomes -1 and 7.9 becomes 7.
    if (b.x1 <= b.x2 && b.y1 <= b.y2)
        return bounds_i(int(b.x1), int(b.y1), int(b.x2), int(b.y2));
    return bounds_i();
}

} // namespace

void Scene::updatePixelSelection()
{
    Raster* raster = m_d->pixelSelection.get();
    // Trimming comes first, so that the bounds describe the selected pixels and not the raster's
    // full extent. If no area is left, the selection counts as absent. Code that paints into the
    // raster needs this call to bring bounds and flag up to date.
    raster->trimEmpty(0);
    m_d->pixelSelectionBounds = truncatedBounds(raster->bounds());
    const bounds_i& b = m_d->pixelSelectionBounds;
    m_d->hasPixelSelection = b.x2 > b.x1 && b.y2 > b.y1;
    dispatchEvent(PixelSelectionChanged, raster, nullptr);
}

void Scene::translatePixelSelection(const point_d& delta)
{
    if (!m_d->hasPixelSelection)
        return;
    Raster* raster = m_d->pixelSelection.get();
    // Only the raster's position moves, not its pixels, so there is nothing to trim again. The
    // integer bounds are worked out afresh from the exact position, so small fractional moves do
    // not add up to a rounding drift.
    raster->position.x += delta.x;
    raster->position.y += delta.y;
    m_d->pixelSelectionBounds = truncatedBounds(raster->bounds());
    dispatchEvent(PixelSelectionChanged, raster, nullptr);
}

bool Scene::hasPixelSelection() const { return m_d->hasPixelSelection; }
bounds_i Scene::pixelSelectionBounds() const { return m_d->pixelSelectionBounds; }

// ---- Isolation ----

void Scene::isolateLayer(Layer* layer)
{
    // Switching from one layer to another sends the cleared event for the former one and then the
    // isolated event for the new one. Passing null sends only the first.
    if (layer == m_d->isolatedLayer)
        return;
    if (m_d->isolatedLayer)
        dispatchEvent(LayerIsolationCleared, m_d->isolatedLayer, nullptr);
    m_d->isolatedLayer = layer;
    if (layer)
        dispatchEvent(LayerIsolated, layer, nullptr);
    markDirty();
}

void Scene::clearIsolatedLayer()
{
    if (!m_d->isolatedLayer)
        return;
    // The field is emptied before the event, so a listener that asks for the isolated layer
    // already gets null. The former layer travels as the event's argument.
    Layer* former = m_d->isolatedLayer;
    m_d->isolatedLayer = nullptr;
    dispatchEvent(LayerIsolationCleared, former, nullptr);
    markDirty();
}

Layer* Scene::isolatedLayer() const { return m_d->isolatedLayer; }

// ---- Evaluation and node operations ----

void Scene::evaluateBeforeChildren(GraphEvaluationJob* job, NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(job)
    Q_UNUSED(cache)
    Q_UNUSED(context)
}

unsigned int Scene::memoryUsage() const
{
    unsigned int bytes = Graph::memoryUsage() + unsigned(sizeof(Impl));
    for (const SceneChannel& c : qAsConst(m_d->channels))
        bytes += c.memoryUsage();
    for (const ViewportGuide* g : qAsConst(m_d->guides))
        bytes += unsigned(g->memoryUsage());
    bytes += 16 * unsigned(m_d->rootLayerIds.size()) + 8 * unsigned(m_d->rootCount());
    return bytes + m_d->pixelSelection->memoryUsage();
}

void Scene::copyFrom(const Node& other)
{
    // Graph::copyFrom may replace the nodes. Layers that someone still holds need their final
    // index before the list they are numbered by changes.
    m_d->rootBase->settle();
    Graph::copyFrom(other);
    const auto* source = dynamic_cast<const Scene*>(&other);
    if (!source)
        return;
    const Impl& o = *source->m_d;
    m_d->bounds = o.bounds;
    m_d->guides = o.guides;
    m_d->readGuides = o.readGuides;
    m_d->colorDepth = o.colorDepth;
    m_d->pixelFormat = o.pixelFormat;
    m_d->offset = o.offset;
    m_d->alignment = o.alignment;
    m_d->channels = o.channels;
    m_d->defaultChannel = o.defaultChannel;
    // The source's present root layers: the ids it last read are stale once
    // its tree changed, and a copy without roots would show nothing.
    QVector<Layer*> roots;
    // The roots are matched by id, which works only once Graph::copyFrom has filled this graph.
    // Going through the source's roots in order keeps their stacking, and a root without a
    // counterpart here is left out.
    for (const Layer* root : qAsConst(source->m_d->roots())) {
        Layer* mine = asLayer(findNodeByUniqueId(root->uniqueId()));
        if (mine && !roots.contains(mine))
            roots.append(mine);
    }
    m_d->setRoots(roots);
}

bool Scene::recordFacts(RecordFacts& facts) const
{
    Q_UNUSED(facts)
    return false;
}

void Scene::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    Graph::writeToStream(stream, info);
    // Root layers are written as ids only, since the layers themselves are among the nodes Graph
    // wrote. The sequence from here on is the record's layout, and readFromStream has to take it
    // in the same order and with the same widths.
    stream << qint32(m_d->roots().size());
    for (const Layer* root : qAsConst(m_d->roots()))
        stream << root->uniqueId();
    stream << m_d->bounds.x1 << m_d->bounds.y1 << m_d->bounds.x2 << m_d->bounds.y2;
    writeGuideList(stream, m_d->guides);
    stream << qint32(m_d->colorDepth) << qint32(m_d->pixelFormat) << m_d->offset.x << m_d->offset.y
           << qint32(m_d->alignment.type);
    stream << qint32(m_d->channels.size());
    for (const SceneChannel& c : qAsConst(m_d->channels))
        stream << c;
    stream << qint32(m_d->defaultChannel);
    stream << qint32(m_d->margins.size());
    for (const Margin& m : qAsConst(m_d->margins))
        stream << m;
}

void Scene::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    // Layers that outlive the read keep the indices they have now.
    m_d->rootBase->settle();
    Graph::readFromStream(stream, info);
    quint32 count = 0;
    // The count is read unsigned and widened, so a damaged negative one arrives as a huge number
    // instead of slipping through as a small one. If the entries cannot be read whole, the list is
    // left empty rather than half filled.
    stream >> count;
    QVector<QUuid> ids;
    if (!readCountedEntries<QUuid>(stream, std::int64_t(count), ids))
        ids.clear();
    m_d->rootLayerIds = ids;
    stream >> m_d->bounds.x1 >> m_d->bounds.y1 >> m_d->bounds.x2 >> m_d->bounds.y2;

    std::vector<ViewportGuide*> guides;
    const bool wholeGuides = readGuideList(stream, guides);
    // The bare pointers go before their owners, so the list never names a guide that has been
    // freed.
    m_d->guides.clear();
    m_d->readGuides.clear();
    // Guides of a list that broke off have no owner yet and are deleted here. Those of a whole
    // list pass to readGuides in the loop below, which lists them at the same time.
    if (!wholeGuides) {
        qDeleteAll(guides);
        guides.clear();
    }
    for (ViewportGuide* g : guides) {
        m_d->readGuides.append(std::shared_ptr<ViewportGuide>(g));
        m_d->guides.append(g);
    }

    qint32 depth = 0;
    qint32 format = 0;
    qint32 alignment = 0;
    stream >> depth >> format >> m_d->offset.x >> m_d->offset.y >> alignment;
    m_d->alignment.type = alignment;

    count = 0;
    stream >> count;
    QList<SceneChannel> channels;
    if (!readCountedEntries<SceneChannel>(stream, std::int64_t(count), channels))
        channels.clear();
    m_d->channels = channels;
    qint32 defaultChannel = 1;
    stream >> defaultChannel;
    m_d->defaultChannel = quint32(defaultChannel);

    count = 0;
    stream >> count;
    QList<Margin> margins;
    if (!readCountedEntries<Margin>(stream, std::int64_t(count), margins))
        margins.clear();
    m_d->margins = margins;
    m_d->colorDepth = quint32(depth);
    m_d->pixelFormat = PixelFormat(format);

    // The order of the ids becomes the order of the root list. An id repeated in the record counts
    // once, so setRoots gets no duplicates.
    QVector<Layer*> roots;
    for (const QUuid& id : qAsConst(m_d->rootLayerIds)) {
        // An id that names nothing, or no layer, leaves no entry.
        Layer* layer = asLayer(findNodeByUniqueId(id));
        if (layer && !roots.contains(layer))
            roots.append(layer);
    }
    m_d->setRoots(roots);
    // The unit has no field of its own in this record. It follows from the unit parameter, which
    // Graph read above.
    const QVector<Unit> units = UnitManager::breakdownUnits(Unit(LengthUnits));
    const int at = parameterValue(UnitParameter).toInt();
    if (at >= 0 && at < units.size())
        m_d->unit = units.at(at);
}

// ---- The layer tree ----

int Scene::rootLayerCount() const { return m_d->rootCount(); }

Layer* Scene::rootLayerAtIndex(int index) const { return m_d->rootAt(index); }

// Closes the gaps first, so the copy handed out holds no null entries, even though the scene
// itself is const here.
QVector<Layer*> Scene::rootLayers() const { return m_d->roots(); }
QVector<QUuid> Scene::rootLayerIds() const { return m_d->rootLayerIds; }

// Puts a layer under `parent`, or among the root layers when that is null. A negative index means
// the front and one past the end means the end. A layer the parent already has is left alone, and
// so is a root layer given a negative index.
void Scene::addChildRelationship(Layer* parent, Layer* layer, int index)
{
    if (!layer)
        return;
    if (parent) {
        if (parent->children().contains(layer))
            return;
        const int at = index < 0 ? 0 : std::min(index, parent->childCount());
        // The index is set before the event, so a listener can already read where the layer will
        // stand.
        layer->setIndex(at);
        dispatchEvent(ChildRelationshipWillBeAdded, parent, layer);
        parent->addChildLayer(layer, at);
    } else {
        int at = 0;
        // With the gaps closed, a position is also a physical slot, and the direct insert below
        // lands in the right place.
        m_d->roots();
        if (index < 0) {
            if (m_d->rootLayers.contains(layer))
                return;
        } else {
            at = std::min(index, int(m_d->rootLayers.size()));
        }
        // A layer receives the root base when it is listed and gives it up when it leaves, so
        // having it already means this insertion lists it a second time.
        if (layer->hasIndexBase(m_d->rootBase.get())) {
            // From here on every change renumbers at once.
            m_d->rootBase->settle();
            m_d->rootListedTwice = true;
            m_d->rootsNumbered = false;
        }
        layer->setIndexBase(m_d->rootBase);
        layer->setIndex(at);
        dispatchEvent(ChildRelationshipWillBeAdded, nullptr, layer);
        m_d->rootLayers.insert(at, layer);
        m_d->renumberRootsFrom(at + 1, 1);
        // Set once more because the shift may have moved the base the index is relative to. The
        // new layer itself stands at `at` either way.
        layer->setIndex(at);
    }
    dispatchEvent(ChildRelationshipAdded, parent, layer);
    markModified();
}

// The counterpart of addChildRelationship. A layer that is not where the caller says is ignored
// without any event, and the layer itself is not deleted.
void Scene::removeChildRelationship(Layer* parent, Layer* layer)
{
    if (!layer)
        return;
    if (parent) {
        if (!parent->children().contains(layer))
            return;
        dispatchEvent(ChildRelationshipWillBeRemoved, parent, layer);
        parent->removeChildLayer(layer);
    } else {
        // A numbered list names the layer once, where its index says (worked
        // out without renumbering); another is searched.
        int at = -1;
        if (m_d->rootsNumbered && layer->hasIndexBase(m_d->rootBase.get())) {
            // The index is only a hint and counts once the list confirms it. This spares a long
            // list the search. The search closes the gaps, so its result is a position as well.
            const int index = layer->index();
            if (m_d->rootAt(index) == layer)
                at = index;
        }
        if (at < 0)
            at = m_d->roots().indexOf(layer);
        if (at < 0)
            return;
        // Sent while the layer is still listed, so a listener can look up its neighbours.
        dispatchEvent(ChildRelationshipWillBeRemoved, nullptr, layer);
        // A layer in the stretch the numbering left to renumber stood at its
        // position.
        if (m_d->rootsNumbered && m_d->rootBase->covers(at))
            layer->setIndex(at);
        // Taking the layer out must come before the renumbering below, which counts the layers
        // that are left.
        m_d->takeRoot(at);
        // A layer that is listed elsewhere too still needs the base for its other entry.
        if (!m_d->rootListedTwice || !m_d->rootLayers.contains(layer))
            layer->setIndexBase(nullptr);
        // Every root layer takes its position: those behind the one that
        // went stood one place further.
        if (!m_d->rootsNumbered)
            m_d->renumberRootsFrom(0, 0);
        else
            m_d->renumberRootsFrom(at, -1);
        // A list that was out of step has just been renumbered from 0, so it may use the deferred
        // numbering again unless a layer was listed twice.
        m_d->rootsNumbered = !m_d->rootListedTwice;
    }
    dispatchEvent(ChildRelationshipRemoved, parent, layer);
    markModified();
}

void Scene::moveLayerToIndex(Layer* layer, int index)
{
    if (!layer || index == layer->index())
        return;
    Layer* parent = layer->parentLayer();
    // For root layers roots() also closes the gaps, which lets the move below use positions as
    // slots.
    const int count = parent ? parent->childCount() : m_d->roots().size();
    const int from = parent ? parent->children().indexOf(layer) : m_d->roots().indexOf(layer);
    // A layer that is not where its parent says cannot move among siblings.
    if (from < 0)
        return;
    // Anything outside the list means the last place: in a list of four, both -1 and 9 become 3.
    qint32 to = (index < 0 || index >= count) ? count - 1 : index;
    dispatchEvent(LayerWillMove, layer, &to);
    const qint32 old = layer->index();
    layer->setIndex(to);
    if (parent) {
        parent->moveChildLayer(from, to);
        parent->reindexLayers();
    } else {
        m_d->rootLayers.move(from, to);
        // A move disturbs the indices between two places, which the deferred shift does not
        // describe, so the whole list is numbered at once. markSettled then tells the numbering
        // that nothing it noted is still to be done.
        for (int k = 0; k < m_d->rootLayers.size(); ++k)
            m_d->rootLayers.at(k)->setIndex(k);
        m_d->rootBase->markSettled();
        m_d->rootsNumbered = !m_d->rootListedTwice;
    }
    qint32 pair[2] = {old, to};
    dispatchEvent(LayerMoved, layer, pair);
    markModified();
}

Layer* Scene::createLayer(Node* node)
{
    auto* layer = new Layer(Layer::TypeName, LayerAttribute | ReducedQuality);
    layer->init();
    if (node)
        layer->setName(node->name());
    // The layer joins the graph and is announced before it gets its place, and index -1 then puts
    // it at the front. Listeners therefore hear of the layer first and of its relationship second.
    Graph::insertNode(static_cast<Node*>(layer));
    dispatchEvent(LayerAdded, layer, nullptr);
    addChildRelationship(layer->parentLayer(), layer, -1);
    return layer;
}

void Scene::destroyLayer(Layer* layer)
{
    if (!layer)
        return;
    // Every reference goes before the memory does: isolation, the place in the tree, the graph's
    // node list. LayerRemoved is sent last but ahead of the delete, so listeners still get a live
    // layer.
    if (layer == m_d->isolatedLayer)
        clearIsolatedLayer();
    removeChildRelationship(layer->parentLayer(), layer);
    Graph::removeNode(layer);
    dispatchEvent(LayerRemoved, layer, nullptr);
    delete layer;
}

void Scene::insertNodeAndMakeLayer(Node* node)
{
    Layer* layer = createLayer(node);
    Graph::appendNode(node, layer);
    if (node)
        node->setLayer(layer);
}

void Scene::insertNode(Node* node)
{
    if (!node)
        return;
    Graph::insertNode(node);
    if (!node->parent())
        node->setParent(this);
    // Only layers need more than the graph's own insertion. They are placed by the index they
    // carry, under the parent they already name.
    if ((node->attributes() & SceneNodeAttribute) && (node->attributes() & LayerAttribute)) {
        if (Layer* layer = asLayer(node)) {
            dispatchEvent(LayerAdded, layer, nullptr);
            addChildRelationship(layer->parentLayer(), layer, layer->index());
        }
    }
}

void Scene::insertNode(SerializedNode& entry)
{
    Graph::insertNode(entry.node);
    // The layer is announced but not attached: its parent may be a later entry. insertNodes
    // attaches the layers once all the nodes are in.
    if (Layer* layer = asLayer(entry.node))
        dispatchEvent(LayerAdded, layer, nullptr);
}

void Scene::insertNodes(QVector<SerializedNode>& entries)
{
    // Entries without a node (a kind the registry does not know) are left
    // out of every step, links included.
    for (SerializedNode& e : entries)
        if (e.node)
            e.node->setAttributes(BeingInserted, true);
    // All nodes go in before any is restored, so a node that looks up another entry by id while
    // restoring can find it.
    for (SerializedNode& e : entries)
        if (e.node)
            insertNode(e);
    for (SerializedNode& e : entries)
        if (e.node)
            e.node->restore(this);

    // Group the layers by parent, keeping the entries' order in each group.
    QVector<Layer*> parents;
    QHash<Layer*, QVector<Layer*>> groups;
    for (SerializedNode& e : entries) {
        Layer* layer = asLayer(e.node);
        if (!layer)
            continue;
        Layer* parent = layer->parentLayer();
        if (!groups.contains(parent))
            parents.append(parent);
        groups[parent].append(layer);
    }
    // Parents before children: every round takes a group none of whose
    // parent's ancestors still waits.
    while (!parents.isEmpty()) {
        // The null parent stands for the root, and that group can always go first. After it, a
        // group is taken once none of the other waiting parents lies above its own parent.
        int pick = parents.indexOf(nullptr);
        for (int i = 0; pick < 0 && i < parents.size(); ++i) {
            bool waits = false;
            for (Layer* other : qAsConst(parents))
                if (other != parents.at(i) && parents.at(i)->hasParentLayer(other))
                    waits = true;
            if (!waits)
                pick = i;
        }
        if (pick < 0) {
            // Only groups whose parents form a loop are left: no order puts
            // them under each other, so they go to the root.
            qCWarning(lcGraph) << "Layers whose parents form a loop are attached at the root";
            for (Layer* parent : qAsConst(parents)) {
                for (Layer* layer : groups.value(parent)) {
                    layer->setParent(this);
                    addChildRelationship(nullptr, layer, layer->index());
                }
            }
            break;
        }
        Layer* parent = parents.takeAt(pick);
        QVector<Layer*> group = groups.take(parent);
        // Inserting in ascending order lands each layer at its index. Layers with indices 0 and 2
        // going into two existing ones give new, old, new, old. Taking index 2 first would end
        // with that layer at 3. Equal indices keep the order of the entries.
        std::stable_sort(group.begin(), group.end(),
                         [](const Layer* a, const Layer* b) { return a->index() < b->index(); });
        for (Layer* layer : qAsConst(group))
            addChildRelationship(layer->parentLayer(), layer, layer->index());
    }

    QVector<SerializedConnection> connections;
    // Connections recorded from the output side come first and those from the input side second.
    // They are gathered from all entries and made together, since both ends have to be in the
    // graph.
    for (bool fromInput : {false, true})
        for (const SerializedNode& e : qAsConst(entries))
            if (e.node)
                for (const SerializedConnection& c : e.connections)
                    if (c.recordedFromInput == fromInput)
                        connections.append(c);
    connectRecords(connections);
    for (SerializedNode& e : entries) {
        if (!e.node)
            continue;
        // The mark comes off and the node is activated only now, with parents and connections in
        // place.
        e.node->setAttributes(BeingInserted, false);
        e.node->activate();
    }
}

void Scene::appendNode(Node* node, Node* after)
{
    if (!node)
        return;
    // Without a node to follow, the selection decides, but only for a node with a data input to
    // connect. Otherwise the node is inserted on its own.
    if (after)
        Graph::appendNode(node, after);
    else if (hasSelectedNodes() && node->dataInputCount() > 0)
        Graph::appendNode(node, nullptr);
    else
        insertNode(node);
    if (after)
        node->setLayer(after->layer());
}

// Takes a node out of the graph without deleting it, unlike destroyLayer, so the caller still has
// it afterwards.
void Scene::removeNode(Node* node)
{
    if (!node)
        return;
    if (node->parent() == this)
        node->setParent(nullptr);
    if (!(node->attributes() & SceneNodeAttribute)) {
        // The walk ends at the first layer that reports having removed the node.
        visitLayers(m_d->roots(), [node](Layer* layer) { return layer->removeNode(node); });
        Graph::removeNode(node);
        return;
    }
    auto* sceneNode = dynamic_cast<SceneNode*>(node);
    if (sceneNode && sceneNode->isRenderNode(SceneChannel::AllChannels)) {
        // The role passes downstream in the layer, else upstream, else it
        // is cleared.
        SceneNode* heir = nullptr;
        // The output port is tried first, which gives the downstream node precedence, and once an
        // heir is found the input is skipped. The neighbour must be another scene node in the same
        // layer, since the role belongs to one layer.
        for (Port* port : {node->defaultOutputPort(), node->defaultInputPort()}) {
            if (heir || !port || !port->isConnected() || !port->firstConnection())
                continue;
            auto* other = dynamic_cast<SceneNode*>(port->firstConnection()->node());
            if (other && other->layer() == node->layer() && other != node)
                heir = other;
        }
        if (heir)
            heir->toggleRenderNode(SceneChannel::AllChannels);
        else if (Layer* own = node->layer())
            own->setRenderNode(nullptr, 0);
    }
    if (Layer* layer = asLayer(node)) {
        if (layer == m_d->isolatedLayer)
            clearIsolatedLayer();
        // The layer leaves the tree while the graph still holds it. Its children are not touched
        // here.
        removeChildRelationship(layer->parentLayer(), layer);
        layer->setParent(nullptr);
        dispatchEvent(LayerRemoved, layer, nullptr);
    }
    Graph::removeNode(node);
}

Node* Scene::findNodeByUniqueId(const QUuid& id)
{
    if (Node* found = Graph::findNodeByUniqueId(id))
        return found;
    // Bolts are looked for through the layers they belong to, so this slower search runs only when
    // the graph itself does not know the id.
    for (Node* n : nodes())
        if (Layer* layer = asLayer(n))
            if (Bolt* bolt = layer->boltById(id))
                return bolt;
    return nullptr;
}

void Scene::nodeAdded(Node* node)
{
    Graph::nodeAdded(node);
    // The flag records that a node of this kind has taken over the scene's output, so it can be
    // tested without searching the nodes.
    if (node && node->nodeType() == GraphOutputsKind)
        setAttributes(HasGraphOutputs, true);
}

void Scene::nodeRemoved(Node* node)
{
    Graph::nodeRemoved(node);
    if (node && node->nodeType() == GraphOutputsKind)
        setAttributes(HasGraphOutputs, false);
}

void Scene::receiveEvent(int code, void* sender, void* a, void* b)
{
    Graph::receiveEvent(code, sender, a, b);
    // Codes this scene does not handle are turned away before the sender is looked at, because the
    // cast below is only right for events that come from nodes.
    switch (code) {
    case ParentLayerWillChange:
    case ParentLayerChanged:
    case VisibilityChanged:
    case RenderNodeAdded:
    case RenderNodeRemoved: break;
    default: return;
    }
    // The sender arrives as a bare pointer and is first cast back to AbstractParameterModel. Only
    // from there can dynamic_cast find out whether it is a node.
    Layer* layer = asLayer(dynamic_cast<Node*>(static_cast<AbstractParameterModel*>(sender)));
    if (!layer)
        return;
    switch (code) {
    // A change of parent arrives as two events. The first carries the parent being left and takes
    // the layer out of its list, the second carries the new one and puts it in at the pending
    // index. Null stands for the root in both.
    case ParentLayerWillChange: removeChildRelationship(static_cast<Layer*>(a), layer); break;
    case ParentLayerChanged: addChildRelationship(static_cast<Layer*>(a), layer, layer->pendingIndex()); break;
    case VisibilityChanged: dispatchEvent(LayerVisibilityChanged, layer, nullptr); break;
    default: dispatchEvent(LayerRenderNodeChanged, layer, layer->renderNode(0)); break;
    }
}

} // namespace krel
