#pragma once
// How much drawing a graphic holds, for deciding where it is drawn: from
// `WorkerGraphicSize` on, a graphic's pictures (the view, the library icon)
// are rendered on a worker of the global thread pool instead of the GUI
// thread, which would otherwise stop for seconds.

#include <cstddef>

namespace krel {

class Graphic;

// Graphics and spans of the whole hierarchy.
std::size_t graphicHierarchySize(const Graphic& root);

constexpr std::size_t WorkerGraphicSize = 400000;

} // namespace krel
