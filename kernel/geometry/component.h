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

} // namespace krel
