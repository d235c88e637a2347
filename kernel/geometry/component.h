#pragma once
// The component kinds of a vector graphic. The values are bit flags: the
// selection mode and node kinds combine them, masks and variables hold one.

#include <cstdint>

namespace krel {

enum Component : std::int32_t {
    PointComponent = 1,
    SpanComponent = 2,
    SegmentComponent = 4,
    PathComponent = 8,
    GraphicComponent = 16,
    LayerComponent = 32,
};

// "No index": failed lookups, no active point, a root's child index.
constexpr std::uint32_t NoIndex = 0xFFFFFFFFu;

// a + b as an index, NoIndex where the sum does not fit.
constexpr std::uint32_t saturatedIndexAdd(std::uint32_t a, std::uint64_t b)
{
    return std::uint64_t(a) + b >= NoIndex ? NoIndex : std::uint32_t(std::uint64_t(a) + b);
}

} // namespace krel
