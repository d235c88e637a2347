/*
 * Keeps a selection as a flat list of component masks searched linearly by graphic id; the
 * maskForGraphic and maskForGraphicId lookups all end in entryFor, which adds a missing entry. The
 * fill and invert overloads that take a graphic walk its hierarchy and look up an entry for each
 * listed graphic, while those without one change only entries already stored. Two values travel
 * beside the list: filled decides how later entries start, and maskMode tells initialize how to
 * rebuild the list for a given graphic.
 */
#include "kernel/graphic/graphic_mask.h"

#include "kernel/geometry/stream_utils.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"

#include <QString>

namespace krel {

std::uint32_t GraphicMask::componentCount(const Graphic& graphic) const
{
    switch (component) {
    case SpanComponent: return std::uint32_t(graphic.spanCount);
    case SegmentComponent: return std::uint32_t(graphic.segments.size());
    case PathComponent: return std::uint32_t(graphic.paths.size());
    case GraphicComponent: return std::uint32_t(graphic.children.size());
    default: return std::uint32_t(graphic.points.size());
    }
}

ComponentMask& GraphicMask::entryFor(const GraphicId& id, std::uint32_t filledLast) const
{
    for (ComponentMask& m : masks)
        if (m.graphicId == id)
            return m;
    masks.emplace_back(id);
    ComponentMask& m = masks.back();
    if (filled)
        m.fill(filledLast, true);
    return m;
}

ComponentMask& GraphicMask::maskForGraphic(const Graphic& graphic)
{
    return entryFor(graphic.graphicId(), componentCount(graphic));
}

ComponentMask& GraphicMask::maskForGraphic(const Graphic* graphic)
{
    if (!graphic)
        return entryFor(GraphicId(), 0);
    return maskForGraphic(*graphic);
}

const ComponentMask& GraphicMask::maskForGraphic(const Graphic& graphic) const
{
    return entryFor(graphic.graphicId(), componentCount(graphic));
}

const ComponentMask& GraphicMask::maskForGraphic(const Graphic* graphic) const
{
    if (!graphic)
        return entryFor(GraphicId(), 0);
    return maskForGraphic(*graphic);
}

ComponentMask& GraphicMask::maskForGraphicId(const GraphicId& id)
{
    return entryFor(id, 100);
}

const ComponentMask& GraphicMask::maskForGraphicId(const GraphicId& id) const
{
    return entryFor(id, 100);
}

// Unlike the other lookups this adds nothing, even while filled is set, and it leaves out
// untouched on a miss.
bool GraphicMask::hasMaskForGraphicId(const GraphicId& id, ComponentMask* out) const
{
    for (const ComponentMask& m : masks) {
        if (m.graphicId == id) {
            if (out)
                *out = m;
            return true;
        }
    }
    return false;
}

// The id is not compared with the stored ones. The caller must keep ids unique, since lookups stop
// at the first match and would not reach a second entry.
void GraphicMask::appendMask(const ComponentMask& mask)
{
    masks.push_back(mask);
}

void GraphicMask::fill(bool select)
{
    for (ComponentMask& m : masks)
        m.fill(100, select);
    filled = select;
    maskMode = select ? AllMask : NoneMask;
}

void GraphicMask::fill(Graphic* graphic, bool select)
{
    // Set before the null check, so a null graphic still records the choice for entries added
    // later.
    filled = select;
    maskMode = select ? AllMask : NoneMask;
    if (!graphic)
        return;
    // The walk below does not list a root whose renderOrder is neither above nor below its
    // children; this gives it an entry all the same.
    if (component == GraphicComponent)
        maskForGraphic(*graphic).fill(std::uint32_t(graphic->children.size()) - 1u, select);
    for (const GraphicHierarchyIterator::Entry& e : GraphicHierarchyIterator(graphic))
        maskForGraphic(*e.graphic).fill(componentCount(*e.graphic) - 1u, select);
}

void GraphicMask::fillIfEmpty(Graphic* graphic, bool select)
{
    // A selection in any entry prevents the fill, even one for a graphic outside this hierarchy.
    if (hasSelection())
        return;
    fill(graphic, select);
}

void GraphicMask::clear()
{
    // The mode, name and component stay, so a later initialize still rebuilds by the old mode.
    masks.clear();
    filled = false;
}

void GraphicMask::invert(Graphic* graphic)
{
    if (!graphic)
        return;
    // The lookup adds missing entries first, so while filled is off a graphic without one goes
    // from unselected to selected: with 4 points, last is 3.
    for (const GraphicHierarchyIterator::Entry& e : GraphicHierarchyIterator(graphic))
        maskForGraphic(*e.graphic).invert(componentCount(*e.graphic) - 1u);
}

void GraphicMask::invert(unsigned int last)
{
    for (ComponentMask& m : masks)
        m.invert(last);
}

void GraphicMask::replaceGraphicId(const GraphicId& from, const GraphicId& to)
{
    // A null uuid stands for the first entry, whatever id that one holds; the path in from is
    // ignored.
    if (from.uuid.isNull()) {
        if (!masks.empty())
            masks.front().graphicId = to;
        return;
    }
    for (ComponentMask& m : masks)
        if (m.graphicId == from)
            m.graphicId = to;
}

void GraphicMask::initialize(Graphic* graphic)
{
    // CustomMask reaches the default and keeps the entries. With a null graphic the active and
    // named cases keep them too, but reset filled.
    switch (maskMode) {
    case ActiveSelectionMask:
        filled = false;
        if (graphic)
            masks = graphic->activeSelection().masks;
        break;
    case NoneMask:
        masks.clear();
        filled = false;
        break;
    case AllMask:
        fill(graphic, true);
        break;
    case NamedMask: {
        filled = false;
        if (!graphic)
            break;
        GraphicMask found;
        // The whole mask is assigned, so the mode and filled flag of the found one replace those
        // held here; if mask() returns false the current entries stay.
        if (graphic->mask(name, component, &found))
            *this = found;
        break;
    }
    default:
        break;
    }
}

void GraphicMask::merge(const GraphicMask& other, MergeMode mode)
{
    // A copy, so that merging a mask into itself reads stable entries.
    const std::vector<ComponentMask> entries = other.masks;
    const std::int32_t otherMode = other.maskMode;
    // Entries that only this mask has are left alone, in Replace mode too. One missing here is
    // created first, and while filled is set it starts as 0..100 before the merge.
    for (const ComponentMask& e : entries)
        maskForGraphicId(e.graphicId).merge(e, mode);
    // Neither mode describes the combined entries, so NoneMask merged with AllMask becomes
    // CustomMask, which initialize leaves as it is.
    if (otherMode != maskMode) {
        maskMode = CustomMask;
        filled = false;
    }
}

bool GraphicMask::hasSelection() const
{
    for (const ComponentMask& m : masks)
        if (!m.blocks.empty())
            return true;
    return false;
}

std::uint32_t GraphicMask::size() const
{
    std::uint32_t n = 0;
    for (const ComponentMask& m : masks)
        n += m.selectionCount();
    return n;
}

bool GraphicMask::moreThanOne() const
{
    // Summed in 64 bits, since 1 + 4294967295 would wrap to 0 in 32 bits and hide the selection.
    std::uint64_t n = 0;
    for (const ComponentMask& m : masks) {
        n += m.selectionCount();
        if (n > 1)
            return true;
    }
    return false;
}

// First means the order in which entries are stored, not the order of the hierarchy. Either
// pointer may be null.
bool GraphicMask::firstSelected(unsigned int* index, GraphicId* id) const
{
    for (const ComponentMask& m : masks) {
        if (!m.blocks.empty()) {
            if (index)
                *index = m.blocks.front().first;
            if (id)
                *id = m.graphicId;
            return true;
        }
    }
    if (index)
        *index = NoIndex;
    if (id)
        *id = GraphicId();
    return false;
}

std::uint32_t GraphicMask::memoryUsage() const
{
    // An estimate from element counts, not from the capacity the vectors have reserved.
    std::size_t n = sizeof(GraphicMask) + name.size();
    for (const ComponentMask& m : masks)
        n += sizeof(ComponentMask) + sizeof(GraphicId) + 4 * m.graphicId.path.size() + 8 * m.blocks.size();
    return std::uint32_t(n);
}

bool GraphicMask::operator==(const GraphicMask& other) const
{
    return masks.size() == other.masks.size() && component == other.component && maskMode == other.maskMode
        && masks == other.masks;
}

QDataStream& operator<<(QDataStream& s, const GraphicMask& mask)
{
    s << qint32(mask.masks.size());
    for (const ComponentMask& m : mask.masks)
        s << m;
    s << QString::fromStdString(mask.name) << qint32(mask.component) << mask.filled << qint32(mask.maskMode);
    return s;
}

QDataStream& operator>>(QDataStream& s, GraphicMask& mask)
{
    quint32 n = 0;
    s >> n;
    std::vector<ComponentMask> read;
    if (!readCountedEntries<ComponentMask>(s, std::int64_t(n), read))
        return s;
    QString name;
    qint32 component = 0;
    bool filled = false;
    qint32 mode = 0;
    s >> name >> component >> filled >> mode;
    if (s.status() != QDataStream::Ok)
        return s;
    mask.masks.swap(read);
    mask.name = name.toStdString();
    mask.component = Component(component);
    mask.filled = filled;
    mask.maskMode = mode;
    return s;
}

} // namespace krel
