#pragma once
// Deletes the components a graphic mask selects (points, spans, segments,
// paths or child graphics, by the mask's kind) from a graphic hierarchy and
// leaves every touched graphic consistent again.

#include "kernel/graphic/graphic_mask.h"

namespace krel {

class Graphic;

class GraphicDeleter {
public:
    explicit GraphicDeleter(Graphic& graphic) : m_graphic(&graphic) {}

    // `root` is the graphic whose hierarchy the mask's graphic ids address.
    static void deleteComponent(Graphic& root, const GraphicMask& mask);

private:
    // Kept for the instance form of the deleter; today only the static form is used.
    [[maybe_unused]] Graphic* m_graphic;
};

} // namespace krel
