/*
 * Sizes a graphic tree with an explicit stack of pointers into it, so the tree must not change
 * during the walk.
 */
#include "studio/evaluation/graphic_size.h"

#include "kernel/graphic/graphic.h"

#include <vector>

namespace krel {

// Walked without recursion: a tree can be thousands deep.
std::size_t graphicHierarchySize(const Graphic& root)
{
    std::size_t size = 0;
    std::vector<const Graphic*> open {&root};
    while (!open.empty()) {
        const Graphic* g = open.back();
        open.pop_back();
        // A root with one segment of 4 spans and two bare children gives 1 + 4 + 2 = 7.
        size += 1;
        for (const Segment& segment : g->segments)
            size += segment.spanCount();
        for (const Graphic& child : g->children)
            open.push_back(&child);
    }
    return size;
}

} // namespace krel
