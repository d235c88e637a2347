#pragma once
// Walks the selected components of a graphic mask, graphic by graphic:
//
//     for (MaskComponentGraphicIterator<SpanComponent> it(mask, root); it.graphicValid; it.nextGraphic()) {
//         ... per-graphic work on *it.graphic ...
//         for (; it.componentValid; it.nextComponent())
//             ... it.index, it.component() ...
//     }
//
// Entries are visited in the mask's order, entries selecting nothing are
// skipped, and the walk ends at the first entry whose graphic is not in the
// root's hierarchy. Within a graphic the selected indices below the
// component count come in ascending order, block by block, so unselected
// stretches cost nothing. A filled mask is walked as a fresh mask of the
// same kind filled over the whole hierarchy.
//
// The iterator keeps its own copy of the entries, so the walked mask may be
// changed during the walk; the graphic is looked up again at every entry,
// so the hierarchy may change between graphics, but not the current
// graphic's components while they are walked.

#include "kernel/geometry/component.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_mask.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace krel {

template <Component C>
struct MaskComponentType;
template <>
struct MaskComponentType<PointComponent> { using type = point_d; };
template <>
struct MaskComponentType<SpanComponent> { using type = Span; };
template <>
struct MaskComponentType<SegmentComponent> { using type = Segment; };
template <>
struct MaskComponentType<PathComponent> { using type = Path; };
template <>
struct MaskComponentType<GraphicComponent> { using type = Graphic; };

template <Component C>
class MaskComponentGraphicIterator {
public:
    using ComponentType = typename MaskComponentType<C>::type;

    MaskComponentGraphicIterator(const GraphicMask& mask, Graphic& root) : m_root(root)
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
        m_entry = 0;
        enterGraphic();
    }

    void nextComponent()
    {
        if (!componentValid)
            return;
        if (index < last) {
            ++index;
            return;
        }
        const std::vector<ComponentMask::MaskBlock>& blocks = m_entries[m_entry].blocks;
        ++m_block;
        if (m_block >= blocks.size() || blocks[m_block].first >= m_count) {
            componentValid = false;
            return;
        }
        startBlock();
    }

    void nextGraphic()
    {
        if (!graphicValid)
            return;
        ++m_entry;
        enterGraphic();
    }

    // The component at `index`; only while `componentValid`.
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
    std::uint32_t last = 0; // the current block's last index, clamped to count - 1
    bool componentValid = false;
    bool graphicValid = false;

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
        graphicValid = false;
        componentValid = false;
        graphic = nullptr;
        while (m_entry < m_entries.size() && m_entries[m_entry].blocks.empty())
            ++m_entry;
        if (m_entry >= m_entries.size())
            return;
        Graphic* found = nullptr;
        if (!Graphic::graphicForGraphicId(m_entries[m_entry].graphicId, m_root, &found) || !found) {
            m_entry = m_entries.size();
            return;
        }
        graphic = found;
        graphicValid = true;
        m_count = countOf(*graphic);
        m_block = 0;
        startBlock();
    }

    void startBlock()
    {
        const ComponentMask::MaskBlock& b = m_entries[m_entry].blocks[m_block];
        index = b.first;
        last = std::min<std::uint32_t>(b.last, m_count - 1u);
        componentValid = index < m_count;
    }

    Graphic& m_root;
    std::vector<ComponentMask> m_entries;
    std::size_t m_entry = 0;
    std::size_t m_block = 0;
    std::uint32_t m_count = 0;
};

} // namespace krel
