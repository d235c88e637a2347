#pragma once
// Flattens a graphic and its children into a list of entries with the
// accumulated transform (from the entry's graphic to the root's parent
// space) and the depth (0 for the root). A graphic with `renderOrder` 1 is
// listed before its children, with 0 after them, and with any other value
// not at all (its children still are); children are visited from the last
// to the first. An empty root (no children, no points) gives no entries.
//
// The iterator holds pointers into the hierarchy, which must outlive it and
// not change while it is walked.

#include "kernel/geometry/trans_affine.h"

#include <vector>

namespace krel {

class Graphic;

class GraphicHierarchyIterator {
public:
    struct Entry {
        trans_affine transform;
        Graphic* graphic = nullptr;
        int depth = 0;
    };

    explicit GraphicHierarchyIterator(Graphic* root);
    explicit GraphicHierarchyIterator(Graphic& root) : GraphicHierarchyIterator(&root) {}

    void recursiveAdd(Graphic* graphic, const trans_affine& transform, int depth);

    bool valid() const { return m_cursor < entries.size(); }
    void next() { ++m_cursor; }
    const Entry& current() const { return entries[m_cursor]; }
    Graphic* graphic() const { return entries[m_cursor].graphic; }
    const trans_affine& transform() const { return entries[m_cursor].transform; }
    int depth() const { return entries[m_cursor].depth; }

    std::vector<Entry>::const_iterator begin() const { return entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries.end(); }

    std::vector<Entry> entries;

private:
    std::size_t m_cursor = 0;
};

} // namespace krel
