/*
 * Walks a graphic tree depth first and stores one entry per listed graphic, multiplying each
 * child's transform by the one accumulated above it.
 */
#include "kernel/graphic/graphic_hierarchy_iterator.h"

#include "kernel/graphic/graphic.h"

namespace krel {

GraphicHierarchyIterator::GraphicHierarchyIterator(Graphic* root)
{
    if (!root || root->isEmpty())
        return;
    recursiveAdd(root, root->m_transform, 0);
}

void GraphicHierarchyIterator::recursiveAdd(Graphic* g, const trans_affine& t, int depth)
{
    if (g->renderOrder == RenderOrder::BelowChildren)
        entries.push_back(Entry {t, g, depth});
    // A grandchild ends up with grandchild * child * root, its own transform applied first.
    for (auto it = g->children.rbegin(); it != g->children.rend(); ++it)
        recursiveAdd(&*it, it->m_transform * t, depth + 1);
    if (g->renderOrder == RenderOrder::AboveChildren)
        entries.push_back(Entry {t, g, depth});
}

} // namespace krel
