#pragma once
// The vector graphic value: points, the spans that join them grouped into
// segments and traced into paths, a material, named per-component variables,
// named masks, an editing state and a hierarchy of child graphics, each
// placed by its own transform.
//
// Numbering: points by their position in `points`; segments by their
// position in `segments` (kept in each segment's `index`); spans by a
// graphic-wide number, the owning segment's start index plus the span's
// position in it; paths by their position in `paths`; children by their
// position in `children` (kept in `childIndex`). Single edits do not refresh
// the caches (lengths, bounds, numbering, paths, variable sizes); the caller
// runs `recalculate` after a batch of edits.
//
// A graphic holds pointers to itself (its children's `parent`, its segments'
// and paths' `graphic`); copying and moving relink them, and the type must
// never be declared relocatable to Qt containers.
//
// Threads: no internal locking. A graphic shared between threads is only
// read; the lookups that create what they miss (the `variable` family, the
// mask lookups of `activeSelection`) count as writes.

#include "kernel/geometry/component.h"
#include "kernel/geometry/graphic_id.h"
#include "kernel/geometry/primitives.h"
#include "kernel/geometry/shared_list.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/graphic/path.h"
#include "kernel/graphic/segment.h"
#include "kernel/graphic/span.h"
#include "kernel/paint/material.h"
#include "kernel/paint/variable.h"
#include "kernel/raster/blending_modes.h"
#include "kernel/raster/raster.h"

#include <QString>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace krel {

// A control handle being dragged out while drawing: the handle vector
// relative to the point's position.
struct TemporaryHandle {
    point_d offset {0.0, 0.0};
    std::uint32_t pointIndex = NoIndex;
};

struct VariableInfo {
    VariableType type = VariableDouble;
    Component component = PointComponent;
    QString name;
};

// How a graphic clips its children when it is rendered (stored as int32).
enum class ClipMode : std::int32_t {
    NoClip = 0,
    ClipHidden = 1,    // the graphic clips its children and is not drawn itself
    ClipByShape = 2,   // as ClipHidden, the mask drawn without stroke
    ClipAndDraw = 3,   // the graphic clips its children and is drawn as well
};

// Where a graphic is drawn relative to its children (stored as int32).
enum class RenderOrder : std::int32_t {
    AboveChildren = 0, // the children first, then the graphic
    BelowChildren = 1, // the graphic first, then the children
};

struct MaskInfo {
    Component component = PointComponent;
    QString name;
};

// Bits of `Graphic::flags`. 0x2 and 0x4 are set by no operation here but
// travel through copies, merges and streams.
enum GraphicFlag : std::uint32_t {
    HasThicknessVariable = 0x1,
    HasJunctions = 0x8,
    MaterialSet = 0x10,
    FillTransformSet = 0x20,
    StrokeTransformSet = 0x40,
    HasHoles = 0x100,
};

class Graphic {
public:
    GraphicId id;
    SharedList<point_d> points;        // shared with copies until written
    // Segments and paths name their graphic, which a list shared by two
    // graphics could not do for both, so these lists are each graphic's
    // own; what they hold is shared (each segment's spans, each path's
    // entries).
    std::vector<Segment> segments;
    std::vector<Path> paths;
    std::vector<Path> compoundPaths;   // the fill paths, holes merged in
    std::list<Graphic> children;       // drawing order
    Path defaultPath;                  // what `exterior` is reset to
    Path exterior;
    Span emptySpan;                    // returned by span lookups that miss
    Segment emptySegment;              // returned by segment lookups that miss
    bounds_d bounds;                   // own geometry and the children's
    bounds_d selfBounds;               // own geometry only
    GraphicMask m_activeSelection;
    GraphicId m_activeGraphicId;
    Graphic* parent = nullptr;
    // Owned; created on demand by the const lookups, hence mutable.
    mutable std::list<std::unique_ptr<BaseVariable>> variables;
    std::list<GraphicMask> masks;
    std::vector<TemporaryHandle> m_temporaryHandles;
    Material material;                 // fill, stroke fill and stroke
    trans_affine fillTransform {0, 0, 0, 0, 0, 0};
    trans_affine strokeTransform {0, 0, 0, 0, 0, 0};
    bool inheritFillTransform = true;
    bool inheritStrokeTransform = true;
    bool scaleStrokes = true;
    trans_affine m_transform;          // placement in the parent
    mutable std::uint32_t flags = 0;   // GraphicFlag bits; creating "thickness" sets one
    BlendingModes blendingMode = BlendingModes::SourceOver;
    double opacity = 1.0;
    std::uint64_t spanCount = 0;
    std::string name;
    std::uint32_t childIndex = NoIndex;
    ClipMode clipMode = ClipMode::NoClip;
    RenderOrder renderOrder = RenderOrder::AboveChildren;
    // With the other 32-bit fields: packed so, a graphic (and a child's list
    // node) stays within the sizes the allocator keeps per thread.
    std::uint32_t m_activePointIndex = NoIndex;

    Graphic();
    explicit Graphic(const GraphicId& id);
    Graphic(const Graphic& other);
    Graphic(Graphic&& other) noexcept;
    Graphic& operator=(const Graphic& other);
    Graphic& operator=(Graphic&& other) noexcept;
    // Makes this graphic a copy of `other` as the copy constructor would
    // (so no parent), reusing the lists it already holds where they are
    // large enough instead of allocating new ones.
    void copyFrom(const Graphic& other);
    ~Graphic();

    void clear();
    bool isEmpty() const { return children.empty() && points.empty(); }
    std::uint32_t memoryUsage() const;

    // Identity and hierarchy.
    GraphicId graphicId() const;
    void addIndexToId(GraphicId& id) const;
    Graphic& addChild(const Graphic& g, const trans_affine& t);
    // The same, taking over a graphic the caller no longer needs.
    Graphic& addChild(Graphic&& g, const trans_affine& t);
    // At or past the child count the copy is appended.
    Graphic& insertChild(unsigned int index, const Graphic& g, const trans_affine& t);
    Graphic& replaceChild(const GraphicId& id, const Graphic& g, const trans_affine& t);
    bool removeChild(const GraphicId& id);
    void removeAllChildren() { children.clear(); }
    bool findChild(const GraphicId& id, Graphic** out);
    bool childAtIndex(const unsigned int& index, Graphic** out);
    // Leaves the children as they are; nothing needs reordering by position.
    void moveChild(unsigned int from, unsigned int to);
    void reverseChildren();
    void updateReferences();
    bool graphicForGraphicId(const GraphicId& id, Graphic** out);
    bool graphicForGraphicId(const GraphicId& id, const Graphic** out) const;
    static bool graphicForGraphicId(const GraphicId& id, Graphic& root, Graphic** out);
    trans_affine globalTransform() const;

    // Variables, sized by their component: spans by `spanCount`, segments
    // by the segment count, paths by the element count of `paths`, any other
    // component by the point count. Lookups compare the name byte for byte,
    // then the component, then (typed forms) the variable type.
    template <class T, VariableType VT = VariableTypeOf<T>::value>
    Variable<T, VT>* variable(const std::string& name, Component component, T defaultValue) const;
    // Always creates (two variables of one name and component can exist).
    template <class T, VariableType VT = VariableTypeOf<T>::value>
    Variable<T, VT>* createVariable(const std::string& name, Component component, T defaultValue) const;
    template <class T, VariableType VT = VariableTypeOf<T>::value>
    Variable<T, VT>* variableIfExists(const std::string& name, Component component) const;
    template <class T, VariableType VT = VariableTypeOf<T>::value>
    bool hasVariable(const std::string& name, Component component) const
    {
        return variableIfExists<T, VT>(name, component) != nullptr;
    }
    BaseVariable* baseVariable(const std::string& name, Component component) const;
    void removeVariable(const std::string& name, Component component);
    std::vector<VariableInfo> variableInfo() const;
    // The element count a variable of the component has.
    std::uint64_t variableCount(Component component) const;

    // Masks.
    void addMask(const GraphicMask& mask);
    bool mask(const std::string& name, Component component, GraphicMask* out) const;
    std::vector<MaskInfo> maskInfo() const;

    // Fill transforms.
    // Stores the compacted copy (only the active fills) and marks it set.
    void setMaterial(const Material& m);
    void setFillTransform(const trans_affine& t);
    void setStrokeTransform(const trans_affine& t);

    // Editing state.
    void setActiveSelection(const GraphicMask& m);
    const GraphicMask& activeSelection() const { return m_activeSelection; }
    void setActiveGraphicId(const GraphicId& id) { m_activeGraphicId = id; }
    GraphicId activeGraphicId() const { return m_activeGraphicId; }
    void setActivePointIndex(unsigned int i);
    std::uint32_t activePointIndex() const { return m_activePointIndex; }
    point_d temporaryHandle() const { return temporaryHandle(m_activePointIndex); }
    point_d temporaryHandle(unsigned int pointIndex) const;
    void setTemporaryHandle(unsigned int pointIndex, const point_d& offset);
    void setTemporaryHandle(const point_d& offset) { setTemporaryHandle(m_activePointIndex, offset); }
    std::vector<TemporaryHandle>& temporaryHandles() { return m_temporaryHandles; }
    const std::vector<TemporaryHandle>& temporaryHandles() const { return m_temporaryHandles; }

    const Path& exteriorPath() const { return exterior; }
    bool hasClosedPaths() const;

    // Points.
    std::uint32_t addPoint(const point_d& p);
    void addPoints(const std::vector<point_d>& list);
    void insertPoint(const point_d& p, unsigned int at);
    void insertPoints(const std::vector<point_d>& list, unsigned int at);
    void replacePoint(unsigned int oldPoint, unsigned int newPoint);
    // Cuts spans at parameters, each cut giving a new point, with exactly the
    // result of cutting them one at a time, in list order, by
    // `segmentForSpanIndex(span).insertPoint(spanAtIndex(span), t)` followed
    // by `reindexSpans()` after each cut made, but renumbering points and
    // spans once. The span numbers must not rise along the list (so a cut
    // never moves a span still to be cut; a repeated number cuts the first
    // part again, `t` being on that part). Returns the new point of each cut
    // as numbered at the end, NoIndex where no cut was made.
    struct SpanCut {
        std::uint32_t span = 0;
        double t = 0.0;
    };
    std::vector<std::uint32_t> insertPointsInSpans(const std::vector<SpanCut>& cuts);
    // Whether every segment is this graphic's and every span and segment
    // limit names one of its points: what the edits that number their new
    // points once, at the end, rely on.
    bool namesOnlyItsOwnPoints() const;
    // Whether the segments number their spans one after the other from
    // zero, in fewer than NoIndex spans: then, while spans are cut from the
    // highest number down, a span stays in the segment it was found in.
    // `total` receives the number of spans.
    bool spansNumberedInOrder(std::uint64_t& total) const;
    // The second half of a batch of cuts worked out apart from the graphic:
    // each cut span is replaced by its pieces, numbered from the span's own
    // position up (the spans after it in its segment move along), and the
    // points take their final order. `next` links the points in that order
    // from `first`: nodes below the point count are the points there now,
    // node count + i is made[i]. `cuts` lists the cut spans by falling span
    // number. `shifted` says a point went between others, which clears the
    // temporary handles and the active point as inserting one does. Limits
    // of cut segments are found again; graphic-wide span numbers are left
    // to the caller. Returns each node's new number (NoIndex for nodes not
    // listed).
    struct CutSpanPieces {
        std::size_t segment = 0;
        std::size_t position = 0;
        std::vector<Span> pieces;
    };
    std::vector<std::uint32_t> placeCutPieces(std::uint32_t first, const std::vector<std::uint32_t>& next,
                                              const std::vector<point_d>& made, std::vector<CutSpanPieces>& cuts,
                                              bool shifted);
    // The same as `replacePoint(old, new)` for each pair in order, in one
    // pass over the spans where that is sure to give the same graphic.
    void replacePoints(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs);
    void removeDuplicatePoints();
    void removeUnusedPoints();
    void removePoint(unsigned int index, bool split = false, std::vector<unsigned int>* changed = nullptr);
    void removePoints(std::vector<unsigned int> indices);

    // Spans, by graphic-wide number.
    Span& spanAtIndex(unsigned int number);
    const Span& spanAtIndex(unsigned int number) const;
    Segment& segmentForSpanIndex(unsigned int number);
    std::vector<Span> spans() const;
    std::vector<Span> spansWithPoint(unsigned int point) const;
    std::vector<Span*> spansWithPoint(unsigned int point);
    std::uint64_t reindexSpans();
    void removeSpans(std::vector<unsigned int> numbers, bool openClosed, bool splitInterior);
    void removeSpan(unsigned int number, bool openClosed, bool splitInterior);

    // Segments. Appending a segment sets its index, owner, limits and start
    // index and adds its spans to `spanCount`.
    Segment& createSegment(unsigned int pointIndex);
    Segment& createSegment(const std::vector<Span>& spans);
    // The same, taking over the list instead of copying it.
    Segment& createSegment(std::vector<Span>&& spans);
    std::uint32_t addSegment(const Segment& s);
    std::uint32_t addSegment(Segment&& s);
    std::vector<unsigned int> addSegments(const std::vector<Segment>& list);
    std::uint32_t insertSegment(Segment s);
    std::vector<unsigned int> splitSegmentsAtPoint(unsigned int point);
    Segment& cloneSegment(const Segment& s, bool = false, bool = false);
    std::uint32_t extendableSegmentForPoint(unsigned int point, bool* atStart) const;
    std::vector<unsigned int> segmentsWithEndPoint(unsigned int point, bool eachEnd) const;
    std::vector<unsigned int> pathsWithSegment(unsigned int segment) const;
    void removeSegment(unsigned int index);
    void removeSegments(std::vector<unsigned int> indices);

    // Compound edits; like the single edits they leave paths and variables
    // for `recalculate`.
    void deleteSegment(unsigned int index);
    void deleteSegments(const std::vector<unsigned int>& indices);
    void mergeSegments(unsigned int a, unsigned int b, unsigned int point);
    void optimizeSegments();
    std::vector<unsigned int> dissolvePoint(unsigned int point);
    void deletePaths(const std::vector<unsigned int>& pathIndices);
    void deletePath(Path& path);
    // Gives the path its own copies of the end points it shares with other
    // paths (and its own copies of segments shared with closed paths), joins
    // segments, recalculates, and returns the detached path's new position
    // in `paths`, or NoIndex when it cannot be found again.
    std::uint32_t detachPath(Path& path);

    // Derived state. `recalculate` renumbers spans and segments, recomputes
    // the bounds of the own geometry, traces the paths and resizes the
    // variables; children's bounds are added by `rebuildBounds`.
    void recalculate();
    // The same, except that spans marked in `measured` (by graphic-wide
    // number, as numbered after the call) are known to be measured for
    // their current shape: they take their end positions from the points
    // but keep their bounds and length instead of being flattened again.
    void recalculate(const std::vector<bool>& measured);
    // The same, tracing the paths only with `tracePaths`: otherwise paths,
    // `exterior` and the fill paths stay as they were (and variables of
    // paths keep being sized by them), for a caller that recalculates
    // again before anything reads them.
    void recalculate(const std::vector<bool>& measured, bool tracePaths);
    void deepRecalculate() {}
    // Traces the segments into `paths`, decides their orientation, builds
    // `exterior` and the fill paths with holes merged in.
    void rebuildPaths();
    // Only traces `paths` again.
    void recalculateSegments();
    void rebuildBounds(bool deep);
    // The union of the children's bounds (each with its own children) mapped
    // through their transforms.
    bounds_d childrenBounds() const;
    // Maps points, spans, children and temporary handles; caches are left
    // for `recalculate`. A matrix within 1e-14 of the identity does nothing.
    void transform(const trans_affine& m);
    // Appends another graphic's geometry mapped by m, merges children by id
    // and same-named variables, then recalculates.
    void mergeGraphic(const Graphic& other, const trans_affine& m);
    // `mergeGraphic` with the identity for each of `others` in turn, with the
    // same result.
    void mergeGraphics(const std::vector<const Graphic*>& others);
    // The same without moving anything, for graphics whose spans are all
    // measured for their current shape (as `recalculate` leaves them): the
    // spans of both keep their bounds and length instead of being flattened
    // again, as `recalculate(measured)` with every span marked.
    void mergeMeasuredGraphic(const Graphic& other);
    // Puts an empty graphic (no points, segments or children) together from
    // pieces that were each recalculated on their own, with the result of
    // appending every piece in turn (its points, all but the last where
    // `dropLastPoint` says so, moved by the piece's offset; its segments,
    // their spans' point numbers offset past the points before and their
    // positions and bounds moved) and then running `recalculate` with every
    // span marked measured. Each piece must be as `recalculate` left it and,
    // moved by its offset, be what recalculating the moved geometry gives:
    // true of no offset, and for any other the caller vouches for it. The
    // pieces' own paths, fill paths and holes are taken over instead of
    // tracing the whole again wherever that is sure to be what tracing it
    // gives: each piece's spans name only points it keeps, so the pieces
    // are apart in the graph the tracer walks, and no closed path of one
    // piece lies within the bounds of one of another, where it could become
    // that one's hole. Elsewhere the graphic is traced as `recalculate`
    // traces it. Moving adds an offset of 0 nowhere (a -0 stays -0).
    struct AssemblyPiece {
        const Graphic* graphic = nullptr;
        double dx = 0.0;
        double dy = 0.0;
        bool dropLastPoint = false;
    };
    enum class Assembly {
        Refused,    // the graphic was not empty; nothing changed
        FromPieces, // the pieces' paths were taken over
        Traced,     // the assembled graphic was traced again
    };
    Assembly assemble(const std::vector<AssemblyPiece>& pieces);
    // Sums edge normals of the control polygons into the point variable
    // "normal" (not normalised).
    void rebuildNormals();

    // How far strokes reach beyond the outline: the largest value of the
    // point variable "thickness" when the graphic has one (it is created
    // when only another component has that name), else the material's
    // stroke reach, or 0 without a stroke fill.
    double maxStrokeWidth() const;
    // `bounds` and `selfBounds` grown by `maxStrokeWidth` on every side.
    bounds_d boundsWithStroke() const;
    bounds_d selfBoundsWithStroke() const;
    // `boundsWithStroke` and every child's own `childrenBoundsWithStroke`
    // mapped through its transform.
    bounds_d childrenBoundsWithStroke() const;

    // Turns the graphic into a placeholder for a raster: a rectangle of the
    // raster's pixel size at `position`, filled with the raster as an
    // object-scaled, repeating pattern and without stroke. A null raster
    // changes nothing.
    void addRaster(Raster& raster, const point_d& position);

private:
    void mergeGraphic(const Graphic& other, const trans_affine& m, bool measured);
    // The two halves of a merge: appending another graphic's geometry,
    // children and variables, then measuring and tracing the result.
    // Without `renumberAll` only the appended segments are numbered, after
    // the ones before, as the append before this one left them.
    void appendMerged(const Graphic& other, const trans_affine& m, bool renumberAll);
    void finishMerge(bool measured);
    Segment& appendSegment(Segment&& s);
    void copyValueFrom(const Graphic& other);
    void moveValueFrom(Graphic&& other);
    void renumberChildren();
    // Numbers, places and links the child just appended, and grows the
    // bounds by it.
    Graphic& adoptLastChild(const trans_affine& t);
    bool isWithin(const Graphic& other) const; // other is this or below it
    void growBoundsByChild(const Graphic& child, const trans_affine& t);
};

template <class T, VariableType VT>
Variable<T, VT>* Graphic::variableIfExists(const std::string& variableName, Component component) const
{
    for (const auto& v : variables) {
        if (v->name == variableName && v->component == component && v->variableType() == VT) {
            if (auto* typed = dynamic_cast<Variable<T, VT>*>(v.get()))
                return typed;
        }
    }
    return nullptr;
}

template <class T, VariableType VT>
Variable<T, VT>* Graphic::createVariable(const std::string& variableName, Component component, T defaultValue) const
{
    auto owned = std::make_unique<Variable<T, VT>>(variableName, component, variableCount(component), defaultValue);
    Variable<T, VT>* created = owned.get();
    variables.push_back(std::move(owned));
    if (variableName == "thickness")
        flags |= HasThicknessVariable;
    return created;
}

template <class T, VariableType VT>
Variable<T, VT>* Graphic::variable(const std::string& variableName, Component component, T defaultValue) const
{
    if (Variable<T, VT>* found = variableIfExists<T, VT>(variableName, component))
        return found;
    return createVariable<T, VT>(variableName, component, defaultValue);
}

// Holds `Graphic::assemble` to one route, for tests: 0 lets it choose; 1
// takes the plain route it stands for (each piece appended as `addSegment`
// appends, then `recalculate` with every span marked measured); 2 takes the
// pieces' paths over even where boxes of two pieces meet, which is wrong
// on purpose, to show what the check is for.
void forceAssemblyRoute(int route);

// The graphic record, version 2 (version 1 lacks the trailing
// `scaleStrokes` and still loads); a vector-graphic file is one such record
// and nothing else. The reader appends to what the graphic holds, so callers
// read into a fresh graphic. Whatever the stream holds, the graphic read is
// consistent: spans naming missing points and path entries naming missing
// segments are dropped, the numbering is rebuilt, and a hierarchy nested
// deeper than `GraphicRecordMaxDepth` levels below the record's root marks
// the stream corrupt. A damaged or truncated record leaves the stream status
// not Ok and stops at the first field it could not read.
constexpr int GraphicRecordMaxDepth = 256;
QDataStream& operator<<(QDataStream& s, const Graphic& g);
QDataStream& operator>>(QDataStream& s, Graphic& g);

// Whether the reader takes the record of `g` back as far as its nesting
// goes: no graphic `GraphicRecordMaxDepth` levels below `g` has children.
// The writer writes any depth, so a record of something deeper is one the
// program cannot open again. Walks without recursion and stops at the first
// graphic too deep.
bool withinRecordDepth(const Graphic& g);

// While one is alive on a thread, each graphic read there whose points
// are bit for bit those of a graphic read before in the same scope takes
// that graphic's point list, and every span list and path entry list equal
// to the one in the same place there, as a copy of that graphic shares
// them. A cache record holds a graphic once for every stage that passed it
// on; read without this, each held blocks of its own. The lists seen are
// kept until the scope ends. Scopes nest: the outermost one keeps them.
class GraphicReadSharing
{
public:
    GraphicReadSharing();
    ~GraphicReadSharing();
    GraphicReadSharing(const GraphicReadSharing&) = delete;
    GraphicReadSharing& operator=(const GraphicReadSharing&) = delete;

private:
    bool m_outermost = false;
};

} // namespace krel
