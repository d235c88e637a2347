#pragma once
// A layout with no margins and no spacing: panels and their bars stack
// their widgets edge to edge, the frames drawing the separations.

namespace krel {

// A new `Layout` made from `arguments` (a parent widget, or none), its
// margins and spacing 0.
template <class Layout, class... Arguments>
Layout* flushLayout(Arguments... arguments)
{
    auto* layout = new Layout(arguments...);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace krel
