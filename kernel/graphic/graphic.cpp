/*
 * Holds and edits one node of a tree of vector graphics: a point list, segments whose spans name
 * those points by index, child graphics, and the paths, holes and bounds derived from them.
 * Editing methods change points and segments and keep indices and span numbers in step;
 * recalculate then measures the spans, and rebuildPaths traces paths and sorts holes into the
 * outlines around them. Variables are resized last, because some are sized by the path count.
 * Children are stored by value with a pointer to their parent, so copying or moving a graphic has
 * to be followed by updateReferences. Merging appends another graphic's lists with shifted indices
 * and leaves the recalculation to a closing step, which several merges can share.
 */
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/spare_lists.h"

#include "kernel/geometry/fresh_uuid.h"
#include "kernel/geometry/kernel_logging.h"
#include "kernel/graphic/compound_path_tracer.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/graphics_utilities.h"
#include "kernel/graphic/path_iterators.h"


#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

namespace krel {

namespace {

// Returns a pointer to element `i`, which must be below the list's size. With 5 elements, index 1
// is reached by one step from the front, and index 3 by going back 5 - 3 = 2 steps from the end.
template <class List>
auto listAt(List& list, std::size_t i) -> decltype(&*list.begin())
{
    // Walk from the nearer end: ids are resolved once per graphic by every
    // selection walk.
    if (i < list.size() / 2) {
        auto it = list.begin();
        std::advance(it, std::ptrdiff_t(i));
        return &*it;
    }
    auto it = list.end();
    std::advance(it, -std::ptrdiff_t(list.size() - i));
    return &*it;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction, copying, lifetime

Graphic::Graphic()
    : id(freshUuid())
    , defaultPath(this)
    , exterior(this)
    , emptySegment(this, NoIndex, NoIndex)
{
}

// Takes the given id unchanged and draws no fresh uuid. The default path, the exterior and the
// empty segment point back at this very object, which is why they are built here and not copied.
Graphic::Graphic(const GraphicId& id_)
    : id(id_)
    , defaultPath(this)
    , exterior(this)
    , emptySegment(this, NoIndex, NoIndex)
{
}

// A copy keeps the id of its source, so the uuid alone does not tell the two apart. It stands
// outside the source's hierarchy, with no parent, until something adopts it.
Graphic::Graphic(const Graphic& other)
    : defaultPath(this)
    , exterior(this)
    , emptySegment(this, NoIndex, NoIndex)
{
    copyValueFrom(other);
    parent = nullptr;
    // The copied children come from this same constructor and have no parent yet; this links them
    // and points segments and paths at the new owner.
    updateReferences();
}

// Takes over the contents and detaches the result from any parent. The children taken over still
// name the source as their parent until updateReferences has run.
Graphic::Graphic(Graphic&& other) noexcept
    : defaultPath(this)
    , exterior(this)
    , emptySegment(this, NoIndex, NoIndex)
{
    moveValueFrom(std::move(other));
    parent = nullptr;
    updateReferences();
}

Graphic& Graphic::operator=(const Graphic& other)
{
    if (this == &other)
        return *this;
    // Through a copy: `other` may live inside this graphic's hierarchy.
    Graphic copy(other);
    // `other` must not be read from here on: replacing the children may destroy it if it was one
    // of them.
    moveValueFrom(std::move(copy));
    // Assignment detaches this graphic even if it is a child in a list, and childIndex has been
    // overwritten too. A caller assigning to a stored child has to restore both, as replaceChild
    // does.
    parent = nullptr;
    updateReferences();
    return *this;
}

// Assigns in place without the intermediate copy that operator= makes. That works only while
// neither graphic holds the other, so related graphics are sent through operator=.
void Graphic::copyFrom(const Graphic& other)
{
    if (this == &other)
        return;
    // isWithin asks whether its argument lies in the hierarchy of the object it is called on, so
    // the two calls cover `other` below this graphic and `other` above it.
    if (isWithin(other) || other.isWithin(*this)) {
        *this = other;
        return;
    }
    // copyValueFrom does not touch these two members, so they are put back by hand to the state
    // the constructors give them.
    defaultPath = Path(this);
    emptySegment = Segment(this, NoIndex, NoIndex);
    copyValueFrom(other);
    parent = nullptr;
    updateReferences();
}

Graphic& Graphic::operator=(Graphic&& other) noexcept
{
    if (this == &other)
        return *this;
    // Emptying `other` into a local first matters when it is a descendant of this graphic:
    // replacing the children directly would destroy it while it is still being read.
    Graphic taken(std::move(other));
    moveValueFrom(std::move(taken));
    parent = nullptr;
    updateReferences();
    return *this;
}

Graphic::~Graphic() = default;

// Copies the values but not the parent, the default path or the empty segment. Each caller has to
// settle the parent and run updateReferences afterwards. A new value field belongs both here and
// in moveValueFrom, or one of the two ways of assigning loses it.
void Graphic::copyValueFrom(const Graphic& o)
{
    id = o.id;
    points = o.points;
    segments = o.segments;
    paths = o.paths;
    compoundPaths = o.compoundPaths;
    children = o.children;
    exterior = o.exterior;
    bounds = o.bounds;
    selfBounds = o.selfBounds;
    m_activeSelection = o.m_activeSelection;
    m_activeGraphicId = o.m_activeGraphicId;
    m_activePointIndex = o.m_activePointIndex;
    // Variables are held through unique pointers, so each one is cloned and the copy owns its own
    // values.
    variables.clear();
    for (const auto& v : o.variables)
        variables.emplace_back(v->clone());
    masks = o.masks;
    m_temporaryHandles = o.m_temporaryHandles;
    material = o.material;
    fillTransform = o.fillTransform;
    strokeTransform = o.strokeTransform;
    inheritFillTransform = o.inheritFillTransform;
    inheritStrokeTransform = o.inheritStrokeTransform;
    scaleStrokes = o.scaleStrokes;
    m_transform = o.m_transform;
    flags = o.flags;
    blendingMode = o.blendingMode;
    opacity = o.opacity;
    spanCount = o.spanCount;
    name = o.name;
    childIndex = o.childIndex;
    clipMode = o.clipMode;
    renderOrder = o.renderOrder;
}

// Counterpart of copyValueFrom with the same duties for the caller. The lists of the source are
// cleared explicitly afterwards, so that its structure is known to be empty whatever the moves
// left behind.
void Graphic::moveValueFrom(Graphic&& o)
{
    id = std::move(o.id);
    points = std::move(o.points);
    segments = std::move(o.segments);
    paths = std::move(o.paths);
    compoundPaths = std::move(o.compoundPaths);
    children = std::move(o.children);
    exterior = std::move(o.exterior);
    bounds = o.bounds;
    selfBounds = o.selfBounds;
    m_activeSelection = std::move(o.m_activeSelection);
    m_activeGraphicId = std::move(o.m_activeGraphicId);
    m_activePointIndex = o.m_activePointIndex;
    variables = std::move(o.variables);
    o.variables.clear();
    masks = std::move(o.masks);
    m_temporaryHandles = std::move(o.m_temporaryHandles);
    material = std::move(o.material);
    fillTransform = o.fillTransform;
    strokeTransform = o.strokeTransform;
    inheritFillTransform = o.inheritFillTransform;
    inheritStrokeTransform = o.inheritStrokeTransform;
    scaleStrokes = o.scaleStrokes;
    m_transform = o.m_transform;
    flags = o.flags;
    blendingMode = o.blendingMode;
    opacity = o.opacity;
    spanCount = o.spanCount;
    name = std::move(o.name);
    childIndex = o.childIndex;
    clipMode = o.clipMode;
    renderOrder = o.renderOrder;
    // The source keeps a valid, empty structure.
    o.segments.clear();
    o.paths.clear();
    o.compoundPaths.clear();
    o.children.clear();
    o.exterior = Path(&o);
    // The span count has to agree with the emptied segments, since appendSegment numbers new spans
    // from it.
    o.spanCount = 0;
}

// Empties geometry, children, variables, masks and editing state and detaches the graphic from its
// parent. The id, the material and childIndex keep their values, while all flags drop to zero.
void Graphic::clear()
{
    points.clear();
    segments.clear();
    paths.clear();
    compoundPaths.clear();
    exterior.segments.clear();
    variables.clear();
    masks.clear();
    children.clear();
    m_temporaryHandles.clear();
    flags = 0;
    blendingMode = BlendingModes::SourceOver;
    clipMode = ClipMode::NoClip;
    renderOrder = RenderOrder::AboveChildren;
    spanCount = 0;
    bounds.reset();
    selfBounds.reset();
    m_transform.reset();
    fillTransform.reset();
    strokeTransform.reset();
    inheritFillTransform = true;
    inheritStrokeTransform = true;
    opacity = 1.0;
    name.clear();
    parent = nullptr;
    m_activeSelection.clear();
    m_activeGraphicId = GraphicId();
    m_activePointIndex = NoIndex;
}

// Gives an estimate, not a measurement: a default-built segment stands for every segment and the
// first path for every path. Children are added recursively; variables, masks and compound paths
// are not counted.
std::uint32_t Graphic::memoryUsage() const
{
    std::uint32_t n = 220u;
    n += 16u * std::uint32_t(points.size());
    n += Segment().memoryUsage() * std::uint32_t(segments.size());
    if (!paths.empty())
        n += paths.front().memoryUsage() * std::uint32_t(paths.size());
    n += material.memoryUsage();
    for (const Graphic& c : children)
        n += c.memoryUsage();
    return n;
}

// ---------------------------------------------------------------------------
// Identity and hierarchy

GraphicId Graphic::graphicId() const
{
    // The stored id is extended by the child indices leading down from the root. A graphic at
    // index 2 inside the root's child 1 gets 1, 2 appended; a root gets nothing.
    GraphicId r = id;
    addIndexToId(r);
    return r;
}

void Graphic::addIndexToId(GraphicId& out) const
{
    if (!parent)
        return;
    // The parent writes first, so the indices end up in order from the root downwards.
    parent->addIndexToId(out);
    out.path.push_back(childIndex);
}

// Widens the bounds by the child's box mapped through `t`. It can only grow them: after a child is
// removed or moved, rebuildBounds is needed to shrink them again. A child without valid bounds
// adds nothing.
void Graphic::growBoundsByChild(const Graphic& child, const trans_affine& t)
{
    const bounds_d b = t.mapBounds(child.bounds);
    if (b.isValid())
        bounds.include(b);
}

// Restores the rule that childIndex equals the position in the list and that parent names this
// graphic. graphicId builds its index path from both, so every insertion, removal or reordering
// has to end here.
void Graphic::renumberChildren()
{
    std::uint32_t i = 0;
    for (Graphic& c : children) {
        c.parent = this;
        c.childIndex = i++;
    }
}

// Returns the stored child. A graphic may be added to itself: isWithin counts the graphic itself
// as part of its hierarchy, so that case also goes through a separate copy.
Graphic& Graphic::addChild(const Graphic& g, const trans_affine& t)
{
    // Copied straight into its place, unless it lives in this graphic's
    // hierarchy, which the copy would then be reading while it grows.
    if (isWithin(g))
        return addChild(Graphic(g), t);
    children.push_back(g);
    return adoptLastChild(t);
}

// If `g` is already a child, its old entry stays in the list with its structure emptied, and the
// indices of the other children do not change.
Graphic& Graphic::addChild(Graphic&& g, const trans_affine& t)
{
    // Moved straight into its place: a list moves no element when it grows,
    // so `g` may even be one of the children.
    children.push_back(std::move(g));
    return adoptLastChild(t);
}

// Finishes the child just appended at the end of the list. Appending shifts no earlier index, so
// one index and one parent link are enough.
Graphic& Graphic::adoptLastChild(const trans_affine& t)
{
    Graphic& child = children.back();
    child.childIndex = std::uint32_t(children.size() - 1);
    child.m_transform = t;
    // Only the new child needs its link: copies and moves of this graphic
    // relink the earlier ones, and relinking them on every add made a
    // scene of many layers quadratic to compose.
    child.parent = this;
    growBoundsByChild(child, t);
    return child;
}

// Inserts before position `index`, or appends if the index is past the end. The copy is complete
// before the list changes, so `g` may come from this hierarchy.
Graphic& Graphic::insertChild(unsigned int index, const Graphic& g, const trans_affine& t)
{
    Graphic copy(g);
    copy.m_transform = t;
    auto pos = children.end();
    if (index < children.size()) {
        pos = children.begin();
        std::advance(pos, std::ptrdiff_t(index));
    }
    auto it = children.insert(pos, std::move(copy));
    // Every child behind the new one has moved up by one: inserting at 1 among three children
    // turns the old 1 and 2 into 2 and 3.
    renumberChildren();
    growBoundsByChild(*it, t);
    return *it;
}

Graphic& Graphic::replaceChild(const GraphicId& cid, const Graphic& g, const trans_affine& t)
{
    if (!cid.path.empty() && cid.path.front() < children.size())
        return listAt(children, cid.path.front())->replaceChild(GraphicId(cid.uuid), g, t);
    for (Graphic& c : children) {
        if (c.id.uuid == cid.uuid) {
            // The assignment below overwrites childIndex and clears the parent, so the index is
            // kept aside and both are put back. The child also takes over the id of `g`, so later
            // searches have to use that one.
            const std::uint32_t keep = c.childIndex;
            c = g;
            c.childIndex = keep;
            c.m_transform = t;
            c.parent = this;
            return c;
        }
    }
    // With no child of that uuid, the replacement is appended as a new child.
    return addChild(g, t);
}

// Removes at most one graphic, looking through the direct children before descending into each of
// them. The ids compared are those of graphicId, index path included, so they depend on childIndex
// being current. The bounds are not shrunk here.
bool Graphic::removeChild(const GraphicId& cid)
{
    bool removed = false;
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (it->graphicId() == cid) {
            children.erase(it);
            removed = true;
            break;
        }
    }
    // Runs before the descent as well as after a removal, because the ids compared further down
    // are built from these indices.
    renumberChildren();
    if (removed)
        return true;
    for (Graphic& c : children)
        if (c.removeChild(cid))
            return true;
    return false;
}

// Follows the index path one level per call, dropping its first entry each time: with path 2, 0 it
// goes to child 2, then to that one's child 0, and compares the uuid there. An index out of range
// ends the descent, and the uuid is compared with the current graphic. `out` is left alone when
// nothing matches.
bool Graphic::findChild(const GraphicId& cid, Graphic** out)
{
    if (!cid.path.empty()) {
        const std::uint32_t n = cid.path.front();
        if (n < children.size()) {
            GraphicId shorter(cid.uuid, std::vector<std::uint32_t>(cid.path.begin() + 1, cid.path.end()));
            return listAt(children, n)->findChild(shorter, out);
        }
    }
    if (cid.uuid == id.uuid) {
        if (out)
            *out = this;
        return true;
    }
    return false;
}

// Reports an index past the end by returning false, leaving `out` as it was.
bool Graphic::childAtIndex(const unsigned int& index, Graphic** out)
{
    if (index >= children.size())
        return false;
    if (out)
        *out = listAt(children, index);
    return true;
}

void Graphic::moveChild(unsigned int from, unsigned int to)
{
    Q_UNUSED(from);
    Q_UNUSED(to);
}

void Graphic::reverseChildren()
{
    // Indices are mirrored by this, so with three children 0 and 2 change places; the numbering
    // has to follow before any id is built.
    children.reverse();
    renumberChildren();
    updateReferences();
}

// Sets the parent and owner pointers of the whole subtree. Its cost grows with everything below
// this graphic, so it belongs after a copy or move of the whole, not after each added child.
void Graphic::updateReferences()
{
    for (Graphic& c : children) {
        c.parent = this;
        c.updateReferences();
    }
    for (Segment& s : segments)
        s.graphic = this;
    for (Path& p : paths)
        p.graphic = this;
    for (Path& p : compoundPaths)
        p.graphic = this;
    exterior.graphic = this;
    defaultPath.graphic = this;
    emptySegment.graphic = this;
}

// Runs the const overload and drops the const again, since the result is this non-const graphic or
// something below it. On failure `out` receives null.
bool Graphic::graphicForGraphicId(const GraphicId& gid, Graphic** out)
{
    const Graphic* found = nullptr;
    const bool ok = static_cast<const Graphic*>(this)->graphicForGraphicId(gid, &found);
    if (out)
        *out = const_cast<Graphic*>(found);
    return ok;
}

bool Graphic::graphicForGraphicId(const GraphicId& gid, const Graphic** out) const
{
    const Graphic* cur = this;
    if (out)
        *out = cur;
    if (gid == id)
        return true;
    // Each index is taken within the children of the graphic reached so far. One that is out of
    // range fails the whole lookup, with null in `out`; findChild, by contrast, falls back to the
    // current graphic.
    for (std::uint32_t i : gid.path) {
        if (i >= cur->children.size()) {
            if (out)
                *out = nullptr;
            return false;
        }
        cur = listAt(cur->children, i);
        if (out)
            *out = cur;
    }
    // The uuid is checked at the end of the path because indices go stale: after a sibling is
    // removed or inserted, the same path may lead to a different graphic.
    if (gid.uuid == cur->id.uuid)
        return true;
    if (out)
        *out = nullptr;
    return false;
}

bool Graphic::graphicForGraphicId(const GraphicId& gid, Graphic& root, Graphic** out)
{
    return root.graphicForGraphicId(gid, out);
}

// Multiplies the matrices from this graphic up to the root, its own as the leftmost factor: for a
// child in a group in a root the result is child * group * root.
trans_affine Graphic::globalTransform() const
{
    if (!parent)
        return m_transform;
    return m_transform * parent->globalTransform();
}

// ---------------------------------------------------------------------------
// Variables

std::uint64_t Graphic::variableCount(Component component) const
{
    // Gives the number of values a variable of this component has to hold. Any component without a
    // case of its own counts per point. The path count is right only after the paths have been
    // traced.
    switch (component) {
    case SpanComponent: return spanCount;
    case SegmentComponent: return segments.size();
    case PathComponent: return paths.size();
    default: return points.size();
    }
}

// Name and component together form the key, so one name may exist once per component. The result
// stays owned by this graphic and is null if there is no such variable.
BaseVariable* Graphic::baseVariable(const std::string& variableName, Component component) const
{
    for (const auto& v : variables)
        if (v->name == variableName && v->component == component)
            return v.get();
    return nullptr;
}

void Graphic::removeVariable(const std::string& variableName, Component component)
{
    variables.remove_if([&](const std::unique_ptr<BaseVariable>& v) {
        return v->name == variableName && v->component == component;
    });
    // maxStrokeWidth takes its width from the variable whenever this flag is set, so the flag goes
    // when the name is removed.
    if (variableName == "thickness")
        flags &= ~std::uint32_t(HasThicknessVariable);
}

std::vector<VariableInfo> Graphic::variableInfo() const
{
    std::vector<VariableInfo> out;
    out.reserve(variables.size());
    for (const auto& v : variables)
        out.push_back(VariableInfo {v->variableType(), v->component, QString::fromStdString(v->name)});
    return out;
}

// ---------------------------------------------------------------------------
// Masks, fill transforms, editing state

void Graphic::addMask(const GraphicMask& m)
{
    // Unnamed masks are dropped, and the first mask of a name wins: a second one is ignored even
    // if it is for another component.
    if (m.name.empty())
        return;
    for (const GraphicMask& stored : masks)
        if (stored.name == m.name)
            return;
    masks.push_back(m);
    masks.back().maskMode = GraphicMask::NamedMask;
}

bool Graphic::mask(const std::string& maskName, Component component, GraphicMask* out) const
{
    for (const GraphicMask& m : masks) {
        if (m.name == maskName && m.component == component) {
            if (out)
                *out = m;
            return true;
        }
    }
    return false;
}

std::vector<MaskInfo> Graphic::maskInfo() const
{
    std::vector<MaskInfo> out;
    out.reserve(masks.size());
    for (const GraphicMask& m : masks)
        out.push_back(MaskInfo {m.component, QString::fromStdString(m.name)});
    return out;
}

void Graphic::setMaterial(const Material& m)
{
    material = m.compacted();
    flags |= MaterialSet;
}

// Setting a fill transform also ends the inheritance of one; the value, the flag and the inherit
// switch are kept in step here. setStrokeTransform does the same for strokes.
void Graphic::setFillTransform(const trans_affine& t)
{
    fillTransform = t;
    flags |= FillTransformSet;
    inheritFillTransform = false;
}

void Graphic::setStrokeTransform(const trans_affine& t)
{
    strokeTransform = t;
    flags |= StrokeTransformSet;
    inheritStrokeTransform = false;
}

void Graphic::setActiveSelection(const GraphicMask& m)
{
    m_activeSelection = m;
    m_activeSelection.maskMode = GraphicMask::ActiveSelectionMask;
}

void Graphic::setActivePointIndex(unsigned int i)
{
    m_activePointIndex = (i > points.size()) ? NoIndex : i;
}

// Returns an offset relative to the point, and (0, 0) when no handle is stored for it.
point_d Graphic::temporaryHandle(unsigned int pointIndex) const
{
    for (const TemporaryHandle& h : m_temporaryHandles)
        if (h.pointIndex == pointIndex)
            return h.offset;
    return point_d(0.0, 0.0);
}

void Graphic::setTemporaryHandle(unsigned int pointIndex, const point_d& offset)
{
    if (pointIndex == NoIndex)
        return;
    // A NaN coordinate is not equal to 0, so it counts as non-zero.
    const bool zero = offset.x == 0.0 && offset.y == 0.0;
    // There is at most one entry per point: an existing one is changed in place, or erased when
    // the new offset is zero, which temporaryHandle reports for a missing entry anyway.
    for (auto it = m_temporaryHandles.begin(); it != m_temporaryHandles.end(); ++it) {
        if (it->pointIndex == pointIndex) {
            if (zero)
                m_temporaryHandles.erase(it);
            else
                it->offset = offset;
            // Leaving at once is required after the erase, which has invalidated the iterator.
            return;
        }
    }
    m_temporaryHandles.push_back(TemporaryHandle {offset, pointIndex});
}

// Reads the orientation that rebuildPaths derives from the signed area, so the answer is only as
// fresh as the last tracing.
bool Graphic::hasClosedPaths() const
{
    for (const Path& p : paths)
        if (p.orientation)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Points

std::uint32_t Graphic::addPoint(const point_d& p)
{
    // Appending changes no existing index, so handles and the active point stay valid and are
    // kept.
    points.push_back(p);
    return std::uint32_t(points.size() - 1);
}

void Graphic::addPoints(const std::vector<point_d>& list)
{
    points.insert(points.end(), list.begin(), list.end());
    m_temporaryHandles.clear();
    m_activePointIndex = NoIndex;
}

// Inserts before `at`, which is cut down to the end of the list if it lies past it. Spans name
// points by number, so the segments have to raise the numbers that the insertion pushed up.
void Graphic::insertPoint(const point_d& p, unsigned int at)
{
    at = std::min<unsigned int>(at, std::uint32_t(points.size()));
    points.insert(points.begin() + at, p);
    for (Segment& s : segments)
        s.incrementPoint(at);
    // Handles and the active point also hold point numbers, which may now mean other points, so
    // they are dropped and not shifted.
    m_temporaryHandles.clear();
    m_activePointIndex = NoIndex;
}

void Graphic::insertPoints(const std::vector<point_d>& list, unsigned int at)
{
    at = std::min<unsigned int>(at, std::uint32_t(points.size()));
    points.insert(points.begin() + at, list.begin(), list.end());
    for (Segment& s : segments)
        s.incrementPoint(at, std::uint32_t(list.size()));
    m_temporaryHandles.clear();
    m_activePointIndex = NoIndex;
}

// Renames the point in the spans only; the old point stays in the list until removeUnusedPoints or
// a removal takes it.
void Graphic::replacePoint(unsigned int oldPoint, unsigned int newPoint)
{
    for (Segment& s : segments)
        s.replacePoint(oldPoint, newPoint);
}

// Cuts spans at the given parameters and returns the number of each cut's new point, or NoIndex
// for a cut that matched no span. Cuts on one span are taken in turn, each applying to the first
// part left by the one before: two cuts at 0.5 give points at 0.5 and then 0.25 of the original
// parameter range. Cuts are expected from the highest span number down.
std::vector<std::uint32_t> Graphic::insertPointsInSpans(const std::vector<SpanCut>& cuts)
{
    std::vector<std::uint32_t> result(cuts.size(), NoIndex);
    if (cuts.empty())
        return result;
    const std::uint32_t P0 = std::uint32_t(points.size());

    // The single pass relies on a well-formed graphic: consecutive span
    // numbers, spans and limits naming existing points, segments owned
    // here. Anything else takes the plain path, cut by cut.
    bool plain = points.size() + cuts.size() >= std::size_t(NoIndex) || !namesOnlyItsOwnPoints();
    std::vector<std::uint32_t> starts(segments.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < segments.size() && !plain; ++i) {
        // Collects the first span number of every segment for the search below. A gap or overlap
        // in the numbering would make that search find the wrong segment.
        const Segment& s = segments[i];
        starts[i] = std::uint32_t(total);
        if (s.startIndex() != total)
            plain = true;
        total += s.spans.size();
    }
    // Rising span numbers need the plain way, because each cut renumbers the spans after it. After
    // cutting span 2, the old span 4 has number 5, so a later cut of 5 means that one.
    for (std::size_t i = 1; i < cuts.size() && !plain; ++i)
        if (cuts[i].span > cuts[i - 1].span)
            plain = true;
    if (plain) {
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            Segment& s = segmentForSpanIndex(cuts[i].span);
            if (&s == &emptySegment)
                continue;
            const std::uint32_t n = s.insertPoint(s.spanAtIndex(cuts[i].span), cuts[i].t);
            if (n == NoIndex)
                continue;
            // The next cut is looked up by span number, so the numbering has to be current after
            // every single insertion.
            reindexSpans();
            // Points found earlier move up if the new one was put at or before their place: with
            // an earlier result of 7 and a new point 4, the 7 becomes 8.
            for (std::size_t j = 0; j < i; ++j)
                if (result[j] != NoIndex && result[j] >= n)
                    ++result[j];
            result[i] = n;
        }
        return result;
    }

    // Points as a linked list in their final order: nodes below P0 are the
    // points there now, node P0 + i the point of cut i. A cut inside a span
    // between neighbouring points goes right after the span's start, any
    // other at the end of the list, as the single insertion decides.
    const std::size_t nodes = std::size_t(P0) + cuts.size();
    const std::size_t head = nodes;
    std::vector<std::uint32_t> next(nodes + 1, NoIndex);
    for (std::uint32_t i = 0; i + 1 < P0; ++i)
        next[i] = i + 1;
    // The extra node at the end of the array serves as list head, so an empty point list needs no
    // special handling when the first new point is linked in.
    next[head] = P0 ? 0 : NoIndex;
    std::size_t tail = P0 ? P0 - 1 : head;
    std::vector<point_d> made(cuts.size());
    bool shifted = false;

    // The pieces each cut span becomes, by segment and position: the first
    // part, then the rest in order.
    std::vector<CutSpanPieces> cutSpans;
    // Each round handles all consecutive cuts of one span together.
    for (std::size_t i = 0; i < cuts.size();) {
        const std::uint32_t k = cuts[i].span;
        std::size_t end = i + 1;
        while (end < cuts.size() && cuts[end].span == k)
            ++end;
        // Finds the last segment starting at or before span k. Empty segments share their start
        // with the next one: for 3, 0 and 2 spans the starts are 0, 3, 3, and span 3 correctly
        // lands in the third segment.
        const std::size_t at = std::size_t(std::upper_bound(starts.begin(), starts.end(), k) - starts.begin());
        if (at == 0 || !segments[at - 1].containsSpanIndex(k)) {
            i = end;
            continue;
        }
        const std::size_t si = at - 1;
        const std::size_t position = k - segments[si].startIndex();
        Span first = segments[si].spans[position];
        std::vector<Span> seconds;
        seconds.reserve(end - i);
        // Splitting leaves the first part in `first` and returns the rest, so each further cut
        // works on the shortened first part.
        for (std::size_t c = i; c < end; ++c) {
            const std::uint32_t node = P0 + std::uint32_t(c);
            const std::uint32_t s = first.startPoint;
            const std::uint32_t e = first.endPoint;
            Span second = first.splitAtPercent(cuts[c].t, node, e);
            made[c] = second.startPosition;
            // With 4 points and a cut in span 1 to 2, the new node 4 is linked after 1, giving the
            // order 0, 1, 4, 2, 3: the cut's point becomes number 2 and the old 2 and 3 move up. A
            // closing span from 3 to 0 has no such neighbours, so its point goes to the end and no
            // old number changes.
            if (next[s] == e) {
                next[node] = next[s];
                next[s] = node;
                shifted = true;
            } else {
                next[tail] = node;
                tail = node;
            }
            seconds.push_back(second);
            result[c] = node;
        }
        CutSpanPieces piece {si, position, {}};
        piece.pieces.reserve(seconds.size() + 1);
        piece.pieces.push_back(first);
        // The rests were cut off from the span's end towards its start, so they are added in
        // reverse to run along the span.
        piece.pieces.insert(piece.pieces.end(), seconds.rbegin(), seconds.rend());
        for (std::size_t j = 1; j < piece.pieces.size(); ++j)
            piece.pieces[j].index = first.index + std::uint32_t(j);
        cutSpans.push_back(std::move(piece));
        i = end;
    }
    // No cut matched a span, so points and spans are left exactly as they were.
    if (cutSpans.empty())
        return result;

    const std::vector<std::uint32_t> number = placeCutPieces(next[head], next, made, cutSpans, shifted);
    // Until here the results held list nodes; now they become positions in the final point list.
    for (std::uint32_t& r : result)
        if (r != NoIndex)
            r = number[r];
    reindexSpans();
    return result;
}

// Tells whether each segment starts at the number of spans before it, and leaves that running sum
// in `total`. The sum is complete only when the function gets through all segments, and it must
// also stay below NoIndex.
bool Graphic::spansNumberedInOrder(std::uint64_t& total) const
{
    total = 0;
    for (const Segment& s : segments) {
        if (s.startIndex() != total)
            return false;
        total += s.spans.size();
    }
    return total < std::uint64_t(NoIndex);
}

// Checks that every span end and segment limit names an existing point and that each segment
// belongs here. insertPointsInSpans uses point numbers as array positions without further checks,
// so it depends on this.
bool Graphic::namesOnlyItsOwnPoints() const
{
    const std::size_t count = points.size();
    for (const Segment& s : segments) {
        if (s.graphic != this)
            return false;
        if (s.lowestPoint != NoIndex && s.lowestPoint >= count)
            return false;
        // An empty segment keeps 0 as its highest point with no lowest.
        if (s.highestPoint >= count && !(s.highestPoint == 0 && s.lowestPoint == NoIndex))
            return false;
        for (const Span& sp : s.spans)
            if (sp.startPoint >= count || sp.endPoint >= count)
                return false;
    }
    return true;
}

// Applies the prepared cuts: writes the points in linked order, rebuilds the span lists of the cut
// segments and renumbers point references. `cuts` must come in descending span order and is
// reversed in place. Returns the final number of every list node.
std::vector<std::uint32_t> Graphic::placeCutPieces(std::uint32_t first, const std::vector<std::uint32_t>& next,
                                                   const std::vector<point_d>& made,
                                                   std::vector<CutSpanPieces>& cuts, bool shifted)
{
    const std::size_t existing = points.size();
    std::vector<std::uint32_t> number(existing + made.size(), NoIndex);
    std::vector<point_d> ordered;
    ordered.reserve(number.size());
    // Walking the links gives both the new point order and the table from node to new number.
    // Nodes from `existing` on take their position from `made`.
    for (std::size_t n = first; n != NoIndex; n = next[n]) {
        number[n] = std::uint32_t(ordered.size());
        ordered.push_back(n < existing ? points[n] : made[n - existing]);
    }

    // Cut spans were met from the highest number down.
    std::reverse(cuts.begin(), cuts.end());
    std::vector<bool> segmentCut(segments.size(), false);
    // Each round takes all cuts of one segment; `c` is advanced inside, as the walk over the spans
    // reaches them.
    for (std::size_t c = 0; c < cuts.size();) {
        const std::size_t si = cuts[c].segment;
        segmentCut[si] = true;
        Segment& segment = segments[si];
        // A span cut into n pieces adds n - 1 spans, so the list can be sized once.
        std::size_t added = 0;
        for (std::size_t d = c; d < cuts.size() && cuts[d].segment == si; ++d)
            added += cuts[d].pieces.size() - 1;
        std::vector<Span> spans = spare_lists::take<Span>();
        spare_lists::reserveAtLeast(spans, segment.spans.size() + added);
        // Each cut renumbers the spans after it by one.
        std::uint32_t before = 0;
        for (std::size_t p = 0; p < segment.spans.size(); ++p) {
            if (c < cuts.size() && cuts[c].segment == si && cuts[c].position == p) {
                // `before` counts the spans added so far in this segment. If span 1 becomes three
                // pieces and span 2 two, the first get 1, 2, 3, the others 2 + 2 and 3 + 2, and
                // the old span 3 becomes 6.
                for (Span& piece : cuts[c].pieces) {
                    piece.index += before;
                    spans.push_back(piece);
                }
                before += std::uint32_t(cuts[c].pieces.size() - 1);
                ++c;
            } else {
                spans.push_back(segment.spans[p]);
                spans.back().index += before;
            }
        }
        segment.spans.swap(spans);
        // After the swap `spans` holds the segment's old list, whose storage goes back for reuse.
        spare_lists::give(spans);
    }

    auto renumber = [&number](std::uint32_t& v) {
        if (v < number.size())
            v = number[v];
    };
    // A segment without cuts is touched only if old point numbers moved. A cut segment always is,
    // since its pieces still name list nodes.
    for (std::size_t i = 0; i < segments.size(); ++i) {
        Segment& s = segments[i];
        if (!segmentCut[i] && !shifted)
            continue;
        for (Span& sp : s.spans) {
            renumber(sp.startPoint);
            renumber(sp.endPoint);
        }
        if (segmentCut[i]) {
            s.findLimits();
        } else {
            // The old points keep their order among themselves, so the lowest and the highest of
            // an uncut segment remain the same points and only need their new numbers.
            if (s.lowestPoint != NoIndex)
                renumber(s.lowestPoint);
            if (!(s.highestPoint == 0 && s.lowestPoint == NoIndex))
                renumber(s.highestPoint);
        }
    }
    points = std::move(ordered);
    // If every new point went to the end, the old numbers still hold, and the handles and the
    // active point can stay.
    if (shifted) {
        m_temporaryHandles.clear();
        m_activePointIndex = NoIndex;
    }
    return number;
}

// Renames points in all spans at once where that gives the same result as calling replacePoint for
// each pair in turn, and otherwise does exactly that.
void Graphic::replacePoints(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs)
{
    if (pairs.empty())
        return;
    // One pass is the same as the pairs in turn when no point is both
    // replaced and a replacement (no chains), and no span ends up with both
    // ends at one point (those are removed, which reshapes the segment).
    // Of pairs replacing one point, the first acts: after it the point is
    // gone.
    std::size_t size = points.size();
    for (const auto& pr : pairs)
        size = std::max<std::size_t>(size, std::size_t(std::max(pr.first, pr.second)) + 1);
    // Bounds the size of the tables below. With 10 points and 2 pairs they may have at most 13
    // entries; a pair naming a far larger number takes the plain way and does not force a huge
    // table.
    bool plain = size > points.size() + pairs.size() + 1;
    std::vector<std::uint32_t> to;
    std::vector<bool> isTarget;
    if (!plain) {
        to.assign(size, NoIndex);
        isTarget.assign(size, false);
        for (const auto& pr : pairs) {
            isTarget[pr.second] = true;
            if (to[pr.first] == NoIndex)
                to[pr.first] = pr.second;
        }
        // With the pairs 1 to 2 and 2 to 3, working in turn takes point 1 on to 3, while a single
        // pass would leave it at 2; such chains are left to the plain way.
        for (const auto& pr : pairs)
            if (isTarget[pr.first])
                plain = true;
    }
    auto mapped = [&to](std::uint32_t v) { return v < to.size() && to[v] != NoIndex ? to[v] : v; };
    for (const Segment& s : segments) {
        if (plain)
            break;
        for (const Span& sp : s.spans)
            if (mapped(sp.startPoint) == mapped(sp.endPoint)) {
                plain = true;
                break;
            }
    }
    if (plain) {
        for (const auto& pr : pairs)
            replacePoint(pr.first, pr.second);
        return;
    }
    for (Segment& s : segments) {
        for (Span& sp : s.spans) {
            sp.startPoint = mapped(sp.startPoint);
            sp.endPoint = mapped(sp.endPoint);
        }
        // The renamed ends may lie below or above the old limits, so these are found again.
        s.findLimits();
    }
}

// Drops points that no span refers to and closes the gaps in the numbering.
void Graphic::removeUnusedPoints()
{
    std::vector<bool> used(points.size(), false);
    auto mark = [&](std::uint32_t i) {
        if (i < used.size())
            used[i] = true;
    };
    for (const Segment& s : segments) {
        if (s.spans.empty())
            continue;
        mark(s.first().startPoint);
        for (const Span& sp : s.spans)
            mark(sp.endPoint);
    }
    // A span starting at a point counted unused (the count looks at the
    // first point of each segment and the ends of the spans) would go with
    // it: such a graphic goes point by point.
    const std::size_t count = points.size();
    for (const Segment& s : segments) {
        for (const Span& sp : s.spans) {
            if (sp.startPoint < count && !used[sp.startPoint]) {
                // Going from the highest number down keeps the numbers still to be visited valid
                // while points disappear.
                for (std::size_t i = count; i-- > 0;)
                    if (!used[i])
                        removePoint(std::uint32_t(i), false, nullptr);
                return;
            }
        }
    }
    // Otherwise removing a point no span names only moves the higher
    // indices down: every index drops by the number of removed points
    // below it (one past the list by all of them), and the points close up
    // once.
    std::vector<std::uint32_t> below(count + 1, 0);
    // Entry i counts the unused points below i. If points 1 and 3 of five are unused, the table
    // reads 0, 0, 1, 1, 2, 2, so point 2 becomes 1 and point 4 becomes 2.
    for (std::size_t i = 0; i < count; ++i)
        below[i + 1] = below[i] + (used[i] ? 0 : 1);
    const std::uint32_t removed = below[count];
    if (removed == 0)
        return;
    auto lower = [&](std::uint32_t& v) { v -= v < count ? below[v] : removed; };
    for (Segment& s : segments) {
        for (Span& sp : s.spans) {
            lower(sp.startPoint);
            lower(sp.endPoint);
        }
        if (s.lowestPoint != NoIndex)
            lower(s.lowestPoint);
        // An empty segment's highest point of 0 stays 0 here, because no point lies below the
        // first.
        lower(s.highestPoint);
    }
    std::vector<point_d>& own = points.edit();
    std::size_t kept = 0;
    // `kept` is never ahead of `i`, so closing up in place overwrites no point that is still to be
    // read.
    for (std::size_t i = 0; i < count; ++i)
        if (used[i])
            own[kept++] = own[i];
    own.resize(kept);
    reindexSpans();
}

// ---------------------------------------------------------------------------
// Spans

Span& Graphic::spanAtIndex(unsigned int number)
{
    // A number that no segment holds yields the shared empty span; writing to that one changes no
    // segment.
    for (Segment& s : segments)
        if (s.containsSpanIndex(number))
            return s.spanAtIndex(number);
    return emptySpan;
}

const Span& Graphic::spanAtIndex(unsigned int number) const
{
    for (const Segment& s : segments)
        if (s.containsSpanIndex(number))
            return s.spanAtIndex(number);
    qCDebug(lcGraphic, "Empty span");
    return emptySpan;
}

// Returns the graphic's own empty segment when nothing matches. Callers recognise that by
// comparing addresses, as insertPointsInSpans does.
Segment& Graphic::segmentForSpanIndex(unsigned int number)
{
    for (Segment& s : segments)
        if (s.containsSpanIndex(number))
            return s;
    return emptySegment;
}

std::vector<Span> Graphic::spans() const
{
    std::vector<Span> out;
    for (const Segment& s : segments)
        out.insert(out.end(), s.spans.begin(), s.spans.end());
    return out;
}

std::vector<Span> Graphic::spansWithPoint(unsigned int point) const
{
    std::vector<Span> out;
    for (const Segment& s : segments) {
        const std::vector<Span> part = s.spansWithPoint(point);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The pointers lead into the segments' own span lists, so they hold only until those lists or the
// segment list change.
std::vector<Span*> Graphic::spansWithPoint(unsigned int point)
{
    std::vector<Span*> out;
    for (Segment& s : segments) {
        const std::vector<Span*> part = s.spansWithPoint(point);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Numbers the spans of all segments in one run and refreshes the total: segments with 3, 0 and 2
// spans start at 0, 3 and 3, and the total is 5. Needed after any change to the number of spans or
// the order of segments.
std::uint64_t Graphic::reindexSpans()
{
    std::uint64_t total = 0;
    for (Segment& s : segments) {
        s.setStartIndex(std::uint32_t(total));
        total += s.spans.size();
    }
    spanCount = total;
    return total;
}

// ---------------------------------------------------------------------------
// Segments

Segment& Graphic::appendSegment(Segment&& s)
{
    // The way by which created and added segments enter the graphic: it sets position, owner,
    // limits and first span number. That number comes from spanCount, which must be current, or a
    // reindexSpans has to follow. The returned reference lasts until the segment list next
    // changes.
    s.index = std::uint32_t(segments.size());
    s.graphic = this;
    s.findLimits();
    s.setStartIndex(std::uint32_t(spanCount));
    spanCount += s.spans.size();
    segments.push_back(std::move(s));
    return segments.back();
}

Segment& Graphic::createSegment(unsigned int pointIndex)
{
    return appendSegment(Segment(this, std::uint32_t(segments.size()), pointIndex));
}

Segment& Graphic::createSegment(const std::vector<Span>& list)
{
    return appendSegment(Segment(list, this));
}

Segment& Graphic::createSegment(std::vector<Span>&& list)
{
    Segment s(this, 0, NoIndex);
    // Takes over the caller's list, then numbers the spans from 0 within the segment;
    // appendSegment gives the segment its place among all spans.
    s.spans = std::move(list);
    for (std::size_t i = 0; i < s.spans.size(); ++i) {
        s.spans[i].index = std::uint32_t(i);
        s.spans[i].globalIndex = std::uint32_t(i);
    }
    return appendSegment(std::move(s));
}

std::uint32_t Graphic::addSegment(const Segment& s)
{
    return appendSegment(Segment(s)).index;
}

std::uint32_t Graphic::addSegment(Segment&& s)
{
    return appendSegment(std::move(s)).index;
}

std::vector<unsigned int> Graphic::addSegments(const std::vector<Segment>& list)
{
    std::vector<unsigned int> out;
    out.reserve(list.size());
    for (const Segment& s : list)
        out.push_back(addSegment(s));
    return out;
}

// Appends the segment and splits at its two end points whatever passes through them, so that
// segments meet at their ends there.
std::uint32_t Graphic::insertSegment(Segment s)
{
    const bool hasSpans = !s.spans.empty();
    // The end points are read before the segment is moved away.
    const std::uint32_t first = hasSpans ? s.firstPointIndex() : NoIndex;
    const std::uint32_t last = hasSpans ? s.lastPointIndex() : NoIndex;
    appendSegment(std::move(s));
    if (hasSpans) {
        splitSegmentsAtPoint(first);
        splitSegmentsAtPoint(last);
    }
    reindexSpans();
    return segments.empty() ? NoIndex : std::uint32_t(segments.size() - 1);
}

// Splits the segments in which the point is found and returns the numbers of those that were
// split; each keeps its number, and its second part is appended. The size is read anew in every
// round, so appended parts are examined too.
std::vector<unsigned int> Graphic::splitSegmentsAtPoint(unsigned int point)
{
    std::vector<unsigned int> result;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        Segment& S = segments[i];
        Segment::const_iterator it;
        if (!S.find(point, it, true))
            continue;
        const std::uint32_t pos = std::uint32_t(it - S.cbeginSpans());
        if (S.closed()) {
            const std::uint32_t f = S.firstPointIndex();
            const std::uint32_t l = S.lastPointIndex();
            bool touched = false;
            // Looks for another segment that starts or ends where this closed one has its seam. If
            // there is one, the seam is a junction and has to stay where it is.
            for (const Segment& o : segments) {
                if (o.index == S.index || o.spans.empty())
                    continue;
                if (o.firstPointIndex() == f || o.firstPointIndex() == l || o.lastPointIndex() == f
                    || o.lastPointIndex() == l) {
                    touched = true;
                    break;
                }
            }
            if (!touched) {
                // A closed segment standing alone needs no cut: moving its start to the point puts
                // a segment end there and leaves it in one piece.
                S.rotateSpans(pos);
                continue;
            }
        }
        result.push_back(S.index);
        Segment tail = S.split(pos);
        // Appending may move the whole segment list, so `S` must not be used after this.
        appendSegment(std::move(tail));
    }
    // The split segments became shorter while spanCount only grew with each appended part, so all
    // starting numbers are set again.
    reindexSpans();
    return result;
}

// Appends a copy with inner points of its own that still shares the first and the last point with
// the original. The positions are taken from the spans, which therefore have to be up to date.
Segment& Graphic::cloneSegment(const Segment& s, bool, bool)
{
    Segment copy(s);
    if (copy.spans.size() >= 2) {
        const std::size_t m = copy.spans.size();
        std::vector<std::uint32_t> added;
        added.reserve(m - 1);
        for (std::size_t k = 0; k + 1 < m; ++k)
            added.push_back(addPoint(copy.spans[k].endPosition));
        // With three spans two points are added: the spans then run from the old start to the
        // first new point, from there to the second, and on to the old end. A single span has no
        // inner point and keeps both its ends.
        for (std::size_t k = 0; k < m; ++k) {
            if (k > 0)
                copy.spans[k].startPoint = added[k - 1];
            if (k + 1 < m)
                copy.spans[k].endPoint = added[k];
        }
        m_temporaryHandles.clear();
        m_activePointIndex = NoIndex;
    }
    return appendSegment(std::move(copy));
}

// Finds the one segment that can be continued from this point: exactly one segment end may lie
// there. A segment both starting and ending at the point counts twice and gives NoIndex, as does a
// junction. `atStart` is written only on success.
std::uint32_t Graphic::extendableSegmentForPoint(unsigned int point, bool* atStart) const
{
    int count = 0;
    std::uint32_t found = NoIndex;
    for (const Segment& s : segments) {
        if (s.spans.empty())
            continue;
        if (s.firstPointIndex() == point) {
            ++count;
            found = s.index;
        }
        if (s.lastPointIndex() == point) {
            ++count;
            found = s.index;
        }
        if (count > 1)
            return NoIndex;
    }
    if (count != 1)
        return NoIndex;
    for (const Segment& s : segments) {
        if (s.index == found && !s.spans.empty()) {
            if (atStart)
                *atStart = s.firstPointIndex() == point;
            break;
        }
    }
    return found;
}

// With `eachEnd` set, a segment that starts and ends at the point is listed twice, so the result
// counts ends and not segments.
std::vector<unsigned int> Graphic::segmentsWithEndPoint(unsigned int point, bool eachEnd) const
{
    std::vector<unsigned int> out;
    for (const Segment& s : segments) {
        if (s.spans.empty())
            continue;
        const bool atFirst = s.firstPointIndex() == point;
        const bool atLast = s.lastPointIndex() == point;
        if (eachEnd) {
            if (atFirst)
                out.push_back(s.index);
            if (atLast)
                out.push_back(s.index);
        } else if (atFirst || atLast) {
            out.push_back(s.index);
        }
    }
    return out;
}

// The numbers returned are positions in compoundPaths, not in paths.
std::vector<unsigned int> Graphic::pathsWithSegment(unsigned int segment) const
{
    std::vector<unsigned int> out;
    for (std::size_t i = 0; i < compoundPaths.size(); ++i)
        if (compoundPaths[i].contains(segment))
            out.push_back(std::uint32_t(i));
    return out;
}

// Closes the gap and renumbers the remaining segments. Paths name segments by number and span
// numbers run through all segments; neither is brought up to date here, so a recalculation has to
// follow.
void Graphic::removeSegment(unsigned int index)
{
    if (index >= segments.size())
        return;
    segments.erase(segments.begin() + index);
    for (std::size_t i = 0; i < segments.size(); ++i)
        segments[i].index = std::uint32_t(i);
}

void Graphic::removeSegments(std::vector<unsigned int> indices)
{
    if (std::is_sorted(indices.begin(), indices.end())
        && std::adjacent_find(indices.begin(), indices.end()) == indices.end()) {
        // Distinct ascending positions: one pass moves each kept segment
        // once instead of once per removal before it.
        std::size_t next = 0;
        std::size_t kept = 0;
        // With five segments and positions 1 and 3 to remove, segment 2 moves to place 1 and
        // segment 4 to place 2, and the last two places are erased.
        for (std::size_t i = 0; i < segments.size(); ++i) {
            while (next < indices.size() && indices[next] < i)
                ++next;
            if (next < indices.size() && indices[next] == i)
                continue;
            if (kept != i)
                segments[kept] = std::move(segments[i]);
            ++kept;
        }
        segments.erase(segments.begin() + std::ptrdiff_t(kept), segments.end());
    } else {
        for (auto it = indices.rbegin(); it != indices.rend(); ++it)
            if (*it < segments.size())
                segments.erase(segments.begin() + *it);
    }
    for (std::size_t i = 0; i < segments.size(); ++i)
        segments[i].index = std::uint32_t(i);
}

// ---------------------------------------------------------------------------
// Derived state

void Graphic::recalculate()
{
    recalculate(std::vector<bool>());
}

void Graphic::recalculate(const std::vector<bool>& measured)
{
    recalculate(measured, true);
}

// Brings everything derived from points and segments up to date. `measured` marks spans, by their
// number in the whole graphic, whose length and bounds may be kept; an empty list measures all of
// them. Without `tracePaths` the paths stay as they are.
void Graphic::recalculate(const std::vector<bool>& measured, bool tracePaths)
{
    // Read through a const view: a copy's shared points stay shared.
    const SharedList<point_d>& points = this->points;
    selfBounds.reset();
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        Segment& s = segments[i];
        // The start has to be set before the spans are visited, since their global numbers are
        // built on it.
        s.setStartIndex(std::uint32_t(total));
        s.index = std::uint32_t(i);
        s.graphic = this;
        if (measured.empty()) {
            s.recalculate();
        } else {
            // As Segment::recalculate, measuring only the spans not marked.
            s.length = 0.0;
            s.bounds.reset();
            for (std::size_t k = 0; k < s.spans.size(); ++k) {
                Span& sp = s.spans[k];
                const std::uint64_t number = total + k;
                // A marked span only picks up the positions of its points. Spans beyond the end of
                // the list count as unmarked and are measured.
                if (number < measured.size() && measured[number]) {
                    if (sp.startPoint < points.size())
                        sp.startPosition = points[sp.startPoint];
                    if (sp.endPoint < points.size())
                        sp.endPosition = points[sp.endPoint];
                } else {
                    sp.updatePoints(*this);
                }
                sp.globalIndex = sp.index + s.startIndex();
                s.length += sp.length;
                s.bounds.include(sp.bounds);
            }
        }
        selfBounds.include(s.bounds);
        total += s.spans.size();
    }
    spanCount = total;
    // Points that belong to no span count towards the bounds as well.
    for (const point_d& p : points)
        selfBounds.include(p);
    if (m_activePointIndex >= points.size())
        m_activePointIndex = NoIndex;
    // From here the bounds cover this graphic alone; the children's share comes back only through
    // rebuildBounds or growBoundsByChild.
    bounds = selfBounds;
    if (tracePaths)
        rebuildPaths();
    // Has to come after the tracing, because path variables are sized by the new number of paths.
    for (const auto& v : variables)
        v->resize(variableCount(v->component));
}

namespace {

// Twice the signed area under the control polygon of a path's walk; a
// clockwise outline (y up) gives a positive sum.
double signedArea(const Graphic& g, const Path& p)
{
    const Segment* last = nullptr;
    if (p.segments.empty())
        return 0.0;
    // The walk begins at the end of the last segment, so the step to the first point closes the
    // outline.
    const PathSegment& tail = p.segments.back();
    if (tail.segment < g.segments.size() && !g.segments[tail.segment].spans.empty())
        last = &g.segments[tail.segment];
    point_d u(0.0, 0.0);
    if (last)
        u = tail.reversed ? last->first().startPosition : last->last().endPosition;
    double a = 0.0;
    auto add = [&](const point_d& v) {
        // For the unit square (0, 0), (0, 1), (1, 1), (1, 0) only the top edge contributes, with
        // (1 + 1) * 1 = 2, twice the area.
        a += (u.y + v.y) * (v.x - u.x);
        u = v;
    };
    for (const PathSegment& e : p.segments) {
        if (e.segment >= g.segments.size())
            continue;
        const Segment& s = g.segments[e.segment];
        if (s.spans.empty())
            continue;
        if (!e.reversed) {
            add(s.first().startPosition);
            for (const Span& sp : s.spans) {
                if (sp.type == Span::Curve) {
                    add(sp.p1());
                    add(sp.p2());
                }
                add(sp.endPosition);
            }
        } else {
            // A reversed segment is walked from its last span back, with the two control points of
            // each curve exchanged as well.
            add(s.last().endPosition);
            for (auto it = s.spans.rbegin(); it != s.spans.rend(); ++it) {
                if (it->type == Span::Curve) {
                    add(it->p2());
                    add(it->p1());
                }
                add(it->startPosition);
            }
        }
    }
    return a;
}

// Edges may touch, so two equal boxes lie within each other; in rebuildPaths the path with the
// lower position is then looked at first and takes the other.
bool within(const bounds_d& inner, const bounds_d& outer)
{
    return inner.x1 >= outer.x1 && inner.x2 <= outer.x2 && inner.y1 >= outer.y1 && inner.y2 <= outer.y2;
}

// Items in a tree split by turns on the four edges of their boxes, each
// node knowing the range of every edge below it: a search for the boxes
// within a box leaves out whole subtrees that lie left, above, or reach
// past it. Many overlapping boxes of one size (a merged row of copies) put
// the corners of most of them inside every box, where the corner grid and
// the sorted runs both scan them all; this tree does not.
class WithinTree
{
public:
    // Keeps only a reference to the boxes, which must outlive the tree and stay unchanged; the
    // item list is copied because building reorders it.
    WithinTree(const std::vector<std::size_t>& items, const std::vector<bounds_d>& box)
        : m_box(box), m_items(items)
    {
        if (!m_items.empty())
            build(0, m_items.size(), 0);
    }

    // Calls `f` with every item whose box lies within `outer` (some in each
    // leaf are tested by `f`'s caller's own test too: the tree only prunes).
    template <class F>
    void forEachCandidate(const bounds_d& outer, F&& f) const
    {
        if (!m_nodes.empty())
            visit(0, outer, f);
    }

private:
    // Covers the items from `from` up to `to`, with the greatest left and top edge and the
    // smallest right and bottom edge among them. Zero can mean "no child" because node 0 is the
    // root and so nobody's child.
    struct Node {
        std::size_t from = 0, to = 0;
        std::size_t left = 0, right = 0; // 0: a leaf
        double hiX1 = 0, hiY1 = 0, loX2 = 0, loY2 = 0;
    };
    static constexpr std::size_t kLeaf = 16;

    double edge(std::size_t k, int axis) const
    {
        const bounds_d& b = m_box[k];
        return axis == 0 ? b.x1 : axis == 1 ? b.y1 : axis == 2 ? b.x2 : b.y2;
    }

    std::size_t build(std::size_t from, std::size_t to, int axis)
    {
        const std::size_t at = m_nodes.size();
        // The slot is taken before the children are built, which puts the root at 0. The node
        // itself is filled in a local variable, because the recursion grows the list and would
        // invalidate a reference into it.
        m_nodes.emplace_back();
        Node n;
        n.from = from;
        n.to = to;
        n.hiX1 = n.hiY1 = -std::numeric_limits<double>::infinity();
        n.loX2 = n.loY2 = std::numeric_limits<double>::infinity();
        for (std::size_t i = from; i < to; ++i) {
            const bounds_d& b = m_box[m_items[i]];
            n.hiX1 = std::max(n.hiX1, b.x1);
            n.hiY1 = std::max(n.hiY1, b.y1);
            n.loX2 = std::min(n.loX2, b.x2);
            n.loY2 = std::min(n.loY2, b.y2);
        }
        if (to - from > kLeaf) {
            const std::size_t mid = from + (to - from) / 2;
            // Puts the smaller half by the current edge in front without sorting fully. The next
            // level uses the next of the four edges.
            std::nth_element(m_items.begin() + std::ptrdiff_t(from), m_items.begin() + std::ptrdiff_t(mid),
                             m_items.begin() + std::ptrdiff_t(to),
                             [&](std::size_t a, std::size_t b) { return edge(a, axis) < edge(b, axis); });
            n.left = build(from, mid, (axis + 1) % 4);
            n.right = build(mid, to, (axis + 1) % 4);
        }
        m_nodes[at] = n;
        return at;
    }

    template <class F>
    void visit(std::size_t at, const bounds_d& outer, F& f) const
    {
        const Node& n = m_nodes[at];
        // If even the greatest left edge below this node is 4 and the outer box begins at 5, no
        // box here can lie within it. The other three edges are tested in the same way.
        if (n.hiX1 < outer.x1 || n.hiY1 < outer.y1 || n.loX2 > outer.x2 || n.loY2 > outer.y2)
            return;
        if (!n.left) {
            for (std::size_t i = n.from; i < n.to; ++i)
                f(m_items[i]);
            return;
        }
        visit(n.left, outer, f);
        visit(n.right, outer, f);
    }

    const std::vector<bounds_d>& m_box;
    std::vector<std::size_t> m_items;
    std::vector<Node> m_nodes;
};

// Items bucketed by a corner point on a grid of about one cell per item,
// with the count of items in every rectangle of cells at hand: the cells a
// box covers hold every item whose corner lies in the box, and what
// scanning them costs is known before scanning.
class CornerGrid
{
public:
    // Sorts the items into cells by counting: 100 items get a grid of 10 by 10 cells. An empty
    // item list still gives one cell, so queries need no special case.
    CornerGrid(const std::vector<std::size_t>& items, const std::vector<point_d>& corners)
    {
        m_side = std::max(1, int(std::sqrt(double(items.size()))));
        bounds_d range;
        for (std::size_t k : items)
            range.include(corners[k]);
        setAxis(range.x1, range.x2, m_x0, m_xScale);
        setAxis(range.y1, range.y2, m_y0, m_yScale);
        const std::size_t cells = std::size_t(m_side) * std::size_t(m_side);
        m_start.assign(cells + 1, 0);
        for (std::size_t k : items)
            ++m_start[cellOf(corners[k]) + 1];
        // Each entry holds the number of items in all cells before it in both directions. It has
        // to be computed while m_start still holds plain counts, before the loop that turns these
        // into starting positions.
        m_sum.assign(std::size_t(m_side + 1) * std::size_t(m_side + 1), 0);
        for (int y = 0; y < m_side; ++y)
            for (int x = 0; x < m_side; ++x)
                m_sum[sumAt(x + 1, y + 1)] = m_start[std::size_t(y) * std::size_t(m_side) + std::size_t(x) + 1]
                                             + m_sum[sumAt(x, y + 1)] + m_sum[sumAt(x + 1, y)] - m_sum[sumAt(x, y)];
        for (std::size_t c = 0; c < cells; ++c)
            m_start[c + 1] += m_start[c];
        m_items.resize(items.size());
        // Holds the next free place of every cell while the items are distributed.
        std::vector<std::size_t> fill(m_start.begin(), m_start.end() - 1);
        for (std::size_t k : items)
            m_items[fill[cellOf(corners[k])]++] = k;
    }

    // The cells covering the corners from `low` to `high`.
    struct Block {
        // Cell numbers, inclusive at both ends.
        int x1, y1, x2, y2;
    };
    Block block(const point_d& low, const point_d& high) const
    {
        return {axisCell(low.x, m_x0, m_xScale), axisCell(low.y, m_y0, m_yScale), axisCell(high.x, m_x0, m_xScale),
                axisCell(high.y, m_y0, m_yScale)};
    }
    // Cells to visit plus items in them.
    std::size_t cost(const Block& b) const
    {
        // The item count comes from four table entries: everything up to the far corner, less the
        // parts before the block in each direction, plus the corner taken off twice. A block of 2
        // by 2 cells with 5 items costs 4 + 5 = 9.
        const std::size_t cells = std::size_t(b.x2 - b.x1 + 1) * std::size_t(b.y2 - b.y1 + 1);
        return cells + m_sum[sumAt(b.x2 + 1, b.y2 + 1)] - m_sum[sumAt(b.x1, b.y2 + 1)] - m_sum[sumAt(b.x2 + 1, b.y1)]
             + m_sum[sumAt(b.x1, b.y1)];
    }
    template <class Visit>
    void forEach(const Block& b, Visit visit) const
    {
        // Cells of one row lie next to each other in m_items, so each row is read as one run.
        for (int y = b.y1; y <= b.y2; ++y) {
            const std::size_t row = std::size_t(y) * std::size_t(m_side);
            for (std::size_t i = m_start[row + std::size_t(b.x1)]; i < m_start[row + std::size_t(b.x2) + 1]; ++i)
                visit(m_items[i]);
        }
    }

private:
    void setAxis(double low, double high, double& origin, double& scale) const
    {
        origin = low;
        const double span = high - low;
        // If all corners share one coordinate, or the extent is not finite, the scale becomes 0
        // and every item falls into the first cell of this axis.
        scale = span > 0.0 && std::isfinite(span) ? double(m_side) / span : 0.0;
    }
    // Never decreasing in `v`, so a corner between two values lies in a
    // cell between theirs.
    int axisCell(double v, double origin, double scale) const
    {
        const double f = (v - origin) * scale;
        // Written as a negation so that NaN also ends in cell 0. The limits are applied before the
        // conversion, so no value too large for an int is converted. For a range of 0 to 50 and 10
        // cells, 12 gives cell 2, and 50 gives 10, cut down to 9.
        if (!(f > 0.0))
            return 0;
        if (f >= double(m_side - 1))
            return m_side - 1;
        return int(f);
    }
    std::size_t cellOf(const point_d& p) const
    {
        return std::size_t(axisCell(p.y, m_y0, m_yScale)) * std::size_t(m_side)
             + std::size_t(axisCell(p.x, m_x0, m_xScale));
    }
    std::size_t sumAt(int x, int y) const { return std::size_t(y) * std::size_t(m_side + 1) + std::size_t(x); }

    int m_side = 1;
    double m_x0 = 0.0, m_xScale = 0.0, m_y0 = 0.0, m_yScale = 0.0;
    // The items of cell c are those in m_items from m_start[c] up to m_start[c + 1], with the
    // cells counted row by row.
    std::vector<std::size_t> m_start;
    std::vector<std::size_t> m_items;
    std::vector<std::size_t> m_sum;
};

} // namespace

// Traces the paths afresh and groups them: paths without positive orientation form the exterior,
// and the others become outlines that take the outlines inside them as holes. The spans must have
// been measured, since areas and bounds are read from them. Everything held in paths,
// compoundPaths and exterior before is replaced.
void Graphic::rebuildPaths()
{
    paths.clear();
    const CompoundPathTracer tracer(this, paths);
    compoundPaths.clear();
    exterior = defaultPath;
    exterior.graphic = this;
    if (tracer.compound)
        flags |= HasJunctions;
    else
        flags &= ~std::uint32_t(HasJunctions);
    flags &= ~std::uint32_t(HasHoles);

    for (std::size_t i = 0; i < paths.size(); ++i) {
        Path& p = paths[i];
        p.merged = false;
        p.index = std::int32_t(i);
        p.graphic = this;
        // signedArea returns twice the area, so an outline needs more than 0.005 square units to
        // count as positively oriented; slivers and open lines without area do not.
        p.orientation = signedArea(*this, p) > 0.01;
        p.recalculate();
    }

    exterior.segments.clear();
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!paths[i].orientation) {
            // Such a path is both merged into the exterior and kept as a compound path of its own.
            exterior.mergePath(paths[i]);
            compoundPaths.push_back(paths[i]);
        } else {
            candidates.push_back(i);
        }
    }
    // Closed paths lying inside another closed path, and sharing no segment
    // with it, become its holes.
    // A path inside another starts within its horizontal and its vertical
    // extent: the candidates sorted by their left edge and by their top edge
    // give, for each outer path, the few that can lie inside it (from the
    // shorter of the two runs, so that a tall stack of cells is not scanned
    // across), tested in the order of the plain all-pairs loop (merging a
    // path inside leaves the outer bounds as they are, so the set is the
    // same at every step).
    // The bounds are read from one flat copy: the paths themselves are
    // large and scattered.
    std::vector<bounds_d> box(candidates.size());
    std::vector<std::size_t> byLeft;
    byLeft.reserve(candidates.size());
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        box[k] = paths[candidates[k]].bounds;
        // A path without valid bounds takes no part in the search for holes, but still becomes a
        // compound path at the end.
        if (box[k].isValid())
            byLeft.push_back(k);
    }
    // Cells of many paths are searched best through a grid of the top-left
    // corners, which takes both extents at once; the sorted runs, made when
    // first needed, remain for the outer paths whose grid block costs more.
    std::vector<point_d> corners(candidates.size());
    for (std::size_t k : byLeft)
        corners[k] = point_d(box[k].x1, box[k].y1);
    const CornerGrid grid(byLeft, corners);
    // A grid block costing no more than this is scanned directly, without sorting the runs to
    // compare with.
    constexpr std::size_t kCheapBlock = 64;
    // Beyond this many boxes to scan for one outer path the tree is searched.
    constexpr std::size_t kTreeScan = 1024;
    std::unique_ptr<WithinTree> tree;
    std::vector<std::size_t> byTop;
    bool sorted = false;
    using Edge = double bounds_d::*;
    const auto edgeOf = [&](std::size_t k, Edge edge) { return box[k].*edge; };
    const auto sortBy = [&](std::vector<std::size_t>& order, Edge edge) {
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const double ea = edgeOf(a, edge);
            const double eb = edgeOf(b, edge);
            // Equal edges are ordered by position, which makes the result independent of the
            // sorting method.
            return ea < eb || (ea == eb && a < b);
        });
    };
    // The run of `order` whose `edge` lies between `low` and `high`.
    const auto runWithin = [&](const std::vector<std::size_t>& order, Edge edge, double low, double high) {
        const auto from = std::lower_bound(order.begin(), order.end(), low,
                                           [&](std::size_t k, double v) { return edgeOf(k, edge) < v; });
        const auto to = std::upper_bound(from, order.end(), high,
                                         [&](double v, std::size_t k) { return v < edgeOf(k, edge); });
        return std::make_pair(from, to);
    };
    std::vector<bool> taken(candidates.size(), false);
    std::vector<std::size_t> inside;
    // Whether a path inside names a segment of the outer one is read from
    // marks on the outer path's segments: the outer path grows by every hole
    // it takes, and comparing the two lists made many nested outlines (a
    // merged row of shrinking copies) quadratic. Traced paths name only this
    // graphic's segments; should one name another, the lists are compared.
    std::vector<std::size_t> markedBy;
    // Stamps are r + 1 for the outer path at position r, so the 0 that fills the fresh list
    // belongs to no path.
    std::size_t marking = 0;
    // Holds -1 until the check has been made, then 0 or 1, so the paths are searched at most once
    // and only if some path may become a hole.
    int foreign = -1;
    const auto namesForeignSegment = [&] {
        for (std::size_t c : candidates)
            for (const PathSegment& e : paths[c].segments)
                if (e.segment >= segments.size())
                    return 1;
        return 0;
    };
    const auto mark = [&](const Path& p, std::size_t stamp) {
        for (const PathSegment& e : p.segments)
            markedBy[e.segment] = stamp;
    };
    const auto sharesMarked = [&](const Path& p, std::size_t stamp) {
        for (const PathSegment& e : p.segments)
            if (markedBy[e.segment] == stamp)
                return true;
        return false;
    };
    for (std::size_t r = 0; r < candidates.size(); ++r) {
        // A path already taken as a hole is not searched for holes of its own.
        if (taken[r])
            continue;
        const bounds_d& outer = box[r];
        if (!outer.isValid())
            continue;
        inside.clear();
        // The top-left corner of any box inside lies between the corners of the outer box, so
        // these cells hold all candidates.
        const CornerGrid::Block block = grid.block(point_d(outer.x1, outer.y1), point_d(outer.x2, outer.y2));
        const std::size_t blockCost = grid.cost(block);
        bool useGrid = blockCost <= kCheapBlock;
        std::vector<std::size_t>::const_iterator from, to;
        if (!useGrid) {
            if (!sorted) {
                // The grid has its own copy of the items, so byLeft can be sorted now without
                // disturbing it.
                byTop = byLeft;
                sortBy(byLeft, &bounds_d::x1);
                sortBy(byTop, &bounds_d::y1);
                sorted = true;
            }
            std::tie(from, to) = runWithin(byLeft, &bounds_d::x1, outer.x1, outer.x2);
            const auto [fromTop, toTop] = runWithin(byTop, &bounds_d::y1, outer.y1, outer.y2);
            if (toTop - fromTop < to - from) {
                from = fromTop;
                to = toTop;
            }
            useGrid = blockCost < std::size_t(to - from);
        }
        // The tree is used only if even the cheaper scan is long. With a block cost of 5000 and
        // runs of 3000 and 2000, the run of 2000 is the best scan, and as it exceeds 1024 the tree
        // is asked.
        if (std::min(blockCost, useGrid ? blockCost : std::size_t(to - from)) > kTreeScan) {
            if (!tree)
                tree = std::make_unique<WithinTree>(byLeft, box);
            tree->forEachCandidate(outer, [&](std::size_t k) {
                if (within(box[k], outer))
                    inside.push_back(k);
            });
        } else if (useGrid) {
            grid.forEach(block, [&](std::size_t k) {
                if (within(box[k], outer))
                    inside.push_back(k);
            });
        } else {
            for (auto it = from; it != to; ++it)
                if (within(box[*it], outer))
                    inside.push_back(*it);
        }
        // Grid, runs and tree deliver the candidates in different orders; sorting makes the holes
        // join in the same order whichever was used.
        std::sort(inside.begin(), inside.end());
        for (std::size_t k : inside) {
            if (k == r || taken[k])
                continue;
            Path& inner = paths[candidates[k]];
            Path& outerPath = paths[candidates[r]];
            if (foreign < 0)
                foreign = namesForeignSegment();
            if (foreign) {
                if (outerPath.sharesSegmentWithPath(inner))
                    continue;
            } else {
                // The outer path's segments are marked once, when the first candidate is really
                // tested against it.
                if (marking != r + 1) {
                    if (markedBy.empty())
                        markedBy.assign(segments.size(), 0);
                    marking = r + 1;
                    mark(outerPath, marking);
                }
                if (sharesMarked(inner, marking))
                    continue;
                // The hole's segments now belong to the outer path, so they get the same stamp; a
                // later candidate sharing a segment with this hole is refused as well.
                mark(inner, marking);
            }
            outerPath.mergePath(inner);
            inner.merged = true;
            taken[k] = true;
            flags |= HasHoles;
        }
    }
    // Compound paths are copies, so the outlines are added only after all holes have been merged
    // into them.
    for (std::size_t r = 0; r < candidates.size(); ++r)
        if (!taken[r])
            compoundPaths.push_back(paths[candidates[r]]);
    for (Path& p : compoundPaths)
        p.graphic = this;
    exterior.graphic = this;
}

void Graphic::recalculateSegments()
{
    // Only traces the paths again; orientation, compound paths and exterior are left to
    // rebuildPaths.
    paths.clear();
    CompoundPathTracer tracer(this, paths);
}

// Starts from the graphic's own bounds, so this can also shrink them. With `deep` each child is
// rebuilt before its box is added; without it the children's present bounds are taken as they are.
void Graphic::rebuildBounds(bool deep)
{
    bounds = selfBounds;
    for (Graphic& c : children) {
        if (deep)
            c.rebuildBounds(true);
        growBoundsByChild(c, c.m_transform);
    }
}

// Covers all descendants in this graphic's coordinates but not the graphic's own shape. Each level
// maps its result through the child's transform before handing it up.
bounds_d Graphic::childrenBounds() const
{
    bounds_d out;
    for (const Graphic& c : children) {
        bounds_d b = c.bounds;
        b.include(c.childrenBounds());
        const bounds_d mapped = c.m_transform.mapBounds(b);
        if (mapped.isValid())
            out.include(mapped);
    }
    return out;
}

void Graphic::transform(const trans_affine& m)
{
    if (m.is_identity())
        return;
    // Handles are offsets from their point, so the old point positions are kept before the points
    // are overwritten.
    std::vector<point_d> before(m_temporaryHandles.size(), point_d(0.0, 0.0));
    for (std::size_t i = 0; i < m_temporaryHandles.size(); ++i)
        if (m_temporaryHandles[i].pointIndex < points.size())
            before[i] = points[m_temporaryHandles[i].pointIndex];
    for (point_d& p : points)
        p = m.map(p);
    for (Segment& s : segments)
        for (Span& sp : s.spans)
            sp.transform(m);
    for (Graphic& c : children)
        c.transform(m);
    for (std::size_t i = 0; i < m_temporaryHandles.size(); ++i) {
        TemporaryHandle& h = m_temporaryHandles[i];
        if (h.pointIndex >= points.size())
            continue;
        // The handle's absolute position is mapped and the offset taken again. Scaling by 2 moves
        // a point from (1, 1) to (2, 2) and its handle from (4, 1) to (8, 2), so the offset (3, 0)
        // becomes (6, 0). A pure shift leaves offsets unchanged.
        const point_d moved = m.map(point_d(before[i].x + h.offset.x, before[i].y + h.offset.y));
        h.offset = point_d(moved.x - points[h.pointIndex].x, moved.y - points[h.pointIndex].y);
    }
}

// Tells whether `other` is this graphic or lies anywhere below it, by following the parents of
// `other` upwards. It relies on the parent links being current.
bool Graphic::isWithin(const Graphic& other) const
{
    for (const Graphic* g = &other; g; g = g->parent)
        if (g == this)
            return true;
    return false;
}

void Graphic::mergeGraphic(const Graphic& source, const trans_affine& m)
{
    mergeGraphic(source, m, false);
}

// Appends the graphics in the given order, skipping null entries, and recalculates as rarely as
// the variables allow.
void Graphic::mergeGraphics(const std::vector<const Graphic*>& others)
{
    // Recalculating after every input would measure and trace the whole
    // result again each time. Appending leaves the measures, the paths and
    // the variables' sizes to the recalculation, and only merging an
    // input's variables reads them (the path count, the variables' lengths),
    // so the recalculation waits until such an input comes, and the end. A
    // path variable of our own would be cut to each path count on the way:
    // then every input is merged on its own.
    bool ownPathVariable = false;
    for (const auto& v : variables)
        ownPathVariable = ownPathVariable || v->component == PathComponent;
    // Totals are gathered first, so that the lists are sized once for all inputs.
    std::size_t pointTotal = points.size();
    std::size_t segmentTotal = segments.size();
    for (const Graphic* g : others) {
        if (g) {
            pointTotal += g->points.size();
            segmentTotal += g->segments.size();
        }
    }
    points.reserve(pointTotal);
    segments.reserve(segmentTotal);
    bool pending = false;
    for (const Graphic* g : others) {
        if (!g)
            continue;
        // Inputs with variables, and those related to this graphic, go through the full merge;
        // what was appended before them is finished first so that the path count they read is
        // right.
        if (ownPathVariable || !g->variables.empty() || isWithin(*g) || g->isWithin(*this)) {
            if (pending)
                finishMerge(false);
            pending = false;
            mergeGraphic(*g, trans_affine(), false);
            continue;
        }
        // The first append of a run numbers all segments; the following ones can continue from its
        // result.
        appendMerged(*g, trans_affine(), !pending);
        pending = true;
    }
    if (pending)
        finishMerge(false);
}

// Keeps the measurements of spans that finishMerge finds consistent with their points, which
// spares measuring the same geometry again.
void Graphic::mergeMeasuredGraphic(const Graphic& source)
{
    mergeGraphic(source, trans_affine(), true);
}

void Graphic::mergeGraphic(const Graphic& source, const trans_affine& m, bool measured)
{
    // A graphic of this hierarchy, or one holding this graphic, is read
    // through a copy.
    if (isWithin(source) || source.isWithin(*this)) {
        // The copy has no parent and does not contain this graphic, so the nested call takes the
        // direct way.
        const Graphic copy(source);
        mergeGraphic(copy, m, measured);
        return;
    }
    appendMerged(source, m, true);
    finishMerge(measured);
}

// Appends the source's points, segments, paths and children, and merges matching variables,
// without measuring or tracing anything. finishMerge has to follow. The source must not be related
// to this graphic, because its lists are read while ours grow.
void Graphic::appendMerged(const Graphic& source, const trans_affine& m, bool renumberAll)
{
    // The sizes before appending are the offsets for everything that comes in: with 4 points here,
    // a source span from 0 to 1 has to name 4 and 5 afterwards.
    const std::uint32_t P = std::uint32_t(points.size());
    const std::uint32_t S = std::uint32_t(segments.size());
    const std::uint64_t N = spanCount;
    const std::size_t pathCount = paths.size();

    points.reserve(points.size() + source.points.size());
    for (const point_d& p : source.points)
        points.push_back(m.map(p));
    segments.reserve(segments.size() + source.segments.size());
    for (const Segment& o : source.segments) {
        // A copy of `o`, its spans in spare capacity where there is some.
        segments.emplace_back(o);
        Segment& s = segments.back();
        std::vector<Span> own = spare_lists::take<Span>();
        spare_lists::reserveAtLeast(own, o.spans.size());
        own.assign(o.spans.cbegin(), o.spans.cend());
        s.spans = std::move(own);
        for (Span& sp : s.spans)
            sp.transform(m);
        s.postMerge(this, S, P, m);
    }
    for (const Path& o : source.paths) {
        paths.push_back(o);
        paths.back().postMerge(this, S, m);
        paths.back().graphic = this;
    }
    if (renumberAll) {
        reindexSpans();
    } else {
        // The segments before were numbered by the last append.
        std::uint64_t total = N;
        for (std::size_t i = S; i < segments.size(); ++i) {
            segments[i].setStartIndex(std::uint32_t(total));
            total += segments[i].spans.size();
        }
        spanCount = total;
    }

    // Remembers the children that are new here, since only these are given a changed transform
    // after the loop; a matched child keeps its own.
    std::vector<Graphic*> appended;
    for (const Graphic& k : source.children) {
        const GraphicId kid = k.graphicId();
        Graphic* match = nullptr;
        // A source child with the same id as one of ours, index path included, is merged into that
        // child; any other is copied in at the end.
        for (Graphic& c : children) {
            if (c.graphicId() == kid) {
                match = &c;
                break;
            }
        }
        if (match) {
            match->mergeGraphic(k, trans_affine());
        } else {
            children.push_back(k);
            appended.push_back(&children.back());
        }
    }
    for (Graphic* c : appended)
        c->m_transform = c->m_transform * m_transform * m;
    // The appended copies have no parent and still carry the index they had in the source.
    renumberChildren();

    const bounds_d sb = m.mapBounds(source.selfBounds);
    if (sb.isValid())
        selfBounds.include(sb);
    const bounds_d bb = m.mapBounds(source.bounds);
    if (bb.isValid())
        bounds.include(bb);
    // The flags for junctions and holes are set anew by the tracing that follows; the others
    // remain joined.
    flags |= source.flags;

    for (const auto& v : source.variables) {
        BaseVariable* own = baseVariable(v->name, v->component);
        // Values are merged only where this graphic already has a variable of the same name,
        // component and type. Other variables of the source are not taken over.
        if (!own || own->variableType() != v->variableType())
            continue;
        // The source's values belong behind our own, so the offset is the count, before the merge,
        // of whatever the variable is attached to: points, paths, segments or spans.
        std::uint64_t offset = P;
        switch (v->component) {
        case PathComponent: offset = pathCount; break;
        case SegmentComponent: offset = S; break;
        case SpanComponent: offset = N; break;
        default: break;
        }
        own->merge(v.get(), unsigned(offset));
    }
}

void Graphic::finishMerge(bool measured)
{
    if (measured) {
        // A span never measured (bounds not holding its ends), or whose
        // ends are not where its points are, is measured now all the same.
        std::vector<bool> known;
        // Collected in the order of the span numbers, which is how recalculate reads the marks.
        for (const Segment& s : segments)
            for (const Span& sp : s.spans)
                known.push_back(sp.startPoint < points.size() && sp.endPoint < points.size()
                                && sp.startPosition == points[sp.startPoint] && sp.endPosition == points[sp.endPoint]
                                && sp.bounds.contains(sp.startPosition) && sp.bounds.contains(sp.endPosition));
        recalculate(known);
    } else {
        recalculate();
    }
    // recalculate has reduced the bounds to this graphic's own shape, so the children are added
    // again, each rebuilt first.
    rebuildBounds(true);
}

// Sums for every point the unit normals of the edges meeting there. The sums are not brought back
// to unit length, so their size depends on how many edges meet and how far they agree.
void Graphic::rebuildNormals()
{
    auto* normals = variable<vector_d>("normal", PointComponent, vector_d(0.0, 0.0));
    normals->resize(points.size());
    std::fill(normals->items.begin(), normals->items.end(), vector_d(0.0, 0.0));
    auto addEdge = [&](const point_d& u, const point_d& v, std::uint32_t a, std::uint32_t b) {
        // With y up, the normal points to the right of the direction of travel: an edge going
        // along (1, 0) gives (0, -1). An edge of no length adds nothing.
        vector_d n(v.y - u.y, -(v.x - u.x));
        const double len = n.length();
        if (len != 0.0)
            n /= len;
        if (b < normals->items.size())
            normals->items[b] += n;
        if (a < normals->items.size())
            normals->items[a] += n;
    };
    for (const Segment& s : segments) {
        for (const Span& sp : s.spans) {
            // A curve is treated as its three control legs. The leg at each end names the same
            // point twice and so counts double there, while the middle leg counts once for both
            // ends.
            if (sp.type == Span::Curve) {
                addEdge(sp.startPosition, sp.p1(), sp.startPoint, sp.startPoint);
                addEdge(sp.p1(), sp.p2(), sp.startPoint, sp.endPoint);
                addEdge(sp.p2(), sp.endPosition, sp.endPoint, sp.endPoint);
            } else {
                addEdge(sp.startPosition, sp.endPosition, sp.startPoint, sp.endPoint);
            }
        }
    }
}

// Per-point thickness takes precedence over the material: its greatest value is used, or its
// default while it has no values. Without it, a material with no stroke gives 0.
double Graphic::maxStrokeWidth() const
{
    if ((flags & HasThicknessVariable) && !points.empty()) {
        const auto* thickness = variable<double>("thickness", PointComponent, 0.0);
        if (thickness->items.empty())
            return thickness->defaultValue;
        return *std::max_element(thickness->items.begin(), thickness->items.end());
    }
    if (material.strokeFill() == NoFill)
        return 0.0;
    return material.stroke().boundsOffset();
}

namespace {

bounds_d grownBy(const bounds_d& b, double w)
{
    // Empty bounds stay empty, so that a stroke width alone does not turn them into a real box.
    if (!b.isValid())
        return bounds_d();
    return b.expanded(w);
}

} // namespace

bounds_d Graphic::boundsWithStroke() const
{
    return grownBy(bounds, maxStrokeWidth());
}

bounds_d Graphic::selfBoundsWithStroke() const
{
    return grownBy(selfBounds, maxStrokeWidth());
}

// Unlike childrenBounds, this includes the graphic itself. Each child's box is widened by its
// stroke before mapping, so the stroke's share is scaled along with the child.
bounds_d Graphic::childrenBoundsWithStroke() const
{
    bounds_d out = boundsWithStroke();
    for (const Graphic& c : children) {
        const bounds_d mapped = c.m_transform.mapBounds(c.childrenBoundsWithStroke());
        if (mapped.isValid())
            out.include(mapped);
    }
    return out;
}

// Shows the raster as the repeating pattern fill of a rectangle of its width and height, placed at
// `position`. The material's fill and stroke are replaced; a null raster changes nothing.
void Graphic::addRaster(Raster& raster, const point_d& position)
{
    if (raster.isNull())
        return;
    Pattern pattern;
    pattern.setWrapMode(Pattern::Repeat);
    pattern.setScaleMode(Pattern::Object);
    pattern.setRaster(raster);
    material.setFillPattern(pattern);
    // Without this the rectangle carrying the pattern could show an outline.
    material.setStrokeFill(NoFill);
    material.setFill(PatternFill);
    inheritFillTransform = false;
    GraphicBuilder builder(this);
    builder.startGraphic();
    builder.drawRect(position.x, position.y, double(std::uint32_t(raster.width())),
                     double(std::uint32_t(raster.height())), 1, 0.0);
    builder.endGraphic();
}

} // namespace krel
