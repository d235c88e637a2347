#pragma once
// The selection walks of the vector nodes: how a node visits the components
// of kind C that a mask selects in a graphic hierarchy.
//
// All three forms take the entries in order, skip entries that select
// nothing, end the whole walk at the first entry whose graphic is not in
// the hierarchy, and visit each block's indices ascending up to the
// graphic's last component. A mask of another kind visits nothing; a
// filled mask is walked as a fresh mask filled over the whole hierarchy.
// They differ at a block that starts past the graphic's last component:
//
// - walkSelection (the per-graphic walk) and MaskComponentGraphicIterator
//   (kernel/graphic/mask_component_graphic_iterator.h) end that graphic and
//   go on with the next entry;
// - MaskComponentIterator ends the whole walk there. It alone reports a
//   missing first graphic, as the debug line "Could not find graphic: ".
//
// forEachEntryGraphic walks entry by entry instead: a graphic that is not
// in the hierarchy costs only its own entry, and each entry is handed over
// whole (a filled mask is not expanded).

#include "kernel/graphic/mask_component_graphic_iterator.h"

#include "studio/core/logging.h"

#include <QString>

#include <algorithm>
#include <utility>

namespace krel::shapes {

// Calls visit(graphic, index) for every selected component and, after a
// graphic's last one, finish(graphic), before the next entry's graphic.
template <Component C, class Visit, class Finish>
void walkSelection(const GraphicMask& mask, Graphic& root, Visit&& visit, Finish&& finish)
{
    for (MaskComponentGraphicIterator<C> it(mask, root); it.graphicValid; it.nextGraphic()) {
        for (; it.componentValid; it.nextComponent())
            visit(*it.graphic, it.index);
        finish(*it.graphic);
    }
}

template <Component C, class Visit>
void walkSelection(const GraphicMask& mask, Graphic& root, Visit&& visit)
{
    walkSelection<C>(mask, root, std::forward<Visit>(visit), [](Graphic&) {});
}

// Calls visit(graphic, entry) for every entry whose graphic is in the
// hierarchy of `root`, in the entries' order.
template <class Visit>
void forEachEntryGraphic(const GraphicMask& mask, Graphic& root, Visit&& visit)
{
    for (const ComponentMask& entry : mask.masks) {
        Graphic* graphic = nullptr;
        if (Graphic::graphicForGraphicId(entry.graphicId, root, &graphic) && graphic)
            visit(*graphic, entry);
    }
}

// One flat walk over the selected components of the whole hierarchy.
template <Component C>
class MaskComponentIterator {
public:
    using ComponentType = typename MaskComponentType<C>::type;

    MaskComponentIterator(const GraphicMask& mask, Graphic& root) : m_root(root)
    {
        if (mask.component != C)
            return;
        if (mask.filled) {
            GraphicMask all(C);
            all.fill(&root, true);
            m_entries = all.masks;
        } else {
            m_entries = mask.masks;
        }
        m_first = true;
        enterGraphic();
    }

    void nextComponent()
    {
        if (!valid)
            return;
        if (index < m_last) {
            ++index;
            return;
        }
        ++m_block;
        if (m_block < m_entries[m_entry].blocks.size()) {
            startBlock();
            return;
        }
        ++m_entry;
        enterGraphic();
    }

    // The component at `index`; only while `valid`.
    ComponentType& component() const
    {
        if constexpr (C == PointComponent) {
            return graphic->points[index];
        } else if constexpr (C == SpanComponent) {
            return graphic->spanAtIndex(index);
        } else if constexpr (C == SegmentComponent) {
            return graphic->segments[index];
        } else if constexpr (C == PathComponent) {
            return graphic->paths[index];
        } else {
            Graphic* child = nullptr;
            graphic->childAtIndex(index, &child);
            return *child;
        }
    }

    Graphic* graphic = nullptr;
    std::uint32_t index = 0;
    bool valid = false;

private:
    std::uint32_t countOf(const Graphic& g) const
    {
        switch (C) {
        case PointComponent: return std::uint32_t(g.points.size());
        case SpanComponent: return std::uint32_t(g.spanCount);
        case SegmentComponent: return std::uint32_t(g.segments.size());
        case PathComponent: return std::uint32_t(g.paths.size());
        default: return std::uint32_t(g.children.size());
        }
    }

    void enterGraphic()
    {
        valid = false;
        graphic = nullptr;
        while (m_entry < m_entries.size() && m_entries[m_entry].blocks.empty())
            ++m_entry;
        if (m_entry >= m_entries.size())
            return;
        const bool first = m_first;
        m_first = false;
        Graphic* found = nullptr;
        if (!Graphic::graphicForGraphicId(m_entries[m_entry].graphicId, m_root, &found) || !found) {
            if (first)
                qCDebug(lcNodes).noquote() << "Could not find graphic: "
                                           << m_entries[m_entry].graphicId.uuid.toString();
            m_entry = m_entries.size();
            return;
        }
        graphic = found;
        m_count = countOf(*graphic);
        m_block = 0;
        startBlock();
    }

    // A block that starts past the last component ends the whole walk.
    void startBlock()
    {
        const ComponentMask::MaskBlock& b = m_entries[m_entry].blocks[m_block];
        if (b.first >= m_count) {
            valid = false;
            graphic = nullptr;
            m_entry = m_entries.size();
            return;
        }
        index = b.first;
        m_last = std::min<std::uint32_t>(b.last, m_count - 1u);
        valid = true;
    }

    Graphic& m_root;
    std::vector<ComponentMask> m_entries;
    std::size_t m_entry = 0;
    std::size_t m_block = 0;
    std::uint32_t m_count = 0;
    std::uint32_t m_last = 0;
    bool m_first = false;
};

} // namespace krel::shapes
